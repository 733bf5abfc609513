// The family file reader on any bytes: it never stops the run, takes every complete record of six
// fields and gives every subject and family a dense number.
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
        FUZZ_CHECK(pedigreeData.subjectList.size() == records);
        std::set<std::string> families;
        for (std::size_t r = 0; r < records; ++r) families.insert(fields[6 * r]);
        FUZZ_CHECK(pedigreeData.pedigrees.size() == families.size());
        FUZZ_CHECK(pedigreeData.pedigreeNumbers.size() == families.size());
        const std::size_t subjects = pedigreeData.subjectNumbers.size();
        // Dense numbers: each of 1..subjects stands for one key, which is numbered with it.
        for (std::uint32_t number = 1; number <= subjects; ++number) {
            const auto key = pedigreeData.subjectNumbers.keyOf(number);
            FUZZ_CHECK(key && pedigreeData.subjectNumbers.find(*key) == number);
        }
        for (std::size_t r = 0; r < records; ++r) {
            const Subject& subject = *pedigreeData.subjectList[r];
            FUZZ_CHECK(subject.fatherNumber <= subjects && subject.motherNumber <= subjects);
            FUZZ_CHECK(subject.recordIndex == r);
        }
    }
    // The reader writes no file.
    FUZZ_CHECK(folderChecksums().empty());
    endInput();
    return 0;
}
