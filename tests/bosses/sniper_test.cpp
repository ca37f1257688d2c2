/*
 * Drives one boss through her whole fight inside a simulated arena and checks where she stands,
 * how long each state lasts, what she fires and what she leaves behind. Checks get her either
 * fresh and waiting or already on her first perch, then force a state, counter, seed or hit point
 * value and step the world until she reaches the state of interest. Expected numbers come from her
 * tuning record rather than from literals, so a retuned record moves the expectations with it. One
 * long table runs her moves on the shipped record and on a second record with distinct values, and
 * its row labels are themselves checked against the list of members. Her random draws are replayed
 * from the same seed, so even the scattered shots have exact expected values.
 */
#include "bosses/sniper.h"

#include "bosses/boss_kit.h"
#include "engine/angle.h"
#include "engine/easing.h"
#include "engine/sound.h"
#include "game/qorva.h"
#include "game/run_state.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "tests/support/member_list.h"
#include "world/component.h"
#include "world/particles.h"
#include "world/projectile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using arena::kFloor;
using arena::kStep;
constexpr float Pi = std::numbers::pi_v<float>;

// Arena from x 64 to 576 (centre 320), top 64, floor line 208.
class SniperTest : public arena::BossArenaTest {
protected:
    // The map object spans 512 by 144 from (64, 64), which gives the right edge 64 + 512 = 576 and
    // the floor 64 + 144 = 208 used throughout.
    Sniper* makeBoss() { return spawnFromMap<Sniper>("Sniper", 64, 64, 512, 144); }
    // The same boss built with a record of the check's own.
    Sniper* makeBoss(const SniperTuning& record) {
        // Ownership of the new boss passes into adopt along with the play state; the checks keep
        // just the raw pointer, which must not be used once clearActors has run.
        return testsupport::adopt(
            *play, std::make_unique<Sniper>(
                       testsupport::mapObject("Sniper", "Enemy", 64, 64, 512, 144), record));
    }

    // The 2 is not the hit points taken: one accepted blow lowers hitPoints by 1, as the checks on
    // maxHitPoints - 1 show.
    HurtResult hit(Sniper& boss) { return boss.hurt(boss.sprite, box(), 2, boss.x, boss.y); }
    // An accepted blow starts hurtTimer, and a blow that comes while it runs is ignored, so the
    // timer is cleared before each one. No step runs between the blows, so a state change they
    // cause can be seen right after the call.
    void hitTimes(Sniper& boss, int count) {
        for (int i = 0; i < count; ++i) {
            boss.hurtTimer = 0.0;
            hit(boss);
        }
    }

    // A boss that has finished her taunt and stands on her first perch, the hero at hx.
    Sniper* perched(float hx, const SniperTuning& record = {}) {
        // clearActors leaves the hero in play, so a second call within one check moves the
        // existing hero instead of making another. He must be standing in place before the first
        // step, since that step decides whether she wakes.
        if (Player* hero = play->player) {
            hero->x = hx;
            hero->y = kFloor;
        } else {
            makeHero(hx, kFloor);
        }
        // Needs hx strictly between 64 + wake.wakeInset and 576. Otherwise she stays in waiting
        // and the expectation below fails. On the second record the lower bound is 64 + 51 = 115.
        Sniper* boss = makeBoss(record);
        step();
        EXPECT_EQ(boss->currentState, &boss->taunting);
        // The limit adds up the states on the way, taunt, windup and leap, plus half a second of
        // slack. She is handed back just as perchSettle begins, so a check that wants another move
        // sets the state itself.
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->perchSettle; },
                             record.wake.tauntTime + record.firstLeap.windupTime +
                                 record.firstLeap.flight + 0.5));
        return boss;
    }

    // States are members of the boss, so they are told apart by address. The state passed in has
    // to belong to this same boss, not to one built earlier.
    bool reach(Sniper* boss, const State& state, double seconds) {
        return runUntil([&] { return boss->currentState == &state; }, seconds);
    }

    // The unit draws the boss's generator would give from a seed.
    static std::vector<float> draws(std::uint32_t seed, int count) {
        // The seed is taken by value and only this copy advances, so the boss's own seed is
        // untouched. Consecutive values pair up for her fan: index 2i is the speed draw of ball i
        // and 2i + 1 its spread draw.
        std::vector<float> values;
        for (int i = 0; i < count; ++i)
            values.push_back(static_cast<float>(bosskit::nextUnit(seed)));
        return values;
    }
};

TEST_F(SniperTest, FactoryBuildsHerWaitingAtTheRightEndOfTheFloor) {
    Sniper* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    // She waits on the floor, waitInset in from the right wall, facing the side the hero comes
    // from.
    EXPECT_FLOAT_EQ(boss->x, 576.0f - boss->tuning().wake.waitInset) << "wake.waitInset";
    EXPECT_FLOAT_EQ(boss->y, kFloor);
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_EQ(boss->currentState, &boss->waiting);
    EXPECT_EQ(boss->sprite->name, "Sniper/Left/Idle");
    EXPECT_EQ(boss->randomSeed, 0xbabedeadu);
    EXPECT_FALSE(boss->deactivateOffscreen);
    // A blow before the fight has begun must neither count nor cost her a hit point.
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints);
    EXPECT_FLOAT_EQ(boss->blastSprite->x, 320.0f);
    EXPECT_FLOAT_EQ(boss->blastSprite->y, kFloor + 16.0f);
    // The sight is a row of 14 sprites, 32 px apart, centred on the arena: the first at 320 - 224
    // + 16 = 112 and the last at 112 + 13 * 32 = 528, which average to 320.
    EXPECT_FLOAT_EQ(boss->sightSprites[0]->x, 320.0f - 224.0f + 16.0f);
    EXPECT_FLOAT_EQ(boss->sightSprites[13]->x, 320.0f - 224.0f + 13.0f * 32.0f + 16.0f);
}

TEST_F(SniperTest, TauntsWhenTheHeroIsInsideTheArena) {
    // The rows sit on both sides of each edge. The wake line and the right wall are exclusive, so
    // x 575 wakes her and 576 does not. The top at y 64 is outside as well, while the floor line
    // itself still counts as inside and one pixel below it does not.
    struct Case {
        float hx, hy;
        bool taunts;
    } cases[] = {
        {64.0f + SniperTuning{}.wake.wakeInset, kFloor, false}, // must be right of the wake line
        {65.0f + SniperTuning{}.wake.wakeInset, kFloor, true},
        {575.0f, kFloor, true},
        {576.0f, kFloor, false},
        {300.0f, 64.0f, false},
        {300.0f, kFloor + 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hx << ", " << c.hy);
        clearActors();
        Player* hero = play->player ? play->player : makeHero(c.hx, c.hy);
        hero->x = c.hx;
        hero->y = c.hy;
        Sniper* boss = makeBoss();
        // One step is enough, as waiting looks at the hero on its first update. A longer run would
        // also let the taunt move on.
        step();
        // Waking her, locking the arena and locking the hero happen together, so the three are
        // expected to agree in each row. She cannot be hit in either outcome.
        EXPECT_EQ(boss->currentState == &boss->taunting, c.taunts);
        EXPECT_EQ(play->arenaLocked, c.taunts);
        EXPECT_EQ(hero->inState(Player::Locked), c.taunts);
        EXPECT_FALSE(boss->hittable);
    }
}

TEST_F(SniperTest, AfterTheTauntSheLeapsToThePerchAwayFromTheHero) {
    // The dead centre counts as the right half: a hero at 320 sends her to the left perch, just
    // like one at 500. A hero at 200 sends her to the right perch.
    struct Case {
        float hx;
        float perchX;
    } cases[] = {{200.0f, 576.0f + SniperTuning{}.perchOut},
                 {320.0f, 64.0f - SniperTuning{}.perchOut},
                 {500.0f, 64.0f - SniperTuning{}.perchOut}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hx);
        clearActors();
        Sniper* boss = perched(c.hx);
        // Landing on the perch is where the fight opens: she can now be hit and the hero has been
        // released from Locked to Idle.
        EXPECT_TRUE(boss->hittable);
        EXPECT_TRUE(play->player->inState(Player::Idle));
        EXPECT_FLOAT_EQ(boss->x, c.perchX);
        EXPECT_FLOAT_EQ(boss->y, 64.0f);
        // She still shows the Left sprite on the left perch too; the turn towards the arena has
        // not happened yet at this point.
        EXPECT_EQ(boss->sprite->name, "Sniper/Left/JumpLand");
    }
}

TEST_F(SniperTest, JumpsFollowTheirParabolaAndLandExactly) {
    Sniper* boss = makeBoss();
    boss->setState(&boss->phaseBreak); // a state that does not move her by itself
    // y grows downwards, so an apex is a smaller number than both ends. The rows cover a level
    // jump, a climb from the floor to the perch height and a drop below the floor line.
    struct Case {
        float startY, targetY, apexY;
    } cases[] = {{64.0f, 64.0f, 56.0f}, {208.0f, 64.0f, 56.0f}, {64.0f, 224.0f, 48.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startY << " -> " << c.targetY);
        boss->x = 100.0f;
        boss->y = c.startY;
        boss->jumpTo({300.0f, c.targetY}, c.apexY, 1.0);
        EXPECT_EQ(boss->sprite->name, "Sniper/Left/JumpUp");
        float highest = c.startY;
        int landings = 0;
        // 70 steps of 1/64 s last about 1.09 s for a jump of 1 s. The surplus steps show that
        // stepJump reports the landing once and that she then stays put.
        for (int i = 0; i < 70; ++i) {
            if (boss->stepJump(1.0 / 64.0))
                ++landings;
            ASSERT_TRUE(std::isfinite(boss->y));
            // The smallest y seen is the top of the jump. Steps sample the curve and can straddle
            // its peak, hence the half pixel of tolerance further down.
            highest = std::min(highest, boss->y);
        }
        EXPECT_EQ(landings, 1);
        EXPECT_NEAR(highest, c.apexY, 0.5f);
        EXPECT_FLOAT_EQ(boss->x, 300.0f);
        EXPECT_FLOAT_EQ(boss->y, c.targetY);
        // The apex flag stays set after landing, while longJump is clear again. A stale longJump
        // would matter, because it makes a phase break wait for a landing.
        EXPECT_TRUE(boss->jump.apexReached);
        EXPECT_FALSE(boss->longJump);
    }
    // An apex below both ends would give no parabola: she still lands, never at NaN.
    boss->x = 100.0f;
    boss->y = 64.0f;
    // The apex at 200 lies under both 64 and 100, so the rise to it would be negative, and a
    // square root of that is NaN. The 40 steps cover 0.625 s, past the 0.5 s the jump lasts.
    boss->jumpTo({300.0f, 100.0f}, 200.0f, 0.5);
    for (int i = 0; i < 40; ++i) {
        boss->stepJump(1.0 / 64.0);
        ASSERT_TRUE(std::isfinite(boss->y));
    }
    EXPECT_FLOAT_EQ(boss->y, 100.0f);
}

TEST_F(SniperTest, DecisionRuleFollowsCountersAndTheSeed) {
    Sniper* boss = makeBoss();
    // Draws of the generator from the boss's seed: the choice follows the top bit.
    std::uint32_t seed = Sniper::Seed;
    // nextRandom advances the seed it is given, so it runs on a local copy here. A value below
    // 0x80000000 has its top bit clear and means kneel; otherwise she hops.
    const bool firstKneels = bosskit::nextRandom(seed) < 0x80000000u;
    const int swoopAt = boss->tuning().perch.decisionsPerSwoop;
    const int hopsAfter = boss->tuning().perch.hopsAfterVolley;
    // The rows go in order of precedence. A due swoop beats the state left by a volley. After a
    // volley she must hop until hops reaches hopsAfterVolley. After that, or with no volley behind
    // her, the seed picks between kneeling and hopping.
    struct Case {
        int decisions;
        bool afterVolley;
        int hops;
        const State* expected;
    } cases[] = {
        {swoopAt, false, 0, &boss->swoopWindup}, // the visit after perch.decisionsPerSwoop
        {swoopAt, true, 0, &boss->swoopWindup},
        {0, true, 0, &boss->hopWindup},
        {0, true, hopsAfter - 1, &boss->hopWindup},
        {0, true, hopsAfter, firstKneels ? &boss->kneelAim : &boss->hopWindup},
        {0, false, 0, firstKneels ? &boss->kneelAim : &boss->hopWindup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.decisions << " " << c.afterVolley << " " << c.hops);
        // The decision may consume a draw, so each row starts again from the same seed; otherwise
        // firstKneels would hold for the first random row alone.
        boss->randomSeed = Sniper::Seed;
        boss->decisions = c.decisions;
        boss->afterVolley = c.afterVolley;
        boss->hops = c.hops;
        // The update is called by hand and just returns the state to go to. She does not change
        // state, so the rows do not disturb one another.
        const State* next = boss->decide.update(0.0);
        EXPECT_EQ(next, c.expected);
        // The counter rises by one in the swoop rows too: deciding on a swoop does not itself
        // reset it.
        EXPECT_EQ(boss->decisions, c.decisions + 1);
    }
}

TEST_F(SniperTest, VolleyFiresThreeAimedFansThenStands) {
    Sniper* boss = perched(200.0f); // on the right perch, facing Left
    // Forcing the state skips decide, so neither its counters nor its random draw can lead her
    // elsewhere.
    boss->setState(&boss->kneelAim);
    EXPECT_EQ(boss->sprite->name, "Sniper/Left/Kneel");
    ASSERT_TRUE(reach(boss, boss->volley, boss->tuning().volley.aimTime + 0.5));
    const SniperTuning tn = boss->tuning();
    const auto fanSize = static_cast<std::size_t>(tn.volley.bullets);
    // Waiting for exactly one fan's worth of bullets stops on the step the fan appears, before the
    // boss or the hero could move and spoil the aim worked out below.
    ASSERT_TRUE(runUntil([&] { return live<BlueBullet>().size() == fanSize; },
                         boss->tuning().volley.time + 0.5))
        << "volley.bullets";
    const auto fan = live<BlueBullet>();
    // Facing Left, her muzzle is 25 px in front of her and 22 px above her position. The aim goes
    // from there to a point 24 px above the hero's feet.
    const float mx = boss->x - 25.0f, my = boss->y - 22.0f;
    const float aim = std::atan2((kFloor - 24.0f) - my, 200.0f - mx);
    for (std::size_t i = 0; i < fan.size(); ++i) {
        const float direction = std::atan2(fan[i]->velocityY, fan[i]->velocityX);
        // Bullet i is turned from the aim by i - (n - 1) / 2 steps, so five bullets would lie at
        // -2, -1, 0, 1 and 2 steps. She shoots to the left, where atan2 jumps between pi and -pi,
        // and remainder folds a difference of nearly a full turn back to about zero.
        EXPECT_NEAR(std::remainder(direction - (aim + (static_cast<float>(i) -
                                                       0.5f * static_cast<float>(fan.size() - 1)) *
                                                          qel::radians(tn.volley.step)),
                                   2.0f * Pi),
                    0.0f, 1e-4f);
        EXPECT_NEAR(std::hypot(fan[i]->velocityX, fan[i]->velocityY), boss->tuning().volley.speed,
                    1e-3f);
    }
    // The count relies on each bullet of the round still being alive when the last fan leaves.
    const std::size_t all = fanSize * static_cast<std::size_t>(tn.shotsPerRound);
    ASSERT_TRUE(runUntil([&] { return live<BlueBullet>().size() >= all; },
                         tn.volley.time * tn.shotsPerRound + 0.2))
        << "volley.bullets, shotsPerRound, volley.time";
    // Leaving the state and counting again catches a fan too many, which the wait for "at least"
    // above would let through.
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState != &boss->volley; }, tn.volley.time + 0.2));
    EXPECT_EQ(live<BlueBullet>().size(), all) << "volley.bullets, shotsPerRound";
    EXPECT_EQ(boss->sprite->name, "Sniper/Left/Stand");
    // This flag is what sends her into hops instead of a second volley at the next decision.
    EXPECT_TRUE(boss->afterVolley);
}

TEST_F(SniperTest, HopThrowsASeededFanFromTheTopCentreAndReturnsToTheOtherPerch) {
    Sniper* boss = perched(200.0f); // right perch, facing Left
    boss->setState(&boss->hopWindup);
    // hopToPerch begins as she reaches the top centre, so the limit holds the windup and one of
    // the two flights. The fan has left by then.
    ASSERT_TRUE(reach(boss, boss->hopToPerch,
                      boss->tuning().hop.windupTime + boss->tuning().hop.flight + 0.5));
    // Two draws for each ball of the fan: its speed and its spread.
    const int balls = boss->tuning().fan.balls;
    // The expected seed is replayed from the start value, so equality also shows that waking,
    // taunting and the first leap drew nothing. An extra draw anywhere on that path would shift
    // her later choices.
    EXPECT_EQ(boss->randomSeed, [&] {
        std::uint32_t s = Sniper::Seed;
        for (int i = 0; i < 2 * balls; ++i)
            bosskit::nextRandom(s);
        return s;
    }()) << "fan.balls";
    const auto fan = live<Bullet>();
    ASSERT_EQ(fan.size(), static_cast<std::size_t>(balls)) << "fan.balls";
    // The balls are compared in the order they were thrown, so the fan must take its draws ball by
    // ball, speed before spread.
    const std::vector<float> r = draws(Sniper::Seed, 2 * balls);
    for (std::size_t i = 0; i < fan.size(); ++i) {
        SCOPED_TRACE(testing::Message() << i << " (fan.baseSpeed, fan.extraSpeed, fan.gravity)");
        EXPECT_EQ(fan[i]->kind, Bullet::Blue);
        EXPECT_FLOAT_EQ(fan[i]->gravity, boss->tuning().fan.gravity);
        // nextUnit gives a share of extraSpeed to add, so a draw of 0.5 would throw a ball at
        // baseSpeed plus half of extraSpeed.
        const float speed = boss->tuning().fan.baseSpeed + boss->tuning().fan.extraSpeed * r[2 * i];
        // Centred on straight up, fan.step apart, turned by up to half the jitter either way.
        const float direction =
            qel::radians(-90.0f +
                         (static_cast<float>(i) - 0.5f * static_cast<float>(balls - 1)) *
                             boss->tuning().fan.step +
                         (r[2 * i + 1] - 0.5f) * boss->tuning().fan.jitter);
        // Gravity alters the vertical speed once a ball has moved, so just the horizontal part is
        // compared. startX and startY keep the throwing point however far the ball has flown.
        EXPECT_NEAR(fan[i]->vx, std::cos(direction) * speed, 0.01f);
        EXPECT_NEAR(fan[i]->startX, 320.0f, 0.01f);
        EXPECT_NEAR(fan[i]->startY, 64.0f, 0.01f);
    }
    ASSERT_TRUE(reach(boss, boss->decide, boss->tuning().hop.flight + 0.5));
    // She started on the right perch, so one hop ends on the left one, and she has turned to face
    // the arena by the time she decides again.
    EXPECT_FLOAT_EQ(boss->x, 64.0f - boss->tuning().perchOut) << "perchOut";
    EXPECT_EQ(boss->facing, Facing::Right);
}

// Every member of her record, move by move, with its value on the second record: each a little
// off the shipped one, no two of a type equal, two times the shipped record puts within a row's
// tolerance of each other further apart, and the orderings kept. A member read in the place of
// another then shows in its move's row.
void listMembers(recordcheck::MemberList<SniperTuning>& m) {
    // Each line gives a member's name, a reference to it and its value on the second record.
    // m.time marks the durations in seconds that rows measure with a clock. The names must match
    // those in the row labels of the big table, as the labels are searched for them at its end.
    SniperTuning& t = m.record;
    m("maxHitPoints", t.maxHitPoints, 17);
    m("perchOut", t.perchOut, 9.0f);
    m("hopRise", t.hopRise, 7.0f);
    m("leapRise", t.leapRise, 17.0f);
    m.time("perchLeapFlight", t.perchLeapFlight, 0.76);
    m("straightJumpApex", t.straightJumpApex, 0.47f);
    // Used by two moves, the kneeling volley and the big shots. With 4 here a volley counts 4 * 7
    // = 28 blue bullets and a round of big shots lasts 4 * 0.95 + 2.14 = 5.94 s.
    m("shotsPerRound", t.shotsPerRound, 4);

    m("wake.waitInset", t.wake.waitInset, 45.0f);
    m("wake.wakeInset", t.wake.wakeInset, 51.0f);
    m.time("wake.tauntTime", t.wake.tauntTime, 2.33);

    m.time("firstLeap.windupTime", t.firstLeap.windupTime, 0.41);
    m.time("firstLeap.flight", t.firstLeap.flight, 0.86);

    m.time("perch.settleTime", t.perch.settleTime, 0.33);
    m("perch.decisionsPerSwoop", t.perch.decisionsPerSwoop, 5);
    m("perch.hopsAfterVolley", t.perch.hopsAfterVolley, 3);

    m.time("hop.windupTime", t.hop.windupTime, 0.24);
    m.time("hop.flight", t.hop.flight, 0.68);

    // An even count has no ball in the middle: with 8 balls 6 degrees apart the outer ones lie 3.5
    // * 6 = 21 degrees to either side of straight up.
    m("fan.balls", t.fan.balls, 8);
    m("fan.step", t.fan.step, 6.0f);
    m("fan.jitter", t.fan.jitter, 2.5f);
    m("fan.baseSpeed", t.fan.baseSpeed, 107.0f);
    m("fan.extraSpeed", t.fan.extraSpeed, 141.0f);
    m("fan.gravity", t.fan.gravity, 336.0f);
    m("fan.maxFall", t.fan.maxFall, 290.0f);

    m.time("volley.aimTime", t.volley.aimTime, 0.43);
    m.time("volley.time", t.volley.time, 0.34);
    m("volley.bullets", t.volley.bullets, 7);
    m("volley.step", t.volley.step, 10.5f);
    m("volley.speed", t.volley.speed, 157.0f);
    m.time("volley.flightLimit", t.volley.flightLimit, 10.7);

    m.time("swoop.windupTime", t.swoop.windupTime, 0.63);
    m.time("swoop.flight", t.swoop.flight, 1.7);
    m.time("swoop.strikeTime", t.swoop.strikeTime, 0.52);
    m.time("swoop.recoverTime", t.swoop.recoverTime, 1.44);
    m.time("swoop.reloadTime", t.swoop.reloadTime, 0.77);
    m.time("swoop.returnWindupTime", t.swoop.returnWindupTime, 0.42);

    // Must stay below maxHitPoints for the first phase to exist. With 17 and 9 the break comes on
    // the eighth blow.
    m("phaseBreak.hitPoints", t.phaseBreak.hitPoints, 9);
    m.time("phaseBreak.windupTime", t.phaseBreak.windupTime, 0.15);
    m.time("phaseBreak.pauseTime", t.phaseBreak.pauseTime, 1.62);

    m.time("bigShots.interval", t.bigShots.interval, 0.95);
    m.time("bigShots.time", t.bigShots.time, 2.14);
    m("bigShots.speed", t.bigShots.speed, 312.0f);
    // A squared distance: 1100 arms the shot at about 33.2 px from the hero's chest.
    m("bigShots.armDistance2", t.bigShots.armDistance2, 1100.0f);
    m.time("bigShots.armedTime", t.bigShots.armedTime, 1.87);
    m("bigShots.reachX", t.bigShots.reachX, 226.0f);
    m("bigShots.reachY", t.bigShots.reachY, 150.0f);

    m.time("sight.leapWindupTime", t.sight.leapWindupTime, 0.54);
    m.time("sight.leapFlight", t.sight.leapFlight, 0.97);
    m("sight.depth", t.sight.depth, 84.0f);
    m.time("sight.pauseTime", t.sight.pauseTime, 1.06);
    m.time("sight.fingerGunTime", t.sight.fingerGunTime, 2.05);
    m.time("sight.blastTime", t.sight.blastTime, 2.68);

    m.time("defeat.shieldTime", t.defeat.shieldTime, 0.88);
    m.time("defeat.time", t.defeat.time, 0.72);
    m.time("defeat.leapFlight", t.defeat.leapFlight, 1.25);
    m.time("defeat.poseTime", t.defeat.poseTime, 0.45);

    m.time("streams.time", t.streams.time, 5.35);
    m("streams.speed", t.streams.speed, 262.0f);
    // The one duration listed without m.time. Its row counts the pairs of balls fired instead of
    // timing a state.
    m("streams.interval", t.streams.interval, 0.07);
    m.time("streams.sweepFrom", t.streams.sweepFrom, 1.15);
    m.time("streams.sweepTime", t.streams.sweepTime, 3.05);
    // The values here keep the order of the move: the sweep ends at 1.15 + 3.05 = 4.20 s, the
    // floor blasts start at 4.28 s and the state ends at 5.35 s. A new value for one of them has
    // to respect its neighbours.
    m.time("streams.floorBlastFrom", t.streams.floorBlastFrom, 4.28);

    m.time("floorBlast.time", t.floorBlast.time, 1.55);
    m.time("floorBlast.sweepTime", t.floorBlast.sweepTime, 0.79);

    m.time("death.aftermathTime", t.death.aftermathTime, 1.24);
    m.time("death.time", t.death.time, 1.5);
    m.time("death.flashTime", t.death.flashTime, 2.02);
}

SniperTuning distinctTuning() {
    // The list is the single source of the second record, so a member missing from it would keep
    // its shipped value and two records would agree there.
    return recordcheck::secondRecord<SniperTuning>(listMembers);
}

TEST(SniperRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(distinctTuning(), [](const SniperTuning& r) { return ordered(r); });
    // The separation asked for is five steps, twice the 2.5 steps most timing rows allow. Two
    // times closer than that could both satisfy one row, and a swapped member would go unnoticed.
    recordcheck::expectMemberList<SniperTuning>(listMembers, 5.0 * kStep);
}

// Her signature moves against the members that shape them (named in each row's label): each
// state of a move lasts its time, give or take a step, her leaps peak and land where the record
// puts them, her fans spread as it says. The table runs on the shipped record and on one whose
// members of a kind all differ; both sides of a mirrored move are driven.
TEST_F(SniperTest, SignatureMovesFollowTheirRecord) {
    // The members string has two uses. It labels failures, and it is the text searched at the end
    // for each member's name. A check that stops covering a member should drop the name from its
    // label.
    struct Row {
        const char* members;
        std::function<void(Sniper&)> check;
    };
    // Follows her through the states given, timing each and noting the highest she got in it and
    // where she stood as she left it.
    struct Route {
        arena::StateClock clock;
        std::map<const State*, float> top;
        std::map<const State*, std::pair<float, float>> leftAt;
        // Despite the name this is the smallest y, which on screen is the highest point. A state
        // she never entered gives 1e9, so a comparison with a real height fails instead of passing
        // by accident.
        float lowest(const State& s) const {
            const auto it = top.find(&s);
            return it == top.end() ? 1e9f : it->second;
        }
    };
    // Returns when she enters a state outside the list or when the clock reaches the limit. The
    // limit keeps a stuck boss from hanging the run; the stay times then show the fault.
    const auto follow = [this](Sniper& boss, std::initializer_list<const State*> states,
                               double most) {
        // The clock begins with the state she is in now, so callers set that state immediately
        // before the call; time she had already spent in it is not counted.
        Route route{arena::clockFrom(boss.currentState), {}, {}};
        const auto within = [&] {
            return std::find(states.begin(), states.end(), boss.currentState) != states.end();
        };
        while (within() && route.clock.time < most) {
            // The state is remembered before the step because the step may change it. tick reports
            // such a change, and her position after that step is filed under the state she just
            // left.
            const State* was = boss.currentState;
            step();
            if (route.clock.tick(boss.currentState))
                route.leftAt[was] = {boss.x, boss.y};
            // A new state starts at 1e9 so that the first y replaces it. The height after a
            // landing step already counts for the state that follows.
            float& top = route.top.try_emplace(boss.currentState, 1e9f).first->second;
            top = std::min(top, boss.y);
        }
        return route;
    };
    // Each check receives a boss at the start of perchSettle on the right perch, with the hero at
    // 200 on the floor. A check may leave bullets, counters and states behind, as the loop after
    // the table builds a new boss for each row.
    const Row rows[] = {
        {"wake.wakeInset, wake.waitInset, wake.tauntTime, firstLeap.windupTime, firstLeap.flight, "
         "hopRise, "
         "perchOut: she wakes and leaps to the perch away from the hero, either side",
         [&](Sniper& boss) {
             const SniperTuning t = boss.tuning(); // a copy: the boss is cleared
             for (const bool heroLeft : {true, false}) {
                 SCOPED_TRACE(heroLeft ? "the hero left of the middle"
                                       : "the hero right of the middle");
                 clearActors();
                 // Exactly on the wake line she must stay asleep. One pixel further, a few lines
                 // down, a single step wakes her. On the second record that is 115 against 116.
                 play->player->x = 64.0f + t.wake.wakeInset;
                 Sniper* fresh = makeBoss(t);
                 EXPECT_FLOAT_EQ(fresh->x, 576.0f - t.wake.waitInset);
                 run(0.2);
                 EXPECT_EQ(fresh->currentState, &fresh->waiting);
                 play->player->x = 64.0f + t.wake.wakeInset + 1.0f;
                 step();
                 ASSERT_EQ(fresh->currentState, &fresh->taunting);
                 // He is moved after the taunt has begun, so the row also shows that the perch is
                 // picked later from where he is then, not from where he woke her.
                 play->player->x = heroLeft ? 200.0f : 440.0f;
                 const Route r = follow(
                     *fresh, {&fresh->taunting, &fresh->firstLeapWindup, &fresh->firstLeap}, 10.0);
                 // States change on whole steps, so a measured stay can miss the record's time by
                 // a step or so at either end. This tolerance is the basis for the five steps
                 // asked of the record list.
                 EXPECT_NEAR(r.clock.stay(fresh->taunting), t.wake.tauntTime, 2.5 * kStep);
                 EXPECT_NEAR(r.clock.stay(fresh->firstLeapWindup), t.firstLeap.windupTime,
                             2.5 * kStep);
                 EXPECT_NEAR(r.clock.stay(fresh->firstLeap), t.firstLeap.flight, 2.5 * kStep);
                 // Her first leap peaks hopRise above the arena's top: on the second record 64 - 7
                 // = 57.
                 EXPECT_NEAR(r.lowest(fresh->firstLeap), 64.0f - t.hopRise, 0.5f);
                 EXPECT_FLOAT_EQ(fresh->x, heroLeft ? 576.0f + t.perchOut : 64.0f - t.perchOut);
                 EXPECT_FLOAT_EQ(fresh->y, 64.0f);
             }
         }},
        {"hop.windupTime, hop.flight, hopRise, leapRise, perchOut, perch.settleTime: the hop over "
         "the top centre to the other perch, from either perch",
         [&](Sniper& boss) {
             const SniperTuning& t = boss.tuning();
             for (const bool fromRight : {true, false}) {
                 SCOPED_TRACE(fromRight ? "from the right perch" : "from the left perch");
                 // The second pass depends on the first: the hop from the right must have put her
                 // on the left perch.
                 ASSERT_FLOAT_EQ(boss.x, fromRight ? 576.0f + t.perchOut : 64.0f - t.perchOut);
                 boss.setState(&boss.hopWindup);
                 const Route r =
                     follow(boss, {&boss.hopWindup, &boss.hopToCentre, &boss.hopToPerch}, 10.0);
                 EXPECT_NEAR(r.clock.stay(boss.hopWindup), t.hop.windupTime, 2.5 * kStep);
                 EXPECT_NEAR(r.clock.stay(boss.hopToCentre), t.hop.flight, 2.5 * kStep);
                 EXPECT_NEAR(r.clock.stay(boss.hopToPerch), t.hop.flight, 2.5 * kStep);
                 EXPECT_NEAR(r.lowest(boss.hopToCentre), 64.0f - t.hopRise, 0.5f);
                 EXPECT_NEAR(r.lowest(boss.hopToPerch), 64.0f - t.leapRise, 0.5f);
                 EXPECT_FLOAT_EQ(r.leftAt.at(&boss.hopToCentre).first, 320.0f);
                 EXPECT_FLOAT_EQ(boss.x, fromRight ? 64.0f - t.perchOut : 576.0f + t.perchOut);
                 // A hop goes straight to decide without settling. follow stops as she enters that
                 // state, before its update can choose another move, which is why settling is
                 // tried separately.
                 EXPECT_EQ(boss.currentState, &boss.decide);
                 // Settled on a perch she thinks again after perch.settleTime.
                 boss.setState(&boss.perchSettle);
                 const Route settle = follow(boss, {&boss.perchSettle}, 5.0);
                 EXPECT_NEAR(settle.clock.stay(boss.perchSettle), t.perch.settleTime, 2.5 * kStep);
                 boss.setState(&boss.phaseBreak); // holds her on the perch
             }
         }},
        {"fan.balls, fan.step, fan.jitter, fan.baseSpeed, fan.extraSpeed, fan.gravity, "
         "fan.maxFall: "
         "the fan she throws from the top centre",
         [&](Sniper& boss) {
             const SniperTuning& t = boss.tuning();
             // Getting to the perch may not use a draw, but setting the seed removes any
             // dependence on that: the replayed draws match from the first ball.
             boss.randomSeed = Sniper::Seed;
             // The throw is called directly, so the balls are looked at before a step has moved
             // them and she need not be at the top centre.
             boss.landingFan();
             const auto fan = live<Bullet>();
             ASSERT_EQ(fan.size(), static_cast<std::size_t>(t.fan.balls));
             const std::vector<float> r = draws(Sniper::Seed, 2 * t.fan.balls);
             // Centred on straight up, fan.step apart, each turned by its draw up to half the
             // jitter either way.
             const double middle = 0.5 * static_cast<double>(t.fan.balls - 1);
             for (std::size_t i = 0; i < fan.size(); ++i) {
                 SCOPED_TRACE(testing::Message() << "ball " << i);
                 // With 8 balls, 6 degrees apart, ball 0 is centred on -90 - 21 = -111 degrees and
                 // ball 7 on -69. A jitter of 2.5 turns each by at most 1.25 degrees, too little
                 // for neighbours to swap places.
                 const double degrees = -90.0 + (static_cast<double>(i) - middle) * t.fan.step +
                                        (r[2 * i + 1] - 0.5) * t.fan.jitter;
                 const float speed = t.fan.baseSpeed + t.fan.extraSpeed * r[2 * i];
                 EXPECT_NEAR(fan[i]->vx, std::cos(qel::radians(degrees)) * speed, 0.01f);
                 EXPECT_FLOAT_EQ(fan[i]->gravity, t.fan.gravity);
                 EXPECT_FLOAT_EQ(fan[i]->maxFallSpeed, t.fan.maxFall);
             }
         }},
        {"volley.aimTime, volley.time, volley.bullets, volley.step, volley.speed, shotsPerRound: "
         "the "
         "kneeling volley, from either perch",
         [&](Sniper& boss) {
             const SniperTuning& t = boss.tuning();
             for (const bool right : {true, false}) {
                 SCOPED_TRACE(right ? "from the right perch" : "from the left perch");
                 // Bullets left from the first side would be counted into the next fan, whose size
                 // is checked exactly.
                 for (BlueBullet* old : live<BlueBullet>())
                     bosskit::remove(*old);
                 // Position, facing and hero are set by hand for each side, because the muzzle
                 // offset and the aim depend on these and she has not hopped across.
                 boss.x = right ? 576.0f + t.perchOut : 64.0f - t.perchOut;
                 boss.y = 64.0f;
                 boss.facing = right ? Facing::Left : Facing::Right;
                 play->player->x = right ? 200.0f : 440.0f;
                 boss.setState(&boss.kneelAim);
                 const Route aim = follow(boss, {&boss.kneelAim}, 5.0);
                 EXPECT_NEAR(aim.clock.stay(boss.kneelAim), t.volley.aimTime, 2.5 * kStep);
                 ASSERT_TRUE(
                     runUntil([&] { return !live<BlueBullet>().empty(); }, t.volley.time + 0.2));
                 auto first = live<BlueBullet>();
                 ASSERT_EQ(first.size(), static_cast<std::size_t>(t.volley.bullets));
                 // Neighbours are compared with each other, so the spacing is checked separately
                 // from the aim. remainder matters when two neighbours lie on either side of
                 // straight left.
                 for (std::size_t i = 0; i < first.size(); ++i) {
                     EXPECT_NEAR(std::hypot(first[i]->velocityX, first[i]->velocityY),
                                 t.volley.speed, 1e-3f);
                     if (i > 0) {
                         EXPECT_NEAR(
                             std::remainder(
                                 std::atan2(first[i]->velocityY, first[i]->velocityX) -
                                     std::atan2(first[i - 1]->velocityY, first[i - 1]->velocityX),
                                 2.0f * Pi),
                             qel::radians(t.volley.step), 1e-4f)
                             << "bullet " << i;
                     }
                 }
                 // Centred on the hero's chest.
                 const BlueBullet* mid = first[first.size() / 2];
                 const float toHero =
                     std::atan2((kFloor - 24.0f) - mid->y, play->player->x - mid->x);
                 // With 7 bullets index 3 is the true centre. With an even count such as 6, index
                 // 3 lies half a step past the centre, so half a step is taken off before
                 // comparing.
                 const float midWay = t.volley.bullets % 2 == 1
                                          ? std::atan2(mid->velocityY, mid->velocityX)
                                          : std::atan2(mid->velocityY, mid->velocityX) -
                                                0.5f * qel::radians(t.volley.step);
                 // The angle is taken from where the bullet is now, which may be a little way
                 // along its path, so 1.5 degrees are allowed instead of an exact match.
                 EXPECT_NEAR(std::remainder(midWay - toHero, 2.0f * Pi), 0.0f, qel::radians(1.5f));
                 // Every bullet of the rounds, though the first may burst on the floor first.
                 std::set<std::uint64_t> all;
                 // Bullets are counted by serial, not by how many are alive. The set keeps a burst
                 // one and counts a bullet seen on many steps once.
                 for (const BlueBullet* bullet : first)
                     all.insert(bullet->serial);
                 Route rounds{arena::clockFrom(boss.currentState), {}, {}};
                 while (boss.currentState == &boss.volley && rounds.clock.time < 10.0) {
                     step();
                     rounds.clock.tick(boss.currentState);
                     for (const BlueBullet* bullet : live<BlueBullet>())
                         all.insert(bullet->serial);
                 }
                 EXPECT_EQ(all.size(),
                           static_cast<std::size_t>(t.volley.bullets * t.shotsPerRound));
                 // The clock starts with the first fan already out, and the whole round still
                 // follows: each fan is followed by its own volley.time. Rounding to steps adds up
                 // per fan, so the tolerance grows with shotsPerRound.
                 EXPECT_NEAR(rounds.clock.time,
                             t.volley.time * static_cast<double>(t.shotsPerRound),
                             static_cast<double>(t.shotsPerRound + 1) * 1.5 * kStep);
             }
         }},
        {"perch.decisionsPerSwoop, perch.hopsAfterVolley: what she does next from a perch",
         [&](Sniper& boss) {
             const SniperTuning& t = boss.tuning();
             boss.afterVolley = true;
             // Both counters stand one short of their limits, 2 of 3 and 4 of 5 on the second
             // record, so the forced hop applies whatever the seed says.
             boss.hops = t.perch.hopsAfterVolley - 1;
             boss.decisions = t.perch.decisionsPerSwoop - 1;
             EXPECT_EQ(boss.decide.update(0.0), &boss.hopWindup);
             // The first decision has already raised the counter, so it is set again. Now the
             // swoop is due, and it wins although she is still in the hops that follow a volley.
             boss.decisions = t.perch.decisionsPerSwoop;
             EXPECT_EQ(boss.decide.update(0.0), &boss.swoopWindup);
         }},
        {"swoop.windupTime, swoop.flight, leapRise, swoop.strikeTime, swoop.recoverTime, "
         "swoop.reloadTime, swoop.returnWindupTime, perchLeapFlight: the swoop beside the hero and "
         "the "
         "way back, the hero either side",
         [&](Sniper& boss) {
             const SniperTuning t = boss.tuning(); // a copy: the boss is cleared
             for (const float hx : {200.0f, 440.0f}) {
                 SCOPED_TRACE(testing::Message() << "the hero at " << hx);
                 clearActors();
                 Sniper* her = perched(hx, t);
                 // At this count decide can return nothing but the swoop, so the route does not
                 // depend on the seed.
                 her->decisions = t.perch.decisionsPerSwoop;
                 her->setState(&her->decide);
                 const Route r = follow(*her,
                                        {&her->decide, &her->swoopWindup, &her->swoop, &her->strike,
                                         &her->strikeRecover, &her->reloadPause, &her->returnWindup,
                                         &her->returnLeap},
                                        20.0);
                 EXPECT_NEAR(r.clock.stay(her->swoopWindup), t.swoop.windupTime, 2.5 * kStep);
                 EXPECT_NEAR(r.clock.stay(her->swoop), t.swoop.flight, 2.5 * kStep);
                 // Both long leaps of this move peak leapRise above the top, unlike her first
                 // leap, which uses hopRise.
                 EXPECT_NEAR(r.lowest(her->swoop), 64.0f - t.leapRise, 0.5f);
                 EXPECT_NEAR(r.clock.stay(her->strike), t.swoop.strikeTime, 2.5 * kStep);
                 EXPECT_NEAR(r.clock.stay(her->strikeRecover), t.swoop.recoverTime, 2.5 * kStep);
                 EXPECT_NEAR(r.clock.stay(her->reloadPause), t.swoop.reloadTime, 2.5 * kStep);
                 EXPECT_NEAR(r.clock.stay(her->returnWindup), t.swoop.returnWindupTime,
                             2.5 * kStep);
                 // The way back is timed by perchLeapFlight, the member that also times the leap
                 // of the phase break. Changing it changes both moves.
                 EXPECT_NEAR(r.clock.stay(her->returnLeap), t.perchLeapFlight, 2.5 * kStep);
                 EXPECT_NEAR(r.lowest(her->returnLeap), 64.0f - t.leapRise, 0.5f);
                 EXPECT_FLOAT_EQ(her->y, 64.0f);
                 EXPECT_EQ(her->currentState, &her->perchSettle);
             }
         }},
        {"phaseBreak.hitPoints, phaseBreak.windupTime, perchLeapFlight, leapRise, perchOut, "
         "phaseBreak.pauseTime: the break into her second phase, to either perch",
         [&](Sniper& boss) {
             const SniperTuning& t = boss.tuning();
             for (const bool toRight : {true, false}) {
                 SCOPED_TRACE(toRight ? "to the right perch" : "to the left perch");
                 // phaseBreak doubles as a parking state here, so that she does not start another
                 // move while the scene is laid out.
                 boss.setState(&boss.phaseBreak);
                 // With longJump set the break would finish a jump first. Cleared, it goes on to
                 // the windup at once from the spot she is given.
                 boss.longJump = false;
                 // The perch follows her side of the hero: at 400 with him at 200 she goes right,
                 // at 240 with him at 440 she goes left.
                 boss.x = toRight ? 400.0f : 240.0f;
                 boss.y = kFloor;
                 play->player->x = toRight ? 200.0f : 440.0f;
                 // One above the threshold, so the single blow lands her exactly on
                 // phaseBreak.hitPoints.
                 boss.hitPoints = t.phaseBreak.hitPoints + 1;
                 boss.hurtTimer = 0.0;
                 hit(boss);
                 ASSERT_EQ(boss.currentState, &boss.phaseBreak);
                 const Route r = follow(
                     boss,
                     {&boss.phaseBreak, &boss.phaseLeapWindup, &boss.phaseLeap, &boss.perchPause},
                     10.0);
                 EXPECT_NEAR(r.clock.stay(boss.phaseLeapWindup), t.phaseBreak.windupTime,
                             2.5 * kStep);
                 EXPECT_NEAR(r.clock.stay(boss.phaseLeap), t.perchLeapFlight, 2.5 * kStep);
                 EXPECT_NEAR(r.lowest(boss.phaseLeap), 64.0f - t.leapRise, 0.5f);
                 EXPECT_NEAR(r.clock.stay(boss.perchPause), t.phaseBreak.pauseTime, 2.5 * kStep);
                 EXPECT_FLOAT_EQ(boss.x, toRight ? 576.0f + t.perchOut : 64.0f - t.perchOut);
                 EXPECT_EQ(boss.currentState, &boss.bigShots);
                 boss.setState(&boss.phaseBreak);
             }
         }},
        {"shotsPerRound, bigShots.interval, bigShots.time, bigShots.speed, sight.leapWindupTime, "
         "sight.leapFlight, sight.depth, leapRise, sight.pauseTime, sight.fingerGunTime, "
         "sight.blastTime: the "
         "big shots, the sight and the beam",
         [&](Sniper& boss) {
             const SniperTuning& t = boss.tuning();
             // Puts her in the second phase's range without playing the break itself.
             boss.hitPoints = t.phaseBreak.hitPoints;
             play->camera.position.x = 400.0f; // the view covers the right perch's muzzle
             boss.setState(&boss.bigShots);
             // The shots as they leave (one may burst before the round is over).
             std::set<std::uint64_t> shots;
             Route r{arena::clockFrom(boss.currentState), {}, {}};
             // The loop is written out instead of using follow because shots must be picked up on
             // the step they appear. Speed is checked at that first sight, before a shot can arm
             // and stop.
             while (boss.currentState == &boss.bigShots && r.clock.time < 20.0) {
                 step();
                 r.clock.tick(boss.currentState);
                 for (const BigBullet* shot : live<BigBullet>())
                     if (shots.insert(shot->serial).second) {
                         EXPECT_NEAR(std::hypot(shot->velocityX, shot->velocityY), t.bigShots.speed,
                                     1e-2f);
                     }
             }
             EXPECT_EQ(shots.size(), static_cast<std::size_t>(t.shotsPerRound));
             // Picks up in the state that ended the loop above, so r holds the time of the
             // shooting and rest the times of what comes after.
             const Route rest = follow(boss,
                                       {&boss.sightLeapWindup, &boss.sightLeap, &boss.sightPause,
                                        &boss.fingerGun, &boss.blast},
                                       30.0);
             // Each shot after an interval, then the round's time.
             EXPECT_NEAR(r.clock.stay(boss.bigShots),
                         static_cast<double>(t.shotsPerRound) * t.bigShots.interval +
                             t.bigShots.time,
                         static_cast<double>(t.shotsPerRound + 2) * 2.5 * kStep);
             EXPECT_NEAR(rest.clock.stay(boss.sightLeapWindup), t.sight.leapWindupTime,
                         2.5 * kStep);
             EXPECT_NEAR(rest.clock.stay(boss.sightLeap), t.sight.leapFlight, 2.5 * kStep);
             EXPECT_NEAR(rest.lowest(boss.sightLeap), 64.0f - t.leapRise, 0.5f);
             EXPECT_FLOAT_EQ(rest.leftAt.at(&boss.sightLeap).first, 320.0f);
             // She comes down at the centre, sight.depth under the arena's top: 64 + 84 = 148 on
             // the second record. The sight and the beam are fired from this height.
             EXPECT_FLOAT_EQ(rest.leftAt.at(&boss.sightLeap).second, 64.0f + t.sight.depth);
             EXPECT_NEAR(rest.clock.stay(boss.sightPause), t.sight.pauseTime, 2.5 * kStep);
             EXPECT_NEAR(rest.clock.stay(boss.fingerGun), t.sight.fingerGunTime, 2.5 * kStep);
             EXPECT_NEAR(rest.clock.stay(boss.blast), t.sight.blastTime, 2.5 * kStep);
         }},
        {"defeat.shieldTime, defeat.time, defeat.leapFlight, defeat.poseTime, streams.time, "
         "floorBlast.time, death.aftermathTime, death.time, death.flashTime: the finale, to the "
         "open arena",
         [&](Sniper& boss) {
             const SniperTuning& t = boss.tuning();
             boss.hitPoints = 1;
             boss.hurtTimer = 0.0;
             EXPECT_EQ(hit(boss), HurtResult::Killed);
             // The fatal blow sets the timer from her own record, not from the shared
             // woundShieldTime an ordinary blow uses.
             EXPECT_DOUBLE_EQ(boss.hurtTimer, t.defeat.shieldTime);
             const Route r = follow(boss,
                                    {&boss.defeated, &boss.finalLeap, &boss.finalPose,
                                     &boss.streams, &boss.floorBlastState, &boss.aftermath},
                                    40.0);
             EXPECT_NEAR(r.clock.stay(boss.defeated), t.defeat.time, 2.5 * kStep);
             EXPECT_NEAR(r.clock.stay(boss.finalLeap), t.defeat.leapFlight, 2.5 * kStep);
             EXPECT_NEAR(r.clock.stay(boss.finalPose), t.defeat.poseTime, 2.5 * kStep);
             EXPECT_NEAR(r.clock.stay(boss.streams), t.streams.time, 2.5 * kStep);
             EXPECT_NEAR(r.clock.stay(boss.floorBlastState), t.floorBlast.time, 2.5 * kStep);
             EXPECT_NEAR(r.clock.stay(boss.aftermath), t.death.aftermathTime, 2.5 * kStep);
             ASSERT_EQ(boss.currentState, &boss.dying);
             // The flash started as dying was entered and may have run for a step already, hence
             // the small allowance.
             EXPECT_NEAR(boss.sprite->flashTimer, t.death.flashTime, 1.5 * kStep);
             const Route end = follow(boss, {&boss.dying}, 10.0);
             EXPECT_NEAR(end.clock.stay(boss.dying), t.death.time, 2.5 * kStep);
             // The end of dying does not open the arena. The lock holds through the shared dead
             // and outro times, after which she turns inactive as well.
             EXPECT_TRUE(play->arenaLocked);
             EXPECT_TRUE(runUntil([&] { return !play->arenaLocked; },
                                  bosskit::kitTuning.finaleDeadTime +
                                      bosskit::kitTuning.finaleOutroTime + 0.5));
             EXPECT_FALSE(boss.active);
         }},
        {"streams.sweepFrom, streams.sweepTime, streams.interval, streams.speed, "
         "streams.floorBlastFrom, floorBlast.sweepTime: the streams sweep down, the floor blasts, "
         "and they sweep back up",
         [&](Sniper& boss) {
             const SniperTuning& t = boss.tuning();
             boss.floorBlast.chance = 1.0f; // the floor blasts on every step it may
             // Floor blasts are recognised by their exact height, 16 px under the floor line.
             // Counting before and after a step tells whether that step added one.
             const auto floorBlasts = [this] {
                 std::size_t n = 0;
                 for (const Particle& particle : play->particles.particles)
                     n += particle.y == kFloor + 16.0f ? 1 : 0;
                 return n;
             };
             boss.setState(&boss.streams);
             std::set<std::uint64_t> seen;
             int pairs = 0;
             int streamSteps = 0;
             double blastFrom = -1.0;
             double worst = 0.0; // the largest miss of a pair's angle, in radians
             for (int i = 0; i < 60 * 20; ++i) {
                 // Read before the step, as are the time and the particle count, because the step
                 // can move her to the next state and restart stateTime.
                 const bool down = boss.currentState == &boss.streams;
                 if (!down && boss.currentState != &boss.floorBlastState)
                     break;
                 const double at = boss.stateTime; // as the step's update reads it
                 const std::size_t blasts = floorBlasts();
                 step();
                 streamSteps += down ? 1 : 0;
                 if (down && blastFrom < 0.0 && floorBlasts() > blasts)
                     blastFrom = at;
                 for (const Bullet* giant : live<Bullet>()) {
                     // The serial is stored before the side is looked at, so a left-hand ball is
                     // skipped for good and a right-hand one is handled once, on the step it
                     // appears.
                     if (!seen.insert(giant->serial).second || giant->startX < 320.0f)
                         continue; // each pair once, by its right-hand ball
                     pairs += down ? 1 : 0;
                     // Eased down from level to almost straight down, and back up.
                     const double p = down ? (at - t.streams.sweepFrom) / t.streams.sweepTime
                                           : at / t.floorBlast.sweepTime;
                     // Clamping holds the angle level before sweepFrom and at its steepest after
                     // the sweep. Halfway through, p and e are both 0.5.
                     const double e = qel::ease::inOutQuad(std::clamp(p, 0.0, 1.0));
                     // The steepest angle is pi/2 - pi/64, about 87.2 degrees, so halfway through
                     // the sweep it is about 43.6. In floorBlastState the same curve runs
                     // backwards, from steep to level.
                     const double angle = (down ? e : 1.0 - e) * (Pi / 2.0 - Pi / 64.0);
                     worst = std::max(worst, std::fabs(std::atan2(giant->vy, giant->vx) - angle));
                     EXPECT_NEAR(std::hypot(giant->vx, giant->vy), t.streams.speed,
                                 0.01f * t.streams.speed);
                 }
             }
             EXPECT_LT(worst, 1e-3);
             EXPECT_NEAR(blastFrom, t.streams.floorBlastFrom, 1.5 * kStep);
             // A pair at once, then one on the first step after each streams.interval.
             const int every = static_cast<int>(std::ceil(t.streams.interval * 60.0 - 1e-9));
             EXPECT_EQ(pairs, 1 + (streamSteps - 1) / every);
         }},
        {"straightJumpApex: a jump too steep for an arc runs straight, its apex passed at that "
         "share of it",
         [&](Sniper& boss) {
             const SniperTuning& t = boss.tuning();
             boss.active = false; // the jump is stepped by hand
             boss.x = 100.0f;
             boss.y = kFloor;
             // Up to the perch's height with the apex under the start: no arc fits.
             boss.jumpTo({300.0f, 64.0f}, kFloor + 16.0f, 1.0);
             double passedAt = -1.0;
             // Stops at the first step with the apex flag set. The jump lasts 1 s, so the time
             // passed is also the share of the jump.
             for (int i = 0; i < 70 && passedAt < 0.0; ++i) {
                 boss.stepJump(kStep);
                 if (boss.jump.apexReached)
                     passedAt = boss.jump.time / boss.jump.duration;
             }
             // The flag can be seen up to one step late, never early. With 0.47 and steps of 1/60
             // s it shows at 29/60, about 0.483.
             EXPECT_GT(passedAt, t.straightJumpApex);
             EXPECT_LE(passedAt, t.straightJumpApex + kStep + 1e-6);
         }},
        {"volley.flightLimit: a blue bullet of her volley that meets nothing is gone after it",
         [&](Sniper& boss) {
             const SniperTuning& t = boss.tuning();
             boss.fireVolley();
             boss.active = false; // no more volleys
             const std::vector<BlueBullet*> fired = live<BlueBullet>();
             ASSERT_FALSE(fired.empty());
             for (std::size_t i = 1; i < fired.size(); ++i)
                 bosskit::remove(*fired[i]);
             // The first held still in the open air, where only its flight limit ends it.
             BlueBullet* bullet = fired.front();
             // Standing still, it cannot reach a wall or leave the view, so the time in flying
             // measures the limit alone.
             bullet->velocityX = bullet->velocityY = 0.0f;
             arena::StateClock clock = arena::clockFrom(bullet->currentState);
             // inScene is asked before the bullet is read, and the order matters: once the bullet
             // has left the scene its state must not be touched.
             while (inScene(bullet) && bullet->currentState == &bullet->flying &&
                    clock.time < 30.0) {
                 step();
                 clock.tick(bullet->currentState);
             }
             EXPECT_NEAR(clock.stay(bullet->flying), t.volley.flightLimit, 2.5 * kStep);
         }},
        {"bigShots.speed, bigShots.armDistance2, bigShots.armedTime: a big shot flies at the "
         "hero, arms beside him, trembles and bursts, from either perch",
         [&](Sniper& boss) {
             const SniperTuning& t = boss.tuning();
             boss.active = false; // she stands; her shots fly on their own
             for (const bool right : {true, false}) {
                 SCOPED_TRACE(right ? "from the right perch" : "from the left perch");
                 play->camera.position.x = right ? 400.0f : 240.0f; // the view covers her muzzle
                 boss.x = right ? 576.0f + t.perchOut : 64.0f - t.perchOut;
                 boss.y = 64.0f;
                 boss.facing = right ? Facing::Left : Facing::Right;
                 const float hx = right ? 200.0f : 440.0f;
                 play->player->x = hx;
                 // Fired directly, so exactly one shot exists and the round's interval plays no
                 // part.
                 boss.fireBigShot();
                 const std::vector<BigBullet*> shots = live<BigBullet>();
                 ASSERT_EQ(shots.size(), 1u);
                 BigBullet* shot = shots[0];
                 // From her muzzle at the hero's chest.
                 const float mx = right ? boss.x - 25.0f : boss.x + 25.0f;
                 // The big shot aims 16 px above the hero's feet, where the blue volley aims 24 px
                 // above them.
                 EXPECT_NEAR(std::atan2(shot->velocityY, shot->velocityX),
                             std::atan2((kFloor - 16.0f) - (boss.y - 22.0f), hx - mx), 1e-4f);
                 EXPECT_NEAR(std::hypot(shot->velocityX, shot->velocityY), t.bigShots.speed, 1e-2f);
                 // It arms on the step that takes it within the arming distance.
                 const auto distance = [&] {
                     return std::hypot(shot->x - hx, shot->y - (kFloor - 16.0f));
                 };
                 float before = distance();
                 for (int i = 0; i < 600; ++i) {
                     if (!inScene(shot) || shot->currentState != &shot->flying)
                         break;
                     // Keeps the distance from just before the latest step. At the end one value
                     // is at or beyond the arming distance and the other within it, which pins
                     // arming to the first step that qualifies.
                     before = distance();
                     step();
                 }
                 // Must be settled before the state is read on the next line, since a shot that
                 // left the view is gone.
                 ASSERT_TRUE(inScene(shot)) << "it left the view before it armed";
                 ASSERT_EQ(shot->currentState, &shot->armed);
                 EXPECT_LT(distance(), std::sqrt(t.bigShots.armDistance2));
                 EXPECT_GE(before, std::sqrt(t.bigShots.armDistance2));
                 arena::StateClock clock = arena::clockFrom(shot->currentState);
                 while (shot->currentState == &shot->armed && clock.time < 10.0) {
                     step();
                     clock.tick(shot->currentState);
                 }
                 EXPECT_NEAR(clock.stay(shot->armed), t.bigShots.armedTime, 2.5 * kStep);
                 EXPECT_EQ(shot->currentState, &shot->burst);
                 // The burst would otherwise still be in play when the other side expects a single
                 // shot. The step lets the removal take effect.
                 bosskit::remove(*shot);
                 step();
             }
         }},
        {"bigShots.reachX, bigShots.reachY: a big shot that misses is gone as it leaves the view, "
         "each way",
         [&](Sniper& boss) {
             const SniperTuning& t = boss.tuning();
             boss.active = false; // she stands; her shots fly on their own
             const glm::vec2 c = play->viewCentre();
             struct Way {
                 const char* name;
                 Facing facing;
                 float dx, dy; // the way the shot goes
             } ways[] = {{"to the left", Facing::Left, -1.0f, 0.0f},
                         {"to the right", Facing::Right, 1.0f, 0.0f},
                         {"up", Facing::Left, 0.0f, -1.0f},
                         {"down", Facing::Left, 0.0f, 1.0f}};
             for (const Way& way : ways) {
                 SCOPED_TRACE(way.name);
                 // Her muzzle at the view's centre, the hero 100 px along the way.
                 boss.facing = way.facing;
                 // Undoes the muzzle offset: facing Left the shot starts 25 px to her left and 22
                 // px above her, which now falls exactly on the view's centre.
                 boss.x = c.x + (way.facing == Facing::Left ? 25.0f : -25.0f);
                 boss.y = c.y + 22.0f;
                 play->player->x = c.x + 100.0f * way.dx;
                 // The shot aims 16 px above his feet, so with 16 added his chest lies straight
                 // along the way and the path has no sideways part.
                 play->player->y = c.y + 16.0f + 100.0f * way.dy;
                 boss.fireBigShot();
                 const std::vector<BigBullet*> shots = live<BigBullet>();
                 ASSERT_EQ(shots.size(), 1u);
                 const BigBullet* shot = shots[0];
                 // The aim was taken when the shot was fired, so moving him does not bend its
                 // path.
                 play->player->x = c.x + 1000.0f; // out of its way: it never arms
                 float lastX = shot->x, lastY = shot->y;
                 // The velocity is copied while the shot exists, because the step beyond the reach
                 // is worked out after it has been removed.
                 const float vx = shot->velocityX, vy = shot->velocityY;
                 for (int i = 0; i < 600 && inScene(shot) && !shot->pendingRemoval; ++i) {
                     lastX = shot->x;
                     lastY = shot->y;
                     step();
                 }
                 EXPECT_FALSE(inScene(shot));
                 // Gone on the step that took it past the reach.
                 const auto dt = static_cast<float>(kStep);
                 // Projected on the way, so left and up also count as positive distances. At 60
                 // steps a second a shot of 312 px/s moves 5.2 px a step: against a reach of 226
                 // it is last seen at 223.6, and the next step would make 228.8.
                 const float along =
                     way.dx != 0.0f ? (lastX - c.x) * way.dx : (lastY - c.y) * way.dy;
                 const float next = way.dx != 0.0f ? (lastX + vx * dt - c.x) * way.dx
                                                   : (lastY + vy * dt - c.y) * way.dy;
                 const float reach = way.dx != 0.0f ? t.bigShots.reachX : t.bigShots.reachY;
                 EXPECT_LE(along, reach);
                 EXPECT_GT(next, reach);
             }
             play->player->y = kFloor;
         }},
        {"maxHitPoints: her blows",
         [&](Sniper& boss) {
             const SniperTuning& t = boss.tuning();
             EXPECT_EQ(boss.hitPoints, t.maxHitPoints);
             boss.hurtTimer = 0.0;
             // The blow is worth 1 whatever the record's maximum is.
             hit(boss);
             EXPECT_EQ(boss.hitPoints, t.maxHitPoints - 1);
         }},
    };
    // The shipped record shows that the game's real values work. The second shows that each value
    // is read from its own member, since equal shipped values could hide a swap.
    for (const SniperTuning& record : {SniperTuning{}, distinctTuning()}) {
        SCOPED_TRACE(record.maxHitPoints == SniperTuning{}.maxHitPoints ? "the shipped record"
                                                                        : "the second record");
        for (const Row& row : rows) {
            SCOPED_TRACE(row.members);
            clearActors();
            // Some rows shift the camera, and shots end by leaving the view, so it goes back to
            // the centre before the next boss is built.
            play->camera.position = {320.0f, 144.0f, 0.0f};
            Sniper* boss = perched(200.0f, record);
            row.check(*boss);
        }
    }
    // Ties the table to the record: a member that is listed but not named in a row's label is
    // reported here, so a new member needs both an entry in the list and a row.
    std::vector<std::string> labels;
    for (const Row& row : rows)
        labels.emplace_back(row.members);
    recordcheck::expectRowsNameEveryMember<SniperTuning>(listMembers, labels);
}

TEST_F(SniperTest, SwoopLandsBesideTheHeroStrikesAndReturns) {
    // The hero's x is rounded down to a 16 px column: 200 gives 192. Left of the centre she lands
    // 24 px right of that, at 216; right of it, 8 px left, so 400 gives 392. The landing is 16 px
    // under the floor line except near the wall.
    struct Case {
        float hx;
        float landX, landY;
    } cases[] = {
        {200.0f, 192.0f + 24.0f, kFloor + 16.0f}, // column 192, centre side right
        {120.0f, 112.0f + 24.0f, kFloor},         // near the left wall: on the floor
        {400.0f, 400.0f - 8.0f, kFloor + 16.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hx);
        clearActors();
        Sniper* boss = perched(c.hx);
        const SniperTuning tn = boss->tuning();
        boss->decisions = boss->tuning().perch.decisionsPerSwoop;
        boss->setState(&boss->decide);
        ASSERT_TRUE(reach(boss, boss->swoop, tn.swoop.windupTime + 0.5));
        // A swoop is marked as a long jump, and that mark is what makes a phase break wait until
        // she has landed.
        EXPECT_TRUE(boss->longJump);
        ASSERT_TRUE(reach(boss, boss->strike, tn.swoop.flight + 0.5));
        EXPECT_FLOAT_EQ(boss->x, c.landX);
        EXPECT_FLOAT_EQ(boss->y, c.landY);
        // She lands on the centre side of the hero and turns to him, so her facing follows from
        // which side of him she is on.
        EXPECT_EQ(boss->facing, c.landX > c.hx ? Facing::Left : Facing::Right);
        ASSERT_TRUE(reach(boss, boss->perchSettle,
                          tn.swoop.strikeTime + tn.swoop.recoverTime + tn.swoop.reloadTime +
                              tn.swoop.returnWindupTime + tn.perchLeapFlight + 0.5));
        EXPECT_FLOAT_EQ(boss->y, 64.0f);
        // The way back depends on her own side of the centre, not on the perch she came from: from
        // 216 she goes to the left perch although she had swooped from the right one.
        EXPECT_FLOAT_EQ(boss->x, c.landX > 320.0f ? 576.0f + tn.perchOut : 64.0f - tn.perchOut);
        EXPECT_EQ(boss->facing, boss->x < 320.0f ? Facing::Right : Facing::Left);
    }
}

TEST_F(SniperTest, HitsAreTimedAndAdvanceTheSeed) {
    Sniper* boss = perched(200.0f);
    const std::uint32_t seed = boss->randomSeed;
    EXPECT_EQ(hit(*boss), HurtResult::Hurt);
    // An accepted blow uses one draw. Hitting her therefore changes what she picks at later random
    // decisions, and a change to this count would shift the whole fight.
    std::uint32_t expected = seed;
    bosskit::nextRandom(expected);
    EXPECT_EQ(boss->randomSeed, expected);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, bosskit::kitTuning.woundShieldTime);
    EXPECT_DOUBLE_EQ(boss->sprite->flashTimer, bosskit::kitTuning.woundFlashTime);
    // Same blow, no step in between: the shield started by the first one refuses it, so a single
    // hit point is lost.
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints - 1);
    // No box name makes her block.
    boss->hurtTimer = 0.0;
    EXPECT_EQ(boss->hurt(boss->sprite, box("EnemyBlock"), 2, 0.0f, 0.0f), HurtResult::Hurt);
}

TEST_F(SniperTest, PhaseTwoHitBreaksMidHopAndFinishesASwoopFirst) {
    Sniper* boss = perched(200.0f);
    const SniperTuning tn = boss->tuning();
    boss->setState(&boss->hopWindup);
    ASSERT_TRUE(reach(boss, boss->hopToCentre, tn.hop.windupTime + 0.5));
    // Lets her get part of the way up, so that the spot where she is stopped differs from both the
    // perch and the centre.
    run(0.2);
    const float midX = boss->x, midY = boss->y;
    // The number of accepted blows that brings her exactly to the threshold. On the second record
    // it would be 17 - 9 = 8.
    const int toPhaseTwo = boss->tuning().maxHitPoints - boss->tuning().phaseBreak.hitPoints;
    hitTimes(*boss, toPhaseTwo);
    EXPECT_EQ(boss->currentState, &boss->phaseBreak) << "phaseBreak.hitPoints";
    step();
    EXPECT_EQ(boss->currentState, &boss->phaseLeapWindup);
    // Has to stay shorter than phaseBreak.windupTime, otherwise she would already have left the
    // spot being checked.
    run(0.25);
    EXPECT_FLOAT_EQ(boss->x, midX); // waits where she is
    EXPECT_FLOAT_EQ(boss->y, midY);
    ASSERT_TRUE(reach(boss, boss->perchPause, tn.phaseBreak.windupTime + tn.perchLeapFlight + 0.5));
    EXPECT_FLOAT_EQ(boss->x, 576.0f + tn.perchOut); // she is right of the hero: the right perch
    ASSERT_TRUE(reach(boss, boss->bigShots, tn.phaseBreak.pauseTime + 0.5));
    EXPECT_EQ(boss->sprite->name, "Sniper/Left/Kneel");

    clearActors();
    boss = perched(200.0f);
    boss->decisions = boss->tuning().perch.decisionsPerSwoop;
    boss->setState(&boss->decide);
    ASSERT_TRUE(reach(boss, boss->swoop, tn.swoop.windupTime + 0.5));
    // Part of the flight, so the blows below reach her in mid-air with longJump set.
    run(0.5);
    hitTimes(*boss, toPhaseTwo);
    EXPECT_EQ(boss->currentState, &boss->phaseBreak);
    // The state changes on the blow, yet the windup begins only after the landing, so the limit
    // covers the flight that is left.
    ASSERT_TRUE(reach(boss, boss->phaseLeapWindup, tn.swoop.flight + 0.5));
    EXPECT_FLOAT_EQ(boss->x, 216.0f); // the swoop's landing point
    EXPECT_FLOAT_EQ(boss->y, kFloor + 16.0f);
}

TEST_F(SniperTest, SecondPhaseBigShotsSightAndBeam) {
    // Without sound there would be no looping instance to check when the beam starts and stops.
    enableAudio();
    Sniper* boss = perched(200.0f);
    const SniperTuning tn = boss->tuning();
    play->camera.position.x = 400.0f; // the view covers the right perch's muzzle
    // The backdrop layer starts hidden; the beam is expected to show it. It has to exist before
    // the beam does.
    addLayer("SniperBG", false);
    boss->hitPoints = boss->tuning().phaseBreak.hitPoints + 1;
    boss->hurtTimer = 0.0;
    hit(*boss);
    ASSERT_TRUE(
        reach(boss, boss->bigShots,
              tn.phaseBreak.windupTime + tn.perchLeapFlight + tn.phaseBreak.pauseTime + 0.5));
    // Stops at the first shot so that its direction is read fresh from the muzzle.
    ASSERT_TRUE(
        runUntil([&] { return live<BigBullet>().size() == 1u; }, tn.bigShots.interval + 0.5));
    const BigBullet* shot = live<BigBullet>()[0];
    const float mx = boss->facing == Facing::Left ? boss->x - 25.0f : boss->x + 25.0f;
    const float aim = std::atan2((kFloor - 16.0f) - (boss->y - 22.0f), 200.0f - mx);
    EXPECT_NEAR(std::atan2(shot->velocityY, shot->velocityX), aim, 1e-4f);

    ASSERT_TRUE(reach(boss, boss->fingerGun,
                      tn.bigShots.interval * tn.shotsPerRound + tn.bigShots.time +
                          tn.sight.leapWindupTime + tn.sight.leapFlight + tn.sight.pauseTime +
                          0.5));
    EXPECT_FLOAT_EQ(boss->x, 320.0f);
    EXPECT_FLOAT_EQ(boss->y, 64.0f + tn.sight.depth);
    // The side is read after her leap to the centre, since the perch she left decides which way
    // she faces and with it the names of the sight and beam sprites.
    const std::string side = boss->facing == Facing::Left ? "Left" : "Right";
    EXPECT_EQ(boss->sightSprites[5]->name, "Sniper/" + side + "/Sight");
    EXPECT_FLOAT_EQ(boss->sightSprites[5]->y, 64.0f + tn.sight.depth);
    ASSERT_TRUE(reach(boss, boss->blast, tn.sight.fingerGunTime + 0.5));
    ASSERT_NE(boss->blastLoop, nullptr);
    EXPECT_EQ(boss->blastLoop->state, SoundInstance::Playing);
    EXPECT_EQ(boss->sightSprites[0]->name, "Sniper/" + side + "/BlastStart");
    EXPECT_DOUBLE_EQ(play->camera.shake.amplitude, 2.0);
    // After the beam the second phase starts over with the leap back to a perch, which has its own
    // windup, so that is part of the limit. By then the sound, the shake and the beam must have
    // been wound down.
    ASSERT_TRUE(reach(boss, boss->phaseLeap, tn.sight.blastTime + tn.phaseBreak.windupTime + 0.5));
    EXPECT_EQ(boss->blastLoop->state, SoundInstance::Stopped);
    EXPECT_TRUE(map().findLayer("SniperBG")->visible);
    EXPECT_LE(play->camera.shake.timeLeft, 0.0);
    EXPECT_EQ(boss->sightSprites[0]->name, "Sniper/" + side + "/BlastEnd");

    // Taken out of play (a respawn), the backdrop is hidden again.
    boss->onRemove();
    EXPECT_FALSE(map().findLayer("SniperBG")->visible);
}

TEST_F(SniperTest, DefeatDuringTheBeamEndsItAndRunsTheFinale) {
    enableAudio();
    Sniper* boss = perched(200.0f);
    const SniperTuning tn = boss->tuning();
    addLayer("SniperBG", false);
    play->speedrunRunning = true;
    play->speedrunTime = 321.0;
    // A motionless shot away from the hero, placed to see that the finale clears shots still in
    // play.
    play->spawn<BigBullet>(300.0f, 100.0f, 0.0f, 0.0f);
    boss->hitPoints = 1;
    boss->setState(&boss->fingerGun);
    // She is killed in the beam itself, the state with the most to undo: a looping sound, a camera
    // shake and the row of sight sprites.
    ASSERT_TRUE(reach(boss, boss->blast, tn.sight.fingerGunTime + 0.5));
    hit(*boss);
    EXPECT_EQ(boss->currentState, &boss->defeated);
    EXPECT_EQ(boss->blastLoop->state, SoundInstance::Stopped);
    // The backdrop is the one part of the beam that stays on through her defeat.
    EXPECT_TRUE(map().findLayer("SniperBG")->visible);
    EXPECT_LE(play->camera.shake.timeLeft, 0.0);
    EXPECT_EQ(boss->sightSprites[3]->animation, nullptr);
    EXPECT_EQ(boss->sprite->depth, 110);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, boss->tuning().defeat.shieldTime) << "defeat.shieldTime";

    ASSERT_TRUE(reach(boss, boss->streams,
                      tn.defeat.time + tn.defeat.leapFlight + tn.defeat.poseTime + 0.5));
    EXPECT_FLOAT_EQ(boss->y, 64.0f + 64.0f);
    step(); // the first pair leaves at once, level to each side
    auto giants = live<Bullet>();
    ASSERT_EQ(giants.size(), 2u);
    EXPECT_EQ(giants[0]->kind, Bullet::Giant);
    // The ball to the right is the first of the pair and the one to the left the second, with
    // equal and opposite speeds.
    EXPECT_NEAR(giants[0]->vx, boss->tuning().streams.speed, 1e-3f);
    EXPECT_NEAR(giants[1]->vx, -boss->tuning().streams.speed, 1e-3f);
    EXPECT_FLOAT_EQ(giants[0]->startY, 64.0f - 13.5f);

    ASSERT_TRUE(reach(boss, boss->floorBlastState, tn.streams.time + 0.5));
    EXPECT_EQ(boss->blastSprite->name, "SplashBlast/Loop");
    ASSERT_TRUE(reach(boss, boss->aftermath, tn.floorBlast.time + 0.5));
    EXPECT_EQ(boss->blastSprite->name, "SplashBlast/Wave");
    ASSERT_TRUE(reach(boss, boss->dead, tn.death.aftermathTime + tn.death.time + 0.5));
    // Reaching dead must leave nothing flying that could still hurt the hero while he kneels.
    EXPECT_TRUE(live<Bullet>().empty());
    EXPECT_TRUE(live<BigBullet>().empty());
    // Her death stops the run's clock and stores its time, 321, in this stage's slot. That happens
    // as she enters dead, before the arena opens.
    EXPECT_FALSE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[5], 321.0);
    EXPECT_TRUE(play->player->inState(Player::Kneel));
    EXPECT_TRUE(play->arenaLocked);
    ASSERT_TRUE(reach(boss, boss->outro, bosskit::kitTuning.finaleDeadTime + 0.5));
    run(bosskit::kitTuning.finaleOutroTime + 0.1);
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_FALSE(boss->active);
    EXPECT_TRUE(play->player->inState(Player::KneelStand));

    // Beaten for good: coming back into range neither wakes her nor kneels the hero again.
    play->player->enterIdle();
    // Activation is what brings an actor back when it comes into range again. She must refuse it,
    // or the finale would play twice.
    boss->activate();
    EXPECT_FALSE(boss->active);
    run(1.0);
    EXPECT_FALSE(play->player->inState(Player::KneelStand));
    EXPECT_FALSE(play->arenaLocked);
}

TEST_F(SniperTest, HeroDownAtTheEndKeepsTheStageTimeButStillUnlocks) {
    Sniper* boss = perched(200.0f);
    play->speedrunRunning = true;
    play->speedrunTime = 50.0;
    // He is already dying when she reaches dead, so the stage does not count as finished: the
    // clock runs on and no time is stored.
    play->player->setState(play->player->state(Player::Dying));
    // The checks right below run without a step, so this is the work done on entering the state.
    boss->setState(&boss->dead);
    EXPECT_TRUE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[5], 0.0);
    // The arena has to open even then; otherwise the lock would outlast both of them.
    run(bosskit::kitTuning.finaleDeadTime + bosskit::kitTuning.finaleOutroTime + 0.25);
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_FALSE(boss->active);
}

TEST_F(SniperTest, BlueBulletBurstsOnSolidTilesOrAfterTenSeconds) {
    struct Case {
        char cell;
        int mode;
        bool arenaLocked;
        bool stops;
    } cases[] = {
        {'#', 0, false, true},
        {'.', 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        clearActors();
        // With 16 px cells, column 20 covers x 320 to 336 and row 6 covers y 96 to 112, so a
        // bullet at y 104 flies through the middle of this cell. The second row sets it back to
        // open air.
        setCell(20, 6, c.cell);
        BlueBullet* bullet = play->spawn<BlueBullet>(290.0f, 104.0f, 0.0f, 150.0f);
        EXPECT_EQ(bullet->sprite->name, "Sniper/Right/Bullet");
        run(0.25); // reaches x 327.5: inside column 20
        EXPECT_EQ(bullet->currentState == &bullet->poof, c.stops);
        // A bullet that hit the tile goes through its poof and then leaves the scene by itself.
        if (c.stops) {
            EXPECT_TRUE(runUntil([&] { return !inScene(bullet); }, 1.0));
        }
    }
    clearActors();
    // At speed 0 it stays in open air, so nothing but the flight limit can end it.
    BlueBullet* slow = play->spawn<BlueBullet>(300.0f, 104.0f, Pi / 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(slow->rotation, 0.0f);
    // The limit is caught from both sides: still flying 0.1 s before it, and bursting within the
    // 0.2 s after that.
    run(SniperTuning{}.volley.flightLimit - 0.1);
    EXPECT_EQ(slow->currentState, &slow->flying) << "volley.flightLimit";
    ASSERT_TRUE(runUntil([&] { return slow->currentState == &slow->poof; }, 0.2));
    EXPECT_EQ(slow->sprite->name, "Sniper/Right/BulletPoof");
}

TEST_F(SniperTest, BigBulletArmsBesideTheHeroExplodesAndMissesLeaveTheView) {
    makeHero(300.0f, kFloor);
    // Fired level at the height of the hero's chest, so the distance to him is purely horizontal.
    BigBullet* shot = play->spawn<BigBullet>(200.0f, kFloor - 16.0f, 0.0f, 300.0f);
    EXPECT_EQ(shot->sprite->name, "Bullets/Giant");
    ASSERT_TRUE(runUntil([&] { return shot->currentState == &shot->armed; }, 1.0));
    const float stopX = shot->x;
    EXPECT_GT(stopX, 300.0f - std::sqrt(SniperTuning{}.bigShots.armDistance2))
        << "bigShots.armDistance2";
    play->player->x = 100.0f; // the hero runs; the shot stays
    const double armedTime = SniperTuning{}.bigShots.armedTime;
    // Half of the arming time passes first to show that the shot neither follows the hero nor
    // disarms when he runs off. The wait below takes the other half.
    run(0.5 * armedTime);
    EXPECT_FLOAT_EQ(shot->x, stopX);
    ASSERT_TRUE(runUntil([&] { return shot->currentState == &shot->burst; }, 0.5 * armedTime + 0.5))
        << "bigShots.armedTime";
    EXPECT_EQ(shot->sprite->name, "Sniper/Blast");
    EXPECT_FLOAT_EQ(shot->sprite->x, 0.0f);
    ASSERT_TRUE(runUntil([&] { return shot->currentState == &shot->collapse; }, 1.5));
    ASSERT_TRUE(runUntil([&] { return !inScene(shot); }, 2.0));

    // Aimed past the hero: flies on and leaves beyond the widened view without exploding.
    BigBullet* miss = play->spawn<BigBullet>(320.0f, 60.0f, -Pi / 2.0f, 300.0f);
    bool armed = false;
    ASSERT_TRUE(runUntil(
        [&] {
            if (!inScene(miss))
                return true;
            // Latches any state but flying, since a shot that armed and then vanished would look
            // the same at the end. The scene is asked first because a removed shot cannot be read.
            armed = armed || miss->currentState != &miss->flying;
            return false;
        },
        1.0));
    EXPECT_FALSE(armed);
}

} // namespace

namespace {

TEST_F(SniperTest, EveryAnimationSheAndHerShotsPlayIsInTheAtlas) {
    std::vector<std::string> paths = {"Sniper/Shell",
                                      "Sniper/Blast",
                                      "Sniper/BlastCollapse",
                                      "SplashBlast/Loop",
                                      "SplashBlast/Wave",
                                      "Bullets/Giant",
                                      "Particles/Smoke",
                                      "Particles/Explosions/Blue",
                                      "Particles/Explosions/Flash",
                                      "Particles/Explosions/Medium"};
    // 19 names for each side and the 10 paths above make 48 lookups. A new animation in her code
    // has to be added here by hand to be covered.
    for (const char* side : {"Left", "Right"})
        for (const char* name :
             {"Idle", "Taunt", "Jump", "JumpUp", "JumpApex", "JumpLand", "Kneel", "Stand", "Fire",
              "Attack", "Reload", "FingerGun", "FingerGunEnd", "Swing", "Sight", "BlastStart",
              "BlastEnd", "Bullet", "BulletPoof"})
            paths.push_back(std::string("Sniper/") + side + "/" + name);
    // Expectations that do not stop the run, so one pass reports each missing name.
    for (const std::string& path : paths)
        EXPECT_NE(atlas->getAnimation(path), nullptr) << path;
    // Her body can be struck and hurts on touch.
    const qel::Atlas::Animation* idle = atlas->getAnimation("Sniper/Left/Idle");
    // Stops before the frame is read, as a missing animation or one without frames could not be
    // looked into.
    ASSERT_NE(idle, nullptr);
    ASSERT_FALSE(idle->frames.empty());
    EXPECT_NE(idle->frames[0].findHitbox("EnemyHit", 1), nullptr);
}

} // namespace
