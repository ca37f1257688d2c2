// The run rules: one row a mode and assist choice, with every rule it sets.
#include "game/run_rules.h"
#include "game/settings.h"

#include <gtest/gtest.h>

namespace {

// The defaults describe an assist run with nothing chosen. Respawning is the one switch that
// starts on, so choosing it means turning it off.
struct AssistChoice {
    bool invincibility = false;
    bool infiniteAmmo = false;
    bool doubleJump = false;
    bool respawn = true;
    std::int32_t speed = 100;
};

// Feeds each mode and choice through Settings into runRules and compares the result rule by rule.
TEST(RunRules, EachModeSetsItsRules) {
    struct Case {
        const char* label;
        std::int32_t mode;
        AssistChoice assist;
        RunRules expected;
    };
    // The options only count in an assist run.
    const AssistChoice everything{true, true, true, false, 50};
    // Each expected value names only the rules that differ from a default RunRules. The choice
    // "everything" differs from the defaults in all five options, so any option leaking into a
    // normal or hardcore run would show up.
    const Case cases[] = {
        {"normal", 0, {}, RunRules{}},
        {"normal ignores the assist options", 0, everything, RunRules{}},
        {"hardcore", 1, everything, RunRules{.maxHealth = kHardcoreMaxHealth, .oneHitDeath = true}},
        {"assist with nothing chosen",
         2,
         {},
         RunRules{.assistWalls = true, .assistOptions = true, .speedScaled = true}},
        {"assist with everything chosen", 2, everything,
         RunRules{.invincible = true,
                  .infiniteAmmo = true,
                  .doubleJump = true,
                  .foesRespawn = false,
                  .assistWalls = true,
                  .assistOptions = true,
                  .speedScaled = true,
                  .gameSpeedPercent = 50}},
        {"an unknown mode plays as normal", 7, everything, RunRules{}},
        {"a negative mode plays as normal", -1, everything, RunRules{}},
    };
    for (const Case& c : cases) {
        // New for each case, so no option carries over from the row before.
        Settings settings;
        settings.assist_invincibility = c.assist.invincibility;
        settings.assist_infinite_ammo = c.assist.infiniteAmmo;
        settings.assist_double_jump = c.assist.doubleJump;
        settings.assist_respawn = c.assist.respawn;
        settings.assist_game_speed = c.assist.speed;
        const RunRules r = runRules(c.mode, settings);
        // The fields are compared one at a time so that a failure names the rule and the case; a
        // rule added to RunRules needs its own line here.
        const RunRules& e = c.expected;
        EXPECT_EQ(r.maxHealth, e.maxHealth) << c.label;
        EXPECT_EQ(r.oneHitDeath, e.oneHitDeath) << c.label;
        EXPECT_EQ(r.invincible, e.invincible) << c.label;
        EXPECT_EQ(r.infiniteAmmo, e.infiniteAmmo) << c.label;
        EXPECT_EQ(r.doubleJump, e.doubleJump) << c.label;
        EXPECT_EQ(r.foesRespawn, e.foesRespawn) << c.label;
        EXPECT_EQ(r.assistWalls, e.assistWalls) << c.label;
        EXPECT_EQ(r.assistOptions, e.assistOptions) << c.label;
        EXPECT_EQ(r.speedScaled, e.speedScaled) << c.label;
        EXPECT_EQ(r.gameSpeedPercent, e.gameSpeedPercent) << c.label;
    }
}

TEST(RunRules, OnlyAScaledWorldStepDiffersFromTheFrame) {
    RunRules normal;
    // Exact equality: an unscaled run gets the frame time back with no rounding.
    EXPECT_EQ(normal.worldStep(0.1), 0.1);
    RunRules slowed;
    slowed.speedScaled = true;
    slowed.gameSpeedPercent = 50;
    // 0.1 at 50 percent is 0.05; the comparison allows for the rounding that scaling may bring.
    EXPECT_DOUBLE_EQ(slowed.worldStep(0.1), 0.05);
    slowed.gameSpeedPercent = 100;
    EXPECT_DOUBLE_EQ(slowed.worldStep(0.1), 0.1);
}

} // namespace
