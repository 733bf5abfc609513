/*
 * Checks how text fields of the input are judged: which chromosome codes are accepted, and how one
 * code reads as sex and as affected status.
 */
#include "input/input_rules.h"

#include <gtest/gtest.h>

#include <string>

using namespace trivexa;

TEST(InputRules, OnlyTheAutosomeCodesOneToTwentyTwoAreAllowed) {
    for (int chromosome = 1; chromosome <= 22; ++chromosome)
        EXPECT_TRUE(isAllowedChromosome(std::to_string(chromosome))) << chromosome;
    // Several of these would parse as a number from 1 to 22, such as "01", "+1" and " 2", yet the
    // exact text decides.
    for (const char* code : {"",  "0",  "00", "01",   "023", "23", "26", "29", "30", "99",  "100", "X",
                             "Y", "XY", "MT", "chr1", "1a",  "2 ", " 2", "+1", "-1", "1.0", "２"})
        EXPECT_FALSE(isAllowedChromosome(code)) << '"' << code << '"';
}

TEST(InputRules, SexAndPhenotypeCountOnlyTheExactOneCharacterTexts) {
    struct Case {
        const char* text;
        int sex;
        bool affected;
    };
    // Each text goes through both functions, so "2" gives sex 2 and affected, while "-9" gives 0
    // and false.
    for (const Case& c : {Case{"1", 1, false}, Case{"2", 2, true}, Case{"0", 0, false}, Case{"-9", 0, false},
                          Case{"01", 0, false}, Case{"02", 0, false}, Case{"1.0", 0, false}, Case{"2.0", 0, false},
                          Case{"M", 0, false}, Case{"F", 0, false}, Case{"", 0, false}}) {
        EXPECT_EQ(sexCode(c.text), c.sex) << c.text;
        EXPECT_EQ(isAffectedCode(c.text), c.affected) << c.text;
    }
}
