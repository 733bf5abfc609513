// The parameter file reader on any bytes: status 0 or 1, never a file written, and a file holding a
// NUL byte is refused.
#include <cstring>

#include "app/option_reading.h"
#include "harness.h"

using namespace trivexa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    beginInput();
    writeFile("pf.txt", std::string(reinterpret_cast<const char*>(data), size));
    const auto before = folderChecksums();
    const char* argv[] = {"trivexa", "-pf", "pf.txt", nullptr};
    Options options;
    const int status = statusOf([&] {
        options = readOptions(3, argv);
        return 0;
    });
    FUZZ_CHECK(status == 0 || status == 1);
    if (size > 0 && std::memchr(data, 0, size)) FUZZ_CHECK(status == 1);
    if (status == 0) {
        FUZZ_CHECK(options.parameterFileMode && options.parameterFileName == "pf.txt");
        const std::uint32_t count = numberOf(options.pseudocontrolsPerTrio);
        FUZZ_CHECK(count == 1 || count == 3 || count == 15);
    }
    FUZZ_CHECK(folderChecksums() == before);
    endInput();
    return 0;
}
