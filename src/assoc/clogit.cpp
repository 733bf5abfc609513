/*
 * Fits and tests a conditional logistic likelihood over matched sets that are stored as weighted
 * patterns. A design is built by clearing it, adding points and classes, and closing each stratum;
 * evaluate then turns it and a coefficient vector into log likelihood, score and information. The
 * maximiser calls evaluate at every trial and solves for its Newton step by Cholesky, while the
 * score statistic works from one finished evaluation without fitting. The separation check reads
 * the design alone and needs no evaluation.
 */
#include "assoc/clogit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trivexa::assoc {

// The single 0 in strataBegin is the first stratum's start; each endStratum appends an end that is
// also the next start, so strata of 3 and 2 classes give 0, 3, 5.
void Design::clear(unsigned p) {
    terms = p;
    points.clear();
    classPoint.clear();
    classCount.clear();
    strataBegin.assign(1, 0);
    casePoint.clear();
    weight.clear();
}

// Returns the new point's index: with 2 terms, a third point makes 6 values and 6 / 2 - 1 = 2. The
// number of terms must not be zero here.
std::uint32_t Design::addPoint(const double* z) {
    points.insert(points.end(), z, z + terms);
    return std::uint32_t(points.size() / terms - 1);
}

void Design::endStratum(std::uint32_t point, double w) {
    strataBegin.push_back(std::uint32_t(classPoint.size()));
    casePoint.push_back(point);
    weight.push_back(w);
}

void evaluate(const Design& d, const std::vector<double>& beta, Evaluation& out) {
    const unsigned p = d.terms;
    // The divisor falls back to 1 so that a design without terms does not divide by zero.
    const std::size_t npoints = d.points.size() / (p ? p : 1);
    // The linear predictor of every point, shifted by its largest value so that no exponential overflows.
    thread_local std::vector<double> eta, e, s1, s2;
    eta.resize(npoints);
    e.resize(npoints);
    double top = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < npoints; ++k) {
        double v = 0;
        for (unsigned j = 0; j < p; ++j) v += beta[j] * d.points[k * p + j];
        eta[k] = v;
        top = std::max(top, v);
    }
    // Without points the loop leaves top at minus infinity.
    if (npoints == 0) top = 0;
    // The largest exponential is now exactly 1. The common factor exp(-top) cancels in every ratio
    // to s0 below.
    for (std::size_t k = 0; k < npoints; ++k) e[k] = std::exp(eta[k] - top);

    out.logLikelihood = 0;
    out.score.assign(p, 0);
    out.information.assign(std::size_t(p) * p, 0);
    s1.resize(p);
    s2.resize(std::size_t(p) * p);
    for (std::size_t s = 0; s < d.strata(); ++s) {
        double s0 = 0;
        std::fill(s1.begin(), s1.end(), 0.0);
        std::fill(s2.begin(), s2.end(), 0.0);
        for (std::uint32_t c = d.strataBegin[s]; c < d.strataBegin[s + 1]; ++c) {
            const std::uint32_t k = d.classPoint[c];
            // The denominator is summed from the classes alone, so the case itself has to be
            // counted in one of them.
            const double we = d.classCount[c] * e[k];
            const double* z = &d.points[std::size_t(k) * p];
            s0 += we;
            for (unsigned i = 0; i < p; ++i) {
                s1[i] += we * z[i];
                for (unsigned j = 0; j <= i; ++j) s2[i * p + j] += we * z[i] * z[j];
            }
        }
        const double w = d.weight[s];
        const std::uint32_t ck = d.casePoint[s];
        const double* zc = &d.points[std::size_t(ck) * p];
        // s0 holds shifted exponentials, so top is taken from the case's predictor too. With one
        // term, beta 0, a case at 1 and three others at 0, s0 is 4: the log likelihood gains -log
        // 4, the score 1 - 1/4 and the information 1/4 - 1/16, each times the weight.
        out.logLikelihood += w * (eta[ck] - top - std::log(s0));
        for (unsigned i = 0; i < p; ++i) {
            const double mi = s1[i] / s0;
            out.score[i] += w * (zc[i] - mi);
            for (unsigned j = 0; j <= i; ++j) out.information[i * p + j] += w * (s2[i * p + j] / s0 - mi * s1[j] / s0);
        }
    }
    // Only the lower triangle was summed; callers pick rows and columns in the order of their own
    // term lists, so the upper one must be filled as well.
    for (unsigned i = 0; i < p; ++i)
        for (unsigned j = 0; j < i; ++j) out.information[j * p + i] = out.information[i * p + j];
}

namespace {

// The Cholesky factor L of a (lower triangle, in place); false when a is not positive definite. A
// pivot that is tiny against its diagonal entry counts as zero: that term has no information.
bool cholesky(std::vector<double>& a, unsigned n) {
    for (unsigned j = 0; j < n; ++j) {
        const double diagonal = a[j * n + j];
        double v = diagonal;
        for (unsigned k = 0; k < j; ++k) v -= a[j * n + k] * a[j * n + k];
        // The negated comparisons also reject a NaN pivot. For a diagonal of 4 the pivot must
        // exceed 4e-12; for diagonals below 1 the bound stays at 1e-12.
        if (!(v > 1e-12 * std::max(1.0, std::abs(diagonal))) || !(diagonal > 1e-12)) return false;
        const double l = std::sqrt(v);
        a[j * n + j] = l;
        for (unsigned i = j + 1; i < n; ++i) {
            double u = a[i * n + j];
            for (unsigned k = 0; k < j; ++k) u -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = u / l;
        }
    }
    return true;
}

// Forward substitution solves L y = b, then back substitution solves L' x = y, reading L by
// columns as its transpose. Both overwrite b.
void choleskySolve(const std::vector<double>& l, std::vector<double>& b, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        double v = b[i];
        for (unsigned k = 0; k < i; ++k) v -= l[i * n + k] * b[k];
        b[i] = v / l[i * n + i];
    }
    for (unsigned i = n; i-- > 0;) {
        double v = b[i];
        for (unsigned k = i + 1; k < n; ++k) v -= l[k * n + i] * b[k];
        b[i] = v / l[i * n + i];
    }
}

}  // namespace

// The matrix is taken by value because the factor overwrites it; b is untouched on failure.
bool solveSymmetric(std::vector<double> a, std::vector<double>& b, unsigned n) {
    if (!cholesky(a, n)) return false;
    choleskySolve(a, b, n);
    return true;
}

// Factors once, then solves for each unit vector to get one column of the inverse. On failure the
// output keeps its old contents.
bool invertSymmetric(const std::vector<double>& a, std::vector<double>& inverse, unsigned n) {
    std::vector<double> l = a;
    if (!cholesky(l, n)) return false;
    inverse.assign(std::size_t(n) * n, 0);
    std::vector<double> column(n);
    for (unsigned j = 0; j < n; ++j) {
        std::fill(column.begin(), column.end(), 0.0);
        column[j] = 1;
        choleskySolve(l, column, n);
        for (unsigned i = 0; i < n; ++i) inverse[i * n + j] = column[i];
    }
    return true;
}

double scoreStatistic(const Evaluation& at, const std::vector<unsigned>& which, unsigned terms, unsigned* rank) {
    // A generalised inverse: a term whose information is (numerically) a combination of the terms
    // before it is left out, and the statistic has one degree of freedom less.
    const unsigned n = unsigned(which.size());
    std::vector<double> a(std::size_t(n) * n), u(n);
    for (unsigned i = 0; i < n; ++i) {
        u[i] = at.score[which[i]];
        for (unsigned j = 0; j < n; ++j) a[i * n + j] = at.information[std::size_t(which[i]) * terms + which[j]];
    }
    // The factorisation runs as in cholesky, but a failing pivot drops its term instead of ending
    // it. A dropped column holds unreduced values, so every later sum must check kept.
    std::vector<bool> kept(n, true);
    unsigned r = 0;
    for (unsigned j = 0; j < n; ++j) {
        const double diagonal = a[j * n + j];
        double v = diagonal;
        for (unsigned k = 0; k < j; ++k)
            if (kept[k]) v -= a[j * n + k] * a[j * n + k];
        if (!(v > 1e-12 * std::max(1.0, std::abs(diagonal))) || !(diagonal > 1e-12)) {
            kept[j] = false;
            continue;
        }
        ++r;
        const double l = std::sqrt(v);
        a[j * n + j] = l;
        for (unsigned i = j + 1; i < n; ++i) {
            double w = a[i * n + j];
            for (unsigned k = 0; k < j; ++k)
                if (kept[k]) w -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = w / l;
        }
    }
    if (rank) *rank = r;
    if (r == 0) return std::numeric_limits<double>::quiet_NaN();
    // U' (L L')^-1 U = |L^-1 U|^2 over the kept terms.
    std::vector<double> y(n, 0.0);
    // For U = (2, 1) and information rows (4, 2) and (2, 1), the second pivot is 1 - 1 = 0 and is
    // dropped, leaving y = 2 / 2, a statistic of 1 and rank 1.
    double chisq = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (!kept[i]) continue;
        double v = u[i];
        for (unsigned k = 0; k < i; ++k)
            if (kept[k]) v -= a[i * n + k] * y[k];
        y[i] = v / a[i * n + i];
        chisq += y[i] * y[i];
    }
    return chisq;
}

bool maximise(const Design& design, std::vector<double>& beta, const std::vector<unsigned>& free, Evaluation& at) {
    const unsigned p = design.terms;
    const unsigned n = unsigned(free.size());
    evaluate(design, beta, at);
    Evaluation next;
    std::vector<double> a(std::size_t(n) * n), step(n), trial;
    for (int iteration = 0; iteration < 100; ++iteration) {
        for (unsigned i = 0; i < n; ++i) {
            step[i] = at.score[free[i]];
            for (unsigned j = 0; j < n; ++j) a[i * n + j] = at.information[std::size_t(free[i]) * p + free[j]];
        }
        // The score goes in as the right-hand side and comes back as the Newton step.
        if (!solveSymmetric(a, step, n)) return false;
        // Convergence is judged on the full step before any halving, and that last step is still
        // taken. The absolute bound lets a coefficient at zero settle, where the relative one
        // would demand a step of exactly zero.
        bool settled = true;
        for (unsigned i = 0; i < n; ++i)
            if (!(std::abs(step[i]) <= 1e-10 * std::abs(beta[free[i]]) || std::abs(step[i]) < 1e-14)) settled = false;
        // Step halving: a step that lowers the likelihood is shortened until it does not.
        double scale = 1;
        // The small tolerance keeps rounding near the maximum from forcing halvings. A NaN
        // likelihood fails the comparison and is halved too; after 30 halvings the trial is taken
        // as it stands.
        for (int halving = 0;; ++halving) {
            trial = beta;
            for (unsigned i = 0; i < n; ++i) trial[free[i]] += scale * step[i];
            evaluate(design, trial, next);
            if (next.logLikelihood >= at.logLikelihood - 1e-12 * std::abs(at.logLikelihood) || halving == 30) break;
            scale /= 2;
        }
        // Checked before beta is replaced, so a failure here leaves the last accepted
        // coefficients.
        if (!std::isfinite(next.logLikelihood)) return false;
        beta = trial;
        // Swapping keeps the evaluation in step with beta and reuses the old buffers for the next
        // trial.
        std::swap(at, next);
        if (settled) return true;
    }
    return false;
}

// Reads only the first term of each point. A case at 1 among values 0 and 1 rules out the bottom,
// and another at 1 among 1 and 2 rules out the top, so together they give false.
bool separated(const Design& d) {
    bool allTop = true, allBottom = true;
    for (std::size_t s = 0; s < d.strata(); ++s) {
        const double zc = d.points[d.casePoint[s] * std::size_t(d.terms)];
        double low = zc, high = zc;
        for (std::uint32_t c = d.strataBegin[s]; c < d.strataBegin[s + 1]; ++c) {
            const double z = d.points[d.classPoint[c] * std::size_t(d.terms)];
            low = std::min(low, z);
            high = std::max(high, z);
        }
        // A set whose members share one value says nothing about the direction. If all sets are
        // like this, both flags survive and the result is true.
        if (low == high) continue;
        if (zc < high) allTop = false;
        if (zc > low) allBottom = false;
    }
    return allTop || allBottom;
}

}  // namespace trivexa::assoc
