#include <initializer_list>
#include <string_view>
#include <vector>

#include "core/field_reader.h"
#include "core/file_names.h"
#include "core/pedigree_data.h"
#include "core/report.h"
#include "input/input_rules.h"
#include "input/proband_file.h"
#include "input/input_stage.h"

namespace trivexa {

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
    // record by record. Looking a family or a key up costs memory accesses far away in tables of
    // millions: the tables are told the families and keys of the batch before they are numbered, so
    // that these accesses overlap instead of following each other. In a file whose families' records
    // follow each other, a record's parents were just numbered and are found without a search, and its
    // own key is usually new: only the table slots of the families and of the own keys are fetched. In
    // a file in no order, each family and each key of a record (its own and its parents') is usually
    // one numbered long before, and its slot, entry and text are fetched, step by step.
    void add(const std::vector<std::string_view>& fields, std::size_t records, SubjectCounts& counts) {
        using Fetch = Numbering::Fetch;
        Numbering& numbering = data_.numbering;
        const auto familyId = [&](std::size_t r) { return fields[r * kFields + kFamilyId]; };
        std::size_t followers = 0;  // records of the family of the record before them
        for (std::size_t r = 1; r < records; ++r) followers += familyId(r) == familyId(r - 1);
        const bool inOrder = 2 * followers >= records;
        const std::initializer_list<Fetch> slotsOnly = {Fetch::Slot};
        const std::initializer_list<Fetch> allSteps = {Fetch::Slot, Fetch::Entry, Fetch::Text};
        const std::initializer_list<Fetch>& steps = inOrder ? slotsOnly : allSteps;

        for (const Fetch step : steps)
            for (std::size_t r = 0; r < records; ++r)
                if (r == 0 || familyId(r) != familyId(r - 1)) numbering.prefetchPedigree(familyId(r), step);
        pedigreeNumbers_.resize(records);
        for (std::size_t r = 0; r < records; ++r) pedigreeNumbers_[r] = pedigreeNumberOf(familyId(r));
        for (const Fetch step : steps)
            for (std::size_t r = 0; r < records; ++r) {
                const std::string_view* record = fields.data() + r * kFields;
                numbering.prefetchSubject(pedigreeNumbers_[r], record[kIndividualId], step);
                if (inOrder) continue;
                for (const Field parent : {kFatherId, kMotherId})
                    if (record[parent] != "0") numbering.prefetchSubject(pedigreeNumbers_[r], record[parent], step);
            }
        for (std::size_t r = 0; r < records; ++r) addRecord(fields.data() + r * kFields, pedigreeNumbers_[r], counts);
    }

private:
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
    if (reader.failed())
        fail("\nCannot read corresponding family file: " + inputFileSet(data.options.inputFileName).familyFileName +
             "!\n");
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
