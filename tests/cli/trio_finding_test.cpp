/*
 * Runs the command-line program on one small family file and checks which affected children become
 * cases, in what order, and with what messages. The table-driven runs vary only the proband list
 * and the extra-trios switch, so a changed .fam comes from the choice of trios. runOn works in a
 * directory of its own and hands back the texts, which are compared with ones built by famOf and
 * trioCounts. The last test starts the program itself, because it also checks that a file is
 * absent.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/cli.h"
#include "support/fixture.h"
#include "support/report_text.h"

namespace {

// Four families. F1 lists a child before its parents, and its affected father has parents of his own;
// F2 has one usable child and three that give no trio; F3 a child of unknown sex; F4 no trio at all.
const char* const kFam =
    "F1 c2 f m 2 2\n"
    "F1 f gf gm 1 2\n"
    "F1 m 0 0 2 1\n"
    "F1 c1 f m 1 2\n"
    "F1 gf 0 0 1 1\n"
    "F1 gm 0 0 2 1\n"
    "F2 a fa mo 1 2\n"
    "F2 fa 0 0 1 1\n"
    "F2 mo 0 0 2 1\n"
    "F2 b fa 0 2 2\n"   // no mother
    "F2 q fa xx 1 2\n"  // mother without a record
    "F2 u fa mo 1 1\n"  // not affected
    "F3 d fa mo 0 2\n"
    "F3 fa 0 0 1 1\n"
    "F3 mo 0 0 2 1\n"
    "F4 lone 0 0 1 2\n";
// One genotype code per line of kFam, so a record added there must be counted here too.
constexpr std::size_t kRecords = 16;

// F1 and F2 have six records each, F3 three and F4 one: 16 / 4 = 4. The squared deviations 4 + 4 +
// 1 + 9 = 18 are divided by 4 - 1, and the root of 6 is 2.44949.
const char* const kStatsAllFour =
    "Number of pedigrees: 4\nMean pedigree size: 4\nStandard deviation of pedigree size: 2.44949\n\n";

struct Outcome {
    RunResult result;
    std::string fam;
    std::string log;
};

// An empty `probands` means a run without -pro, not one with an empty proband file. The -pc1 is
// fixed because famOf expects exactly one pseudocontrol per case.
Outcome runOn(const std::string& probands, bool extraTrios) {
    TempDir dir;
    writeFileSet(dir.path(), "in", {kFam, "", {std::string(kRecords, '2')}});
    std::vector<std::string> args{"-i", "in", "-o", "out", "-pc1"};
    if (!probands.empty()) {
        dir.write("pro.txt", probands);
        args.insert(args.end(), {"-pro", "pro.txt"});
    }
    if (extraTrios) args.push_back("-xtrio");
    Outcome run;
    run.result = runTrivexa(dir.path(), args);
    run.fam = dir.read("out.fam");
    run.log = dir.read("out.log");
    return run;
}

// The output .fam for "FID IID SEX" cases in trio order, one pseudocontrol each.
std::string famOf(const std::vector<std::string>& cases) {
    // "F3 d 0" becomes "F3 d 0 0 0 2" and "F3 d-pseudo-1 0 0 0 1": the parents are dropped, and
    // the pseudocontrol keeps the sex of its case but is unaffected.
    std::string fam;
    for (const std::string& text : cases) {
        std::istringstream in(text);
        std::string fid, iid, sex;
        in >> fid >> iid >> sex;
        fam += fid + " " + iid + " 0 0 " + sex + " 2\n";
        fam += fid + " " + iid + "-pseudo-1 0 0 " + sex + " 1\n";
    }
    return fam;
}

// What the run prints from the pedigree statistics up to the run time.
std::string fromStatistics(const std::string& out) {
    const auto start = out.find("Number of pedigrees: ");
    const auto end = out.find("Run time: ");
    // Without this, a missing start would make substr throw; the returned text fails the
    // comparison and shows the output instead.
    if (start == std::string::npos || end == std::string::npos) return "missing in:\n" + out;
    return out.substr(start, end - start);
}

std::string trioCounts(std::uint32_t trios, std::uint32_t withoutTrio) {
    return "Number of trios used to create pseudocontrols: " + std::to_string(trios) +
           "\nNumber of pedigrees with no pseudocontrols: " + std::to_string(withoutTrio) + "\n\n";
}

}  // namespace

TEST(TrioFindingCli, OneTrioPerPedigreeBySubjectNumberAndAllWithExtraTrios) {
    {
        // c2 is the first key of F1 (its record comes first and numbers f and m); c1 comes after f.
        Outcome run = runOn("", false);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(run.result.err, "");
        EXPECT_EQ(run.fam, famOf({"F1 c2 2", "F2 a 1", "F3 d 0"}));
        EXPECT_EQ(fromStatistics(run.result.out),
                  std::string(kStatsAllFour) + trioCounts(3, 1) + caseAndPseudocontrolCounts({1, 1, 1}, {1, 1, 1}));
        EXPECT_NE(run.log.find("Number of SNPs: 1\n\n" + std::string(kStatsAllFour) + trioCounts(3, 1)),
                  std::string::npos)
            << run.log;
    }
    {
        // F1 now gives three trios: f is a case through gf and gm as well as the father of c2 and
        // c1. With F2 and F3 that makes five, and F4 is still the one pedigree without any.
        Outcome run = runOn("", true);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(run.fam, famOf({"F1 c2 2", "F1 f 1", "F1 c1 1", "F2 a 1", "F3 d 0"}));
        EXPECT_TRUE(fromStatistics(run.result.out).starts_with(kStatsAllFour + trioCounts(5, 1))) << run.result.out;
    }
}

TEST(TrioFindingCli, ProbandsChooseTheCasesAndTheirFamiliesComeFirst) {
    struct Case {
        const char* label;
        const char* probands;
        bool extraTrios;
        // In trio order, in the form famOf takes; the size is also the expected number of trios.
        std::vector<std::string> cases;
        // Counts pedigrees, not probands: with only F2 u and F4 lone listed, F2 does not fall back
        // on its usable child a, so F2 and F4 make 2.
        std::uint32_t withoutTrio;
        // The whole of the expected error output. F2 q, whose mother has no record, gives no trio
        // and no warning.
        std::string warnings;
    } cases[] = {
        {"a late family first", "F3 d\n", false, {"F3 d 0", "F1 c2 2", "F2 a 1"}, 1, ""},
        {"a proband in place of the first-numbered child", "F1 c1\n", false, {"F1 c1 1", "F2 a 1", "F3 d 0"}, 1, ""},
        {"listed twice", "F1 c1\nF1 c1\n", false, {"F1 c1 1", "F2 a 1", "F3 d 0"}, 1, ""},
        {"only an unaffected proband, and one without parents",
         "F2 u\nF4 lone\n",
         false,
         {"F1 c2 2", "F3 d 0"},
         2,
         "Warning: proband subject F2-u is not affected!\n"
         "Warning: proband subject F4-lone has no mother!\n"},
        {"probands that give no trio before one that does",
         "F2 q F2 b\nF2 a\n",
         false,
         {"F2 a 1", "F1 c2 2", "F3 d 0"},
         1,
         "Warning: proband subject F2-b has no mother!\n"},
        {"a proband of a family not in the family file",
         "F9 x\nF3 d\n",
         false,
         {"F3 d 0", "F1 c2 2", "F2 a 1"},
         1,
         "Warning: proband subject F9-x does not exist!\n"},
        {"extra trios: probands first, then the rest in subject-number order",
         "F2 b\nF1 c1\n",
         true,
         {"F2 a 1", "F1 c1 1", "F1 c2 2", "F1 f 1", "F3 d 0"},
         1,
         "Warning: proband subject F2-b has no mother!\n"},
    };
    for (const Case& test : cases) {
        Outcome run = runOn(test.probands, test.extraTrios);
        ASSERT_EQ(run.result.status, 0) << test.label << "\n" << run.result.err;
        EXPECT_EQ(run.result.err, test.warnings) << test.label;
        EXPECT_EQ(run.fam, famOf(test.cases)) << test.label;
        EXPECT_TRUE(fromStatistics(run.result.out)
                        .starts_with(kStatsAllFour + trioCounts(std::uint32_t(test.cases.size()), test.withoutTrio)))
            << test.label << "\n"
            << run.result.out;
        // The warnings come after the family-file counts and before the statistics.
        EXPECT_NE(run.log.find("Number of SNPs: 1\n\n" + test.warnings + kStatsAllFour), std::string::npos)
            << test.label << "\n"
            << run.log;
    }
}

// An unknown family, as F9 above, only earns a warning, but an unknown subject of a known family
// is fatal, even with the usable proband F3 d listed first. The error comes after the whole list
// is checked, so F2-u is still warned about.
TEST(TrioFindingCli, ProbandWithoutRecordInAnExistingFamilyEndsTheRun) {
    TempDir dir;
    writeFileSet(dir.path(), "in", {kFam, "", {std::string(kRecords, '2')}});
    dir.write("pro.txt", "F3 d\nF1 gone\nF2 u\n");
    RunResult result = runTrivexa(dir.path(), {"-i", "in", "-o", "out", "-pro", "pro.txt"});
    const std::string errors =
        "Warning: proband subject F1-gone does not exist!\n"
        "Warning: proband subject F2-u is not affected!\n"
        "Error: subject  not found in pedigree!\n";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, errors);
    EXPECT_TRUE(result.out.ends_with("Number of SNPs: 1\n\n")) << result.out;
    // The log holds the messages that standard output lacks, and no statistics follow them.
    EXPECT_TRUE(dir.read("out.log").ends_with("Number of SNPs: 1\n\n" + errors)) << dir.read("out.log");
    EXPECT_FALSE(dir.exists("out.fam"));
}
