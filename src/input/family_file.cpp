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

    // The records of a batch (kFields views each). Looking a family or a key up costs memory accesses
    // far away in tables of millions, the more so in a file whose records are in no order: each ID of a
    // batch is read once, then the table slots of every family and key of the batch are fetched, then
    // the entries those slots name, and only then are the records numbered, one after the other, so
    // that the accesses of the batch overlap instead of following each other. Families and keys are
    // counted apart, and fetching changes no number.
    void add(const std::vector<std::string_view>& fields, std::size_t records, SubjectCounts& counts) {
        using Fetch = Numbering::Fetch;
        Numbering& numbering = data_.numbering;
        ids_.resize(records * kIds);
        for (std::size_t r = 0; r < records; ++r) {
            const std::string_view* record = fields.data() + r * kFields;
            Numbering::Id* ids = ids_.data() + r * kIds;
            // The records of a family usually follow each other: its ID is read once for them.
            ids[0] = r > 0 && record[kFamilyId] == ids[-kIds].text ? ids[-kIds] : Numbering::idOf(record[kFamilyId]);
            ids[1] = Numbering::idOf(record[kIndividualId]);
            for (const Field parent : {kFatherId, kMotherId})
                ids[parent] = isNoParent(record[parent]) ? Numbering::Id{record[parent]}
                                                         : Numbering::idOf(record[parent]);
        }
        for (const Fetch step : {Fetch::Slot, Fetch::Entry})
            for (std::size_t r = 0; r < records; ++r) {
                const Numbering::Id* ids = ids_.data() + r * kIds;
                numbering.prefetchPedigree(ids[0], step);
                for (std::size_t k = 1; k < kIds; ++k)
                    if (k == 1 || !isNoParent(ids[k].text)) numbering.prefetchSubject(ids[0], ids[k], step);
            }
        for (std::size_t r = 0; r < records; ++r) addRecord(fields.data() + r * kFields, ids_.data() + r * kIds, counts);
    }

private:
    // The IDs read of a record: family, individual, father, mother.
    static constexpr std::size_t kIds = 4;
    static bool isNoParent(std::string_view parentId) { return parentId == "0"; }

    void addRecord(const std::string_view* record, const Numbering::Id* ids, SubjectCounts& counts) {
        Numbering& numbering = data_.numbering;
        const std::uint32_t pedigreeNumber = numbering.pedigreeNumberFor(ids[0]);
        const std::uint32_t subjectNumber = numbering.subjectNumberFor(pedigreeNumber, ids[0], ids[1]);
        const auto parentNumber = [&](const Numbering::Id& parentId) -> std::uint32_t {
            return isNoParent(parentId.text) ? 0 : numbering.subjectNumberFor(pedigreeNumber, ids[0], parentId);
        };
        const std::uint32_t fatherNumber = parentNumber(ids[kFatherId]);
        const std::uint32_t motherNumber = parentNumber(ids[kMotherId]);
        const std::int32_t sex = sexCode(record[kSex]);
        const bool isAffected = isAffectedCode(record[kPhenotype]);
        counts.add(sex, isAffected);

        data_.pedigrees.addSubject(pedigreeNumber, numbering.familyIdOf(pedigreeNumber), subjectNumber, fatherNumber,
                                   motherNumber, sex, isAffected);
    }

    PedigreeData& data_;
    std::vector<Numbering::Id> ids_;  // of the batch's records, kIds each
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

// The bytes from where `in` stands to its end, or 0 when it cannot tell (a pipe).
std::uint64_t bytesLeft(std::istream& in) {
    const std::istream::pos_type start = in.tellg();
    if (start == std::istream::pos_type(-1)) return 0;
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    in.clear();
    in.seekg(start);
    return end > start ? std::uint64_t(end - start) : 0;
}

// The number of records a file of `bytes` holds if its records are as long as those of the first
// batch (their fields and a separator after each).
std::size_t recordsLike(const std::vector<std::string_view>& fields, std::size_t records, std::uint64_t bytes) {
    std::uint64_t batchBytes = 0;
    for (std::size_t k = 0; k < records * kFields; ++k) batchBytes += fields[k].size() + 1;
    return std::size_t(bytes * records / batchBytes);
}
}  // namespace

SubjectCounts readFamilyRecords(std::istream& in, PedigreeData& data) {
    SubjectCounts counts;
    const std::uint64_t bytes = bytesLeft(in);
    FieldReader reader(in);
    RecordNumbering numbering(data);
    std::vector<std::string_view> fields;
    // A record is the next six fields; an incomplete last record is dropped. The key table is made as
    // large as the keys of the file's records need, their number told by its size, instead of growing
    // through every size on the way: a record names its own key, and its parents are records too.
    bool first = true;
    while (const std::size_t records = reader.nextRecords(kFields, kBatchRecords, fields)) {
        if (first && bytes > 0) data.numbering.reserveSubjects(recordsLike(fields, records, bytes));
        first = false;
        numbering.add(fields, records, counts);
    }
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
