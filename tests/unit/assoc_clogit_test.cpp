#include <gtest/gtest.h>

#include <cmath>

#include "assoc/clogit.h"

namespace trivexa::assoc {
namespace {

// Case-control pairs with one term: `towards` pairs whose case has 1 and its control 0, `against`
// the reverse. The conditional likelihood is then (e^b / (1 + e^b))^towards (1 / (1 + e^b))^against,
// so the maximum is log(towards / against) with SE sqrt(1 / towards + 1 / against), and the score test
// at 0 is McNemar's (towards - against)^2 / (towards + against).
Design pairs(double towards, double against, unsigned terms = 1) {
    Design d;
    d.clear(terms);
    const double zero[2] = {0, 0}, one[2] = {1, 0};
    const std::uint32_t p0 = d.addPoint(zero), p1 = d.addPoint(one);
    for (auto [casePoint, weight] : {std::pair{p1, towards}, std::pair{p0, against}}) {
        if (weight == 0) continue;
        d.addClass(p0, 1);
        d.addClass(p1, 1);
        d.endStratum(casePoint, weight);
    }
    return d;
}

TEST(AssocClogit, MatchedPairsHaveTheirClosedForm) {
    const Design d = pairs(30, 10);
    Evaluation at;
    std::vector<double> beta{0};
    evaluate(d, beta, at);
    EXPECT_NEAR(at.score[0], 10, 1e-12);
    EXPECT_NEAR(at.information[0], 10, 1e-12);
    EXPECT_NEAR(at.logLikelihood, -40 * std::log(2.0), 1e-12);
    EXPECT_NEAR(scoreStatistic(at, {0}, 1), 10, 1e-12);
    EXPECT_FALSE(separated(d));
    ASSERT_TRUE(maximise(d, beta, {0}, at));
    EXPECT_NEAR(beta[0], std::log(3.0), 1e-12);
    EXPECT_NEAR(1 / std::sqrt(at.information[0]), std::sqrt(1 / 30.0 + 1 / 10.0), 1e-12);
}

TEST(AssocClogit, SetsAllOneWayHaveNoFiniteMaximum) {
    for (auto [towards, against] : {std::pair{12.0, 0.0}, std::pair{0.0, 5.0}}) {
        const Design d = pairs(towards, against);
        EXPECT_TRUE(separated(d));
        std::vector<double> beta{0};
        Evaluation at;
        EXPECT_FALSE(maximise(d, beta, {0}, at));
    }
}

TEST(AssocClogit, ATermWithoutInformationLeavesTheScoreTest) {
    // The second term is 0 in every member: the 2-term statistic is the first term's, with 1 df.
    const Design d = pairs(30, 10, 2);
    Evaluation at;
    evaluate(d, {0, 0}, at);
    unsigned rank = 0;
    EXPECT_NEAR(scoreStatistic(at, {0, 1}, 2, &rank), 10, 1e-12);
    EXPECT_EQ(rank, 1u);
    EXPECT_TRUE(std::isnan(scoreStatistic(at, {1}, 2, &rank)));
    EXPECT_EQ(rank, 0u);
}

}  // namespace
}  // namespace trivexa::assoc
