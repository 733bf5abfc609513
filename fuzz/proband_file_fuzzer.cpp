// The proband file reader on any bytes: it never stops the run; it refuses a text that holds a NUL
// byte, and in any other every complete record of two fields names one proband of its family,
// numbered densely.
#include <sstream>

#include "core/numbering.h"
#include "harness.h"
#include "input/proband_file.h"

using namespace trivexa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    beginInput();
    const std::string text(reinterpret_cast<const char*>(data), size);
    Numbering numbering;
    ProbandTable probands;
    std::istringstream in(text);
    bool read = false;
    const int status = statusOf([&] {
        read = readProbands(in, numbering, probands);
        return 0;
    });
    FUZZ_CHECK(status == 0);
    FUZZ_CHECK(read == (text.find('\0') == std::string::npos));
    if (!read) {
        FUZZ_CHECK(folderChecksums().empty());
        endInput();
        return 0;
    }

    const std::vector<std::string> fields = fieldsOf(text);
    std::map<std::string, std::set<std::string>> expected;  // family ID -> subject keys
    for (std::size_t r = 0; r + 1 < fields.size(); r += 2) expected[fields[r]].insert(fields[r] + "-" + fields[r + 1]);
    FUZZ_CHECK(probands.size() == expected.size());
    FUZZ_CHECK(numbering.pedigreeCount() == expected.size());
    // Family "a-b" with individual "c" and family "a" with individual "b-c" share the key a-b-c, and
    // so one subject number.
    std::set<std::string> keys;
    for (const auto& [family, members] : expected) {
        keys.insert(members.begin(), members.end());
        const auto found = probands.find(numbering.findPedigree(family).value_or(0));
        FUZZ_CHECK(found != probands.end());
        std::set<std::uint32_t> numbers;
        for (const std::string& key : members) {
            const auto number = numbering.findSubject(key);
            FUZZ_CHECK(number.has_value());
            numbers.insert(number.value_or(0));
        }
        FUZZ_CHECK(found->second == numbers);
    }
    FUZZ_CHECK(numbering.subjectCount() == keys.size());
    // The reader writes no file.
    FUZZ_CHECK(folderChecksums().empty());
    endInput();
    return 0;
}
