#pragma once

#include <cstdint>
#include <vector>

namespace trivexa::assoc {

// The matched sets of one SNP's conditional logistic likelihood, with one case per set. Members that
// share a covariate vector are one class with a multiplicity, and sets of the same make-up are one
// stratum with a weight, so the sums below run over patterns rather than individuals. Covariate
// vectors are points shared by the classes, so that exp(beta . z) is taken once per point.
struct Design {
    unsigned terms = 0;                  // p, the length of every covariate vector
    std::vector<double> points;          // point k: points[k * terms ...]
    std::vector<std::uint32_t> classPoint;
    std::vector<double> classCount;      // members of the class in one set
    std::vector<std::uint32_t> strataBegin{0};  // the classes of stratum s: strataBegin[s] ... [s + 1]
    std::vector<std::uint32_t> casePoint;       // the case's point, per stratum
    std::vector<double> weight;                 // sets of the stratum

    void clear(unsigned p);
    std::uint32_t addPoint(const double* z);
    void addClass(std::uint32_t point, double count) {
        classPoint.push_back(point);
        classCount.push_back(count);
    }
    // Closes the stratum whose classes were added since the last one.
    void endStratum(std::uint32_t casePoint, double weight);
    std::size_t strata() const { return weight.size(); }
};

// The log likelihood, score and information (p x p, row-major) at beta.
struct Evaluation {
    double logLikelihood = 0;
    std::vector<double> score;
    std::vector<double> information;
};
void evaluate(const Design& design, const std::vector<double>& beta, Evaluation& out);

// Solves A x = b for a symmetric positive definite A (n x n, row-major) by Cholesky; false when A is
// not positive definite (a term without information).
bool solveSymmetric(std::vector<double> a, std::vector<double>& b, unsigned n);
// The inverse of such a matrix; false when it is singular.
bool invertSymmetric(const std::vector<double>& a, std::vector<double>& inverse, unsigned n);

// The score statistic U' I^-1 U over the terms `which` of an evaluation (at a point where the other
// terms' score is zero, the efficient score test of `which`), with its degrees of freedom in `rank`:
// a term without information of its own is left out. NaN when no term has information.
double scoreStatistic(const Evaluation& at, const std::vector<unsigned>& which, unsigned terms,
                      unsigned* rank = nullptr);

// The maximum of the likelihood over the terms `free` (the others stay at their value in `beta`),
// by Newton-Raphson from `beta` until every coefficient changes by less than 1e-10 of itself, with
// step halving when the likelihood falls. False when there is no finite maximum: the iteration does
// not settle within 100 steps, or the information becomes singular. On success `beta` holds the
// maximum and `at` the evaluation there.
bool maximise(const Design& design, std::vector<double>& beta, const std::vector<unsigned>& free, Evaluation& at);

// For one term: true when every informative stratum has its case at the largest (or every one at the
// smallest) value of its set, where the maximum lies at infinity.
bool separated(const Design& design);

}  // namespace trivexa::assoc
