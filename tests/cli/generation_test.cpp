#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bed_format.h"
#include "generate/bed_writer.h"
#include "support/cli.h"
#include "support/fixture.h"
#include "support/reference_rules.h"
#include "support/report_text.h"
#include "support/run_options.h"

using namespace trivexa;

namespace {

const std::string kReadError = "Error: something is up with reading the binary (.bed) SNP file!\n";
const std::string kHeader{"\x6c\x1b\x01", 3};

// Father, mother and a female case, in this order.
const std::string kTrioFam = "F1 D 0 0 1 1\nF1 M 0 0 2 1\nF1 C D M 2 2\n";

std::set<std::string> filesIn(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
    return names;
}

}  // namespace

// One trio, one SNP per kind of trio: every consistent trio (father, mother, case codes, then the one
// pseudocontrol and the three), then trios with a missing member or a Mendelian inconsistency. Codes:
// 0 homozygous allele 1, 2 heterozygous, 3 homozygous allele 2, 1 missing.
TEST(GenerationRules, EveryKindOfTrioInAllFourVariants) {
    struct Row {
        std::string trio, one, three;
    };
    const std::vector<Row> rows = {
        {"000", "0", "000"},
        {"020", "2", "202"},
        {"022", "0", "002"},
        {"032", "2", "222"},
        {"200", "2", "022"},
        {"202", "0", "002"},
        {"220", "3", "223"},
        {"222", "2", "023"},
        {"223", "0", "022"},
        {"232", "3", "233"},
        {"233", "2", "223"},
        {"302", "2", "222"},
        {"322", "3", "323"},
        {"323", "2", "223"},
        {"333", "3", "333"},
        // Missing father, mother or case; inconsistent trios (the case's code is still written).
        {"122", "1", "111"},
        {"212", "1", "111"},
        {"221", "1", "111"},
        {"111", "1", "111"},
        {"002", "1", "111"},
        {"330", "1", "111"},
        {"033", "1", "111"},
        {"300", "1", "111"},
    };
    std::vector<std::string> genotypes;
    for (const Row& row : rows) genotypes.push_back(row.trio);

    struct Variant {
        std::vector<std::string> options;
        std::size_t pseudocontrols;
    };
    const Variant variants[] = {{{"-pc1"}, 1}, {{"-pc1", "-cepg"}, 3}, {{"-pc3"}, 3}, {{"-pc3", "-cepg"}, 7}};
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.options.back());
        const bool cepg = variant.options.back() == "-cepg";
        std::vector<std::string> expected;
        for (const Row& row : rows) {
            const char child = row.trio[2];
            const std::string group = variant.options[0] == "-pc1" ? row.one : row.three;
            // Exchangeable parents: the group, the case's own genotype, the group again; all missing
            // when the trio fails.
            const bool fails = row.one == "1";
            const std::string list = !cepg   ? group
                                     : fails ? std::string(2 * group.size() + 1, '1')
                                             : group + child + group;
            expected.push_back(child + list);
        }
        TempDir dir;
        writeFileSet(dir.path(), "in", {kTrioFam, "", genotypes});
        const RunResult run = runTrivexa(dir.path(), withArgs({"-i", "in.bed", "-o", "out"}, variant.options));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(decodeBed(dir.read("out.bed"), 1 + variant.pseudocontrols), expected);
        std::string fam = "F1 C 0 0 2 2\n";
        for (std::size_t k = 1; k <= variant.pseudocontrols; ++k)
            fam += "F1 C-pseudo-" + std::to_string(k) + " 0 0 2 1\n";
        EXPECT_EQ(dir.read("out.fam"), fam);
    }
}

TEST(GenerationNames, OnlyBedAndBEDEndingsAreReplaced) {
    struct Case {
        std::string output;
        std::set<std::string> files;  // besides the inputs
    };
    const Case cases[] = {
        {"out", {"out.bed", "out.bim", "out.fam", "out.log"}},
        {"out.bed", {"out.bed", "out.bim", "out.fam", "out.log"}},
        {"out.BED", {"out.BED", "out.bim", "out.fam", "out.log"}},
        {"out.Bed", {"out.Bed.bed", "out.Bed.bim", "out.Bed.fam", "out.log"}},
        {"bed", {"bed.bed", "bed.bim", "bed.fam", "bed.log"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        TempDir dir;
        writeFileSet(dir.path(), "in", {kTrioFam, "", {"022"}});
        const RunResult run = runTrivexa(dir.path(), {"-i", "in.bed", "-o", c.output, "-pc1"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::set<std::string> files = c.files;
        files.insert({"in.bed", "in.bim", "in.fam"});
        EXPECT_EQ(filesIn(dir), files);
        const std::string stem = *c.files.begin();
        EXPECT_EQ(decodeBed(dir.read(stem), 2), std::vector<std::string>{"20"});
    }
}

TEST(GenerationNames, OutputThatCannotBeCreatedEndsTheRunBeforeAnyWork) {
    // A folder in the way of an output: the run ends where the outputs are made, before the family
    // file is read, and leaves none of them.
    for (const std::string blocked : {"out.bim", "out.bed", "out.fam"}) {
        SCOPED_TRACE(blocked);
        TempDir dir;
        writeFileSet(dir.path(), "in", {kTrioFam, "", {"022"}});
        std::filesystem::create_directory(dir / blocked);
        const RunResult run = runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-pc1"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "\nCannot write output file: " + blocked + "!\n");
        EXPECT_EQ(run.out.find("Number of subjects"), std::string::npos);
        EXPECT_EQ(filesIn(dir), (std::set<std::string>{"in.bed", "in.bim", "in.fam", "out.log", blocked}));
    }
}

TEST(GenerationLayout, FiveIndividualsOneTrioGiveOneBytePerBlockWithZeroPadding) {
    TempDir dir;
    // The case first and the mother fifth: her code sits in the second byte of each input block, whose
    // padding bits are set.
    dir.write("in.fam", "F1 C D M 1 2\nF1 D 0 0 1 1\nF2 X 0 0 1 1\nF2 Y 0 0 2 1\nF1 M 0 0 2 1\n");
    dir.write("in.bim", "1 s1 0 1 A G\n1 s2 0 2 A G\n");
    // SNP 1: case 2 (heterozygous), father 0, others 3, mother 3: pseudocontrol 2.
    // SNP 2: case 0, father 2, mother 0: pseudocontrol 2.
    dir.write("in.bed", kHeader + std::string("\xf2\xff", 2) + std::string("\xf8\xfc", 2));
    const RunResult run = runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-pc1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(hex(dir.read("out.bed")), hex(kHeader + "\x0a\x08"));
    EXPECT_EQ(dir.read("out.fam"), "F1 C 0 0 1 2\nF1 C-pseudo-1 0 0 1 1\n");
}

TEST(GenerationNoTrios, HeaderOnlyAndTheInputIsStillReadThrough) {
    const std::string fam = "F1 A 0 0 1 2\nF1 B 0 0 2 1\nF2 C 0 0 1 1\n";  // nobody has parents
    struct Case {
        std::string name;
        std::string fam;
        std::string bed;
        bool pipe;  // the .bed through a named pipe, whose length is found only by reading it
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"whole input", fam, bedBytes({"023", "111"}), false, 0, ""},
        {"whole input through a pipe", fam, bedBytes({"023", "111"}), true, 0, ""},
        {"short input through a pipe", fam, bedBytes({"023"}), true, 1, kReadError},
        {"no subjects: nothing to read", "", kHeader, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("in.fam", c.fam);
        dir.write("in.bim", "1 s1 0 1 A G\n1 s2 0 2 A G\n");
        std::unique_ptr<PipeFeeder> feeder;
        if (c.pipe) feeder = std::make_unique<PipeFeeder>(dir / "in.bed", c.bed);
        else dir.write("in.bed", c.bed);
        const RunResult run = runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-pc3", "-cepg"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        if (feeder) {
            EXPECT_EQ(feeder->finish(), c.bed.size()) << "the input was not read through";
        }
        if (c.status == 0) {
            EXPECT_EQ(hex(dir.read("out.bed")), hex(kHeader));
            EXPECT_EQ(dir.read("out.fam"), "");
        } else {
            EXPECT_FALSE(dir.exists("out.bed"));
            EXPECT_FALSE(dir.exists("out.fam"));
        }
    }
}

// An input .bed that ends inside a block, or goes on after the last one: a regular file is refused
// where its length is known, at the end of the first stage; through a pipe the error comes at that
// SNP, or after the last block for bytes after it. Either way no output file is left.
TEST(GenerationInputLength, TheErrorLeavesNoOutputs) {
    struct Case {
        std::string name;
        std::vector<std::string> options;
        std::string bed;
        bool pipe;
        std::string err;
    };
    const std::string block1 = bedBytes({"022"}).substr(3);
    const std::string block2 = bedBytes({"233"}).substr(3);
    const auto shorter = [](std::uint64_t found) { return bedLengthError("shorter", 6, found); };
    const Case cases[] = {
        {"single SNP, ends in the third block", {"-pc1"}, kHeader + block1 + block2, false, shorter(5)},
        {"single SNP, ends in the first block", {"-pc1"}, kHeader, false, shorter(3)},
        {"interaction, ends after both SNPs",
         {"-pc15", "-snpnos", "2", "1"},
         kHeader + block1 + block2,
         false,
         shorter(5)},
        {"single SNP through a pipe", {"-pc1"}, kHeader + block1 + block2, true, kReadError},
        // An interaction run reads only its two SNPs, yet needs the whole input as a walk would.
        {"interaction through a pipe", {"-pc15", "-snpnos", "2", "1"}, kHeader + block1 + block2, true, kReadError},
        {"single SNP through a pipe, bytes after the last block",
         {"-pc1"},
         kHeader + block1 + block2 + block1 + "xy",
         true,
         bedLengthError("longer", 6, 8)},
        {"interaction through a pipe, a byte after the last block",
         {"-pc15", "-snpnos", "2", "1"},
         kHeader + block1 + block2 + block1 + "x",
         true,
         bedLengthError("longer", 6, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("in.fam", kTrioFam);
        dir.write("in.bim", "1 s1 0 1 A G\n1 s2 0 2 A G\n1 s3 0 3 A G\n");
        std::unique_ptr<PipeFeeder> feeder;
        if (c.pipe) feeder = std::make_unique<PipeFeeder>(dir / "in.bed", c.bed);
        else dir.write("in.bed", c.bed);
        const RunResult run = runTrivexa(dir.path(), withArgs({"-i", "in.bed", "-o", "out"}, c.options));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out.find("Number of cases"), std::string::npos);
        const std::string log = dir.read("out.log");
        EXPECT_EQ(log.substr(log.size() - std::min(log.size(), c.err.size())), c.err);
        EXPECT_EQ(filesIn(dir), (std::set<std::string>{"in.bed", "in.bim", "in.fam", "out.log"}));
    }
}

TEST(GenerationCounts, CasesAndPseudocontrolsBySexEndTheStage) {
    TempDir dir;
    writeFileSet(dir.path(), "in",
                 {"F1 D 0 0 1 1\nF1 M 0 0 2 1\nF1 C D M 1 2\n"
                  "F2 D 0 0 1 1\nF2 M 0 0 2 1\nF2 C D M 2 2\n"
                  "F3 D 0 0 1 1\nF3 M 0 0 2 1\nF3 C D M 2 2\n",
                  "",
                  {"000000000"}});
    const RunResult run = runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-pc3"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string counts =
        "Number of trios used to create pseudocontrols: 3\n"
        "Number of pedigrees with no pseudocontrols: 0\n\n" +
        caseAndPseudocontrolCounts({1, 2, 0}, {3, 6, 0}) + "Run time: ";
    EXPECT_NE(run.out.find(counts), std::string::npos) << run.out;
    EXPECT_EQ(dir.read("out.log"), run.out);
}

namespace {

// A random file set of families with shared parents, grandparents, unrelated members, records in
// random order and a duplicated record, with random codes (missing ones included).
struct RandomFileSet {
    std::string fam;
    std::vector<std::string> genotypes;
    // Per family-file record: family ID, individual ID, father ID, mother ID.
    std::vector<std::vector<std::string>> records;
};

RandomFileSet randomFileSet(std::mt19937& random, std::size_t families, std::size_t snps) {
    RandomFileSet set;
    for (std::size_t f = 1; f <= families; ++f) {
        const std::string fid = "FAM" + std::to_string(f);
        std::vector<std::vector<std::string>> members = {
            {fid, "gf", "0", "0", "1", "1"},   {fid, "gm", "0", "0", "2", "1"},     {fid, "dad", "gf", "gm", "1", "2"},
            {fid, "mum", "0", "0", "2", "1"},  {fid, "k1", "dad", "mum", "1", "2"}, {fid, "k2", "dad", "mum", "2", "2"},
            {fid, "other", "0", "0", "0", "2"}};
        if (f % 5 == 0) members.push_back({fid, "mum", "0", "0", "2", "1"});  // a second record of one key
        std::shuffle(members.begin() + 1, members.end(), random);
        for (const auto& m : members) {
            set.fam += m[0] + " " + m[1] + " " + m[2] + " " + m[3] + " " + m[4] + " " + m[5] + "\n";
            set.records.push_back({m[0], m[1], m[2], m[3]});
        }
    }
    const char codes[] = "00022233331";  // some of each, missing the rarest
    for (std::size_t s = 0; s < snps; ++s) {
        std::string block;
        for (std::size_t r = 0; r < set.records.size(); ++r) block += codes[random() % (sizeof codes - 1)];
        set.genotypes.push_back(block);
    }
    return set;
}

// The output .bed by the reference rule: for each SNP and each case of the output .fam (in its order),
// the reference codes of the last records of the case's and its parents' keys.
std::string referenceBed(const RandomFileSet& set, const std::string& outFam, PseudocontrolsPerTrio pseudocontrolsPerTrio,
                         bool cepg, std::size_t snps) {
    std::map<std::string, std::size_t> lastRecord;
    for (std::size_t r = 0; r < set.records.size(); ++r) lastRecord[set.records[r][0] + "-" + set.records[r][1]] = r;
    struct Members {
        std::size_t father, mother, child;
    };
    std::vector<Members> trios;
    std::istringstream in(outFam);
    std::string fid, iid, father, mother, sex, phenotype;
    while (in >> fid >> iid >> father >> mother >> sex >> phenotype)
        if (phenotype == "2") {
            const std::size_t child = lastRecord.at(fid + "-" + iid);
            trios.push_back({lastRecord.at(fid + "-" + set.records[child][2]),
                             lastRecord.at(fid + "-" + set.records[child][3]), child});
        }

    std::ostringstream out;
    out << kHeader;
    BedWriter writer(out);
    const auto genotypeAt = [&](std::size_t snp, std::size_t record) {
        return genotypeFromCode(unsigned(set.genotypes[snp][record] - '0'));
    };
    for (std::size_t s = 0; s < snps; ++s) {
        for (const Members& members : trios)
            appendReferenceCodes(writer, pseudocontrolsPerTrio, cepg, genotypeAt(s, members.father),
                                 genotypeAt(s, members.mother), genotypeAt(s, members.child));
        writer.endBlock();
    }
    return out.str();
}

}  // namespace

// The per-SNP tables and block reads against the reference rule, over enough SNPs that the input is
// read in more than one piece; then the same input cut short inside a late block.
TEST(GenerationCrossCheck, FastDriverEqualsTheReferenceRuleOnRandomFileSets) {
    std::mt19937 random(77);
    // 50 records, 13 bytes per block: 90000 blocks are more than one megabyte.
    const std::size_t snps = 90000;
    const std::size_t cutBlock = 85000;
    const RandomFileSet set = randomFileSet(random, 7, snps);
    struct Variant {
        std::vector<std::string> options;
        PseudocontrolsPerTrio pseudocontrolsPerTrio;
        bool cepg;
    };
    const Variant variants[] = {{{"-pc1"}, kPc1, false},
                                {{"-pc1", "-cepg"}, kPc1, true},
                                {{"-pc3"}, kPc3, false},
                                {{"-pc3", "-cepg"}, kPc3, true}};
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.options.back());
        TempDir dir;
        writeFileSet(dir.path(), "in", {set.fam, "", set.genotypes});
        const RunResult run =
            runTrivexa(dir.path(), withArgs({"-i", "in.bed", "-o", "out", "-so", "-xtrio"}, variant.options));
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string outFam = dir.read("out.fam");
        const std::string expected = referenceBed(set, outFam, variant.pseudocontrolsPerTrio, variant.cepg, snps);
        ASSERT_GT(expected.size(), 3u + snps);
        EXPECT_TRUE(dir.read("out.bed") == expected) << "output .bed differs from the reference";

        if (variant.options[0] != "-pc3" || variant.cepg) continue;
        // Cut inside a late block and read through a pipe, so that the end is met in the walk: the
        // error, and no output left.
        const std::size_t blockSize = bedBlockSize(set.records.size());
        const std::string input = dir.read("in.bed");
        std::filesystem::remove(dir / "in.bed");
        PipeFeeder feeder(dir / "in.bed", input.substr(0, 3 + (cutBlock - 1) * blockSize + blockSize / 2));
        const RunResult shortRun = runTrivexa(dir.path(), withArgs({"-i", "in.bed", "-o", "out.cut", "-so", "-xtrio"},
                                                                   variant.options));
        EXPECT_EQ(shortRun.status, 1);
        EXPECT_EQ(shortRun.err, kReadError);
        EXPECT_FALSE(dir.exists("out.cut.bed"));
        EXPECT_EQ(temporaryFilesIn(dir.path()), std::vector<std::string>{});
    }
}

// An interaction run reads a regular file by seeking to its two blocks, and an input that cannot seek
// (a pipe) by walking every block. Both must give the same outputs, whichever SNP comes first on the
// command line, with one SNP chosen twice and with the last SNP of the file.
TEST(GenerationPipeInput, AnInteractionRunThroughAPipeEqualsTheRunOnTheFile) {
    std::mt19937 random(29);
    const std::size_t snps = 9;
    const RandomFileSet set = randomFileSet(random, 6, snps);
    const std::vector<std::vector<std::string>> choices = {{"2", "7"}, {"7", "2"}, {"4", "4"}, {"9", "1"}};
    for (const std::vector<std::string>& snpNumbers : choices) {
        for (const bool cepg : {false, true}) {
            SCOPED_TRACE("-snpnos " + snpNumbers[0] + " " + snpNumbers[1] + (cepg ? " -cepg" : ""));
            std::vector<std::string> args = {"-pc15", "-snpnos", snpNumbers[0], snpNumbers[1], "-so", "-xtrio"};
            if (cepg) args.push_back("-cepg");
            TempDir dir;
            writeFileSet(dir.path(), "in", {set.fam, "", set.genotypes});
            const RunResult fileRun = runTrivexa(
                dir.path(), withArgs({"-i", "in.bed", "-o", "file", "-info-fama", "file.info"}, args));
            ASSERT_EQ(fileRun.status, 0) << fileRun.err;
            const std::string input = dir.read("in.bed");
            std::filesystem::remove(dir / "in.bed");
            PipeFeeder feeder(dir / "in.bed", input);
            const RunResult pipeRun = runTrivexa(
                dir.path(), withArgs({"-i", "in.bed", "-o", "pipe", "-info-fama", "pipe.info"}, args));
            ASSERT_EQ(pipeRun.status, 0) << pipeRun.err;
            EXPECT_EQ(feeder.finish(), input.size());
            // The two output blocks follow the header; they hold codes other than missing.
            const std::string bed = dir.read("file.bed");
            ASSERT_GT(bed.size(), 3u);
            EXPECT_NE(bed.substr(3).find_first_not_of(char(kMissingCodes)), std::string::npos);
            EXPECT_TRUE(dir.read("pipe.bed") == bed) << "the .bed through a pipe differs from the file's";
            EXPECT_EQ(dir.read("pipe.fam"), dir.read("file.fam"));
            EXPECT_EQ(dir.read("pipe.info"), dir.read("file.info"));
        }
    }
}

// The output .fam is written a megabyte at a time. Past that, every trio still has one record for its
// case and one per pseudocontrol, and the .bed's blocks are as wide as the .fam is long. The trios'
// records are all of one length, and there are just enough of them to pass the megabyte, so that a
// buffer that is not emptied after its write repeats itself only a few times.
TEST(GenerationLayout, AFamilyFileOfMoreThanAMegabyteHasOneRecordPerIndividual) {
    constexpr std::size_t kSnps = 3;
    constexpr std::size_t kPseudocontrols = 3;
    const auto fileSet = [](std::size_t trios) {
        FileSetText files;
        for (std::size_t t = 0; t < trios; ++t) {
            const std::string fid = std::to_string(1000000 + t);  // seven digits each
            files.fam += fid + " D 0 0 1 1\n" + fid + " M 0 0 2 1\n" + fid + " C D M " + (t % 2 ? "1" : "2") + " 2\n";
        }
        // Father, mother and case: a trio that passes the check.
        files.genotypes.assign(kSnps, std::string());
        for (std::string& block : files.genotypes)
            for (std::size_t t = 0; t < trios; ++t) block += "023";
        return files;
    };
    TempDir dir;
    writeFileSet(dir.path(), "one", fileSet(1));
    ASSERT_EQ(runTrivexa(dir.path(), {"-i", "one.bed", "-o", "small", "-so", "-pc3"}).status, 0);
    const std::size_t trioBytes = dir.read("small.fam").size();
    const std::size_t trios = (std::size_t(1) << 20) / trioBytes + 3;

    writeFileSet(dir.path(), "in", fileSet(trios));
    const RunResult run = runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-so", "-pc3"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string outFam = dir.read("out.fam");
    EXPECT_GT(outFam.size(), std::size_t(1) << 20);
    const std::size_t records = std::size_t(std::count(outFam.begin(), outFam.end(), '\n'));
    EXPECT_EQ(records, trios * (1 + kPseudocontrols));
    EXPECT_EQ(dir.read("out.bed").size(), 3 + kSnps * bedBlockSize(records));
}
