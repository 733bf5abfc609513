#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bed_format.h"
#include "generate/bed_writer.h"
#include "generate/two_snp_rules.h"
#include "support/cli.h"
#include "support/fixture.h"
#include "support/genotype_text.h"
#include "support/reference_rules.h"
#include "support/report_text.h"
#include "support/run_options.h"

// Chromosome X with "-chrx", end to end: the chromosome codes taken and refused, the echo and the
// count lines, the pseudocontrols of sons, daughters and cases of unknown sex at X SNPs (single-SNP
// and interaction runs, the info file included), and the warning about the cases of unknown sex.

using namespace trivexa;

namespace {

const std::string kEcho = "Chromosome X allowed (codes X, 23; XY, 25 as autosomal)\n";
const std::string kUnknownSexWarning = " cases of unknown sex have missing pseudocontrols at chromosome X SNPs!\n";

// One family of father, mother and a son.
const std::string kSonFam = "F1 D 0 0 1 1\nF1 M 0 0 2 1\nF1 S D M 1 2\n";

}  // namespace

TEST(ChromosomeX, CodesTakenAndRefusedWithAndWithoutTheOption) {
    const struct {
        const char* code;
        bool x;         // a chromosome X SNP with -chrx
        bool autosome;  // taken as autosomal with -chrx
        std::string remedy = "";  // the refusal's last line, with and without -chrx
    } rows[] = {
        {"X", true, false, kChromosomeXRemedy},
        {"23", true, false, kChromosomeXRemedy},
        {"XY", false, true, kChromosomeXRemedy},
        {"25", false, true, kChromosomeXRemedy},
        {"Y", false, false},
        {"24", false, false},
        {"MT", false, false},
        {"26", false, false},
        {"x", false, false},
        {"chrX", false, false, chrPrefixRemedy("in")},
        {"023", false, false},
        {"0", false, false},
    };
    for (const auto& row : rows)
        for (const bool option : {false, true}) {
            SCOPED_TRACE(std::string(row.code) + (option ? " with -chrx" : " without -chrx"));
            TempDir dir;
            writeFileSet(dir.path(), "in",
                         {kSonFam, "1 s1 0 1 A G\n" + std::string(row.code) + " s2 0 2 C T\n", {"000", "000"}});
            std::vector<std::string> args = {"-i", "in", "-o", "out"};
            if (option) args.push_back("-chrx");
            const RunResult run = runTrivexa(dir.path(), args);
            if (option && (row.x || row.autosome)) {
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(run.err, "");
                const std::string counts =
                    row.x ? "Number of SNPs: 2\nOf which on chromosome X: 1\n\n" : "Number of SNPs: 2\n\n";
                EXPECT_NE(run.out.find(counts), std::string::npos) << run.out;
                EXPECT_EQ(dir.read("out.bim"), "1 s1 0 1 A G\n" + std::string(row.code) + " s2 0 2 C T\n");
            } else {
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.err, chromosomeError(row.code, row.remedy));
            }
        }
}

TEST(ChromosomeX, OptionIsEchoedAfterTheExtraTriosLineFromEitherSource) {
    TempDir dir;
    writeFileSet(dir.path(), "in", {kSonFam, "X s1 0 1 A G\n", {"000"}});
    const std::string echo = "Allowing extra trios\n" + kEcho + "Number of threads: 2\n";
    const RunResult fromCommandLine =
        runTrivexa(dir.path(), {"-i", "in", "-o", "out", "-chrx", "-xtrio", "-threads", "2"});
    EXPECT_EQ(fromCommandLine.status, 0) << fromCommandLine.err;
    EXPECT_NE(fromCommandLine.out.find(echo), std::string::npos) << fromCommandLine.out;

    dir.write("params.txt", "-i in -o pf\n-xtrio -threads 2 -chrx\n");
    const RunResult fromFile = runTrivexa(dir.path(), {"-pf", "params.txt"});
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_NE(fromFile.out.find(echo), std::string::npos) << fromFile.out;

    // With the option but no X SNP (XY is autosomal): the line, and no count of X SNPs.
    writeFileSet(dir.path(), "auto", {kSonFam, "XY s1 0 1 A G\n", {"000"}});
    const RunResult noXSnp = runTrivexa(dir.path(), {"-i", "auto", "-o", "out2", "-chrx"});
    EXPECT_NE(noXSnp.out.find(kEcho), std::string::npos);
    EXPECT_EQ(noXSnp.out.find("Of which"), std::string::npos);
}

namespace {

// Families of father, mother and an affected child of random sex (male, female or unknown), sometimes
// in another record order, with random codes (missing ones included).
struct XFileSet {
    std::string fam;
    std::vector<std::string> genotypes;
    struct Trio {
        std::size_t father, mother, child;
        std::int32_t sex;
    };
    std::vector<Trio> trios;
};

XFileSet xFileSet(std::mt19937& random, std::size_t families, std::size_t snps) {
    XFileSet set;
    std::size_t record = 0;
    for (std::size_t f = 1; f <= families; ++f) {
        const std::string fid = std::string("F").append(std::to_string(f));
        const std::int32_t sex = std::int32_t(random() % 5 == 0 ? 0 : 1 + random() % 2);
        const std::string father = fid + " d 0 0 1 1\n", mother = fid + " m 0 0 2 1\n";
        std::string child = fid;
        child.append(" c d m ").append(sex == 1 ? "1" : sex == 2 ? "2" : "-9").append(" 2\n");
        if (random() % 4 == 0) {
            set.fam += child + father + mother;
            set.trios.push_back({record + 1, record + 2, record, sex});
        } else {
            set.fam += father + mother + child;
            set.trios.push_back({record, record + 1, record + 2, sex});
        }
        record += 3;
    }
    // Male X calls are mostly homozygous, now and then heterozygous (an error the rules must catch).
    const char codes[] = "00022233331";
    for (std::size_t s = 0; s < snps; ++s) {
        std::string block;
        for (std::size_t r = 0; r < record; ++r) block += codes[random() % (sizeof codes - 1)];
        set.genotypes.push_back(block);
    }
    return set;
}

// The output .bed by the reference rules: at an X SNP the independent rule of X, elsewhere the
// autosomal rule.
std::string referenceBed(const XFileSet& set, const std::vector<bool>& onX, PseudocontrolsPerTrio perTrio, bool cepg) {
    std::ostringstream out;
    out << std::string("\x6c\x1b\x01", 3);
    BedWriter writer(out);
    for (std::size_t s = 0; s < set.genotypes.size(); ++s) {
        const std::string& codes = set.genotypes[s];
        for (const XFileSet::Trio& trio : set.trios) {
            const Genotype father = genotypeOfDigit(codes[trio.father]);
            const Genotype mother = genotypeOfDigit(codes[trio.mother]);
            const Genotype child = genotypeOfDigit(codes[trio.child]);
            if (!onX[s]) {
                appendReferenceCodes(writer, perTrio, cepg, father, mother, child);
                continue;
            }
            writer.append(child);
            for (const Genotype g : referenceXPseudocontrols(perTrio, cepg, trio.sex, father, mother, child))
                writer.append(g);
        }
        writer.endBlock();
    }
    return out.str();
}

}  // namespace

// X SNPs in two stretches, one of them in a later chunk of the input, between autosomal and
// pseudo-autosomal SNPs, at several thread counts; the warning names the cases of unknown sex.
TEST(ChromosomeX, SingleSnpRunsEqualTheReferenceRulesAtEveryThreadCount) {
    std::mt19937 random(2309);
    // 60 records, 15 bytes a block; with -pc3 -cepg 40 bytes a block, about 13,000 blocks a chunk.
    const std::size_t snps = 30000;
    const XFileSet set = xFileSet(random, 20, snps);
    std::string bim;
    std::vector<bool> onX(snps);
    for (std::size_t s = 0; s < snps; ++s) {
        const char* chromosome = s < 100     ? "1"
                                 : s < 300   ? "X"
                                 : s < 350   ? "XY"
                                 : s < 20000 ? "22"
                                 : s < 25000 ? "23"
                                             : "25";
        onX[s] = std::string(chromosome) == "X" || std::string(chromosome) == "23";
        bim += std::string(chromosome) + " rs" + std::to_string(s + 1) + " 0 " + std::to_string(s + 1) + " A G\n";
    }
    std::uint32_t unknownSex = 0;
    for (const auto& trio : set.trios) unknownSex += trio.sex == 0 ? 1 : 0;
    ASSERT_GT(unknownSex, 0u);

    TempDir dir;
    writeFileSet(dir.path(), "in", {set.fam, bim, set.genotypes});
    const struct {
        std::vector<std::string> options;
        PseudocontrolsPerTrio perTrio;
        bool cepg;
    } variants[] = {{{"-pc1"}, kPc1, false},
                    {{"-pc1", "-cepg"}, kPc1, true},
                    {{"-pc3"}, kPc3, false},
                    {{"-pc3", "-cepg"}, kPc3, true}};
    for (const auto& variant : variants) {
        const std::string expected = referenceBed(set, onX, variant.perTrio, variant.cepg);
        for (const std::string threads : {"1", "3", "8"}) {
            SCOPED_TRACE(variant.options.back() + " threads " + threads);
            const RunResult run = runTrivexa(
                dir.path(), withArgs({"-i", "in", "-o", "out", "-chrx", "-threads", threads}, variant.options));
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(dir.read("out.bed") == expected) << "output .bed differs from the reference";
            EXPECT_EQ(run.err, "Warning: " + std::to_string(unknownSex) + kUnknownSexWarning);
            EXPECT_NE(run.out.find("Number of SNPs: 30000\nOf which on chromosome X: 5200\n\n"), std::string::npos);
            // In the log the warning follows the trio counts.
            EXPECT_NE(dir.read("out.log").find("Number of pedigrees with no pseudocontrols: 0\n\nWarning: " +
                                               std::to_string(unknownSex) + kUnknownSexWarning + "Number of cases: "),
                      std::string::npos);
        }
    }
}

TEST(ChromosomeX, InfoFileShowsThePseudocontrolsOfTheBedAtXSnps) {
    std::mt19937 random(515);
    const XFileSet set = xFileSet(random, 12, 6);
    TempDir dir;
    writeFileSet(
        dir.path(), "in",
        {set.fam, "1 a 0 1 A G\nX b 0 2 C T\nX c 0 3 A C\n23 d 0 4 G T\n25 e 0 5 A T\n1 f 0 6 C G\n", set.genotypes});
    for (const std::vector<std::string>& variant : {std::vector<std::string>{"-pc3", "-cepg"}, {"-pc1"}}) {
        SCOPED_TRACE(variant[0]);
        const RunResult run =
            runTrivexa(dir.path(), withArgs({"-i", "in", "-o", "out", "-chrx", "-info-fama", "out.info"}, variant));
        ASSERT_EQ(run.status, 0) << run.err;
        const std::size_t perTrio = variant.size() == 2 ? 8 : 2;
        const std::vector<std::string> blocks = decodeBed(dir.read("out.bed"), set.trios.size() * perTrio);
        ASSERT_EQ(blocks.size(), 6u);
        // Each line's own block is its last 12 fields, after the father's and the mother's: the
        // individual's genotypes as allele names.
        const char* alleles[6][2] = {{"A", "G"}, {"C", "T"}, {"A", "C"}, {"G", "T"}, {"A", "T"}, {"C", "G"}};
        std::istringstream lines(dir.read("out.info"));
        std::size_t individual = 0;
        for (std::string line; std::getline(lines, line); ++individual) {
            std::vector<std::string> fields;
            std::istringstream words(line);
            for (std::string word; words >> word;) fields.push_back(word);
            ASSERT_EQ(fields.size(), 4u + 3 * 12) << line;
            for (std::size_t s = 0; s < 6; ++s) {
                const Genotype g = genotypeOfDigit(blocks[s][individual]);
                const std::string shown = fields[4 + 24 + 2 * s] + " " + fields[4 + 24 + 2 * s + 1];
                const std::string expected =
                    g.isMissing() ? "0 0" : std::string(alleles[s][g.first]) + " " + alleles[s][g.second];
                EXPECT_EQ(shown, expected) << "individual " << individual << " SNP " << s + 1;
            }
        }
        EXPECT_EQ(individual, set.trios.size() * perTrio);
    }
}

// Interaction runs choose the rule per SNP of the pair; the warning comes only when the pair has an
// X SNP.
TEST(ChromosomeX, InteractionPairsWithAnXSnp) {
    // F1: father 2 / 3, mother 2 / 2, son 2 / 3 at SNPs 1 (autosomal) and 2 (X); F2 the same with a
    // daughter, whose heterozygous father fails the X check; F3 a case of unknown sex.
    const std::string fam =
        "F1 D1 0 0 1 1\nF1 M1 0 0 2 1\nF1 S1 D1 M1 1 2\n"
        "F2 D2 0 0 1 1\nF2 M2 0 0 2 1\nF2 G2 D2 M2 2 2\n"
        "F3 D3 0 0 1 1\nF3 M3 0 0 2 1\nF3 U3 D3 M3 0 2\n";
    const std::vector<std::string> genotypes = {"222222222", "323223323", "222222222"};
    TempDir dir;
    writeFileSet(dir.path(), "in", {fam, "1 a 0 1 A G\nX b 0 2 C T\n2 c 0 3 A T\n", genotypes});

    const RunResult run = runTrivexa(dir.path(), {"-i", "in", "-o", "out", "-chrx", "-pc15", "-snpnos", "2", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "Warning: 1" + kUnknownSexWarning);
    const std::vector<std::string> blocks = decodeBed(dir.read("out.bed"), 3 * 16);
    ASSERT_EQ(blocks.size(), 2u);
    // The son's pseudocontrols as the rule gives them, his mother's alleles at the X SNP.
    const TwoSnpPseudocontrols son =
        twoSnpPseudocontrols({2, 2, 2}, {3, 2, 3}, false, Inheritance::Autosomal, Inheritance::XSon);
    std::string first = "2", second = "3";
    for (std::size_t k = 0; k < son.count; ++k) {
        first += digitOf(genotypeFromCode(son.pairs[k].first));
        second += digitOf(genotypeFromCode(son.pairs[k].second));
    }
    EXPECT_EQ(second.find('2'), std::string::npos) << "a son's X genotypes are homozygous";
    EXPECT_EQ(blocks[0], first + "2" + std::string(15, '1') + "2" + std::string(15, '1'));
    EXPECT_EQ(blocks[1], second + "3" + std::string(15, '1') + "3" + std::string(15, '1'));

    // An autosomal pair: autosomal rules for every case and no warning.
    const RunResult autosomal =
        runTrivexa(dir.path(), {"-i", "in", "-o", "out2", "-chrx", "-pc15", "-snpnos", "1", "3"});
    ASSERT_EQ(autosomal.status, 0) << autosomal.err;
    EXPECT_EQ(autosomal.err, "");
    const std::vector<std::string> autosomalBlocks = decodeBed(dir.read("out2.bed"), 3 * 16);
    ASSERT_EQ(autosomalBlocks.size(), 2u);
    EXPECT_EQ(autosomalBlocks[0].find('1'), std::string::npos);
}
