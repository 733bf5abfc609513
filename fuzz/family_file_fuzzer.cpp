// The family file reader on any bytes: it never stops the run, takes every complete record of six
// fields, gives every subject and family a dense number, and groups the last record of each key into
// its family's pedigree.
#include <map>
#include <set>
#include <sstream>

#include "core/pedigree_data.h"
#include "harness.h"
#include "input/input_stage.h"

using namespace trivexa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    beginInput();
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        // An odd length reads the file for a two-SNP run.
        Options options;
        options.inputFileName = "in.bed";
        options.outputFileName = "out";
        options.snpNumber2 = size % 2;
        PedigreeData pedigreeData(options);
        std::istringstream in(text);
        const int status = statusOf([&] {
            readFamilyFile(pedigreeData, in);
            return 0;
        });
        FUZZ_CHECK(status == 0);

        const std::vector<std::string> fields = fieldsOf(text);
        const std::size_t records = fields.size() / 6;
        FUZZ_CHECK(pedigreeData.pedigrees.recordCount() == records);
        std::set<std::string> families;
        for (std::size_t r = 0; r < records; ++r) families.insert(fields[6 * r]);
        FUZZ_CHECK(pedigreeData.pedigrees.size() == families.size());
        const Numbering& numbering = pedigreeData.numbering;
        FUZZ_CHECK(numbering.pedigreeCount() == families.size());
        const std::size_t subjects = numbering.subjectCount();
        // Dense numbers: each of 1..subjects stands for one key, which is numbered with it.
        std::set<std::string> keys;
        for (std::uint32_t number = 1; number <= subjects; ++number) {
            const auto key = numbering.keyOf(number);
            FUZZ_CHECK(key && numbering.findSubject(*key) == number);
            keys.insert(key.value_or(""));
        }
        FUZZ_CHECK(keys.size() == subjects);
        // Each pedigree holds, by ascending subject number, the last record of each of its keys.
        std::map<std::string, std::map<std::uint32_t, std::size_t>> members;  // family ID -> number -> record
        for (std::size_t r = 0; r < records; ++r)
            members[fields[6 * r]][numbering.findSubject(fields[6 * r] + "-" + fields[6 * r + 1]).value_or(0)] = r;
        for (const auto& [number, pedigree] : pedigreeData.pedigrees) {
            FUZZ_CHECK(pedigree.familyId == numbering.familyIdOf(number));
            const auto& expected = members[std::string(pedigree.familyId)];
            FUZZ_CHECK(pedigree.subjects.size() == expected.size());
            auto next = expected.begin();
            for (const auto& [subjectNumber, subject] : pedigree.subjects) {
                FUZZ_CHECK(next != expected.end() && subjectNumber == next->first && subject->recordIndex == next->second);
                ++next;
            }
        }
        for (std::size_t r = 0; r < records; ++r) {
            const Subject& subject = pedigreeData.pedigrees.record(r);
            FUZZ_CHECK(subject.fatherNumber <= subjects && subject.motherNumber <= subjects);
            FUZZ_CHECK(subject.recordIndex == r);
        }
    }
    // The reader writes no file.
    FUZZ_CHECK(folderChecksums().empty());
    endInput();
    return 0;
}
