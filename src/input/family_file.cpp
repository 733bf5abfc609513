#include <array>
#include <vector>

#include "core/field_reader.h"
#include "core/pedigree_data.h"
#include "core/report.h"
#include "input/input_rules.h"
#include "input/input_stage.h"

namespace trivexa {

std::int32_t sexCode(const std::string& sex) {
    if (sex == "1") return 1;
    if (sex == "2") return 2;
    return 0;
}

bool isAffectedCode(const std::string& phenotype) { return phenotype == "2"; }

namespace {
enum Field { kFamilyId, kIndividualId, kFatherId, kMotherId, kSex, kPhenotype };
constexpr std::size_t kBatchRecords = 64;
}  // namespace

void readFamilyFile(PedigreeData& data) {
    // The proband file goes first, so that probands and their families get the lowest numbers.
    if (!data.options.probandFileName.empty())
        readProbandFile(data.options.probandFileName, data.pedigreeNumbers, data.subjectNumbers, data.probands);

    std::uint32_t subjects = 0;
    std::uint32_t males = 0;
    std::uint32_t females = 0;
    std::uint32_t unknownSex = 0;
    std::uint32_t affected = 0;

    FieldReader reader(data.famInput);
    // The records of a family usually follow each other: its number is looked up once for them.
    std::string lastFamilyId;
    std::uint32_t lastPedigreeNumber = 0;
    std::string key;
    // Records are read a batch at a time, and the numbering tables are told the keys of a batch before
    // they are numbered: looking a key up costs a memory access far away in a table of millions, and
    // these then overlap instead of following each other.
    std::vector<std::array<std::string, 6>> batch(kBatchRecords);
    for (bool ended = false; !ended;) {
        // A record is the next six fields; an incomplete last record is dropped.
        std::size_t count = 0;
        while (!ended && count < batch.size()) {
            for (std::string& field : batch[count])
                if (!reader.next(field)) {
                    ended = true;
                    break;
                }
            if (!ended) ++count;
        }
        for (std::size_t r = 0; r < count; ++r) {
            if (r == 0 || batch[r][kFamilyId] != batch[r - 1][kFamilyId])
                data.pedigreeNumbers.prefetch(batch[r][kFamilyId]);
            key.assign(batch[r][kFamilyId]).append(1, '-').append(batch[r][kIndividualId]);
            data.subjectNumbers.prefetch(key);
        }
        for (std::size_t r = 0; r < count; ++r) {
            const std::array<std::string, 6>& fields = batch[r];
            const std::string& familyId = fields[kFamilyId];
            // Numbers in order of first mention: the family, the subject itself, its father, its mother.
            if (lastPedigreeNumber == 0 || familyId != lastFamilyId) {
                lastPedigreeNumber = numberFor(data.pedigreeNumbers, familyId);
                lastFamilyId = familyId;
            }
            const std::uint32_t pedigreeNumber = lastPedigreeNumber;
            // The subject key (see subjectKey), built in one reused text.
            const auto keyNumber = [&](const std::string& individualId) {
                key.assign(familyId).append(1, '-').append(individualId);
                return numberFor(data.subjectNumbers, key);
            };
            const std::uint32_t subjectNumber = keyNumber(fields[kIndividualId]);
            const auto parentNumber = [&](const std::string& parentId) -> std::uint32_t {
                return parentId == "0" ? 0 : keyNumber(parentId);
            };
            const std::uint32_t fatherNumber = parentNumber(fields[kFatherId]);
            const std::uint32_t motherNumber = parentNumber(fields[kMotherId]);
            const std::int32_t sex = sexCode(fields[kSex]);
            const bool isAffected = isAffectedCode(fields[kPhenotype]);
            if (isAffected) ++affected;

            Subject& subject = data.pedigrees.newSubject(interactionMode(data.options), fatherNumber, motherNumber, sex,
                                                         isAffected, fields[kIndividualId]);
            // The record's position is the position of its code in every block of the input .bed.
            subject.recordIndex = std::uint32_t(data.subjectList.size());
            data.subjectList.push_back(&addSubject(data.pedigrees, subjectNumber, subject, pedigreeNumber, familyId));

            ++subjects;
            if (sex == 1) ++males;
            else if (sex == 2) ++females;
            else ++unknownSex;
        }
    }

    const double affectedPercent = percentage(affected, subjects);
    report("\nNumber of subjects: ");
    report(subjects);
    reportCount("\n          Males: ", males, percentage(males, subjects));
    reportCount("\n          Females: ", females, percentage(females, subjects));
    reportCount("\n          Unknown sex: ", unknownSex, percentage(unknownSex, subjects));
    reportCount("\n          Affected: ", affected, affectedPercent);
    reportCount("\n          Unaffected: ", subjects - affected, 100 - affectedPercent);
    report("\nNumber of SNPs: ");
    report(data.numberOfSnps);
    report("\n\n");
}

}  // namespace trivexa
