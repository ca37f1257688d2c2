/*
 * Checks easing curves by sampling them over [0, 1]: both ends, the extremes in between, and the
 * symmetry that ties them together.
 */
#include "engine/easing.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Curve {
    const char* name;
    double (*at)(double);
    // The two back curves leave [0, 1], and their swings mirror each other: 1 - (-0.1002) =
    // 1.1002.
    double lowest;  // the curve's least value over [0, 1]
    double highest; // and its greatest
};

TEST(Easing, EveryCurveRunsFromZeroToOneWithinItsSwing) {
    const Curve curves[] = {
        {"backIn", qel::ease::backIn, -0.1002, 1.0},
        {"backOut", qel::ease::backOut, 0.0, 1.1002},
        {"inOutQuad", qel::ease::inOutQuad, 0.0, 1.0},
    };
    for (const Curve& c : curves) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.at(0.0), 0.0, 1e-12);
        EXPECT_NEAR(c.at(1.0), 1.0, 1e-12);
        // Started at the opposite ends so that the first samples replace them.
        double lo = 1.0, hi = 0.0;
        for (int i = 0; i <= 1000; ++i) {
            const double v = c.at(i / 1000.0);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_NEAR(lo, c.lowest, 1e-3);
        EXPECT_NEAR(hi, c.highest, 1e-3);
    }
}

TEST(Easing, BackOutMirrorsBackInAndInOutIsSymmetric) {
    for (int i = 0; i <= 100; ++i) {
        const double p = i / 100.0;
        EXPECT_NEAR(qel::ease::backOut(p), 1.0 - qel::ease::backIn(1.0 - p), 1e-12) << p;
        EXPECT_NEAR(qel::ease::inOutQuad(p), 1.0 - qel::ease::inOutQuad(1.0 - p), 1e-12) << p;
    }
    // A straight line is symmetric too, but would give 0.25 here.
    EXPECT_DOUBLE_EQ(qel::ease::inOutQuad(0.25), 0.125);
}

} // namespace
