#include <algorithm>
#include <string_view>
#include <vector>

#include "core/field_reader.h"
#include "core/file_names.h"
#include "core/pedigree_data.h"
#include "core/report.h"
#include "input/family_record_reader.h"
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
static_assert(kFields == FamilyRecordReader::kFields);
// The records whose memory is fetched together.
constexpr std::size_t kFetchRecords = 128;

// Numbers the records of the family file and makes their subjects: in order of first mention the
// family, the subject itself, its father, its mother.
class RecordNumbering {
public:
    explicit RecordNumbering(PedigreeData& data) : data_(data) {}

    // Records of a batch: `records` of them, kFields views and kIds IDs each. Looking a family or a
    // key up costs memory accesses far away in tables of millions, the more so in a file whose records
    // are in no order: the table slots of every family and key of these records are fetched, then the
    // entries those slots name, and only then are the records numbered, one after the other, so that
    // the accesses overlap instead of following each other. Families and keys are counted apart, and
    // fetching changes no number.
    void add(const std::string_view* fields, const Numbering::Id* ids, std::size_t records, SubjectCounts& counts) {
        using Fetch = Numbering::Fetch;
        const Numbering& numbering = data_.numbering;
        for (const Fetch step : {Fetch::Slot, Fetch::Entry})
            for (std::size_t r = 0; r < records; ++r) {
                const Numbering::Id* record = ids + r * kIds;
                numbering.prefetchPedigree(record[0], step);
                for (std::size_t k = 1; k < kIds; ++k)
                    if (k == 1 || !isNoParent(record[k].text)) numbering.prefetchSubject(record[0], record[k], step);
            }
        for (std::size_t r = 0; r < records; ++r) addRecord(fields + r * kFields, ids + r * kIds, counts);
    }

private:
    static constexpr std::size_t kIds = FamilyRecordReader::kIds;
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
std::size_t recordsLike(const FamilyRecordReader::Batch& batch, std::uint64_t bytes) {
    std::uint64_t batchBytes = 0;
    for (const std::string_view field : batch.fields) batchBytes += field.size() + 1;
    return std::size_t(bytes * batch.records / batchBytes);
}
}  // namespace

SubjectCounts readFamilyRecords(std::istream& in, PedigreeData& data) {
    SubjectCounts counts;
    const std::uint64_t bytes = bytesLeft(in);
    // With more than one thread for the run, the records are read ahead on a thread of their own.
    FamilyRecordReader reader(in, workerThreads(data.options) > 1);
    RecordNumbering numbering(data);
    // The tables are made as large as the file's records need, their number told by its size, instead
    // of growing through every size on the way: a record names its own key, its parents are records
    // too, and a family has two records or more (one with fewer grows its table).
    bool first = true;
    while (const FamilyRecordReader::Batch* batch = reader.next()) {
        if (first && bytes > 0) {
            const std::size_t records = recordsLike(*batch, bytes);
            data.numbering.reserve(records / 2, records);
        }
        first = false;
        for (std::size_t r = 0; r < batch->records; r += kFetchRecords)
            numbering.add(batch->fields.data() + r * kFields, batch->ids.data() + r * FamilyRecordReader::kIds,
                          std::min(kFetchRecords, batch->records - r), counts);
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
