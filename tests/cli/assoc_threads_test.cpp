#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/cli.h"
#include "support/fixture.h"

// The association engine's worker threads change no output: its tables are the same at every thread
// count, for every model, with an environment and with condition SNPs; and a refusal found by a
// worker (a .bim that changes while it is read) ends the run as a refusal on the main thread does.
// Every run is without plots, so that it needs no R.

namespace fs = std::filesystem;

namespace {

struct AssocRun {
    int status = -1;
    std::string out, err;
};

// `text` with every `word` in it replaced by `value`.
std::string substituted(const std::string& text, const std::string& word, const std::string& value) {
    std::string result;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, word.size(), word) == 0) {
            result += value;
            i += word.size();
        } else {
            result += text[i++];
        }
    }
    return result;
}

// Runs `command` (a shell command line whose `ASSOC` is the engine) in `dir`, without R on the path.
AssocRun shell(const TempDir& dir, const std::string& command) {
    TempDir capture;
    const std::string line = "cd '" + dir.path().string() + "' && PATH=/usr/bin:/bin; " +
                             substituted(command, "ASSOC", TRIVEXA_ASSOC_BINARY) + " >'" +
                             (capture / "out").string() + "' 2>'" + (capture / "err").string() + "'";
    const int status = std::system(line.c_str());
    AssocRun run;
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = capture.read("out");
    run.err = capture.read("err");
    return run;
}

// Trios of father, mother and an affected child whose genotypes follow Mendel's rules (A1 frequency
// 0.1 to 0.9 by SNP, now and then a missing code), as the tool's input.
FileSetText trioFileSet(std::mt19937& random, std::size_t families, std::size_t snps) {
    FileSetText set;
    for (std::size_t f = 1; f <= families; ++f) {
        const std::string fid = std::string("F").append(std::to_string(f));
        set.fam.append(fid).append(" d 0 0 1 1\n").append(fid).append(" m 0 0 2 1\n");
        set.fam.append(fid).append(" c d m ").append(random() % 2 ? "1" : "2").append(" 2\n");
    }
    std::uniform_real_distribution<double> uniform(0, 1);
    const char digitOfCopies[] = {'3', '2', '0'};
    for (std::size_t s = 0; s < snps; ++s) {
        const double frequency = 0.1 + 0.8 * uniform(random);
        std::string block;
        for (std::size_t f = 0; f < families; ++f) {
            const int father[2] = {uniform(random) < frequency, uniform(random) < frequency};
            const int mother[2] = {uniform(random) < frequency, uniform(random) < frequency};
            const int child = father[random() % 2] + mother[random() % 2];
            for (const int copies : {father[0] + father[1], mother[0] + mother[1], child})
                block += random() % 50 == 0 ? '1' : digitOfCopies[copies];
        }
        set.genotypes.push_back(block);
    }
    return set;
}

}  // namespace

const std::string kConditionWarning =
    "trivexa-assoc: warning: --condition is valid on -pc1 output (with or without -cepg) only: -pc3 pseudocontrols "
    "are not the same individuals at two SNPs, which inflates the conditional tests\n";

TEST(AssocThreads, EveryThreadCountWritesTheSameTables) {
    std::mt19937 random(2026);
    // 150 trios, -pc3: 600 individuals, 150 bytes a block, 512 SNPs an item of the ring, so 4000 SNPs
    // are 8 items, enough for 7 workers.
    TempDir dir;
    writeFileSet(dir.path(), "in", trioFileSet(random, 150, 4000));
    ASSERT_EQ(runTrivexa(dir.path(), {"-i", "in.bed", "-o", "pc", "-pc3", "-info", "pc.info", "-so"}).status, 0);
    // A binary environment for every case, one in five without a value.
    ASSERT_EQ(shell(dir, "awk '$6 == 2 { print $1, $2, NR % 5 == 0 ? \"NA\" : NR % 2 }' pc.fam >env.txt").status, 0);

    const std::vector<std::string> runs = {
        "", "--model genotypic", "--model recessive --env env.txt", "--condition snp7,snp3001",
        "--model genotypic --condition snp7 --gwas-ssf",
    };
    for (const std::string& options : runs) {
        SCOPED_TRACE(options);
        std::string first;
        for (const char* threads : {"1", "2", "7"}) {
            SCOPED_TRACE(std::string("threads ") + threads);
            const AssocRun run =
                shell(dir, "ASSOC pc out --info pc.info --no-plots --threads " + std::string(threads) + " " + options);
            ASSERT_EQ(run.status, 0) << run.err;
            // Conditioning on -pc3 output is warned of: its pseudocontrols differ from SNP to SNP.
            const bool conditioned = options.find("--condition") != std::string::npos;
            EXPECT_EQ(run.err, conditioned ? kConditionWarning : "");
            EXPECT_EQ(run.out.find("trivexa-assoc: 4000 SNPs, 150 matched sets"), 0u) << run.out;
            std::string tables = dir.read("out.tsv");
            if (options.find("--gwas-ssf") != std::string::npos) tables += dir.read("out.gwas-ssf.tsv.gz");
            ASSERT_GT(tables.size(), 4000u * 40);
            if (first.empty()) first = tables;
            EXPECT_TRUE(tables == first) << "the tables differ from those at one thread";
        }
        fs::remove(dir / "out.tsv");
    }
}

TEST(AssocThreads, RefusalsEndTheRunWithOneLineAndNothingWritten) {
    std::mt19937 random(7);
    TempDir dir;
    writeFileSet(dir.path(), "in", trioFileSet(random, 150, 4000));
    ASSERT_EQ(runTrivexa(dir.path(), {"-i", "in.bed", "-o", "pc", "-pc3", "-info", "pc.info", "-so"}).status, 0);
    fs::copy_file(dir / "pc.bed", dir / "cut.bed");
    fs::copy_file(dir / "pc.fam", dir / "cut.fam");

    struct Refused {
        const char* command;
        const char* err;
    } refusals[] = {
        {"ASSOC pc out --info pc.info --no-plots --threads 0",
         "trivexa-assoc: --threads needs a whole number from 1 to 1024, not 0\n"},
        {"ASSOC pc out --info pc.info --no-plots --condition snp9999", "trivexa-assoc: --condition: snp9999 is not a SNP of pc.bim\n"},
        // The .bim read again for the analysis ends early: the worker that meets the end refuses
        // through the main thread, at every thread count (the second writer waits a moment, so that the first reading has closed the pipe).
        {"mkfifo cut.bim && { timeout 60 sh -c 'cat pc.bim >cut.bim; sleep 1; head -n 2100 pc.bim >cut.bim' & "
         "ASSOC cut out --info pc.info --no-plots --gwas-ssf --threads THREADS; status=$?; wait; rm cut.bim; "
         "exit $status; }",
         "trivexa-assoc: cut.bim changed while it was read\n"},
        // A read that fails (here EIO at the first byte of /proc/self/mem) is no end of the file.
        {"ln -sf pc.bim mem.bim && ln -sf pc.bed mem.bed && ln -sf /proc/self/mem mem.fam && "
         "ASSOC mem out --info pc.info --no-plots --threads THREADS",
         "trivexa-assoc: cannot read mem.fam\n"},
    };
    for (const Refused& refusal : refusals) {
        for (const char* threads : {"1", "2", "7"}) {
            const std::string command = substituted(refusal.command, "THREADS", threads);
            SCOPED_TRACE(command);
            const AssocRun run = shell(dir, command);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, refusal.err);
            EXPECT_EQ(run.out, "");
            for (const char* name : {"out.tsv", "out.gwas-ssf.tsv.gz", "out.gwas-ssf.tsv.gz-meta.yaml"})
                EXPECT_FALSE(dir.exists(name)) << name;
            EXPECT_EQ(temporaryFilesIn(dir.path()), std::vector<std::string>{});
        }
    }
}
