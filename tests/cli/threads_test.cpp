#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bed_format.h"
#include "support/cli.h"
#include "support/fixture.h"

// The worker threads change no output: every file, message and exit status is the same at every thread
// count, over inputs long enough to be cut into several chunks, and for an input cut short.

namespace fs = std::filesystem;

namespace {

const std::string kReadError = "Error: something is up with reading the binary (.bed) SNP file!\n";

// Families of father, mother and an affected child in this order (the kernel's runs of trios), with
// now and then a family in another order, an unaffected sibling between two trios, or a child whose
// parents are given twice (scattered pairs); random codes, missing ones included.
FileSetText threadedFileSet(std::mt19937& random, std::size_t families, std::size_t snps) {
    FileSetText set;
    std::size_t records = 0;
    for (std::size_t f = 1; f <= families; ++f) {
        const std::string fid = std::string("F").append(std::to_string(f));
        const std::string father = fid + " d 0 0 1 1\n", mother = fid + " m 0 0 2 1\n";
        std::string child = fid;
        child.append(" c d m ").append(random() % 2 ? "1" : "2").append(" 2\n");
        switch (random() % 8) {
        case 0: set.fam += child + mother + father; break;
        case 1: set.fam += father + mother + fid + " s d m 1 1\n" + child, ++records; break;
        default: set.fam += father + mother + child;
        }
        records += 3;
    }
    for (std::size_t s = 0; s < snps; ++s) {
        std::string block;
        for (std::size_t r = 0; r < records; ++r) block += "0002223331"[random() % 10];
        set.genotypes.push_back(block);
    }
    return set;
}

struct Outcome {
    int status;
    std::string out, err, bed, fam, bim;
};

Outcome runAt(const TempDir& dir, std::vector<std::string> args, const std::string& threads) {
    if (!threads.empty()) args.insert(args.end(), {"-threads", threads});
    const RunResult run = runTrivexa(dir.path(), args);
    Outcome outcome{run.status, run.out, run.err, dir.read("out.bed"), dir.read("out.fam"), dir.read("out.bim")};
    // The run time is the wall clock's; the echo of a given thread count is the one line that differs.
    if (const auto at = outcome.out.rfind("Run time: "); at != std::string::npos) outcome.out.erase(at);
    const std::string echo = "Number of threads: " + threads + "\n";
    if (const auto at = outcome.out.find(echo); !threads.empty() && at != std::string::npos)
        outcome.out.erase(at, echo.size());
    return outcome;
}

}  // namespace

TEST(GenerationThreads, EveryThreadCountWritesTheSameFilesAndMessages) {
    std::mt19937 random(1931);
    // About 3100 records, 780 bytes per input block; the output takes 500 (-pc1) to 2000 (-pc3 -cepg)
    // bytes a block, so 6000 SNPs are 9 to 23 chunks of whole blocks, enough for two to five workers
    // (a worker for every four chunks).
    const std::size_t snps = 6000;
    const FileSetText set = threadedFileSet(random, 1000, snps);
    const std::size_t blockSize = trivexa::bedBlockSize(set.genotypes[0].size());
    const std::vector<std::vector<std::string>> variants = {{"-pc1"}, {"-pc1", "-cepg"}, {"-pc3"}, {"-pc3", "-cepg"}};
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.back());
        TempDir dir;
        writeFileSet(dir.path(), "in", set);
        std::vector<std::string> args = {"-i", "in.bed", "-o", "out", "-log", "run.log"};
        args.insert(args.end(), variant.begin(), variant.end());

        const Outcome one = runAt(dir, args, "1");
        ASSERT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(one.err, "");  // no progress line on a pipe
        ASSERT_EQ(one.bed.size(), 3 + snps * ((one.bed.size() - 3) / snps));
        for (const std::string threads : {"", "2", "3", "8"}) {
            SCOPED_TRACE("threads " + threads);
            const Outcome other = runAt(dir, args, threads);
            EXPECT_EQ(other.status, 0);
            EXPECT_EQ(other.out, one.out);
            EXPECT_EQ(other.err, "");
            EXPECT_TRUE(other.bed == one.bed) << "output .bed differs";
            EXPECT_EQ(other.fam, one.fam);
            EXPECT_EQ(other.bim, one.bim);
        }

        // Cut inside a block of a late chunk and read through a pipe, so that the end is met in the
        // walk: the read error, and the outputs of the complete run above stay as they were.
        const std::size_t cutBlock = snps - 700;
        const std::string input = dir.read("in.bed");
        const std::string cutInput = input.substr(0, 3 + (cutBlock - 1) * blockSize + blockSize / 3);
        const std::vector<std::string> cutArgs = {"-i", "cut.bed", "-o", "out", "-log", "run.log"};
        fs::copy_file(dir / "in.bim", dir / "cut.bim");
        fs::copy_file(dir / "in.fam", dir / "cut.fam");
        for (const std::string threads : {"1", "2", "3", "8"}) {
            SCOPED_TRACE("short input, threads " + threads);
            PipeFeeder feeder(dir / "cut.bed", cutInput);
            const Outcome cut = runAt(dir, withArgs(cutArgs, variant), threads);
            EXPECT_EQ(cut.status, 1);
            EXPECT_EQ(cut.err, kReadError);
            EXPECT_TRUE(cut.bed == one.bed) << "the earlier output .bed changed";
            EXPECT_EQ(cut.fam, one.fam);
            EXPECT_EQ(cut.bim, one.bim);
            EXPECT_TRUE(dir.read("run.log").ends_with(kReadError));
            EXPECT_EQ(temporaryFilesIn(dir.path()), std::vector<std::string>{});
            feeder.finish();
            fs::remove(dir / "cut.bed");
        }
    }
}

TEST(RunControlThreads, ValuesOfTheThreadsOption) {
    TempDir dir;
    writeFileSet(dir.path(), "in", {"F1 D 0 0 1 1\nF1 M 0 0 2 1\nF1 C D M 2 2\n", "", {"023"}});
    const std::string echoed = "Number of threads: ";

    // A good value is echoed; none given, none echoed.
    struct Good {
        std::vector<std::string> args;
        const char* echo;
    } goods[] = {
        {{"-threads", "3"}, "3"}, {{"-threads", "1"}, "1"}, {{"-threads", "007"}, "7"}, {{"-threads", "1024"}, "1024"},
        {{}, nullptr},
    };
    for (const Good& good : goods) {
        std::vector<std::string> args = {"-i", "in.bed", "-o", "out"};
        args.insert(args.end(), good.args.begin(), good.args.end());
        const RunResult run = runTrivexa(dir.path(), args);
        EXPECT_EQ(run.status, 0) << run.err;
        const bool shown = run.out.find(echoed) != std::string::npos;
        EXPECT_EQ(shown, good.echo != nullptr);
        if (good.echo) {
            EXPECT_NE(run.out.find(echoed + good.echo + "\n"), std::string::npos) << run.out;
        }
    }

    // A bad value ends the run at once, like an unrecognised option: banner, message, status 1, no log.
    for (const std::string bad : {"0", "1025", "100000", "4294967296", "-2", "abc", "4x", "", " 3", "99999999999"}) {
        SCOPED_TRACE("value '" + bad + "'");
        const RunResult run = runTrivexa(dir.path(), {"-i", "in.bed", "-o", "bad", "-threads", bad});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, kBanner);
        EXPECT_EQ(run.err, "Invalid value for -threads: " + bad +
                               " (the number of threads must be a whole number from 1 to 1024)\n\n");
        EXPECT_FALSE(dir.exists("bad.log"));
    }

    // The same in a parameter file.
    dir.write("params.txt", "-i in.bed -o pf -threads 2\n");
    const RunResult fromFile = runTrivexa(dir.path(), {"-pf", "params.txt"});
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_NE(fromFile.out.find(echoed + "2\n"), std::string::npos);
    dir.write("params.txt", "-i in.bed -o pf -threads none\n");
    const RunResult badFile = runTrivexa(dir.path(), {"-pf", "params.txt"});
    EXPECT_EQ(badFile.status, 1);
    EXPECT_EQ(badFile.err,
              "Invalid value for -threads: none (the number of threads must be a whole number from 1 to 1024)\n\n");
}

// The info file with genotype columns of every SNP, over SNPs that make two chunks whose border falls
// inside a byte of the packed codes: the same at every thread count, each parent block the input's
// codes of that parent, and each individual's own block the codes that the .bed gives it.
TEST(GenerationThreads, TheInfoFileShowsTheInputsAndTheBedsCodesAtEveryThreadCount) {
    std::mt19937 random(2024);
    // 131 trios take 131 bytes of a -pc3 output block, more than an input block: a chunk of 512 KiB
    // holds 4002 blocks, a number that does not fill whole bytes of four SNPs.
    const std::size_t snps = 6000;
    const FileSetText set = threadedFileSet(random, 131, snps);
    TempDir dir;
    writeFileSet(dir.path(), "in", set);
    const std::vector<std::string> args = {"-i", "in.bed", "-o", "out", "-pc3", "-info-fama", "out.info",
                                           "-info-maxsnps", "6000"};
    const Outcome one = runAt(dir, args, "1");
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string info = dir.read("out.info");
    for (const std::string threads : {"2", "8"}) {
        EXPECT_EQ(runAt(dir, args, threads).status, 0);
        EXPECT_TRUE(dir.read("out.info") == info) << "info file differs at " << threads << " threads";
    }

    // The record of each family-file subject, by family and individual ID.
    std::map<std::string, std::size_t> record;
    {
        std::istringstream fam(set.fam);
        std::string fid, iid, rest;
        for (std::size_t r = 0; fam >> fid >> iid && std::getline(fam, rest); ++r) record[fid + " " + iid] = r;
    }
    const std::size_t individuals = std::size_t(std::count(one.fam.begin(), one.fam.end(), '\n'));
    const std::vector<std::string> bed = decodeBed(one.bed, individuals);
    ASSERT_EQ(bed.size(), snps);
    // The codes of a block of 2 x snps fields written with the alleles A and C of every SNP.
    const auto codes = [&](const std::vector<std::string>& fields, std::size_t first) {
        std::string digits;
        for (std::size_t s = 0; s < snps; ++s) {
            const std::string pair = fields[first + 2 * s] + fields[first + 2 * s + 1];
            digits += pair == "AA" ? '0' : pair == "00" ? '1' : pair == "AC" ? '2' : pair == "CC" ? '3' : '?';
        }
        return digits;
    };
    const auto inputCodes = [&](std::size_t r) {
        std::string digits;
        for (std::size_t s = 0; s < snps; ++s) digits += set.genotypes[s][r];
        return digits;
    };
    std::istringstream lines(info);
    std::string line;
    std::size_t individual = 0;
    for (; std::getline(lines, line); ++individual) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        ASSERT_EQ(fields.size(), 4 + 6 * snps) << "line " << individual;
        std::string own;
        for (std::size_t s = 0; s < snps; ++s) own += bed[s][individual];
        EXPECT_EQ(codes(fields, 4 + 4 * snps), own) << "line " << individual;
        EXPECT_EQ(codes(fields, 4), inputCodes(record.at(fields[0] + " d"))) << "line " << individual;
        EXPECT_EQ(codes(fields, 4 + 2 * snps), inputCodes(record.at(fields[0] + " m"))) << "line " << individual;
    }
    EXPECT_EQ(individual, individuals);
}
