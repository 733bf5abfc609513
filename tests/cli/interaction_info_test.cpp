#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/cli.h"
#include "support/fixture.h"
#include "support/report_text.h"

// Interaction runs and the info file, end to end.

namespace {

std::string repeat(const std::string& text, std::size_t count) {
    std::string result;
    for (std::size_t k = 0; k < count; ++k) result += text;
    return result;
}

// The output family records of one trio: the case, then `pseudocontrols` records.
std::string famRecords(const std::string& family, const std::string& caseId, char sex, std::size_t pseudocontrols) {
    std::string records = family + " " + caseId + " 0 0 " + sex + " 2\n";
    for (std::size_t k = 1; k <= pseudocontrols; ++k)
        records += family + " " + caseId + "-pseudo-" + std::to_string(k) + " 0 0 " + sex + " 1\n";
    return records;
}

void expectSuccess(const RunResult& run) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

// Ten records: an unrelated subject, then three trios. Codes in record order for the three SNPs:
//   SNP 1 (first of the pair): F1 is the example trio's first SNP (father heterozygous, mother
//          homozygous allele 1, case heterozygous); F3 is inconsistent (two homozygous allele 1
//          parents, a heterozygous case).
//   SNP 2: homozygous allele 2 for everybody; never chosen.
//   SNP 3 (second of the pair): F1 father and mother heterozygous, case homozygous allele 2; F2's case
//          is missing.
const std::string kTriosFam =
    "F0 X 0 0 1 1\n"
    "F1 D1 0 0 1 1\nF1 M1 0 0 2 1\nF1 C1 D1 M1 2 2\n"
    "F2 D2 0 0 1 1\nF2 M2 0 0 2 1\nF2 C2 D2 M2 1 2\n"
    "F3 D3 0 0 1 1\nF3 M3 0 0 2 1\nF3 C3 D3 M3 0 2\n";
const std::string kTriosBim = "1 s1 0 11 A G\n1 s2 0 12 C T\n1 s3 0 13 G T\n";
const std::vector<std::string> kTriosGenotypes = {"3202022002", "3333333333", "0223001220"};

const std::string kParametersAndInput =
    "Parameters:\n"
    "Input file: in\n"
    "Output file: out\n"
    "Log file: out.log\n"
    "Interaction using SNP numbers 1 and 3\n";

const std::string kSubjectsAndTrios =
    "\nNumber of subjects: 10"
    "\n          Males: 5 (50%)"
    "\n          Females: 4 (40%)"
    "\n          Unknown sex: 1 (10%)"
    "\n          Affected: 3 (30%)"
    "\n          Unaffected: 7 (70%)"
    "\nNumber of SNPs: 3\n\n"
    "Number of pedigrees: 4\n"
    "Mean pedigree size: 2.5\n"
    "Standard deviation of pedigree size: 1\n\n"
    "Number of trios used to create pseudocontrols: 3\n"
    "Number of pedigrees with no pseudocontrols: 1\n\n";

std::string caseCounts(std::uint32_t pseudocontrols) {
    return caseAndPseudocontrolCounts({1, 1, 1}, {pseudocontrols, pseudocontrols, pseudocontrols});
}

TEST(InteractionRun, PseudocontrolsOfTheExampleTrioWithMissingAndInconsistentTrios) {
    // F1 is the example pair: A = 0 0 1 1 and B = 0 1 1 2, the case's pair (third of A, fourth of B)
    // left out in the first pass; under CEPG the 16 pairs follow in order. F2 and F3 get missing codes.
    struct Case {
        std::vector<std::string> options;
        std::string echo;
        std::size_t pseudocontrols;
        std::vector<std::string> blocks;
    };
    const Case cases[] = {
        {{"-pc15"},
         "Number of pseudocontrols per trio: 15\n",
         15,
         {"2000000002222222" + ("2" + repeat("1", 15)) + ("2" + repeat("1", 15)),
          "3022302230220223" + ("1" + repeat("1", 15)) + ("0" + repeat("1", 15))}},
        {{"-pc15", "-cepg"},
         "Number of pseudocontrols per trio: 15 + 16 = 31\n"
         "Using Conditional on Exchangeable Parental Genotypes (CEPG)\n",
         31,
         {"2000000002222222"
          "0000000022222222" +
              ("2" + repeat("1", 31)) + ("2" + repeat("1", 31)),
          "3022302230220223"
          "0223022302230223" +
              ("1" + repeat("1", 31)) + ("0" + repeat("1", 31))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.echo);
        TempDir dir;
        writeFileSet(dir.path(), "in", {kTriosFam, kTriosBim, kTriosGenotypes});
        std::vector<std::string> args = {"-i", "in", "-o", "out", "-snpnos", "1", "3"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = runTrivexa(dir.path(), args);
        expectSuccess(run);
        // The run time is whole seconds of the wall clock, so a short run that crosses a second's
        // boundary takes "1 second": the texts are compared up to it.
        const std::string expectedOut = kBanner + kParametersAndInput + c.echo + kSubjectsAndTrios +
                                        caseCounts(c.pseudocontrols) + "Run time: ";
        const auto untilRunTime = [](const std::string& text) {
            const std::size_t at = text.rfind("Run time: ");
            return at == std::string::npos ? text : text.substr(0, at + 10);
        };
        EXPECT_EQ(untilRunTime(run.out), expectedOut);
        EXPECT_EQ(untilRunTime(dir.read("out.log")), expectedOut);
        EXPECT_EQ(dir.read("out.fam"), famRecords("F1", "C1", '2', c.pseudocontrols) +
                                           famRecords("F2", "C2", '1', c.pseudocontrols) +
                                           famRecords("F3", "C3", '0', c.pseudocontrols));
        EXPECT_EQ(dir.read("out.bim"), "1 s1 0 11 A G\n1 s3 0 13 G T\n");
        const std::string bed = dir.read("out.bed");
        EXPECT_EQ(bed.size(), 3 + 2 * 3 * (1 + c.pseudocontrols) / 4);
        EXPECT_EQ(decodeBed(bed, 3 * (1 + c.pseudocontrols)), c.blocks);
    }
}

TEST(InteractionRun, SnpOrderFollowsTheFileWhateverTheOptionOrder) {
    const std::string firstThenThird = "1 s1 0 11 A G\n1 s3 0 13 G T\n";
    const std::string exampleBlocks[2] = {"2000000002222222" + ("2" + repeat("1", 15)) + ("2" + repeat("1", 15)),
                                          "3022302230220223" + ("1" + repeat("1", 15)) + ("0" + repeat("1", 15))};
    // The same SNP twice, SNP 3 at both: F1 and F3 have heterozygous parents, so A = B = 0 1 1 2; F1's
    // case pair is the last, F3's the first. F2's case is missing.
    const std::vector<std::string> sameSnpBlocks = {
        "3"
        "0000"
        "2222"
        "2222"
        "333" +
            repeat("1", 16) +
            "0"
            "000"
            "2222"
            "2222"
            "3333",
        "3"
        "0223"
        "0223"
        "0223"
        "022" +
            repeat("1", 16) +
            "0"
            "223"
            "0223"
            "0223"
            "0223"};
    const std::string thirdTwice = "1 s3 0 13 G T\n1 s3 0 13 G T\n";
    struct Case {
        std::vector<std::string> choice;
        std::string bim;
        std::vector<std::string> blocks;
    };
    const Case cases[] = {
        {{"-snpnos", "3", "1"}, firstThenThird, {exampleBlocks[0], exampleBlocks[1]}},
        {{"-snpnames", "s3", "s1"}, firstThenThird, {exampleBlocks[0], exampleBlocks[1]}},
        {{"-snpnos", "3", "3"}, thirdTwice, sameSnpBlocks},
        {{"-snpnames", "s3", "s3"}, thirdTwice, sameSnpBlocks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice[0] + " " + c.choice[1] + " " + c.choice[2]);
        TempDir dir;
        writeFileSet(dir.path(), "in", {kTriosFam, kTriosBim, kTriosGenotypes});
        std::vector<std::string> args = {"-i", "in", "-o", "out", "-pc15", "-so"};
        args.insert(args.end(), c.choice.begin(), c.choice.end());
        const RunResult run = runTrivexa(dir.path(), args);
        expectSuccess(run);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(dir.read("out.bim"), c.bim);
        EXPECT_EQ(decodeBed(dir.read("out.bed"), 48), c.blocks);
    }
}

// Two trios of a two-SNP map with alleles A, G and C, T. F1's father is heterozygous at SNP 1 and
// homozygous allele 2 at SNP 2, its mother homozygous allele 1 and heterozygous, its case homozygous
// allele 1 and missing; with "-pc1" the pseudocontrol is heterozygous at SNP 1 and missing at SNP 2.
// F2 is homozygous allele 2 everywhere.
const std::string kInfoFam =
    "F1 D1 0 0 1 1\nF1 M1 0 0 2 1\nF1 C1 D1 M1 2 2\n"
    "F2 D2 0 0 1 1\nF2 M2 0 0 2 1\nF2 C2 D2 M2 1 2\n";
const std::string kInfoBim = "1 s1 0 1 A G\n1 s2 0 2 C T\n";
const std::vector<std::string> kInfoGenotypes = {"200333", "321333"};

TEST(InfoFile, EachOptionFormWritesItsColumns) {
    struct Case {
        std::string option;
        std::string expected;
    };
    const Case cases[] = {
        {"-info", "F1 C1 C1 1\nF1 C1-pseudo-1 C1 1\nF2 C2 C2 2\nF2 C2-pseudo-1 C2 2\n"},
        {"-info-fa",
         "F1 C1 C1 1 A G T T A A 0 0\n"
         "F1 C1-pseudo-1 C1 1 A G T T A G 0 0\n"
         "F2 C2 C2 2 G G T T G G T T\n"
         "F2 C2-pseudo-1 C2 2 G G T T G G T T\n"},
        {"-info-ma",
         "F1 C1 C1 1 A A C T A A 0 0\n"
         "F1 C1-pseudo-1 C1 1 A A C T A G 0 0\n"
         "F2 C2 C2 2 G G T T G G T T\n"
         "F2 C2-pseudo-1 C2 2 G G T T G G T T\n"},
        {"-info-fama",
         "F1 C1 C1 1 A G T T A A C T A A 0 0\n"
         "F1 C1-pseudo-1 C1 1 A G T T A A C T A G 0 0\n"
         "F2 C2 C2 2 G G T T G G T T G G T T\n"
         "F2 C2-pseudo-1 C2 2 G G T T G G T T G G T T\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        TempDir dir;
        writeFileSet(dir.path(), "in", {kInfoFam, kInfoBim, kInfoGenotypes});
        const RunResult run = runTrivexa(dir.path(), {"-i", "in", "-o", "out", "-pc1", c.option, "info.txt"});
        expectSuccess(run);
        EXPECT_EQ(dir.read("info.txt"), c.expected);
        // The info file leaves the other outputs as they are.
        EXPECT_EQ(decodeBed(dir.read("out.bed"), 4), (std::vector<std::string>{"0233", "1133"}));
    }
}

TEST(InfoFile, CepgExchangesTheParentsOfTheSecondGroup) {
    // Father homozygous allele 1, mother homozygous allele 2, case heterozygous, at every SNP: every
    // pseudocontrol is heterozygous, and only the exchange of the parents tells the groups apart.
    struct Case {
        std::vector<std::string> options;
        std::size_t snps;
        std::size_t pseudocontrols;
        std::size_t inOrder;
        std::string fatherAndMother;  // blocks of a line with the parents in order
        std::string exchanged;        // the same with the parents exchanged
        std::string own;
    };
    const Case cases[] = {
        {{"-pc1", "-info-fama", "info.txt"}, 1, 3, 1, " A A G G", " G G A A", " A G"},
        {{"-pc3", "-info-fa", "info.txt"}, 1, 7, 3, " A A", " G G", " A G"},
        {{"-pc15", "-snpnos", "1", "2", "-info-ma", "info.txt"}, 2, 31, 15, " G G T T", " A A C C", " A G C T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0]);
        TempDir dir;
        writeFileSet(dir.path(), "in",
                     {"F1 D1 0 0 1 1\nF1 M1 0 0 2 1\nF1 C1 D1 M1 2 2\n", c.snps == 1 ? "1 s1 0 1 A G\n" : kInfoBim,
                      std::vector<std::string>(c.snps, "032")});
        std::vector<std::string> args = {"-i", "in", "-o", "out", "-cepg"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = runTrivexa(dir.path(), args);
        expectSuccess(run);
        std::string expected = "F1 C1 C1 1" + c.fatherAndMother + c.own + "\n";
        for (std::size_t k = 1; k <= c.pseudocontrols; ++k)
            expected += "F1 C1-pseudo-" + std::to_string(k) + " C1 1" +
                        (k <= c.inOrder ? c.fatherAndMother : c.exchanged) + c.own + "\n";
        EXPECT_EQ(dir.read("info.txt"), expected);
    }
}

TEST(InfoFile, InteractionBlocksNameTheAllelesOfThePairInFileOrder) {
    // The pair is SNPs 3 and 1 of the map: the first two columns of a block belong to SNP 1 (A, G), the
    // last two to SNP 3 (G, T).
    TempDir dir;
    writeFileSet(dir.path(), "in", {kTriosFam, kTriosBim, kTriosGenotypes});
    const RunResult run =
        runTrivexa(dir.path(), {"-i", "in", "-o", "out", "-pc15", "-snpnos", "3", "1", "-info-fa", "info.txt"});
    expectSuccess(run);
    const std::string pseudocontrols[15] = {"A A G G", "A A G T", "A A G T", "A A T T", "A A G G",
                                            "A A G T", "A A G T", "A A T T", "A G G G", "A G G T",
                                            "A G G T", "A G G G", "A G G T", "A G G T", "A G T T"};
    std::string expected = "F1 C1 C1 1 A G G T A G T T\n";
    for (std::size_t k = 1; k <= 15; ++k)
        expected += "F1 C1-pseudo-" + std::to_string(k) + " C1 1 A G G T " + pseudocontrols[k - 1] + "\n";
    expected += "F2 C2 C2 2 A A G G A G 0 0\n";
    for (std::size_t k = 1; k <= 15; ++k) expected += "F2 C2-pseudo-" + std::to_string(k) + " C2 2 A A G G 0 0 0 0\n";
    expected += "F3 C3 C3 3 A A G T A G G G\n";
    for (std::size_t k = 1; k <= 15; ++k) expected += "F3 C3-pseudo-" + std::to_string(k) + " C3 3 A A G T 0 0 0 0\n";
    EXPECT_EQ(dir.read("info.txt"), expected);
}

TEST(InfoFile, NoTriosGiveAnEmptyFile) {
    TempDir dir;
    writeFileSet(dir.path(), "in", {"F1 D1 0 0 1 1\nF1 M1 0 0 2 1\nF1 C1 D1 M1 2 1\n", kInfoBim, {"200", "321"}});
    const RunResult run = runTrivexa(dir.path(), {"-i", "in", "-o", "out", "-pc3", "-info-fama", "info.txt"});
    expectSuccess(run);
    ASSERT_TRUE(dir.exists("info.txt"));
    EXPECT_EQ(dir.read("info.txt"), "");
    EXPECT_EQ(hex(dir.read("out.bed")), "6c 1b 01");
}

TEST(InfoFile, FileThatCannotBeWrittenEndsTheRun) {
    // A folder that does not exist ends the run where the outputs are made, before the family file is
    // read; a device that takes no data (written directly), where the info file is written, after the
    // trio counts and before the case counts. Neither leaves an output file.
    struct Case {
        std::string name;
        std::string lastLine;
    } cases[] = {{"nodir/info.txt", "          Column 4: pseudocontrol set ID\n"},
                 {"/dev/full", "Number of pedigrees with no pseudocontrols: 0\n\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFileSet(dir.path(), "in", {kInfoFam, kInfoBim, kInfoGenotypes});
        const RunResult run = runTrivexa(dir.path(), {"-i", "in", "-o", "out", "-pc1", "-info-fa", c.name});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "\nCannot write output file: " + c.name + "!\n");
        ASSERT_GE(run.out.size(), c.lastLine.size());
        EXPECT_EQ(run.out.substr(run.out.size() - c.lastLine.size()), c.lastLine);
        EXPECT_EQ(dir.read("out.log"), run.out + run.err);
        for (const std::string output : {"out.bim", "out.bed", "out.fam"}) EXPECT_FALSE(dir.exists(output)) << output;
        EXPECT_EQ(temporaryFilesIn(dir.path()), std::vector<std::string>{});
    }
}

}  // namespace
