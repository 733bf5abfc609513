#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bed_format.h"
#include "core/snp_ranges.h"
#include "generate/genotype_tables.h"
#include "generate/one_snp_rules.h"
#include "support/genotype_text.h"
#include "support/reference_rules.h"
#include "support/run_options.h"

// The rules at chromosome X SNPs: the son's and the daughter's lists and those of a case of unknown
// sex, for every genotype combination of father, mother and case (missing ones included) in all four
// variants, against the independent statement in support/reference_rules.h; then the tables built from
// them; then a few rows written out.

using namespace trivexa;

namespace {

struct Variant {
    PseudocontrolsPerTrio perTrio;
    bool cepg;
};
const Variant kVariants[] = {{kPc1, false}, {kPc1, true}, {kPc3, false}, {kPc3, true}};

struct Sex {
    std::int32_t code;
    Inheritance rule;
};
const Sex kSexes[] = {{1, Inheritance::XSon}, {2, Inheritance::XDaughter}, {0, Inheritance::XUnknownSex}};

std::string digits(const std::vector<Genotype>& list) {
    std::string text;
    for (const Genotype g : list) text += digitOf(g);
    return text;
}

}  // namespace

TEST(ChromosomeXRules, EveryCombinationEqualsTheReferenceRule) {
    int passing[3] = {0, 0, 0};
    for (const Sex sex : kSexes)
        for (unsigned f = 0; f < 4; ++f)
            for (unsigned m = 0; m < 4; ++m)
                for (unsigned c = 0; c < 4; ++c) {
                    const Genotype father = genotypeFromCode(f), mother = genotypeFromCode(m),
                                   child = genotypeFromCode(c);
                    SCOPED_TRACE(testing::Message()
                                 << "sex " << sex.code << ", father mother case " << digits({father, mother, child}));
                    EXPECT_EQ(inheritanceOf(true, sex.code), sex.rule);
                    const bool passes = passesTrioCheck(father, mother, child, sex.rule);
                    passing[sex.code] += passes ? 1 : 0;
                    for (const Variant v : kVariants) {
                        const std::vector<Genotype> expected =
                            referenceXPseudocontrols(v.perTrio, v.cepg, sex.code, father, mother, child);
                        EXPECT_EQ(digits(pseudoGenotypes(v.perTrio, v.cepg, father, mother, child, sex.rule)),
                                  digits(expected))
                            << "pc" << v.perTrio << (v.cepg ? " cepg" : "");
                        // A trio that passes has no missing pseudocontrol, one that fails only missing ones.
                        EXPECT_EQ(digits(expected).find('1') == std::string::npos, passes);
                    }
                }
    // A son: homozygous father (2 ways) x mother (3) x one of her alleles (1 or 2 ways: 4 in all).
    EXPECT_EQ(passing[1], 2 * 4);
    // A daughter: the autosomal consistent trios with a homozygous father.
    EXPECT_EQ(passing[2], 8);
    EXPECT_EQ(passing[0], 0);
}

TEST(ChromosomeXRules, AutosomalRulesAreUnchangedOutsideX) {
    EXPECT_EQ(inheritanceOf(false, 1), Inheritance::Autosomal);
    EXPECT_EQ(inheritanceOf(false, 0), Inheritance::Autosomal);
    // A heterozygous father is no error on an autosome.
    EXPECT_TRUE(passesTrioCheck(genotypeOfDigit('2'), genotypeOfDigit('0'), genotypeOfDigit('0')));
    EXPECT_FALSE(
        passesTrioCheck(genotypeOfDigit('2'), genotypeOfDigit('0'), genotypeOfDigit('0'), Inheritance::XDaughter));
}

TEST(ChromosomeXRules, TablesHoldTheRulesOfEachSex) {
    for (const Variant v : kVariants) {
        const RuleTables tables(v.perTrio, v.cepg);
        for (const Sex sex : kSexes) {
            const OneSnpTable& table = tables[sex.rule];
            ASSERT_EQ(table.codesPerTrio, tables.codesPerTrio());
            for (unsigned f = 0; f < 4; ++f)
                for (unsigned m = 0; m < 4; ++m)
                    for (unsigned c = 0; c < 4; ++c) {
                        const std::vector<Genotype> list = referenceXPseudocontrols(
                            v.perTrio, v.cepg, sex.code, genotypeFromCode(f), genotypeFromCode(m), genotypeFromCode(c));
                        std::uint64_t word = c;
                        for (std::size_t k = 0; k < list.size(); ++k)
                            word |= placeCodes(codeOf(list[k]), unsigned(k + 1));
                        EXPECT_EQ(table.words[tripleIndex(f, m, c)], word)
                            << "pc" << v.perTrio << " cepg " << v.cepg << " sex " << sex.code << " codes " << f << m
                            << c;
                    }
        }
    }
}

TEST(ChromosomeXRules, ExamplesWrittenOut) {
    // Codes: 0 homozygous allele 1, 1 missing, 2 heterozygous, 3 homozygous allele 2.
    const struct {
        const char* label;
        Inheritance rule;
        const char* fatherMotherCase;
        const char* one;    // -pc1
        const char* three;  // -pc3
    } rows[] = {
        // The mother's combinations 0 0, 3 3, 0 0, 3 3: the first 3 3 is the son's own.
        {"son of a heterozygous mother", Inheritance::XSon, "323", "0", "003"},
        {"son with allele 1", Inheritance::XSon, "020", "3", "303"},
        {"son of a homozygous mother", Inheritance::XSon, "033", "3", "333"},
        {"the father's allele plays no part for a son", Inheritance::XSon, "023", "0", "003"},
        {"heterozygous son", Inheritance::XSon, "022", "1", "111"},
        {"heterozygous father of a son", Inheritance::XSon, "223", "1", "111"},
        {"son's allele not his mother's", Inheritance::XSon, "330", "1", "111"},
        {"daughter as on an autosome", Inheritance::XDaughter, "022", "0", "002"},
        {"heterozygous father of a daughter", Inheritance::XDaughter, "200", "1", "111"},
        {"daughter without her father's allele", Inheritance::XDaughter, "300", "1", "111"},
        {"unknown sex", Inheritance::XUnknownSex, "000", "1", "111"},
    };
    for (const auto& row : rows) {
        const Genotype f = genotypeOfDigit(row.fatherMotherCase[0]), m = genotypeOfDigit(row.fatherMotherCase[1]),
                       c = genotypeOfDigit(row.fatherMotherCase[2]);
        EXPECT_EQ(digits(pseudoGenotypes(kPc1, false, f, m, c, row.rule)), row.one) << row.label;
        EXPECT_EQ(digits(pseudoGenotypes(kPc3, false, f, m, c, row.rule)), row.three) << row.label;
    }
}

TEST(ChromosomeXSnps, RangesHoldExactlyTheNumbersAdded) {
    SnpRanges snps;
    EXPECT_TRUE(snps.empty());
    EXPECT_FALSE(snps.contains(1));
    for (const std::uint32_t n : {3u, 4u, 5u, 9u, 11u, 12u}) snps.add(n);
    EXPECT_EQ(snps.count(), 6u);
    std::string members;
    for (std::uint32_t n = 0; n <= 14; ++n) members += snps.contains(n) ? '+' : '.';
    EXPECT_EQ(members, "...+++...+.++..");
}
