#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assoc/clogit.h"
#include "assoc/study_files.h"

namespace trivexa::assoc {

enum class Model { additive, dominant, recessive, genotypic };

// What every SNP's analysis shares: the matched sets, the model, the environment of each set and the
// condition SNPs' copies of allele 1 per individual (-1 missing).
struct Analysis {
    const Study* study = nullptr;
    Model model = Model::additive;
    bool withEnvironment = false;
    std::vector<double> environment;  // per matched set; NaN: left out
    std::vector<std::vector<signed char>> conditionCopies;
    std::vector<bool> conditionOnX;
    std::vector<bool> isCondition;  // per SNP of the .bim

    unsigned testedTerms() const { return model == Model::genotypic ? 2 : 1; }
    unsigned environmentTerms() const { return withEnvironment ? testedTerms() : 0; }
    unsigned conditionTerms() const { return unsigned(conditionCopies.size()) * testedTerms(); }
};

// One SNP's results; NaN where a value is NA. Per tested term k (one, or heterozygous and homozygous
// for the genotypic model) beta[k] and se[k]; with an environment the interaction's after them.
struct SnpResult {
    std::uint32_t sets = 0;
    double chisq = 0, p = 0, a1Frequency = 0;
    std::vector<double> beta, se;
    double betaGxe = 0, seGxe = 0, pGxe = 0, chisq2df = 0, p2df = 0;
    bool infinite = false;  // informative, but the likelihood has no finite maximum
};

// The copies of allele 1 (0, 1, 2; -1 missing) of each .bed code.
inline constexpr signed char kCopiesOfCode[4] = {2, -1, 1, 0};

// The P value of a chi-square with 1 or 2 degrees of freedom.
double chiSquareP(double chisq, unsigned df);

// Analyses SNPs one at a time; holds the scratch memory of one thread.
class SnpAnalyser {
public:
    explicit SnpAnalyser(const Analysis& analysis);
    // The SNP `snp` of the .bim from its .bed block.
    void analyse(std::uint32_t snp, const unsigned char* block, SnpResult& out);

private:
    void coding(int copies, bool halve, double* z) const;
    void buildPatterns(const unsigned char* block, bool onX, SnpResult& out);
    void buildSets(const unsigned char* block, bool onX, SnpResult& out);
    void fit(SnpResult& out);

    const Analysis& a_;
    std::size_t side_ = 0;  // the largest set plus 1
    std::vector<std::uint32_t> counts_;
    std::vector<std::uint32_t> touched_;
    Design design_;
};

}  // namespace trivexa::assoc
