#include "bosses/sniper.h"

#include "bosses/boss_kit.h"
#include "engine/sound.h"
#include "game/qorva.h"
#include "game/run_state.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "world/component.h"
#include "world/projectile.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

using arena::kFloor;
constexpr float Pi = std::numbers::pi_v<float>;

// Arena from x 64 to 576 (centre 320), top 64, floor line 208.
class SniperTest : public arena::BossArenaTest {
protected:
    Sniper* makeBoss() { return spawnFromMap<Sniper>("Sniper", 64, 64, 512, 144); }

    HurtResult hit(Sniper& boss) { return boss.hurt(boss.sprite, box(), 2, boss.x, boss.y); }
    void hitTimes(Sniper& boss, int count) {
        for (int i = 0; i < count; ++i) {
            boss.hurtTimer = 0.0;
            hit(boss);
        }
    }

    // A boss that has finished her taunt and stands on her first perch, the hero at hx.
    Sniper* perched(float hx) {
        if (Player* hero = play->player) {
            hero->x = hx;
            hero->y = kFloor;
        } else {
            makeHero(hx, kFloor);
        }
        Sniper* boss = makeBoss();
        step();
        EXPECT_EQ(boss->currentState, &boss->taunting);
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->perchSettle; }, 5.0));
        return boss;
    }

    bool reach(Sniper* boss, const State& state, double seconds) {
        return runUntil([&] { return boss->currentState == &state; }, seconds);
    }

    // The unit draws the boss's generator would give from a seed.
    static std::vector<float> draws(std::uint32_t seed, int count) {
        std::vector<float> values;
        for (int i = 0; i < count; ++i)
            values.push_back(static_cast<float>(bosskit::nextUnit(seed)));
        return values;
    }
};

TEST_F(SniperTest, FactoryBuildsHerWaitingAtTheRightEndOfTheFloor) {
    Sniper* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_FLOAT_EQ(boss->x, 576.0f - 48.0f);
    EXPECT_FLOAT_EQ(boss->y, kFloor);
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_EQ(boss->currentState, &boss->waiting);
    EXPECT_EQ(boss->sprite->name, "Sniper/Left/Idle");
    EXPECT_EQ(boss->randomSeed, 0xbabedeadu);
    EXPECT_FALSE(boss->deactivateOffscreen);
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, 16);
    EXPECT_FLOAT_EQ(boss->blastSprite->x, 320.0f);
    EXPECT_FLOAT_EQ(boss->blastSprite->y, kFloor + 16.0f);
    EXPECT_FLOAT_EQ(boss->sightSprites[0]->x, 320.0f - 224.0f + 16.0f);
    EXPECT_FLOAT_EQ(boss->sightSprites[13]->x, 320.0f - 224.0f + 13.0f * 32.0f + 16.0f);
}

TEST_F(SniperTest, TauntsWhenTheHeroIsInsideTheArena) {
    struct Case {
        float hx, hy;
        bool taunts;
    } cases[] = {
        {112.0f, kFloor, false}, // must be right of left + 48
        {113.0f, kFloor, true},  {575.0f, kFloor, true},         {576.0f, kFloor, false},
        {300.0f, 64.0f, false},  {300.0f, kFloor + 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hx << ", " << c.hy);
        clearActors();
        Player* hero = play->player ? play->player : makeHero(c.hx, c.hy);
        hero->x = c.hx;
        hero->y = c.hy;
        Sniper* boss = makeBoss();
        step();
        EXPECT_EQ(boss->currentState == &boss->taunting, c.taunts);
        EXPECT_EQ(play->arenaLocked, c.taunts);
        EXPECT_EQ(hero->inState(Player::Locked), c.taunts);
        EXPECT_FALSE(boss->hittable);
    }
}

TEST_F(SniperTest, AfterTheTauntSheLeapsToThePerchAwayFromTheHero) {
    struct Case {
        float hx;
        float perchX;
    } cases[] = {{200.0f, 584.0f}, {320.0f, 56.0f}, {500.0f, 56.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hx);
        clearActors();
        Sniper* boss = perched(c.hx);
        EXPECT_TRUE(boss->hittable);
        EXPECT_TRUE(play->player->inState(Player::Idle));
        EXPECT_FLOAT_EQ(boss->x, c.perchX);
        EXPECT_FLOAT_EQ(boss->y, 64.0f);
        EXPECT_EQ(boss->sprite->name, "Sniper/Left/JumpLand");
    }
}

TEST_F(SniperTest, JumpsFollowTheirParabolaAndLandExactly) {
    Sniper* boss = makeBoss();
    boss->setState(&boss->phaseBreak); // a state that does not move her by itself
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
        for (int i = 0; i < 70; ++i) {
            if (boss->stepJump(1.0 / 64.0))
                ++landings;
            ASSERT_TRUE(std::isfinite(boss->y));
            highest = std::min(highest, boss->y);
        }
        EXPECT_EQ(landings, 1);
        EXPECT_NEAR(highest, c.apexY, 0.5f);
        EXPECT_FLOAT_EQ(boss->x, 300.0f);
        EXPECT_FLOAT_EQ(boss->y, c.targetY);
        EXPECT_TRUE(boss->jump.apexReached);
        EXPECT_FALSE(boss->longJump);
    }
    // An apex below both ends would give no parabola: she still lands, never at NaN.
    boss->x = 100.0f;
    boss->y = 64.0f;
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
    const bool firstKneels = bosskit::nextRandom(seed) < 0x80000000u;
    const int swoopAt = boss->tuning().decisionsPerSwoop;
    const int hopsAfter = boss->tuning().hopsAfterVolley;
    struct Case {
        int decisions;
        bool afterVolley;
        int hops;
        const State* expected;
    } cases[] = {
        {swoopAt, false, 0, &boss->swoopWindup}, // the visit after decisionsPerSwoop
        {swoopAt, true, 0, &boss->swoopWindup},
        {0, true, 0, &boss->hopWindup},
        {0, true, hopsAfter - 1, &boss->hopWindup},
        {0, true, hopsAfter, firstKneels ? &boss->kneelAim : &boss->hopWindup},
        {0, false, 0, firstKneels ? &boss->kneelAim : &boss->hopWindup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.decisions << " " << c.afterVolley << " " << c.hops);
        boss->randomSeed = Sniper::Seed;
        boss->decisions = c.decisions;
        boss->afterVolley = c.afterVolley;
        boss->hops = c.hops;
        const State* next = boss->decide.update(0.0);
        EXPECT_EQ(next, c.expected);
        EXPECT_EQ(boss->decisions, c.decisions + 1);
    }
}

TEST_F(SniperTest, VolleyFiresThreeAimedFansThenStands) {
    Sniper* boss = perched(200.0f); // on the right perch, facing Left
    boss->setState(&boss->kneelAim);
    EXPECT_EQ(boss->sprite->name, "Sniper/Left/Kneel");
    ASSERT_TRUE(reach(boss, boss->volley, 1.0));
    const SniperTuning& tn = boss->tuning();
    const auto fanSize = static_cast<std::size_t>(tn.volleyBullets);
    ASSERT_TRUE(runUntil([&] { return live<BlueBullet>().size() == fanSize; }, 1.0))
        << "volleyBullets";
    const auto fan = live<BlueBullet>();
    const float mx = boss->x - 25.0f, my = boss->y - 22.0f;
    const float aim = std::atan2((kFloor - 24.0f) - my, 200.0f - mx);
    for (std::size_t i = 0; i < fan.size(); ++i) {
        const float direction = std::atan2(fan[i]->velocityY, fan[i]->velocityX);
        EXPECT_NEAR(
            std::remainder(direction - (aim - Pi / 4.0f + static_cast<float>(i) * Pi / 16.0f),
                           2.0f * Pi),
            0.0f, 1e-4f);
        EXPECT_NEAR(std::hypot(fan[i]->velocityX, fan[i]->velocityY), boss->tuning().volleySpeed,
                    1e-3f);
    }
    const std::size_t all = fanSize * static_cast<std::size_t>(tn.shotsPerRound);
    ASSERT_TRUE(runUntil([&] { return live<BlueBullet>().size() >= all; },
                         tn.volleyTime * tn.shotsPerRound + 0.2))
        << "volleyBullets, shotsPerRound, volleyTime";
    ASSERT_TRUE(runUntil([&] { return boss->currentState != &boss->volley; }, tn.volleyTime + 0.2));
    EXPECT_EQ(live<BlueBullet>().size(), all) << "volleyBullets, shotsPerRound";
    EXPECT_EQ(boss->sprite->name, "Sniper/Left/Stand");
    EXPECT_TRUE(boss->afterVolley);
}

TEST_F(SniperTest, HopThrowsASeededFanFromTheTopCentreAndReturnsToTheOtherPerch) {
    Sniper* boss = perched(200.0f); // right perch, facing Left
    boss->setState(&boss->hopWindup);
    ASSERT_TRUE(reach(boss, boss->hopToPerch, 2.0));
    // Two draws for each ball of the fan: its speed and its spread.
    const int balls = boss->tuning().fanBalls;
    EXPECT_EQ(boss->randomSeed, [&] {
        std::uint32_t s = Sniper::Seed;
        for (int i = 0; i < 2 * balls; ++i)
            bosskit::nextRandom(s);
        return s;
    }()) << "fanBalls";
    const auto fan = live<Bullet>();
    ASSERT_EQ(fan.size(), static_cast<std::size_t>(balls)) << "fanBalls";
    const std::vector<float> r = draws(Sniper::Seed, 2 * balls);
    for (std::size_t i = 0; i < fan.size(); ++i) {
        SCOPED_TRACE(testing::Message() << i << " (fanBaseSpeed, fanExtraSpeed, fanGravity)");
        EXPECT_EQ(fan[i]->kind, Bullet::Blue);
        EXPECT_FLOAT_EQ(fan[i]->gravity, boss->tuning().fanGravity);
        const float speed = boss->tuning().fanBaseSpeed + boss->tuning().fanExtraSpeed * r[2 * i];
        const float direction = -5.0f * Pi / 8.0f + static_cast<float>(i) * Pi / 32.0f +
                                r[2 * i + 1] * Pi / 64.0f - Pi / 128.0f;
        EXPECT_NEAR(fan[i]->vx, std::cos(direction) * speed, 0.01f);
        EXPECT_NEAR(fan[i]->startX, 320.0f, 0.01f);
        EXPECT_NEAR(fan[i]->startY, 64.0f, 0.01f);
    }
    ASSERT_TRUE(reach(boss, boss->decide, 1.0));
    EXPECT_FLOAT_EQ(boss->x, 56.0f);
    EXPECT_EQ(boss->facing, Facing::Right);
}

// Her signature moves timed against the members that shape them (named in each row's label):
// each state of the move lasts its time, give or take a step; the streams come a pair at a time.
TEST_F(SniperTest, SignatureMovesFollowTheirRecord) {
    const SniperTuning tn;
    struct Row {
        const char* label;
        State Sniper::*from; // the state the move is started from
        State Sniper::*move; // the state that is timed
        double seconds;
    };
    const Row rows[] = {
        {"hop to the top centre (hopWindupTime, hopFlight)", &Sniper::hopWindup,
         &Sniper::hopToCentre, tn.hopFlight},
        {"hop on to the other perch (hopFlight)", &Sniper::hopWindup, &Sniper::hopToPerch,
         tn.hopFlight},
        {"kneel and aim (kneelAimTime)", &Sniper::kneelAim, &Sniper::kneelAim, tn.kneelAimTime},
        {"swoop at the hero (decisionsPerSwoop, swoopWindupTime, swoopFlight)", &Sniper::decide,
         &Sniper::swoop, tn.swoopFlight},
        {"strike after the swoop (strikeTime)", &Sniper::decide, &Sniper::strike, tn.strikeTime},
        {"reload after the strike (strikeRecoverTime)", &Sniper::decide, &Sniper::strikeRecover,
         tn.strikeRecoverTime},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        clearActors();
        Sniper* boss = perched(200.0f);
        boss->decisions = row.from == &Sniper::decide ? tn.decisionsPerSwoop : 0;
        boss->setState(&(boss->*row.from));
        State& timed = boss->*row.move;
        ASSERT_TRUE(reach(boss, timed, 3.0 * tn.swoopFlight)) << "never reached";
        int steps = 0;
        while (boss->currentState == &timed && steps < 600) {
            step();
            ++steps;
        }
        // A state set from outside the step is timed from the step after it.
        EXPECT_NEAR(steps / 60.0, row.seconds, 0.02 * row.seconds + 2.5 / 60.0);
    }
    {
        SCOPED_TRACE("the final streams (streamSweepFrom, streamInterval, streamSpeed)");
        clearActors();
        Sniper* boss = perched(200.0f);
        boss->setState(&boss->streams);
        const int steps = static_cast<int>(0.25 * tn.streamSweepFrom * 60.0);
        for (int i = 0; i < steps; ++i)
            step();
        const auto giants = live<Bullet>();
        // A pair at once, then one on the first step after each streamInterval, level to both
        // sides until the sweep.
        const double every = std::ceil(tn.streamInterval * 60.0);
        const double pairs = 1.0 + std::floor((steps - 1) / every);
        EXPECT_NEAR(static_cast<double>(giants.size()), 2.0 * pairs, 2.0);
        for (const Bullet* giant : giants)
            EXPECT_NEAR(std::fabs(giant->vx), tn.streamSpeed, 0.01f * tn.streamSpeed);
    }
}

TEST_F(SniperTest, SwoopLandsBesideTheHeroStrikesAndReturns) {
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
        boss->decisions = boss->tuning().decisionsPerSwoop;
        boss->setState(&boss->decide);
        ASSERT_TRUE(reach(boss, boss->swoop, 1.0));
        EXPECT_TRUE(boss->longJump);
        ASSERT_TRUE(reach(boss, boss->strike, 2.0));
        EXPECT_FLOAT_EQ(boss->x, c.landX);
        EXPECT_FLOAT_EQ(boss->y, c.landY);
        EXPECT_EQ(boss->facing, c.landX > c.hx ? Facing::Left : Facing::Right);
        ASSERT_TRUE(reach(boss, boss->perchSettle, 5.0));
        EXPECT_FLOAT_EQ(boss->y, 64.0f);
        EXPECT_FLOAT_EQ(boss->x, c.landX > 320.0f ? 584.0f : 56.0f);
        EXPECT_EQ(boss->facing, boss->x < 320.0f ? Facing::Right : Facing::Left);
    }
}

TEST_F(SniperTest, HitsAreTimedAndAdvanceTheSeed) {
    Sniper* boss = perched(200.0f);
    const std::uint32_t seed = boss->randomSeed;
    EXPECT_EQ(hit(*boss), HurtResult::Hurt);
    std::uint32_t expected = seed;
    bosskit::nextRandom(expected);
    EXPECT_EQ(boss->randomSeed, expected);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, bosskit::kitTuning.woundShieldTime);
    EXPECT_DOUBLE_EQ(boss->sprite->flashTimer, bosskit::kitTuning.woundFlashTime);
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints - 1);
    // No box name makes her block.
    boss->hurtTimer = 0.0;
    EXPECT_EQ(boss->hurt(boss->sprite, box("EnemyBlock"), 2, 0.0f, 0.0f), HurtResult::Hurt);
}

TEST_F(SniperTest, PhaseTwoHitBreaksMidHopAndFinishesASwoopFirst) {
    Sniper* boss = perched(200.0f);
    boss->setState(&boss->hopWindup);
    ASSERT_TRUE(reach(boss, boss->hopToCentre, 1.0));
    run(0.2);
    const float midX = boss->x, midY = boss->y;
    const int toPhaseTwo = boss->tuning().maxHitPoints - boss->tuning().phaseTwoHitPoints;
    hitTimes(*boss, toPhaseTwo);
    EXPECT_EQ(boss->currentState, &boss->phaseBreak) << "phaseTwoHitPoints";
    step();
    EXPECT_EQ(boss->currentState, &boss->phaseLeapWindup);
    run(0.25);
    EXPECT_FLOAT_EQ(boss->x, midX); // waits where she is
    EXPECT_FLOAT_EQ(boss->y, midY);
    ASSERT_TRUE(reach(boss, boss->perchPause, 2.0));
    EXPECT_FLOAT_EQ(boss->x, 584.0f); // she is right of the hero: the right perch
    ASSERT_TRUE(reach(boss, boss->bigShots, 2.0));
    EXPECT_EQ(boss->sprite->name, "Sniper/Left/Kneel");

    clearActors();
    boss = perched(200.0f);
    boss->decisions = boss->tuning().decisionsPerSwoop;
    boss->setState(&boss->decide);
    ASSERT_TRUE(reach(boss, boss->swoop, 1.0));
    run(0.5);
    hitTimes(*boss, toPhaseTwo);
    EXPECT_EQ(boss->currentState, &boss->phaseBreak);
    ASSERT_TRUE(reach(boss, boss->phaseLeapWindup, 2.0));
    EXPECT_FLOAT_EQ(boss->x, 216.0f); // the swoop's landing point
    EXPECT_FLOAT_EQ(boss->y, kFloor + 16.0f);
}

TEST_F(SniperTest, SecondPhaseBigShotsSightAndBeam) {
    enableAudio();
    Sniper* boss = perched(200.0f);
    play->camera.position.x = 400.0f; // the view covers the right perch's muzzle
    addLayer("SniperBG", false);
    boss->hitPoints = boss->tuning().phaseTwoHitPoints + 1;
    boss->hurtTimer = 0.0;
    hit(*boss);
    ASSERT_TRUE(reach(boss, boss->bigShots, 4.0));
    ASSERT_TRUE(runUntil([&] { return live<BigBullet>().size() == 1u; }, 1.0));
    const BigBullet* shot = live<BigBullet>()[0];
    const float mx = boss->facing == Facing::Left ? boss->x - 25.0f : boss->x + 25.0f;
    const float aim = std::atan2((kFloor - 16.0f) - (boss->y - 22.0f), 200.0f - mx);
    EXPECT_NEAR(std::atan2(shot->velocityY, shot->velocityX), aim, 1e-4f);

    ASSERT_TRUE(reach(boss, boss->fingerGun, 8.0));
    EXPECT_FLOAT_EQ(boss->x, 320.0f);
    EXPECT_FLOAT_EQ(boss->y, 144.0f);
    const std::string side = boss->facing == Facing::Left ? "Left" : "Right";
    EXPECT_EQ(boss->sightSprites[5]->name, "Sniper/" + side + "/Sight");
    EXPECT_FLOAT_EQ(boss->sightSprites[5]->y, 144.0f);
    ASSERT_TRUE(reach(boss, boss->blast, 3.0));
    ASSERT_NE(boss->blastLoop, nullptr);
    EXPECT_EQ(boss->blastLoop->state, SoundInstance::Playing);
    EXPECT_EQ(boss->sightSprites[0]->name, "Sniper/" + side + "/BlastStart");
    EXPECT_DOUBLE_EQ(play->camera.shake.amplitude, 2.0);
    ASSERT_TRUE(reach(boss, boss->phaseLeap, 3.0));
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
    addLayer("SniperBG", false);
    play->speedrunRunning = true;
    play->speedrunTime = 321.0;
    play->spawn<BigBullet>(300.0f, 100.0f, 0.0f, 0.0f);
    boss->hitPoints = 1;
    boss->setState(&boss->fingerGun);
    ASSERT_TRUE(reach(boss, boss->blast, 3.0));
    hit(*boss);
    EXPECT_EQ(boss->currentState, &boss->defeated);
    EXPECT_EQ(boss->blastLoop->state, SoundInstance::Stopped);
    EXPECT_TRUE(map().findLayer("SniperBG")->visible);
    EXPECT_LE(play->camera.shake.timeLeft, 0.0);
    EXPECT_EQ(boss->sightSprites[3]->animation, nullptr);
    EXPECT_EQ(boss->sprite->depth, 110);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, boss->tuning().deathShieldTime) << "deathShieldTime";

    ASSERT_TRUE(reach(boss, boss->streams, 3.0));
    EXPECT_FLOAT_EQ(boss->y, 64.0f + 64.0f);
    step(); // the first pair leaves at once, level to each side
    auto giants = live<Bullet>();
    ASSERT_EQ(giants.size(), 2u);
    EXPECT_EQ(giants[0]->kind, Bullet::Giant);
    EXPECT_NEAR(giants[0]->vx, boss->tuning().streamSpeed, 1e-3f);
    EXPECT_NEAR(giants[1]->vx, -boss->tuning().streamSpeed, 1e-3f);
    EXPECT_FLOAT_EQ(giants[0]->startY, 64.0f - 13.5f);

    ASSERT_TRUE(reach(boss, boss->floorBlastState, 6.0));
    EXPECT_EQ(boss->blastSprite->name, "SplashBlast/Loop");
    ASSERT_TRUE(reach(boss, boss->aftermath, 2.0));
    EXPECT_EQ(boss->blastSprite->name, "SplashBlast/Wave");
    ASSERT_TRUE(reach(boss, boss->dead, 3.0));
    EXPECT_TRUE(live<Bullet>().empty());
    EXPECT_TRUE(live<BigBullet>().empty());
    EXPECT_FALSE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[5], 321.0);
    EXPECT_TRUE(play->player->inState(Player::Kneel));
    EXPECT_TRUE(play->arenaLocked);
    ASSERT_TRUE(reach(boss, boss->outro, 1.0));
    run(5.6);
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_FALSE(boss->active);
    EXPECT_TRUE(play->player->inState(Player::KneelStand));

    // Beaten for good: coming back into range neither wakes her nor kneels the hero again.
    play->player->enterIdle();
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
    play->player->setState(play->player->state(Player::Dying));
    boss->setState(&boss->dead);
    EXPECT_TRUE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[5], 0.0);
    run(6.0);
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
        setCell(20, 6, c.cell);
        BlueBullet* bullet = play->spawn<BlueBullet>(290.0f, 104.0f, 0.0f, 150.0f);
        EXPECT_EQ(bullet->sprite->name, "Sniper/Right/Bullet");
        run(0.25); // reaches x 327.5: inside column 20
        EXPECT_EQ(bullet->currentState == &bullet->poof, c.stops);
        if (c.stops) {
            EXPECT_TRUE(runUntil([&] { return !inScene(bullet); }, 1.0));
        }
    }
    clearActors();
    BlueBullet* slow = play->spawn<BlueBullet>(300.0f, 104.0f, Pi / 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(slow->rotation, 0.0f);
    run(9.9);
    EXPECT_EQ(slow->currentState, &slow->flying);
    ASSERT_TRUE(runUntil([&] { return slow->currentState == &slow->poof; }, 0.2));
    EXPECT_EQ(slow->sprite->name, "Sniper/Right/BulletPoof");
}

TEST_F(SniperTest, BigBulletArmsBesideTheHeroExplodesAndMissesLeaveTheView) {
    makeHero(300.0f, kFloor);
    BigBullet* shot = play->spawn<BigBullet>(200.0f, kFloor - 16.0f, 0.0f, 300.0f);
    EXPECT_EQ(shot->sprite->name, "Bullets/Giant");
    ASSERT_TRUE(runUntil([&] { return shot->currentState == &shot->armed; }, 1.0));
    const float stopX = shot->x;
    EXPECT_GT(stopX, 300.0f - 32.0f);
    play->player->x = 100.0f; // the hero runs; the shot stays
    run(1.0);
    EXPECT_FLOAT_EQ(shot->x, stopX);
    ASSERT_TRUE(runUntil([&] { return shot->currentState == &shot->burst; }, 1.5));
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
    for (const char* side : {"Left", "Right"})
        for (const char* name :
             {"Idle", "Taunt", "Jump", "JumpUp", "JumpApex", "JumpLand", "Kneel", "Stand", "Fire",
              "Attack", "Reload", "FingerGun", "FingerGunEnd", "Swing", "Sight", "BlastStart",
              "BlastEnd", "Bullet", "BulletPoof"})
            paths.push_back(std::string("Sniper/") + side + "/" + name);
    for (const std::string& path : paths)
        EXPECT_NE(atlas->getAnimation(path), nullptr) << path;
    // Her body can be struck and hurts on touch.
    const qel::Atlas::Animation* idle = atlas->getAnimation("Sniper/Left/Idle");
    ASSERT_NE(idle, nullptr);
    ASSERT_FALSE(idle->frames.empty());
    EXPECT_NE(idle->frames[0].findHitbox("EnemyHit", 1), nullptr);
}

} // namespace
