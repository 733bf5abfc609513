// The shipped example runs, compared file by file with reviewed outputs in tests/golden/. After a
// reviewed change of behaviour, regenerate them with
//     TRIVEXA_REGENERATE_GOLDEN=1 build/tests/trivexa_tests --gtest_filter='*Golden*'
// and read the diff before committing it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/cli.h"
#include "support/fixture.h"

namespace fs = std::filesystem;

namespace {

// One command line and the files to check after it. The arguments give paths relative to the
// temporary folder, while `outputs` holds bare names that the test looks up in examples/out, so
// the arguments must direct their files there.
struct GoldenCase {
    const char* name;                  // folder under tests/golden
    std::vector<std::string> args;     // run from a folder that holds a copy of examples/
    std::vector<std::string> outputs;  // files the run writes, compared with the golden ones
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a case
// would show up as a dump of its raw bytes.
void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

const fs::path kSource = TRIVEXA_SOURCE_DIR;

// The run time is the one line that differs from run to run.
std::string withoutRunTime(const std::string& text) {
    // The last occurrence counts, and everything from there to the end is replaced, so text
    // printed after the run time goes uncompared. Text without the marker comes back unchanged.
    const std::size_t at = text.rfind("Run time: ");
    if (at == std::string::npos) return text;
    return text.substr(0, at) + "Run time: (not compared)\n\n";
}

// Binary mode keeps the bytes of a .bed as they are. A file that cannot be opened gives an empty
// string, not an error.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, ExampleRunMatchesTheReviewedOutputs) {
    const GoldenCase& c = GetParam();
    TempDir dir;
    fs::create_directories(dir / "examples/out");
    for (const char* file : {"trios.bed", "trios.bim", "trios.fam", "probands.txt", "trios_params.txt"})
        fs::copy_file(kSource / "examples" / file, dir / "examples" / file);

    const RunResult run = runTrivexa(dir.path(), c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    std::vector<std::pair<std::string, std::string>> produced{{"stdout.txt", withoutRunTime(run.out)}};
    for (const std::string& output : c.outputs) {
        std::string content = readFile(dir / "examples/out" / output);
        if (output.ends_with(".log")) content = withoutRunTime(content);
        produced.emplace_back(output, content);
    }

    const fs::path golden = kSource / "tests/golden" / c.name;
    // Being set is enough, whatever the value. A run with a non-zero status has already ended the
    // test above, so it cannot overwrite the golden files.
    if (std::getenv("TRIVEXA_REGENERATE_GOLDEN")) {
        fs::create_directories(golden);
        for (const auto& [name, content] : produced) std::ofstream(golden / name, std::ios::binary) << content;
        GTEST_SKIP() << "regenerated " << golden;
    }
    for (const auto& [name, content] : produced) {
        SCOPED_TRACE(name);
        // Tested first because readFile would turn a missing golden file into an empty text.
        ASSERT_TRUE(fs::exists(golden / name)) << "no golden file " << (golden / name);
        const std::string expected = readFile(golden / name);
        // Hex keeps a mismatch in binary data readable in the failure message.
        if (name.ends_with(".bed")) EXPECT_EQ(hex(content), hex(expected));
        else EXPECT_EQ(content, expected);
    }
}

// The last argument makes the case name the test's suffix, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Examples, Golden,
    testing::Values(GoldenCase{"pc3_info_fama",
                               {"-i", "examples/trios.bed", "-o", "examples/out/trios_pc3", "-pc3", "-info-fama",
                                "examples/out/trios_pc3.info"},
                               {"trios_pc3.bim", "trios_pc3.fam", "trios_pc3.bed", "trios_pc3.info", "trios_pc3.log"}},
                    GoldenCase{
                        "parameter_file",
                        {"-pf", "examples/trios_params.txt"},
                        {"trios_cepg.bim", "trios_cepg.fam", "trios_cepg.bed", "trios_cepg.info", "trios_cepg.log"}},
                    GoldenCase{"interaction_cepg",
                               {"-i", "examples/trios", "-o", "examples/out/pair", "-pc15", "-cepg", "-snpnos", "7",
                                "2", "-info-fa", "examples/out/pair.info"},
                               {"pair.bim", "pair.fam", "pair.bed", "pair.info", "pair.log"}}),
    [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

}  // namespace
