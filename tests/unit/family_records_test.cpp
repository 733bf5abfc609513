/*
 * Checks the text records written for cases and their pseudocontrols, and the totals printed for a
 * list of trios. A small fixture owns the subjects and IDs, and trios are made from it. A trio
 * then gets its set number and pseudocontrols before it is written, since both the records and the
 * counts depend on them. Exact text is compared for small inputs, while a large study is compared
 * with the same trios written singly.
 */
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/family_records.h"
#include "support/report_text.h"
#include "support/run_options.h"

using namespace trivexa;

namespace {

// A case with its parents; the subjects and IDs live as long as the fixture.
struct Family {
    // The subject numbers tie the three together: the child is 1 and names 2 and 3 as its parents,
    // who have no parents themselves (0). Only the child is made with true, and its records end in
    // 2.
    Family(const std::string& familyId, const std::string& caseId, std::int32_t sex)
        : father(std::make_unique<Subject>(2, 0, 0, 1, false)), mother(std::make_unique<Subject>(3, 0, 0, 2, false)),
          child(std::make_unique<Subject>(1, 2, 3, sex, true)), familyId(familyId), caseId(caseId) {}
    Trio trio() const {
        Trio made(familyId, *father, *mother, *child);
        made.childId = caseId;
        return made;
    }

    // Held by pointer, so the subjects keep their addresses when a Family is moved, as happens
    // when a vector of them grows.
    std::unique_ptr<Subject> father, mother, child;
    std::string familyId, caseId;
};

// Gives the trio its set number and pseudocontrols as trio finding does, then writes its records.
void writeFamilyRecords(Trio& trio, std::uint32_t setNumber, const Options& options, std::ostream& out) {
    trio.setNumber = setNumber;
    addPseudocontrols(trio, pseudocontrolCount(options));
    // The qualified name selects the library's two-argument function, not this helper of the same
    // name.
    trivexa::writeFamilyRecords(trio, out);
}

std::string captureCounts(const TrioList& list) {
    testing::internal::CaptureStdout();
    reportCounts(list);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(FamilyRecordsWrite, CaseThenItsPseudocontrolsWithoutParents) {
    Family family("FAM1", "ID7", 2);
    Trio trio = family.trio();
    std::ostringstream out;
    writeFamilyRecords(trio, 4, runOptions(kPc3, false, false), out);

    EXPECT_EQ(out.str(),
              "FAM1 ID7 0 0 2 2\n"
              "FAM1 ID7-pseudo-1 0 0 2 1\n"
              "FAM1 ID7-pseudo-2 0 0 2 1\n"
              "FAM1 ID7-pseudo-3 0 0 2 1\n");
    EXPECT_EQ(trio.setNumber, 4u);
    EXPECT_EQ(trio.pseudocontrolTotal, 3u);
}

// With cepg a count n becomes 2n + 1: 1 gives 3, 3 gives 7 and 15 gives 31.
TEST(FamilyRecordsWrite, PseudocontrolCounts) {
    struct Case {
        PseudocontrolsPerTrio perTrio;
        bool cepg;
        bool interaction;
        std::size_t count;
    } cases[] = {
        {kPc1, false, false, 1}, {kPc3, false, false, 3},  {kPc1, true, false, 3},
        {kPc3, true, false, 7},  {kPc15, false, true, 15}, {kPc15, true, true, 31},
    };
    for (const Case& test : cases) {
        Family family("F", "c", 1);
        Trio trio = family.trio();
        std::ostringstream out;
        writeFamilyRecords(trio, 1, runOptions(test.perTrio, test.cepg, test.interaction), out);
        ASSERT_EQ(trio.pseudocontrolTotal, test.count) << test.perTrio << " " << test.cepg;
        const std::string records = out.str();
        EXPECT_TRUE(records.ends_with("F c-pseudo-" + std::to_string(test.count) + " 0 0 1 1\n")) << records;
        // One line more than the pseudocontrols, for the case itself: 31 pseudocontrols make 32
        // lines.
        EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), std::ptrdiff_t(test.count + 1));
    }
}

// Only the family ID tells these records apart. Sex 0 is carried unchanged into the case's record
// and its pseudocontrol's.
TEST(FamilyRecordsWrite, SameCaseIdInTwoFamilies) {
    Family first("A", "7", 0), second("B", "7", 0);
    TrioList list;
    list.trios.push_back(first.trio());
    list.trios.push_back(second.trio());
    std::ostringstream out;
    writeFamilyRecords(list.trios[0], 1, runOptions(kPc1, false, false), out);
    writeFamilyRecords(list.trios[1], 2, runOptions(kPc1, false, false), out);

    EXPECT_EQ(out.str(),
              "A 7 0 0 0 2\n"
              "A 7-pseudo-1 0 0 0 1\n"
              "B 7 0 0 0 2\n"
              "B 7-pseudo-1 0 0 0 1\n");
    EXPECT_EQ(list.trios[1].setNumber, 2u);
}

// The records of a whole study are made in groups on worker threads: at every thread count they are
// those of its trios written one by one, in trio order. Cases with no pseudocontrol and one with 31
// (which makes the groups small, so that there are many) stand among them, with IDs of many lengths.
TEST(FamilyRecordsWrite, AStudyInGroupsOnThreadsAsItsTriosOneByOne) {
    // Filled completely before the first trio is made, so no family moves while a trio made from
    // it is in use.
    std::vector<Family> families;
    for (int k = 0; k < 20000; ++k)
        families.emplace_back("FAM" + std::to_string(k % 977) + std::string(std::size_t(k % 23), 'f'),
                              "ID" + std::to_string(k), k % 3);
    TrioList list;
    std::ostringstream expected;
    for (std::size_t k = 0; k < families.size(); ++k) {
        list.trios.push_back(families[k].trio());
        list.trios.back().setNumber = std::uint32_t(k + 1);
        // Trio 5000 is tested first and gets 31; of the others, multiples of 7 get none and the
        // rest 3.
        addPseudocontrols(list.trios.back(), k == 5000 ? 31 : k % 7 == 0 ? 0 : 3);
        trivexa::writeFamilyRecords(list.trios.back(), expected);
    }
    for (const unsigned threads : {1u, 2u, 8u}) {
        std::ostringstream out;
        trivexa::writeFamilyRecords(list.trios, out, threads);
        EXPECT_TRUE(out.good()) << threads;
        EXPECT_EQ(out.str(), expected.str()) << threads << " threads";
    }
}

TEST(FamilyRecordsCounts, CasesAndPseudocontrolsBySex) {
    Family male("F1", "a", 1), female1("F2", "b", 2), female2("F3", "c", 2), unknown("F4", "d", 0);
    TrioList list;
    std::ostringstream out;
    for (const Family* family : {&male, &female1, &female2}) list.trios.push_back(family->trio());
    // Writing also adds the pseudocontrols, so it has to come before the counts are taken.
    for (std::uint32_t i = 0; i < list.trios.size(); ++i)
        writeFamilyRecords(list.trios[i], i + 1, runOptions(kPc3, false, false), out);
    // Counts stand in the order male, female, unknown: with three pseudocontrols per case, 1 and 2
    // cases give 3 and 6.
    EXPECT_EQ(captureCounts(list), caseAndPseudocontrolCounts({1, 2, 0}, {3, 6, 0}));

    list.trios.push_back(unknown.trio());
    writeFamilyRecords(list.trios.back(), 4, runOptions(kPc3, false, false), out);
    EXPECT_EQ(captureCounts(list), caseAndPseudocontrolCounts({1, 2, 1}, {3, 6, 3}));
}

// With no cases each share is zero out of zero, which prints as nan, and every row of the report
// still appears.
TEST(FamilyRecordsCounts, NoTriosGiveZeroTotalsAndNotANumber) {
    EXPECT_EQ(captureCounts(TrioList()),
              "Number of cases: 0\n"
              "          Males: 0 (nan%)\n"
              "          Females: 0 (nan%)\n"
              "          Unknown sex: 0 (nan%)\n\n"
              "Number of pseudocontrols: 0\n"
              "          Males: 0 (nan%)\n"
              "          Females: 0 (nan%)\n"
              "          Unknown sex: 0 (nan%)\n\n");
}
