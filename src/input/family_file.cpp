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

void SubjectCounts::add(std::int32_t sex, bool isAffected) {
    ++subjects;
    if (sex == 1) ++males;
    else if (sex == 2) ++females;
    else ++unknownSex;
    if (isAffected) ++affected;
}

namespace {
enum Field { kFamilyId, kIndividualId, kFatherId, kMotherId, kSex, kPhenotype };
using FamilyRecord = std::array<std::string, 6>;
constexpr std::size_t kBatchRecords = 64;

// Fills `batch` with the next records, a record being the next six fields; returns how many are
// complete. Fewer than the batch holds means the file has ended: an incomplete last record is dropped.
std::size_t readBatch(FieldReader& reader, std::vector<FamilyRecord>& batch) {
    for (std::size_t count = 0; count < batch.size(); ++count)
        for (std::string& field : batch[count])
            if (!reader.next(field)) return count;
    return batch.size();
}

// Numbers the records and puts their subjects into the tables: in order of first mention the family,
// the subject itself, its father, its mother.
class RecordNumbering {
public:
    explicit RecordNumbering(PedigreeData& data) : data_(data) {}

    // Looking a key up costs a memory access far away in a table of millions: the tables are told the
    // keys of a batch before they are numbered, so that these accesses overlap instead of following
    // each other.
    void prefetch(const std::vector<FamilyRecord>& batch, std::size_t count) {
        for (std::size_t r = 0; r < count; ++r) {
            if (r == 0 || batch[r][kFamilyId] != batch[r - 1][kFamilyId])
                data_.pedigreeNumbers.prefetch(batch[r][kFamilyId]);
            data_.subjectNumbers.prefetch(buildSubjectKey(key_, batch[r][kFamilyId], batch[r][kIndividualId]));
        }
    }

    // Adds the record's subject to the subject table and its pedigree.
    void add(const FamilyRecord& fields, SubjectCounts& counts) {
        const std::string& familyId = fields[kFamilyId];
        const std::uint32_t pedigreeNumber = pedigreeNumberOf(familyId);
        const std::uint32_t subjectNumber = keyNumber(familyId, fields[kIndividualId]);
        const std::uint32_t fatherNumber = parentNumber(familyId, fields[kFatherId]);
        const std::uint32_t motherNumber = parentNumber(familyId, fields[kMotherId]);
        const std::int32_t sex = sexCode(fields[kSex]);
        const bool isAffected = isAffectedCode(fields[kPhenotype]);
        counts.add(sex, isAffected);

        Subject& subject = data_.pedigrees.newSubject(fatherNumber, motherNumber, sex, isAffected, fields[kIndividualId]);
        // The record's position is the position of its code in every block of the input .bed.
        subject.recordIndex = std::uint32_t(data_.subjectList.size());
        data_.subjectList.push_back(&addSubject(data_.pedigrees, subjectNumber, subject, pedigreeNumber, familyId));
    }

private:
    // The records of a family usually follow each other: its number is looked up once for them.
    std::uint32_t pedigreeNumberOf(const std::string& familyId) {
        if (lastPedigreeNumber_ == 0 || familyId != lastFamilyId_) {
            lastPedigreeNumber_ = data_.pedigreeNumbers.numberFor(familyId);
            lastFamilyId_ = familyId;
        }
        return lastPedigreeNumber_;
    }
    std::uint32_t keyNumber(const std::string& familyId, const std::string& individualId) {
        return data_.subjectNumbers.numberFor(buildSubjectKey(key_, familyId, individualId));
    }
    std::uint32_t parentNumber(const std::string& familyId, const std::string& parentId) {
        return parentId == "0" ? 0 : keyNumber(familyId, parentId);
    }

    PedigreeData& data_;
    std::string lastFamilyId_;
    std::uint32_t lastPedigreeNumber_ = 0;
    std::string key_;  // the text of every key built, reused
};

void reportSubjectCounts(const SubjectCounts& counts, std::uint32_t numberOfSnps) {
    const std::uint32_t n = counts.subjects;
    const double affectedPercent = percentage(counts.affected, n);
    report("\nNumber of subjects: ");
    report(n);
    reportCount("\n          Males: ", counts.males, percentage(counts.males, n));
    reportCount("\n          Females: ", counts.females, percentage(counts.females, n));
    reportCount("\n          Unknown sex: ", counts.unknownSex, percentage(counts.unknownSex, n));
    reportCount("\n          Affected: ", counts.affected, affectedPercent);
    // The unaffected share is what the affected share leaves, not a count of its own.
    reportCount("\n          Unaffected: ", n - counts.affected, 100 - affectedPercent);
    report("\nNumber of SNPs: ");
    report(numberOfSnps);
    report("\n\n");
}
}  // namespace

SubjectCounts readFamilyRecords(std::istream& in, PedigreeData& data) {
    SubjectCounts counts;
    FieldReader reader(in);
    RecordNumbering numbering(data);
    std::vector<FamilyRecord> batch(kBatchRecords);
    for (std::size_t count = batch.size(); count == batch.size();) {
        count = readBatch(reader, batch);
        numbering.prefetch(batch, count);
        for (std::size_t r = 0; r < count; ++r) numbering.add(batch[r], counts);
    }
    return counts;
}

void readFamilyFile(PedigreeData& data, std::istream& familyFile) {
    // The proband file goes first, so that probands and their families get the lowest numbers.
    if (!data.options.probandFileName.empty())
        readProbandFile(data.options.probandFileName, data.pedigreeNumbers, data.subjectNumbers, data.probands);
    reportSubjectCounts(readFamilyRecords(familyFile, data), data.numberOfSnps);
}

}  // namespace trivexa
