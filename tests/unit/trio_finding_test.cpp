/*
 * Checks how affected subjects and their two parents become trios, which cases a proband list
 * selects, and what the run prints. Most tests share one path: text records go through the input
 * stage's readers into a PedigreeData, findTrios works on it with both output streams captured,
 * and the trio list is turned into short names for comparison. The others call makeTrio,
 * getSubjectName or the size statistics directly. Probands must be read before the records,
 * because the shared numbering gives out numbers by first appearance and the expected orders rest
 * on them.
 */
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/pedigree_data.h"
#include "input/proband_file.h"
#include "input/input_stage.h"
#include "pedigree/pedigree_stats.h"
#include "pedigree/trio_finding.h"

using namespace trivexa;

namespace {

PedigreeData makeData(bool allowExtraTrios) {
    Options options;
    options.allowExtraTrios = allowExtraTrios;
    return PedigreeData(options);
}

// Proband lines ("FID IID") and family-file lines ("FID IID FA MO SEX PHEN") read by the input stage's
// readers, proband lines first.
void addProbands(PedigreeData& data, const std::string& lines) {
    std::istringstream in(lines);
    // Writes into the same numbering that the records use later, so a proband's family and subject
    // get lower numbers than those that first appear in the records.
    readProbands(in, data.numbering, data.probands);
}

// Returns the records' individual IDs, by record index.
std::vector<std::string> addRecords(PedigreeData& data, const std::string& lines) {
    std::istringstream in(lines);
    readFamilyRecords(in, data);
    // The text is parsed a second time, six whitespace-separated fields per record, so several
    // records may share a line. An entry's position has to equal the recordIndex the reader
    // assigns, since trioNames uses that index to look up the parents. A repeated subject
    // therefore still takes an entry of its own here.
    std::istringstream fields(lines);
    std::vector<std::string> ids;
    std::string fid, iid, fa, mo, sex, phen;
    while (fields >> fid >> iid >> fa >> mo >> sex >> phen) ids.push_back(iid);
    return ids;
}

// "FID:case(father,mother)" for every trio, in list order: the case's ID as the trio has it, the
// parents' from their records.
std::vector<std::string> trioNames(const PedigreeData& data, const std::vector<std::string>& ids) {
    std::vector<std::string> names;
    for (const Trio& trio : data.trioList.trios)
        names.push_back(std::string(trio.familyId) + ":" + std::string(trio.childId) + "(" +
                        ids[trio.father->recordIndex] + "," + ids[trio.mother->recordIndex] + ")");
    return names;
}

struct Captured {
    std::string out;
    std::string err;
};

// Each capture that is started must be ended by its Get call, since googletest allows only one
// active capture per stream. If findTrios exits the process, the Get calls are not reached, so a
// fatal run cannot be examined through this helper.
Captured runFindTrios(PedigreeData& data) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    findTrios(data);
    Captured run;
    run.out = testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    return run;
}

// The closing part of standard output, after the pedigree statistics. Tests that do not care about
// the statistics match it with ends_with; the trailing blank line is part of the match.
std::string countsText(std::uint32_t trios, std::uint32_t withoutTrio) {
    return "Number of trios used to create pseudocontrols: " + std::to_string(trios) +
           "\nNumber of pedigrees with no pseudocontrols: " + std::to_string(withoutTrio) + "\n\n";
}

using Names = std::vector<std::string>;

}  // namespace

TEST(TrioFindingRule, EachConditionOnTheCandidate) {
    struct Case {
        const char* label;
        const char* records;  // the candidate is c
        bool makesTrio;
    } cases[] = {
        {"eligible", "F c f m 1 2  F f 0 0 1 1  F m 0 0 2 1", true},
        {"unaffected", "F c f m 1 1  F f 0 0 1 1  F m 0 0 2 1", false},
        {"phenotype 2.0 is not affected", "F c f m 1 2.0  F f 0 0 1 1  F m 0 0 2 1", false},
        {"no father", "F c 0 m 1 2  F m 0 0 2 1", false},
        {"no mother", "F c f 0 1 2  F f 0 0 1 1", false},
        {"father has no record", "F c f m 1 2  F m 0 0 2 1", false},
        {"mother has no record", "F c f m 1 2  F f 0 0 1 1", false},
        {"parent -9 is an absent ID", "F c -9 m 1 2  F m 0 0 2 1", false},
        {"parents' sex and affection do not matter", "F c f m 0 2  F f 0 0 2 2  F m 0 0 1 2", true},
        {"father and mother the same subject", "F c p p 1 2  F p 0 0 1 1", true},
    };
    for (const Case& test : cases) {
        PedigreeData data = makeData(false);
        addRecords(data, test.records);
        // F is the only family in each text, so it has pedigree number 1.
        const Pedigree pedigree = *data.pedigrees.find(1);
        // Subjects are looked up by the key "FID-IID", which gives the number that the pedigree's
        // subject map is searched with.
        Subject& candidate = *pedigree.subjects.find(*data.numbering.findSubject("F-c"))->second;
        auto trio = makeTrio(pedigree, candidate);
        // A mismatch ends the whole test and not just this case, because the checks below
        // dereference the trio. Cases that rightly give no trio leave through the continue.
        ASSERT_EQ(trio.has_value(), test.makesTrio) << test.label;
        if (!trio) continue;
        EXPECT_EQ(trio->familyId, "F") << test.label;
        // Addresses are compared, not contents: the trio has to point at the pedigree's own
        // subjects and not at copies.
        EXPECT_EQ(trio->child, &candidate) << test.label;
        EXPECT_EQ(trio->father, pedigree.subjects.find(candidate.fatherNumber)->second) << test.label;
        EXPECT_EQ(trio->mother, pedigree.subjects.find(candidate.motherNumber)->second) << test.label;
    }
}

TEST(TrioFindingSearch, FirstEligibleBySubjectNumberNotByRecordOrder) {
    // c2 is listed first, so c2 and its parents are numbered before c1, whose record comes later.
    // The affected parent f is numbered after c2 too; with grandparents it could be a case itself.
    const std::string records =
        "F c2 f m 2 2\n"
        "F f gf gm 1 2\n"
        "F m 0 0 2 1\n"
        "F c1 f m 1 2\n"
        "F gf 0 0 1 1\n"
        "F gm 0 0 2 1\n";
    {
        PedigreeData data = makeData(false);
        const std::vector<std::string> ids = addRecords(data, records);
        Captured run = runFindTrios(data);
        EXPECT_EQ(trioNames(data, ids), (Names{"F:c2(f,m)"}));
        EXPECT_TRUE(run.out.ends_with(countsText(1, 0))) << run.out;
        EXPECT_EQ(run.err, "");
    }
    {
        // With extra trios allowed, one pedigree gives several: c2 comes first, then f as the
        // child of gf and gm, then c1, which is numbered last. The same f is a case in one trio
        // and the father in the other two.
        PedigreeData data = makeData(true);
        const std::vector<std::string> ids = addRecords(data, records);
        Captured run = runFindTrios(data);
        EXPECT_EQ(trioNames(data, ids), (Names{"F:c2(f,m)", "F:f(gf,gm)", "F:c1(f,m)"}));
        EXPECT_TRUE(run.out.ends_with(countsText(3, 0))) << run.out;
    }
}

TEST(TrioFindingSearch, ACaseKeepsItsOwnIndividualIdWhenAnotherFamilyFirstNamedItsKeyText) {
    // "A-B" + "-" + "C" and "A" + "-" + "B-C" are one key: each case is named by its own record's ID,
    // whichever family named the key first.
    for (const char* records : {"A-B C 0 0 1 1\nA B-C f m 1 2  A f 0 0 1 1  A m 0 0 2 1\n",
                                "A B-C 0 0 1 1\nA-B C f m 1 2  A-B f 0 0 1 1  A-B m 0 0 2 1\n"}) {
        PedigreeData data = makeData(false);
        const std::vector<std::string> ids = addRecords(data, records);
        runFindTrios(data);
        // ids[1] is the case's own record in both texts: B-C belongs to family A and C to family
        // A-B. The expected names are thus "A:B-C(f,m)" and "A-B:C(f,m)", although both cases have
        // the key "A-B-C".
        const std::string family = ids[1] == "B-C" ? "A" : "A-B";
        EXPECT_EQ(trioNames(data, ids), (Names{family + ":" + ids[1] + "(f,m)"})) << records;
    }
}

TEST(TrioFindingSearch, PedigreesInNumberOrderAndTheOnesWithoutTrioCounted) {
    PedigreeData data = makeData(false);
    const std::vector<std::string> ids = addRecords(data,
               "B c f m 1 2  B f 0 0 1 1  B m 0 0 2 1\n"
               "A c f 0 1 2  A f 0 0 1 1\n"  // no mother: no trio
               "C x 0 0 1 1\n"               // nobody affected
               "A2 c f m 2 2  A2 f 0 0 1 1  A2 m 0 0 2 1\n");
    Captured run = runFindTrios(data);
    // Pedigrees are numbered as they first appear, B 1, A 2, C 3, A2 4, so B comes before A2 and
    // the order is not alphabetical.
    EXPECT_EQ(trioNames(data, ids), (Names{"B:c(f,m)", "A2:c(f,m)"}));
    // The sizes are 3, 2, 1 and 3, with mean 9 / 4 = 2.25. The squared deviations add up to 2.75,
    // and the square root of 2.75 / 3 is 0.957427.
    EXPECT_EQ(run.out,
              "Number of pedigrees: 4\nMean pedigree size: 2.25\n"
              "Standard deviation of pedigree size: 0.957427\n\n" +
                  countsText(2, 2));
    EXPECT_EQ(run.err, "");
}

TEST(TrioFindingProbands, WithoutExtraTriosOnlyTheProbandsOfAFamilyAreCases) {
    struct Case {
        const char* label;
        const char* probands;
        Names trios;
        // Pedigrees with records but no trio. Family F9 has only a proband line, so it is not
        // counted here.
        std::uint32_t withoutTrio;
    } cases[] = {
        {"no proband file: first eligible of each family", "", {"F1:a(f,m)", "F2:c(f,m)"}, 0},
        {"proband instead of the lower-numbered child", "F1 b", {"F1:b(f,m)", "F2:c(f,m)"}, 0},
        {"two probands, the second without a mother", "F1 b\nF1 n", {"F1:b(f,m)", "F2:c(f,m)"}, 0},
        {"only an unaffected proband: no trio for its family", "F1 f", {"F2:c(f,m)"}, 1},
        {"a proband with an absent parent: no trio for its family", "F1 q", {"F2:c(f,m)"}, 1},
        {"the family of a proband comes first", "F2 c", {"F2:c(f,m)", "F1:a(f,m)"}, 0},
        {"both children, listed in reverse", "F1 b\nF1 a", {"F1:b(f,m)", "F1:a(f,m)", "F2:c(f,m)"}, 0},
        {"a proband listed twice gives one trio", "F1 b\nF1 b", {"F1:b(f,m)", "F2:c(f,m)"}, 0},
        {"a proband of a family with no records", "F9 z", {"F1:a(f,m)", "F2:c(f,m)"}, 0},
    };
    // In F1, a and b are eligible. n is affected but has no mother, and q names a mother x who has
    // no record; neither can become a case. Without probands a wins over b through its lower
    // number. "F1 b" as proband makes b number 1, and a is then not used, since extra trios are
    // off.
    const std::string records =
        "F1 a f m 1 2  F1 b f m 2 2  F1 f 0 0 1 1  F1 m 0 0 2 1  F1 n f 0 1 2  F1 q f x 1 2\n"
        "F2 c f m 1 2  F2 f 0 0 1 1  F2 m 0 0 2 1\n";
    for (const Case& test : cases) {
        PedigreeData data = makeData(false);
        addProbands(data, test.probands);
        const std::vector<std::string> ids = addRecords(data, records);
        Captured run = runFindTrios(data);
        EXPECT_EQ(trioNames(data, ids), test.trios) << test.label;
        // The expected trio count is taken from the list of names, so a new case needs only its
        // names and the number of pedigrees left without a trio.
        EXPECT_TRUE(run.out.ends_with(countsText(std::uint32_t(test.trios.size()), test.withoutTrio)))
            << test.label << "\n"
            << run.out;
    }
}

TEST(TrioFindingProbands, WithExtraTriosProbandsFirstThenTheOthers) {
    // Under extra trios probands change only the order: their families first, their probands first.
    const std::string records =
        "F1 a f m 1 2  F1 b f m 2 2  F1 c f m 2 2  F1 f 0 0 1 1  F1 m 0 0 2 1  F1 u f m 1 1\n"
        "F2 d f m 1 2  F2 f 0 0 1 1  F2 m 0 0 2 1\n";
    // In the second case the proband lines number F2 1 and F1 2, and d 1, c 2, b 3, so d leads,
    // then c and b, and a follows as the remaining child. In the third, u is number 1 but
    // unaffected and gives no trio, and c gives one trio although it is listed twice.
    struct Case {
        const char* probands;
        Names trios;
    } cases[] = {
        {"", {"F1:a(f,m)", "F1:b(f,m)", "F1:c(f,m)", "F2:d(f,m)"}},
        {"F2 d\nF1 c\nF1 b", {"F2:d(f,m)", "F1:c(f,m)", "F1:b(f,m)", "F1:a(f,m)"}},
        {"F1 u\nF1 c\nF1 c", {"F1:c(f,m)", "F1:a(f,m)", "F1:b(f,m)", "F2:d(f,m)"}},
    };
    for (const Case& test : cases) {
        PedigreeData data = makeData(true);
        addProbands(data, test.probands);
        const std::vector<std::string> ids = addRecords(data, records);
        Captured run = runFindTrios(data);
        EXPECT_EQ(trioNames(data, ids), test.trios) << test.probands;
        EXPECT_TRUE(run.out.ends_with(countsText(4, 0))) << run.out;
    }
}

TEST(TrioFindingProbands, WarningsInPedigreeAndSubjectNumberOrder) {
    PedigreeData data = makeData(false);
    // Numbers: F2-u 1, F1-p 2, F3-x 3, F1-n 4, F1-o 5, F1-ok 6; pedigrees F2 1, F1 2, F3 3.
    addProbands(data, "F2 u  F1 p  F3 x  F1 n  F1 o  F1 ok  F1 o");
    addRecords(data,
               "F1 n f 0 1 2\n"    // no mother
               "F1 o 0 0 2 2\n"    // neither parent: only the mother is named
               "F1 p 0 m 2 2\n"    // no father
               "F1 ok f m 1 2\n"   // parents named but without records: no warning, no trio
               "F2 u f m 1 1\n");  // not affected
    Captured run = runFindTrios(data);
    // The order goes by pedigree number first and subject number second: F3-x is subject 3 but
    // comes last because its pedigree is 3. F1-o is listed twice as proband and warned about once.
    // F3 has no records at all, which gives a warning and lets the run go on.
    EXPECT_EQ(run.err,
              "Warning: proband subject F2-u is not affected!\n"
              "Warning: proband subject F1-p has no father!\n"
              "Warning: proband subject F1-n has no mother!\n"
              "Warning: proband subject F1-o has no mother!\n"
              "Warning: proband subject F3-x does not exist!\n");
    EXPECT_TRUE(data.trioList.trios.empty());
    // The two pedigrees without a trio are F1 and F2; F3 has no records and does not count.
    EXPECT_TRUE(run.out.ends_with(countsText(0, 2))) << run.out;
}

TEST(TrioFindingProbands, ProbandWithoutRecordInAnExistingFamilyIsFatal) {
    // The statement runs in a child process, whose exit code and standard error are matched.
    // Family F1 exists through the record of c, while "gone" has a number from the proband list
    // but no record: that combination ends the run with code 1 after the warning. The double space
    // in the error text is part of the match.
    EXPECT_EXIT(
        {
            PedigreeData data = makeData(false);
            addProbands(data, "F1 c  F1 gone");
            addRecords(data, "F1 c f m 1 2  F1 f 0 0 1 1  F1 m 0 0 2 1");
            findTrios(data);
        },
        testing::ExitedWithCode(1),
        "^Warning: proband subject F1-gone does not exist!\nError: subject  not found in pedigree!\n$");
}

TEST(TrioFindingProbands, SubjectNameLooksTheNumberUp) {
    Numbering numbering;
    // Numbers follow the order of the calls, not the alphabet: F1-b is 1, F1-a is 2 and F0-z is 3.
    // Only the first element spells out std::pair; the other braced elements take its type.
    for (const auto& [family, individual] : {std::pair{"F1", "b"}, {"F1", "a"}, {"F0", "z"}})
        numbering.subjectNumberFor(numbering.pedigreeNumberFor(family), individual);
    const ProbandLookup lookup(PedigreeMap{}, numbering, {});
    EXPECT_EQ(getSubjectName(lookup, 1), "F1-b");
    EXPECT_EQ(getSubjectName(lookup, 3), "F0-z");
    // One past the last number given out; an unknown number yields a text, not a failure.
    EXPECT_EQ(getSubjectName(lookup, 4), "ID not found");
    EXPECT_EQ(getSubjectName(ProbandLookup(PedigreeMap{}, Numbering{}, {}), 1), "ID not found");
}

TEST(TrioFindingProbands, AKeyTextSharedByTwoFamiliesIsCheckedInTheFirstPedigree) {
    // "A-B" + "-" + "C" and "A" + "-" + "B-C" are one key, so one number stands in both pedigrees.
    PedigreeData data = makeData(false);
    // Both lines are proband 1, listed for family A (pedigree 1) and for family A-B (pedigree 2); the
    // check of each looks at the subject of pedigree A, not at the unaffected one of A-B.
    addProbands(data, "A B-C  A-B C");
    addRecords(data, "A B-C 0 0 1 2\nA-B C 0 0 1 1\n");
    Captured run = runFindTrios(data);
    // The subject of A is affected and has neither parent, so the warning names the mother. It
    // appears twice because the shared number is listed once under each of the two pedigrees; a
    // repeat within one pedigree would be reported once.
    EXPECT_EQ(run.err,
              "Warning: proband subject A-B-C has no mother!\n"
              "Warning: proband subject A-B-C has no mother!\n");
}

TEST(TrioFindingStats, MeanAndSampleStandardDeviationOfPedigreeSizes) {
    // The deviation divides by the number of pedigrees minus one. Sizes 3, 3, 4, 2 have mean 3 and
    // squared deviations adding up to 2, and the square root of 2 / 3 is 0.816497. A single
    // pedigree gives 0 / 0 and so nan; with no pedigrees the mean is nan as well.
    struct Case {
        std::vector<std::uint32_t> sizes;
        const char* expected;
    } cases[] = {
        {{3, 3, 4, 2},
         "Number of pedigrees: 4\nMean pedigree size: 3\nStandard deviation of pedigree size: 0.816497\n\n"},
        {{1, 2}, "Number of pedigrees: 2\nMean pedigree size: 1.5\nStandard deviation of pedigree size: 0.707107\n\n"},
        {{2, 2, 2}, "Number of pedigrees: 3\nMean pedigree size: 2\nStandard deviation of pedigree size: 0\n\n"},
        {{5}, "Number of pedigrees: 1\nMean pedigree size: 5\nStandard deviation of pedigree size: nan\n\n"},
        {{}, "Number of pedigrees: 0\nMean pedigree size: nan\nStandard deviation of pedigree size: nan\n\n"},
    };
    for (const Case& test : cases) {
        PedigreeMap pedigrees;
        std::uint32_t subject = 0;
        for (std::uint32_t p = 0; p < test.sizes.size(); ++p)
            for (std::uint32_t s = 0; s < test.sizes[p]; ++s) {
                // The subject number keeps rising across pedigrees, so no two pedigrees share a
                // subject. The family text is "F" throughout; the pedigree number alone separates
                // them.
                ++subject;
                pedigrees.addSubject(p + 1, "F", subject, 0, 0, 1, false);
            }
        // Called once after the last addSubject and before the map is reported on.
        pedigrees.groupSubjects();
        testing::internal::CaptureStdout();
        reportPedigreeStats(pedigrees);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), test.expected);
    }
}

TEST(TrioFindingStats, ReplacedRecordsAndAbsentParentsDoNotCount) {
    PedigreeData data = makeData(false);
    // F1 holds c, m and the repeated f once; gf is named but has no record.
    addRecords(data, "F1 c f m 1 2  F1 f gf 0 1 1  F1 m 0 0 2 1  F1 f 0 0 1 1\nF2 x 0 0 1 1\n");
    // F1 counts 3 subjects and F2 counts 1, so the mean is 2 and the deviation is the square root
    // of (1 + 1) / 1, which is 1.41421.
    Captured run = runFindTrios(data);
    EXPECT_TRUE(
        run.out.starts_with("Number of pedigrees: 2\nMean pedigree size: 2\n"
                            "Standard deviation of pedigree size: 1.41421\n\n"))
        << run.out;
}

TEST(TrioFindingStats, PedigreeCountPrintsAsAFloatingValue) {
    PedigreeMap pedigrees;
    // One million is the smallest count that shows the format: with the default six significant
    // digits a floating value of 999999 still prints in full, while 1000000 turns into 1e+06.
    for (std::uint32_t p = 1; p <= 1000000; ++p) pedigrees.addSubject(p, "F", p, 0, 0, 1, false);
    pedigrees.groupSubjects();
    testing::internal::CaptureStdout();
    reportPedigreeStats(pedigrees);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Number of pedigrees: 1e+06\nMean pedigree size: 1\nStandard deviation of pedigree size: 0\n\n");
}

// Each kept trio has the run's count of pseudocontrols, whatever else the run writes.
TEST(TrioFindingPseudocontrols, EveryTrioHasTheRunsCount) {
    struct Case {
        const char* label;
        PseudocontrolsPerTrio perTrio;
        bool cepg;
        const char* infoFile;
        bool interaction;
        // With cepg the expected total is twice the per-trio number plus one: 3 gives 7 and 15
        // gives 31. Without it the total is the per-trio number itself, also when an info file is
        // named.
        std::uint32_t total;
    } cases[] = {
        {"-pc1", PseudocontrolsPerTrio::One, false, "", false, 1},
        {"-pc3 -cepg", PseudocontrolsPerTrio::Three, true, "", false, 7},
        {"-pc3 with an info file", PseudocontrolsPerTrio::Three, false, "info", false, 3},
        {"interaction -cepg", PseudocontrolsPerTrio::Fifteen, true, "", true, 31},
    };
    for (const Case& test : cases) {
        Options options;
        options.pseudocontrolsPerTrio = test.perTrio;
        options.cepg = test.cepg;
        options.infoFileName = test.infoFile;
        // The comma operator puts both assignments under the one if, so the two SNP numbers are
        // set together or both keep their defaults.
        if (test.interaction) options.snpNumber1 = 1, options.snpNumber2 = 2;
        PedigreeData data(options);
        addRecords(data, "F c f m 1 2  F f 0 0 1 1  F m 0 0 2 1");
        runFindTrios(data);
        // Must stop the test on a mismatch, since the next line reads the first element.
        ASSERT_EQ(data.trioList.trios.size(), 1u) << test.label;
        const Trio& trio = data.trioList.trios[0];
        EXPECT_EQ(trio.pseudocontrolTotal, test.total) << test.label;
    }
}
