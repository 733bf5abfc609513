// Round trips through PLINK 1.9 (Debian's plink1.9): input that PLINK wrote itself goes through the
// tool, and every kind of output loads in PLINK and comes back unchanged. Skipped when plink1.9 is
// not on the PATH.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/cli.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = TRIVEXA_SOURCE_DIR;

fs::path findPlink() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / "plink1.9";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

const char* const kNoPlink =
    "plink1.9 not found on the PATH, so the PLINK round trip is not tested (Debian: apt-get install plink1.9)";

struct PlinkRun {
    int status = -1;
    std::string output;  // standard output and standard error together
};

// Runs plink1.9 in `dir` with a small memory reservation and one thread, so that parallel tests stay
// light; neither changes what PLINK reads or writes.
PlinkRun runPlink(const fs::path& plink, const TempDir& dir, const std::string& args) {
    const std::string command = "cd '" + dir.path().string() + "' && '" + plink.string() + "' " + args +
                                " --memory 256 --threads 1 > plink-output.txt 2>&1";
    const int status = std::system(command.c_str());
    PlinkRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = dir.read("plink-output.txt");
    return run;
}

// The lines of PLINK's output that hold a warning, for the failure message and the check.
std::string warnings(const std::string& output) {
    std::istringstream lines(output);
    std::string found;
    for (std::string line; std::getline(lines, line);)
        if (line.find("Warning") != std::string::npos || line.find("WARNING") != std::string::npos)
            found += line + "\n";
    return found;
}

// A .raw file of `--recode A`: allele-1 counts (0, 1, 2 or NA) per individual, keyed by
// "FID IID", with the column names of the SNPs and the records in file order.
struct RawFile {
    std::vector<std::string> snpColumns;
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::string>> counts;
    std::map<std::string, std::vector<std::string>> fields;  // FID IID PAT MAT SEX PHENOTYPE
};

RawFile readRaw(const std::string& text) {
    RawFile raw;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    std::istringstream header(line);
    std::vector<std::string> names;
    for (std::string word; header >> word;) names.push_back(word);
    raw.snpColumns.assign(names.begin() + 6, names.end());
    while (std::getline(lines, line)) {
        std::istringstream record(line);
        std::vector<std::string> words;
        for (std::string word; record >> word;) words.push_back(word);
        if (words.size() != names.size()) {
            ADD_FAILURE() << "short .raw record: " << line;
            continue;
        }
        const std::string key = words[0] + " " + words[1];
        raw.order.push_back(key);
        raw.fields[key].assign(words.begin(), words.begin() + 6);
        raw.counts[key].assign(words.begin() + 6, words.end());
    }
    return raw;
}

// The allele-1 counts that one paternal and one maternal allele can give, one per combination.
std::multiset<int> transmissions(int father, int mother) {
    const auto alleles = [](int count) { return std::vector<int>{count >= 1, count == 2}; };
    std::multiset<int> sums;
    for (int a : alleles(father))
        for (int b : alleles(mother)) sums.insert(a + b);
    return sums;
}

// A small PLINK text data set: a trio, a quartet with two affected children, an affected child
// whose mother is not in the data, a trio whose child has a Mendel error at rs202 (both parents G G,
// child G T), and a family with missing genotypes and an unaffected sibling.
const char* kPed =
    "F1 11 0 0 1 1 A C G G T T A G\n"
    "F1 12 0 0 2 1 A A G T C T G G\n"
    "F1 13 11 12 2 2 A C G T C T A G\n"
    "F2 21 0 0 1 1 A C G T C T A A\n"
    "F2 22 0 0 2 1 C C G T C C A G\n"
    "F2 23 21 22 1 2 A C G G C T A A\n"
    "F2 24 21 22 2 2 C C T T C C A G\n"
    "F3 31 0 0 1 1 A A G G T T A A\n"
    "F3 33 31 0 2 2 A C G T C T A G\n"
    "F4 41 0 0 1 1 A A G G C C G G\n"
    "F4 42 0 0 2 1 A C G G C T A G\n"
    "F4 43 41 42 1 2 A C G T C T A G\n"
    "F5 51 0 0 1 1 A C 0 0 C T A G\n"
    "F5 52 0 0 2 1 C C G T T T A G\n"
    "F5 53 51 52 2 2 0 0 G T C T G G\n"
    "F5 54 51 52 1 1 A C G G T T A A\n";
const char* kMap =
    "1 rs101 0 1000\n"
    "2 rs202 0 2000\n"
    "5 rs505 0 5000\n"
    "22 rs2222 0 22000\n";

TEST(PlinkRoundTrip, InputWrittenByPlinkKeepsEveryCaseGenotype) {
    const fs::path plink = findPlink();
    if (plink.empty()) GTEST_SKIP() << kNoPlink;
    TempDir dir;
    dir.write("in.ped", kPed);
    dir.write("in.map", kMap);
    // Without --keep-allele-order PLINK makes the minor allele allele 1, as most real input has it.
    const PlinkRun convert = runPlink(plink, dir, "--file in --make-bed --out in");
    ASSERT_EQ(convert.status, 0) << convert.output;

    const RunResult run = runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-pc3", "-xtrio", "-so"});
    ASSERT_EQ(run.status, 0) << run.err;

    const PlinkRun input = runPlink(plink, dir, "--bfile in --keep-allele-order --recode A --out in_counts");
    ASSERT_EQ(input.status, 0) << input.output;
    const PlinkRun output = runPlink(plink, dir, "--bfile out --keep-allele-order --recode A --out out_counts");
    ASSERT_EQ(output.status, 0) << output.output;
    EXPECT_EQ(warnings(output.output), "");
    const RawFile in = readRaw(dir.read("in_counts.raw"));
    const RawFile out = readRaw(dir.read("out_counts.raw"));
    ASSERT_EQ(out.snpColumns, in.snpColumns);  // same SNPs, same allele counted

    std::vector<std::string> cases;
    for (const std::string& key : out.order)
        if (out.fields.at(key)[5] == "2") cases.push_back(key);
    EXPECT_EQ(cases, (std::vector<std::string>{"F1 13", "F2 23", "F2 24", "F4 43", "F5 53"}));
    ASSERT_EQ(out.order.size(), cases.size() * 4);

    for (std::size_t c = 0; c < cases.size(); ++c) {
        const std::string& key = cases[c];
        SCOPED_TRACE(key);
        ASSERT_EQ(out.order[4 * c], key);
        EXPECT_EQ(out.counts.at(key), in.counts.at(key));
        const std::string family = in.fields.at(key)[0];
        const auto& father = in.counts.at(family + " " + in.fields.at(key)[2]);
        const auto& mother = in.counts.at(family + " " + in.fields.at(key)[3]);
        for (std::size_t snp = 0; snp < in.snpColumns.size(); ++snp) {
            SCOPED_TRACE(in.snpColumns[snp]);
            std::vector<std::string> set{out.counts.at(key)[snp]};
            for (int k = 1; k <= 3; ++k) {
                const std::string pseudo = out.order[4 * c + k];
                EXPECT_EQ(pseudo, key + "-pseudo-" + std::to_string(k));
                set.push_back(out.counts.at(pseudo)[snp]);
            }
            const std::string& child = in.counts.at(key)[snp];
            bool usable = father[snp] != "NA" && mother[snp] != "NA" && child != "NA";
            std::multiset<int> expected;
            if (usable) {
                expected = transmissions(std::stoi(father[snp]), std::stoi(mother[snp]));
                usable = expected.count(std::stoi(child)) > 0;
            }
            if (usable) {
                // The case and its three pseudocontrols are the four transmissions of the parents.
                std::multiset<int> got;
                for (const std::string& count : set) got.insert(count == "NA" ? -1 : std::stoi(count));
                EXPECT_EQ(got, expected);
            } else {
                // A missing genotype or a Mendel error leaves the pseudocontrols missing.
                EXPECT_EQ(std::vector<std::string>(set.begin() + 1, set.end()), std::vector<std::string>(3, "NA"));
            }
        }
    }
    // The Mendel error and the missing genotypes are where the data set puts them.
    EXPECT_EQ(out.counts.at("F4 43-pseudo-1")[1], "NA");
    EXPECT_EQ(out.counts.at("F5 53-pseudo-1")[0], "NA");
    EXPECT_EQ(out.counts.at("F5 53-pseudo-1")[1], "NA");
    EXPECT_NE(out.counts.at("F5 53-pseudo-1")[2], "NA");
}

struct OutputMode {
    const char* name;
    std::vector<std::string> args;
    std::size_t people;    // cases and pseudocontrols PLINK should load
    std::size_t variants;  // SNPs PLINK should load
};

void PrintTo(const OutputMode& mode, std::ostream* out) { *out << mode.name; }

class PlinkRoundTripMode : public testing::TestWithParam<OutputMode> {};

TEST_P(PlinkRoundTripMode, OutputLoadsInPlinkAndComesBackByteForByte) {
    const fs::path plink = findPlink();
    if (plink.empty()) GTEST_SKIP() << kNoPlink;
    const OutputMode& mode = GetParam();
    TempDir dir;
    for (const char* file : {"trios.bed", "trios.bim", "trios.fam"})
        fs::copy_file(kSource / "examples" / file, dir / file);
    std::vector<std::string> args{"-i", "trios.bed", "-o", "out", "-so"};
    args.insert(args.end(), mode.args.begin(), mode.args.end());
    const RunResult run = runTrivexa(dir.path(), args);
    ASSERT_EQ(run.status, 0) << run.err;

    const PlinkRun plinkRun = runPlink(plink, dir, "--bfile out --keep-allele-order --make-bed --out rewritten");
    ASSERT_EQ(plinkRun.status, 0) << plinkRun.output;
    EXPECT_EQ(warnings(plinkRun.output), "") << plinkRun.output;
    EXPECT_NE(plinkRun.output.find(std::to_string(mode.variants) + " variants loaded from .bim file."),
              std::string::npos)
        << plinkRun.output;
    EXPECT_NE(plinkRun.output.find(std::to_string(mode.people) + " people ("), std::string::npos) << plinkRun.output;
    ASSERT_TRUE(dir.exists("rewritten.bed")) << plinkRun.output;
    EXPECT_TRUE(dir.read("rewritten.bed") == dir.read("out.bed")) << "PLINK's rewrite differs from the tool's .bed";
}

// The example data set gives five trios.
INSTANTIATE_TEST_SUITE_P(
    EveryOutputMode, PlinkRoundTripMode,
    testing::Values(OutputMode{"pc1", {"-pc1"}, 5 * 2, 10}, OutputMode{"pc3", {"-pc3"}, 5 * 4, 10},
                    OutputMode{"pc3_cepg", {"-pc3", "-cepg"}, 5 * 8, 10},
                    OutputMode{"pc15", {"-pc15", "-snpnos", "3", "8"}, 5 * 16, 2},
                    OutputMode{"pc15_cepg", {"-pc15", "-cepg", "-snpnames", "rs1918264", "rs4938723"}, 5 * 32, 2}),
    [](const testing::TestParamInfo<OutputMode>& info) { return std::string(info.param.name); });

}  // namespace
