// The main loop's pure arithmetic: snapping frame deltas, limiting catch-up, the vsync slack, the
// rest between frames without vsync, and fitting the window to the desktop.
#include "engine/game.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// SDL's counter runs at 1 GHz on Linux and 10 MHz on other systems; both must behave.
class FrameTimingTest : public ::testing::TestWithParam<std::int64_t> {
protected:
    std::int64_t freq() const { return GetParam(); }
    std::int64_t ms(double m) const { return static_cast<std::int64_t>(m * freq() / 1000.0); }
    qel::FrameTiming timing() const { return qel::FrameTiming::make(freq(), 60); }

    // Runs the loop's arithmetic over a list of raw deltas; returns the updates per frame.
    std::vector<int> simulate(const std::vector<std::int64_t>& deltas, bool vsync) const {
        const qel::FrameTiming t = timing();
        std::int64_t accumulator = 0;
        std::vector<int> updates;
        for (std::int64_t raw : deltas) {
            t.accumulate(accumulator, t.clampAndSnap(raw));
            int n = 0;
            while (accumulator >= t.stepThreshold(1, vsync)) {
                accumulator -= t.desired;
                ++n;
            }
            updates.push_back(n);
        }
        return updates;
    }
};

TEST_P(FrameTimingTest, DeltasSnapToCommonDisplayPeriods) {
    const qel::FrameTiming t = timing();
    const std::int64_t t60 = freq() / 60;
    struct Case {
        double raw;            // milliseconds
        std::int64_t expected; // ticks; -1: unchanged
    };
    const Case cases[] = {
        {1000.0 / 60 + 0.4, t60},     {1000.0 / 60 - 0.4, t60},
        {1000.0 / 30 + 0.3, 2 * t60}, {1000.0 / 20 - 0.2, 3 * t60},
        {1000.0 / 15, 4 * t60},       {1000.0 / 120 + 0.1, (t60 + 1) / 2},
        {1000.0 / 60 + 0.8, -1},      {1000.0 / 144, -1},
        {200.0, t.desired}, // a stall of more than eight periods counts as one
        {1000.0 / 60 * 7.5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const std::int64_t raw = ms(c.raw);
        EXPECT_EQ(t.clampAndSnap(raw), c.expected < 0 ? raw : c.expected);
    }
}

TEST_P(FrameTimingTest, JitteryFramesRunOneUpdateEachAndStallsNoBurst) {
    // A 60 Hz display whose frames arrive up to 0.4 ms early or late.
    std::vector<std::int64_t> deltas;
    for (int i = 0; i < 600; ++i)
        deltas.push_back(ms(1000.0 / 60 + ((i % 3) - 1) * 0.4));
    for (int n : simulate(deltas, false))
        ASSERT_EQ(n, 1);

    // A 120 Hz display updates every other frame.
    const auto at120 = simulate(std::vector<std::int64_t>(8, ms(1000.0 / 120)), false);
    EXPECT_EQ(at120, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));

    // Stalls: one long frame, then a run of seven-period frames that pile up past eight.
    EXPECT_EQ(simulate({ms(500)}, false), (std::vector<int>{1}));
    const auto piled = simulate({ms(1000.0 / 60 * 7.5), ms(1000.0 / 60 * 7.5)}, false);
    EXPECT_LE(piled[0] + piled[1], 8);
}

TEST_P(FrameTimingTest, PilingUpDropsTheBacklogAndReportsOnePeriod) {
    const qel::FrameTiming t = timing();
    std::int64_t accumulator = 7 * t.desired;
    EXPECT_EQ(t.accumulate(accumulator, t.desired), t.desired);
    EXPECT_EQ(accumulator, 8 * t.desired); // exactly eight is kept
    EXPECT_EQ(t.accumulate(accumulator, 5), t.desired);
    EXPECT_EQ(accumulator, 0);
}

TEST_P(FrameTimingTest, VsyncRunsAnUpdateHalfAMillisecondEarly) {
    const qel::FrameTiming t = timing();
    EXPECT_EQ(t.stepThreshold(1, true), t.desired - t.tolerance);
    EXPECT_EQ(t.stepThreshold(1, false), t.desired);
    EXPECT_EQ(t.stepThreshold(2, false), 2 * t.desired);
    EXPECT_EQ(t.tolerance, ms(0.5));
}

TEST_P(FrameTimingTest, RestingWakesJustBeforeTheNextStepIsDue) {
    const qel::FrameTiming t = timing();
    for (double spentMs : {0.0, 1.0, 5.0, 12.0, 16.0}) {
        SCOPED_TRACE(spentMs);
        const std::int64_t spent = ms(spentMs);
        const std::int64_t idle = t.idleTicks(0, spent, 1);
        EXPECT_LT(spent + idle, t.desired);
        // Waking up to a quarter millisecond late still counts as exactly one period.
        for (double lateMs : {0.0, 0.2}) {
            std::int64_t accumulator = 0;
            t.accumulate(accumulator, t.clampAndSnap(spent + idle + ms(lateMs)));
            EXPECT_EQ(accumulator, t.desired);
        }
    }
    EXPECT_EQ(t.idleTicks(t.desired, 0, 1), 0); // already due
    EXPECT_EQ(t.idleTicks(0, ms(40), 1), 0);    // a slow frame never rests
}

INSTANTIATE_TEST_SUITE_P(Counters, FrameTimingTest,
                         ::testing::Values(std::int64_t{1000000000}, std::int64_t{10000000}));

TEST(FitWindowToDesktop, HalvesUntilTheWindowFits) {
    struct Case {
        int w, h, desktopW, desktopH, expectW, expectH;
    };
    const Case cases[] = {
        {1280, 720, 1024, 768, 640, 360},   {1280, 720, 1280, 720, 1280, 720},
        {3840, 2160, 1280, 1024, 960, 540}, {1280, 720, 1920, 1080, 1280, 720},
        {1280, 720, -1, -1, 1280, 720}, // desktop unknown: no halving, no endless loop
        {1280, 720, 0, 0, 1280, 720},       {1280, 720, 1920, -1, 1280, 720},
        {2, 4000, 800, 600, 1, 600}, // never halved below one pixel, then cut to the desktop
        {100000, 1, 1280, 720, 1280, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.w << "x" << c.h << " on " << c.desktopW << "x" << c.desktopH);
        int w = c.w, h = c.h;
        qel::fitWindowToDesktop(w, h, c.desktopW, c.desktopH);
        EXPECT_EQ(w, c.expectW);
        EXPECT_EQ(h, c.expectH);
    }
}

} // namespace
