#include <string_view>
#include <vector>

#include "core/field_reader.h"
#include "core/pedigree_data.h"
#include "core/report.h"
#include "input/input_rules.h"
#include "input/input_stage.h"

namespace trivexa {

std::int32_t sexCode(std::string_view sex) {
    if (sex == "1") return 1;
    if (sex == "2") return 2;
    return 0;
}

bool isAffectedCode(std::string_view phenotype) { return phenotype == "2"; }

void SubjectCounts::add(std::int32_t sex, bool isAffected) {
    ++subjects;
    if (sex == 1) ++males;
    else if (sex == 2) ++females;
    else ++unknownSex;
    if (isAffected) ++affected;
}

namespace {
enum Field { kFamilyId, kIndividualId, kFatherId, kMotherId, kSex, kPhenotype, kFields };
constexpr std::size_t kBatchRecords = 64;

// Numbers the records of the family file and makes their subjects: in order of first mention the
// family, the subject itself, its father, its mother.
class RecordNumbering {
public:
    explicit RecordNumbering(PedigreeData& data) : data_(data) {}

    // The records of a batch (kFields views each). The families are numbered first, then the keys
    // record by record; families and keys are counted apart, so this gives the numbers of numbering
    // record by record. Looking a family or a key up costs a memory access far away in a table of
    // millions: the tables are told the families and the own keys of the batch before they are
    // numbered, so that these accesses overlap instead of following each other.
    void add(const std::vector<std::string_view>& fields, std::size_t records, SubjectCounts& counts) {
        using Fetch = Numbering::Fetch;
        Numbering& numbering = data_.numbering;
        const auto familyId = [&](std::size_t r) { return fields[r * kFields + kFamilyId]; };
        inSteps(records, [&](std::size_t r, Fetch step) {
            if (r == 0 || familyId(r) != familyId(r - 1)) numbering.prefetchPedigree(familyId(r), step);
        });
        pedigreeNumbers_.resize(records);
        for (std::size_t r = 0; r < records; ++r) pedigreeNumbers_[r] = pedigreeNumberOf(familyId(r));
        // The record's own key and its parents' keys.
        inSteps(records, [&](std::size_t r, Fetch step) {
            for (const Field field : {kIndividualId, kFatherId, kMotherId}) {
                const std::string_view id = fields[r * kFields + field];
                if (field == kIndividualId || id != "0") numbering.prefetchSubject(pedigreeNumbers_[r], id, step);
            }
        });
        for (std::size_t r = 0; r < records; ++r) addRecord(fields.data() + r * kFields, pedigreeNumbers_[r], counts);
    }

private:
    // Calls fetch(r, step) for every record r of a batch and each step of a look-up, a step of a record
    // kLag records after the step before it, so that its memory has arrived while the batch's accesses
    // still overlap.
    template <class Fetch>
    static void inSteps(std::size_t records, Fetch fetch) {
        constexpr std::size_t kLag = 8;
        for (std::size_t k = 0; k < records + 2 * kLag; ++k) {
            if (k < records) fetch(k, Numbering::Fetch::Slot);
            if (k >= kLag && k - kLag < records) fetch(k - kLag, Numbering::Fetch::Entry);
            if (k >= 2 * kLag && k - 2 * kLag < records) fetch(k - 2 * kLag, Numbering::Fetch::Text);
        }
    }

    void addRecord(const std::string_view* record, std::uint32_t pedigreeNumber, SubjectCounts& counts) {
        Numbering& numbering = data_.numbering;
        const std::uint32_t subjectNumber = numbering.subjectNumberFor(pedigreeNumber, record[kIndividualId]);
        const auto parentNumber = [&](std::string_view parentId) -> std::uint32_t {
            return parentId == "0" ? 0 : numbering.subjectNumberFor(pedigreeNumber, parentId);
        };
        const std::uint32_t fatherNumber = parentNumber(record[kFatherId]);
        const std::uint32_t motherNumber = parentNumber(record[kMotherId]);
        const std::int32_t sex = sexCode(record[kSex]);
        const bool isAffected = isAffectedCode(record[kPhenotype]);
        counts.add(sex, isAffected);

        data_.pedigrees.addSubject(pedigreeNumber, numbering.familyIdOf(pedigreeNumber), subjectNumber, fatherNumber,
                                   motherNumber, sex, isAffected);
    }

    // The records of a family usually follow each other: its number is looked up once for them.
    std::uint32_t pedigreeNumberOf(std::string_view familyId) {
        if (lastPedigreeNumber_ == 0 || familyId != data_.numbering.familyIdOf(lastPedigreeNumber_))
            lastPedigreeNumber_ = data_.numbering.pedigreeNumberFor(familyId);
        return lastPedigreeNumber_;
    }

    PedigreeData& data_;
    std::uint32_t lastPedigreeNumber_ = 0;
    std::vector<std::uint32_t> pedigreeNumbers_;  // of the batch's records
};

void reportSubjectCounts(const SubjectCounts& counts, std::uint32_t numberOfSnps, std::uint32_t chromosomeXSnps) {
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
    report("\n");
    if (chromosomeXSnps > 0) {
        report("Of which on chromosome X: ");
        report(chromosomeXSnps);
        report("\n");
    }
    report("\n");
}
}  // namespace

SubjectCounts readFamilyRecords(std::istream& in, PedigreeData& data) {
    SubjectCounts counts;
    FieldReader reader(in);
    RecordNumbering numbering(data);
    std::vector<std::string_view> fields;
    // A record is the next six fields; an incomplete last record is dropped.
    while (const std::size_t records = reader.nextRecords(kFields, kBatchRecords, fields))
        numbering.add(fields, records, counts);
    data.pedigrees.groupSubjects();
    return counts;
}

void readFamilyFile(PedigreeData& data, std::istream& familyFile) {
    // The proband file goes first, so that probands and their families get the lowest numbers.
    if (!data.options.probandFileName.empty())
        readProbandFile(data.options.probandFileName, data.numbering, data.probands);
    reportSubjectCounts(readFamilyRecords(familyFile, data), data.numberOfSnps, data.chromosomeXSnps.count());
}

}  // namespace trivexa
