#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/cli.h"
#include "support/fixture.h"

// A disk read that fails in the middle of an input, as strace injects it (EIO at the Nth read of that
// file): the run ends with that file's message, status 1 and no output or temporary file, never with
// a shorter input taken for the whole one, nor with an abort.

namespace fs = std::filesystem;

namespace {

bool straceRuns() {
    static const bool runs = std::system("strace -f -o /dev/null -e trace=read true >/dev/null 2>&1") == 0;
    return runs;
}

// The built binary run in `dir` under strace, the `when`th read (or, with `call` pread64, read by
// position) of `file` failing with EIO. The leak checker of a sanitizer build cannot work under strace,
// and would say so on standard error.
RunResult runWithFailingRead(const TempDir& dir, const std::string& file, int when,
                             const std::vector<std::string>& args, const std::string& call = "read") {
    std::string command = "cd '" + dir.path().string() +
                          "' && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -o /dev/null -e "
                          "trace=" + call + " -e inject=" + call + ":error=EIO:when=" +
                          std::to_string(when) + " -P '" + (dir / file).string() + "' " + TRIVEXA_BINARY;
    for (const std::string& arg : args) command += " " + arg;
    command += " >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    RunResult run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = dir.read("stdout.txt");
    run.err = dir.read("stderr.txt");
    fs::remove(dir / "stdout.txt");
    fs::remove(dir / "stderr.txt");
    return run;
}

const std::string kReadError = "Error: something is up with reading the binary (.bed) SNP file!\n";

}  // namespace

TEST(ReadFailure, EachInputEndsWithItsMessageAndLeavesNoOutputs) {
    if (!straceRuns()) GTEST_SKIP() << "strace cannot run here";
    TempDir dir;
    // 20,000 SNPs: a map of several read chunks. Three subjects: one byte a block.
    std::string bim;
    std::vector<std::string> genotypes;
    for (int k = 1; k <= 20000; ++k) {
        bim += "1 snp" + std::to_string(k) + " 0 " + std::to_string(k) + " A C\n";
        genotypes.push_back("022");
    }
    writeFileSet(dir.path(), "in", {"F1 D 0 0 1 1\nF1 M 0 0 2 1\nF1 C D M 2 2\n", bim, genotypes});
    const std::vector<std::string> run = {"-i", "in", "-o", "out", "-pc3"};
    // strace counts the reads of each thread apart: with more than one thread the family file's records
    // are read on a thread of their own, so its reads are counted from the main thread's with one.
    const std::vector<std::string> oneThread = {"-i", "in", "-o", "out", "-pc3", "-threads", "1"};
    const std::vector<std::string> interaction = {"-i", "in", "-o", "out", "-pc15", "-snpnos", "5", "19000"};
    const std::string noBim = "\nCannot read SNP file: in.bim!\n";
    const std::string noFam = "\nCannot read corresponding family file: in.fam!\n";
    const struct {
        const char* what;
        std::string file;
        int when;
        std::vector<std::string> args;
        std::set<std::string> errors;  // standard error, one of these exactly
        std::string call = "read";
    } cases[] = {
        // The first read is the check of the whole file where it is opened, the second finds its end;
        // the records are read from the third on.
        {"map, first read", "in.bim", 1, run, {noBim}},
        {"map, end of the whole-file check", "in.bim", 2, run, {noBim}},
        {"map, among its records", "in.bim", 4, run, {noBim}},
        {"family file, first read", "in.fam", 1, run, {noFam}},
        {"family file, among its records", "in.fam", 3, oneThread, {noFam}},
        {"genotype file, its header", "in.bed", 1, run, {kReadError}},
        {"genotype file, an interaction block", "in.bed", 2, interaction, {kReadError}},
        // The SNP loop's workers read a regular .bed by position.
        {"genotype file, the SNP loop", "in.bed", 1, run, {kReadError}, "pread64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult result = runWithFailingRead(dir, c.file, c.when, c.args, c.call);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(c.errors.count(result.err)) << result.err;
        EXPECT_TRUE(dir.read("out.log").ends_with(result.err));
        EXPECT_FALSE(dir.exists("out.bim") || dir.exists("out.fam") || dir.exists("out.bed"));
        EXPECT_EQ(temporaryFilesIn(dir.path()), std::vector<std::string>{});
        fs::remove(dir / "out.log");
    }
}
