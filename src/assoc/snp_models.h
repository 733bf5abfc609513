#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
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
    std::vector<std::uint64_t> conditionSnps;  // their positions in the .bim, ascending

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
    bool untested = false;  // a condition SNP, or an X SNP under a model other than the additive
};

// The copies of allele 1 (0, 1, 2; -1 missing) of each .bed code.
inline constexpr signed char kCopiesOfCode[4] = {2, -1, 1, 0};

// The P value of a chi-square with 1 or 2 degrees of freedom.
double chiSquareP(double chisq, unsigned df);

// Analyses SNPs one at a time; holds the scratch memory of one thread.
class SnpAnalyser {
public:
    explicit SnpAnalyser(const Analysis& analysis);
    // The SNP at position `position` of the .bim from its .bed block, which must have 8 readable
    // bytes after its end.
    void analyse(std::uint64_t position, const SnpRecord& snp, const unsigned char* block, SnpResult& out);

private:
    void coding(int copies, bool halve, double* z) const;
    void buildPatterns(const unsigned char* block, bool onX, SnpResult& out);
    void buildSets(const unsigned char* block, bool onX, SnpResult& out);
    void fit(SnpResult& out);

    const Analysis& a_;
    std::size_t side_ = 0;  // the largest set plus 1
    // Sets whose members are consecutive in the .fam, at most 8 of them, are read as one field of
    // codes: a table per size and position of the case gives the field's pattern key directly.
    struct FieldSet {
        std::uint32_t first;   // the set's first member
        std::uint32_t table;   // which table
        std::uint32_t male;    // 1 for a male case
    };
    std::vector<FieldSet> fieldSets_;
    std::vector<std::uint32_t> otherSets_;  // the sets read member by member
    std::vector<std::vector<std::uint32_t>> tables_;
    std::vector<std::uint32_t> environmentLevel_;  // per matched set
    std::unordered_map<std::string, std::uint32_t> patterns_;  // a pattern's stratum
    std::string key_;
    std::vector<std::uint64_t> tableMasks_;
    std::vector<std::uint32_t> counts_;
    std::vector<std::uint32_t> touched_;
    Design design_;
};

}  // namespace trivexa::assoc
