#include "assoc/snp_models.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "core/bed_format.h"

namespace trivexa::assoc {
namespace {

constexpr double kNa = std::numeric_limits<double>::quiet_NaN();

}  // namespace

double chiSquareP(double chisq, unsigned df) {
    if (std::isnan(chisq) || df == 0) return kNa;
    return df == 1 ? std::erfc(std::sqrt(chisq / 2)) : std::exp(-chisq / 2);
}

namespace {

constexpr std::uint32_t kCaseMissing = ~std::uint32_t(0);

}  // namespace

SnpAnalyser::SnpAnalyser(const Analysis& analysis) : a_(analysis) {
    // Sets of one environment value share patterns: the values numbered in order of appearance.
    std::unordered_map<double, std::uint32_t> levels;
    for (double v : a_.environment)
        environmentLevel_.push_back(std::isnan(v) ? 0 : levels.try_emplace(v, std::uint32_t(levels.size())).first->second);
    std::size_t largest = 1;
    for (const MatchedSet& set : a_.study->sets) largest = std::max(largest, set.controls.size() + 1);
    side_ = largest + 1;
    const std::size_t side = side_;
    // The pattern key of a field of `size` codes with the case at `at`.
    const auto tableFor = [&](unsigned size, unsigned at) {
        std::vector<std::uint32_t> table(std::size_t(1) << (2 * size));
        for (std::size_t field = 0; field < table.size(); ++field) {
            unsigned n[3] = {0, 0, 0};
            for (unsigned k = 0; k < size; ++k) {
                const int g = kCopiesOfCode[(field >> (2 * k)) & 3];
                if (g >= 0) ++n[g];
            }
            const int c = kCopiesOfCode[(field >> (2 * at)) & 3];
            table[field] = c < 0 ? kCaseMissing : std::uint32_t(((std::size_t(c) * side + n[0]) * side + n[1]) * side + n[2]);
        }
        return table;
    };
    std::vector<std::pair<unsigned, unsigned>> made;
    const auto& sets = a_.study->sets;
    for (std::uint32_t s = 0; s < sets.size(); ++s) {
        const MatchedSet& set = sets[s];
        std::uint32_t low = set.caseIndex, high = set.caseIndex;
        for (std::uint32_t m : set.controls) {
            low = std::min(low, m);
            high = std::max(high, m);
        }
        const unsigned size = unsigned(set.controls.size() + 1);
        std::vector<std::uint32_t> members = set.controls;
        members.push_back(set.caseIndex);
        std::sort(members.begin(), members.end());
        const bool consecutive = high - low + 1 == size && std::adjacent_find(members.begin(), members.end()) == members.end();
        if (!consecutive || size > 8) {
            otherSets_.push_back(s);
            continue;
        }
        const std::pair<unsigned, unsigned> kind{size, set.caseIndex - low};
        auto it = std::find(made.begin(), made.end(), kind);
        if (it == made.end()) {
            made.push_back(kind);
            tables_.push_back(tableFor(size, kind.second));
            tableMasks_.push_back((std::uint64_t(1) << (2 * size)) - 1);
            it = made.end() - 1;
        }
        fieldSets_.push_back(FieldSet{low, std::uint32_t(it - made.begin()), set.male ? 1u : 0u});
    }
}

// The model's coding of a genotype (copies of allele 1), with a male's copies at X halved.
void SnpAnalyser::coding(int copies, bool halve, double* z) const {
    switch (a_.model) {
    case Model::additive: z[0] = halve ? copies / 2.0 : copies; break;
    case Model::dominant: z[0] = copies >= 1; break;
    case Model::recessive: z[0] = copies == 2; break;
    case Model::genotypic:
        z[0] = copies == 1;
        z[1] = copies == 2;
        break;
    }
}

// Without an environment or condition SNPs a set's part of the likelihood depends only on its case's
// genotype and on how many of its members have each genotype (and, at X, on its sex): sets are
// counted by that pattern, and each pattern is one stratum.
void SnpAnalyser::buildPatterns(const unsigned char* block, bool onX, SnpResult& out) {
    const std::size_t side = side_;
    const std::size_t perSex = 3 * side * side * side;
    if (counts_.size() != 2 * perSex) counts_.assign(2 * perSex, 0);
    touched_.clear();
    const auto count = [&](std::size_t key) {
        if (counts_[key]++ == 0) touched_.push_back(std::uint32_t(key));
    };
    if (tables_.size() == 1) {
        const std::uint32_t* table = tables_[0].data();
        const std::uint64_t mask = tableMasks_[0];
        for (const FieldSet& f : fieldSets_) {
            const std::uint32_t key = table[codeFieldAt(block, f.first) & mask];
            if (key != kCaseMissing) count((onX && f.male ? perSex : 0) + key);
        }
    } else {
        for (const FieldSet& f : fieldSets_) {
            const std::uint32_t key = tables_[f.table][codeFieldAt(block, f.first) & tableMasks_[f.table]];
            if (key != kCaseMissing) count((onX && f.male ? perSex : 0) + key);
        }
    }
    for (std::uint32_t s : otherSets_) {
        const MatchedSet& set = a_.study->sets[s];
        const int c = kCopiesOfCode[codeAt(block, set.caseIndex)];
        if (c < 0) continue;
        unsigned n[3] = {0, 0, 0};
        ++n[c];
        for (std::uint32_t member : set.controls) {
            const int g = kCopiesOfCode[codeAt(block, member)];
            if (g >= 0) ++n[g];
        }
        count((onX && set.male ? perSex : 0) + ((std::size_t(c) * side + n[0]) * side + n[1]) * side + n[2]);
    }
    const unsigned p = a_.testedTerms();
    design_.clear(p);
    double z[2];
    for (int sex = 0; sex < 2; ++sex)
        for (int g = 0; g < 3; ++g) {
            coding(g, sex == 1, z);
            design_.addPoint(z);
        }
    std::uint64_t sets = 0;
    double copies = 0, alleles = 0;
    std::sort(touched_.begin(), touched_.end());
    for (std::uint32_t key : touched_) {
        const double weight = counts_[key];
        counts_[key] = 0;
        const bool male = key >= perSex;
        std::size_t rest = key - (male ? perSex : 0);
        unsigned n[3];
        n[2] = unsigned(rest % side);
        rest /= side;
        n[1] = unsigned(rest % side);
        rest /= side;
        n[0] = unsigned(rest % side);
        const unsigned c = unsigned(rest / side);
        sets += std::uint64_t(weight);
        const double ploidy = onX && male ? 1 : 2;
        copies += weight * (n[1] + 2.0 * n[2]) * ploidy / 2;
        alleles += weight * (n[0] + n[1] + n[2]) * ploidy;
        const unsigned first = (onX && male) ? 3 : 0;
        unsigned kinds = 0;
        for (unsigned g = 0; g < 3; ++g) kinds += n[g] > 0;
        if (kinds < 2) continue;
        for (unsigned g = 0; g < 3; ++g)
            if (n[g] > 0) design_.addClass(first + g, n[g]);
        design_.endStratum(first + c, weight);
    }
    out.sets = std::uint32_t(sets);
    out.a1Frequency = alleles > 0 ? copies / alleles : kNa;
}

// With an environment or condition SNPs a member's covariates are the tested SNP's coding, its
// product with the set's environment and the condition SNPs' codings; a member missing any of them is
// left out, and so is a set whose case is. Sets still count by pattern: the case's genotypes (tested
// and condition SNPs, as one tuple), the multiset of its members' tuples, its environment and sex.
void SnpAnalyser::buildSets(const unsigned char* block, bool onX, SnpResult& out) {
    const unsigned t = a_.testedTerms(), e = a_.environmentTerms(), cterms = a_.conditionTerms();
    const unsigned p = t + e + cterms;
    const std::size_t conditions = a_.conditionCopies.size();
    design_.clear(p);
    patterns_.clear();
    std::vector<double> z(p);
    std::uint64_t sets = 0;
    double copies = 0, alleles = 0;
    const auto& study = *a_.study;
    // A member's genotypes as one number, g + 3 h1 + 9 h2 ...; false when one is missing.
    const auto tupleOf = [&](std::uint32_t member, std::uint32_t& tuple) -> bool {
        const int g = kCopiesOfCode[codeAt(block, member)];
        if (g < 0) return false;
        tuple = std::uint32_t(g);
        std::uint32_t scale = 3;
        for (std::size_t c = 0; c < conditions; ++c, scale *= 3) {
            const int h = a_.conditionCopies[c][member];
            if (h < 0) return false;
            tuple += scale * std::uint32_t(h);
        }
        return true;
    };
    const auto pointOf = [&](std::uint32_t tuple, bool male, double env) {
        coding(int(tuple % 3), onX && male, z.data());
        for (unsigned k = 0; k < e; ++k) z[t + k] = z[k] * env;
        tuple /= 3;
        for (std::size_t c = 0; c < conditions; ++c, tuple /= 3)
            coding(int(tuple % 3), a_.conditionOnX[c] && male, &z[t + e + c * t]);
        return design_.addPoint(z.data());
    };
    std::vector<std::uint32_t> tuples;
    for (std::size_t s = 0; s < study.sets.size(); ++s) {
        const MatchedSet& set = study.sets[s];
        const double env = e > 0 ? a_.environment[s] : 0;
        if (std::isnan(env)) continue;
        std::uint32_t caseTuple;
        if (!tupleOf(set.caseIndex, caseTuple)) continue;
        ++sets;
        const double ploidy = onX && set.male ? 1 : 2;
        tuples.assign(1, caseTuple);
        for (std::uint32_t member : set.controls) {
            std::uint32_t tuple;
            if (tupleOf(member, tuple)) tuples.push_back(tuple);
        }
        for (std::uint32_t tuple : tuples) {
            copies += double(tuple % 3) * ploidy / 2;
            alleles += ploidy;
        }
        std::sort(tuples.begin(), tuples.end());
        // A set whose members are all alike (its case alone, say) tells nothing.
        if (tuples.front() == tuples.back()) continue;
        key_.clear();
        const std::uint32_t head[3] = {set.male ? 1u : 0u, e > 0 ? environmentLevel_[s] : 0u, caseTuple};
        key_.append(reinterpret_cast<const char*>(head), sizeof head);
        key_.append(reinterpret_cast<const char*>(tuples.data()), tuples.size() * sizeof(std::uint32_t));
        auto [it, added] = patterns_.try_emplace(key_, std::uint32_t(design_.strata()));
        if (!added) {
            design_.weight[it->second] += 1;
            continue;
        }
        std::uint32_t casePoint = 0;
        for (std::size_t k = 0; k < tuples.size();) {
            std::size_t next = k;
            while (next < tuples.size() && tuples[next] == tuples[k]) ++next;
            const std::uint32_t point = pointOf(tuples[k], set.male, env);
            if (tuples[k] == caseTuple) casePoint = point;
            design_.addClass(point, double(next - k));
            k = next;
        }
        design_.endStratum(casePoint, 1);
    }
    out.sets = std::uint32_t(sets);
    out.a1Frequency = alleles > 0 ? copies / alleles : kNa;
}

void SnpAnalyser::analyse(std::uint64_t position, const SnpRecord& snp, const unsigned char* block, SnpResult& out) {
    const bool onX = snp.onX;
    const unsigned t = a_.testedTerms();
    out.beta.assign(t, kNa);
    out.se.assign(t, kNa);
    out.chisq = out.p = kNa;
    out.betaGxe = out.seGxe = out.pGxe = out.chisq2df = out.p2df = kNa;
    out.infinite = false;
    out.untested = false;
    if (a_.withEnvironment || !a_.conditionCopies.empty()) buildSets(block, onX, out);
    else buildPatterns(block, onX, out);
    // At X only the additive coding is defined; a condition SNP is not tested against itself.
    if ((onX && a_.model != Model::additive) || std::binary_search(a_.conditionSnps.begin(), a_.conditionSnps.end(), position)) {
        out.untested = true;
        return;
    }
    fit(out);
}

void SnpAnalyser::fit(SnpResult& out) {
    if (design_.strata() == 0) return;
    const unsigned t = a_.testedTerms(), e = a_.environmentTerms(), c = a_.conditionTerms();
    const unsigned p = t + e + c;
    std::vector<double> beta(p, 0.0);
    Evaluation at;
    std::vector<unsigned> conditions, tested, all;
    for (unsigned k = 0; k < p; ++k) all.push_back(k);
    for (unsigned k = 0; k < t; ++k) tested.push_back(k);
    for (unsigned k = t + e; k < p; ++k) conditions.push_back(k);
    // The score tests are taken at the fit of the condition SNPs alone.
    if (c > 0 && !maximise(design_, beta, conditions, at)) return;
    evaluate(design_, beta, at);
    std::vector<unsigned> main = tested;
    main.insert(main.end(), conditions.begin(), conditions.end());
    // The degrees of freedom are those of the tested terms that have information (a condition SNP
    // identical to the tested one leaves none).
    unsigned rank = 0, conditionRank = 0;
    out.chisq = scoreStatistic(at, main, p, &rank);
    if (c > 0) scoreStatistic(at, conditions, p, &conditionRank);
    if (rank <= conditionRank) out.chisq = std::numeric_limits<double>::quiet_NaN();
    out.p = chiSquareP(out.chisq, rank - conditionRank);
    if (e > 0) {
        out.chisq2df = scoreStatistic(at, all, p, &rank);
        out.p2df = chiSquareP(out.chisq2df, rank - conditionRank);
    }
    if (std::isnan(out.chisq)) return;

    if (p == 1 && separated(design_)) {
        out.infinite = true;
        return;
    }
    if (!maximise(design_, beta, all, at)) {
        out.infinite = true;
        return;
    }
    std::vector<double> inverse;
    if (!invertSymmetric(at.information, inverse, p)) {
        out.infinite = true;
        return;
    }
    for (unsigned k = 0; k < t; ++k) {
        out.beta[k] = beta[k];
        out.se[k] = std::sqrt(inverse[k * p + k]);
    }
    if (e > 0) {
        out.betaGxe = beta[t];
        out.seGxe = std::sqrt(inverse[t * p + t]);
        out.pGxe = chiSquareP((out.betaGxe / out.seGxe) * (out.betaGxe / out.seGxe), 1);
    }
}

}  // namespace trivexa::assoc
