// The club DJ's three fighters: their release, attack cycles, hit rule and deaths, and the
// Cogsmith's cog.
#include "bosses/club_fighters.h"
#include "tests/bosses/club_fixture.h"
#include "tests/support/distinct_record.h"
#include "world/projectile.h"

#include <cmath>
#include <functional>

namespace {

using ctest::kFloor;
using ctest::kLeft;
using ctest::kRight;
using ctest::kTop;
const ClubFightersTuning kTuning{};

class FightersTest : public ctest::ClubTest {
protected:
    template <class T>
    T* fighter() {
        return play->spawn<T>(kLeft, kTop, kRight, kFloor);
    }
    template <class T>
    T* fighter(const ClubFightersTuning& t) {
        return play->spawn<T>(kLeft, kTop, kRight, kFloor, t);
    }
    static HurtResult hit(Actor& a, int kind = 2) {
        return a.hurt(nullptr, box("EnemyHit"), kind, 0.0f, 0.0f);
    }
};

// --- Shared hit rule ----------------------------------------------------------------------------

TEST_F(FightersTest, ItsCountedHitsBeatEachFighter) {
    Cogsmith* cogsmith = fighter<Cogsmith>();
    OliviaNinjaJohn* olivia = fighter<OliviaNinjaJohn>();
    DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>();
    struct Entry {
        Actor* actor;
        const bool* defeated;
        State* dying;
    } entries[] = {{cogsmith, &cogsmith->defeated, &cogsmith->dying},
                   {olivia, &olivia->defeated, &olivia->dying},
                   {defender, &defender->defeated, &defender->dying}};
    for (const Entry& e : entries) {
        SCOPED_TRACE(testing::Message() << e.dying->name << " (maxHitPoints, flashTime)");
        EXPECT_EQ(hit(*e.actor), HurtResult::Ignored) << "not hittable before the release";
        e.actor->release(2.0);
        for (int kind : {0, 5, -1})
            EXPECT_EQ(hit(*e.actor, kind), HurtResult::Ignored) << kind;
        for (int n = 1; n < kTuning.maxHitPoints; ++n) {
            EXPECT_EQ(hit(*e.actor, 1 + n % 4), HurtResult::Hurt);
            EXPECT_EQ(hit(*e.actor), HurtResult::Ignored) << "while the hurt timer runs";
            EXPECT_DOUBLE_EQ(e.actor->hurtTimer, kTuning.flashTime);
            e.actor->hurtTimer = 0.0;
        }
        EXPECT_FALSE(*e.defeated);
        EXPECT_EQ(hit(*e.actor), HurtResult::Killed);
        EXPECT_EQ(e.actor->currentState, e.dying);
        EXPECT_TRUE(*e.defeated);
        EXPECT_EQ(hit(*e.actor), HurtResult::Killed) << "further hits while dying";
    }
}

// --- Cogsmith -----------------------------------------------------------------------------------

TEST_F(FightersTest, CogsmithWhipsExactlyWhenHisWaitEndsAndFlipsAfterwards) {
    Cogsmith* cogsmith = fighter<Cogsmith>();
    placeHero(cogsmith->x, kFloor); // no side: nothing turns him during the whip
    run(1.0);
    EXPECT_FLOAT_EQ(cogsmith->x, 224.0f) << "dormant until released";
    cogsmith->release(2.0);
    run(2.0, 1.0 / 64.0);
    SCOPED_TRACE("whip.time");
    EXPECT_EQ(cogsmith->currentState, &cogsmith->wait);
    step(1.0 / 64.0);
    EXPECT_EQ(cogsmith->currentState, &cogsmith->whip);
    EXPECT_EQ(animationOf(cogsmith->sprite), "Cogsmith/Right/Whip");
    ASSERT_TRUE(runUntil([&] { return cogsmith->currentState == &cogsmith->walkAway; },
                         kTuning.whip.time + 0.2));
    EXPECT_EQ(cogsmith->facing, Facing::Left) << "facing none flips to Left";
}

TEST_F(FightersTest, CogsmithIdleKeepsHisDistance) {
    struct Case {
        float d;
        State Cogsmith::*next;
        Facing facing;
    } cases[] = {
        {kTuning.walk.toRange, &Cogsmith::idle, Facing::Right},
        {kTuning.walkAway.range, &Cogsmith::idle, Facing::Right},
        {kTuning.walk.toRange + 0.5f, &Cogsmith::walk, Facing::Right},
        {-kTuning.walk.toRange - 16.0f, &Cogsmith::walk, Facing::Left},
        {kTuning.walkAway.range - 0.5f, &Cogsmith::walkAway, Facing::Left},
        {-10.0f, &Cogsmith::walkAway, Facing::Right},
        {-0.5f * (kTuning.walkAway.range + kTuning.walk.toRange), &Cogsmith::reverse, Facing::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "walk.toRange, walkAway.range: " << c.d);
        Cogsmith* cogsmith = fighter<Cogsmith>();
        cogsmith->facing = Facing::Right;
        cogsmith->release(0.0);
        cogsmith->setState(&cogsmith->idle);
        placeHero(cogsmith->x + c.d, kFloor);
        step();
        EXPECT_EQ(cogsmith->currentState, &((*cogsmith).*(c.next)));
        EXPECT_EQ(cogsmith->facing, c.facing);
        cogsmith->pendingRemoval = true;
        play->purgeRemoved();
    }
}

TEST_F(FightersTest, CogsmithWalksUpToWhippingRange) {
    Cogsmith* cogsmith = fighter<Cogsmith>();
    cogsmith->release(0.0);
    cogsmith->facing = Facing::Right;
    cogsmith->setState(&cogsmith->walk);
    placeHero(cogsmith->x + 100.0f, kFloor);
    const float start = cogsmith->x;
    ASSERT_TRUE(runUntil([&] { return cogsmith->currentState == &cogsmith->whip; }, 2.0));
    EXPECT_LT(hero->x - cogsmith->x, cogsmith->tuning().walk.whipRange) << "walk.whipRange";
    EXPECT_GT(hero->x - cogsmith->x,
              cogsmith->tuning().walk.whipRange - 2.0f * kTuning.walk.speed * ctest::kStep)
        << "walk.whipRange, walk.speed";
    EXPECT_GT(cogsmith->x, start);
}

TEST_F(FightersTest, CogsmithBacksOffAndThrowsACogOnceTheHeroIsFar) {
    Cogsmith* cogsmith = fighter<Cogsmith>();
    cogsmith->release(0.0);
    cogsmith->facing = Facing::Right;
    cogsmith->setState(&cogsmith->walkAway);
    placeHero(cogsmith->x - 100.0f, kFloor);
    ASSERT_TRUE(runUntil([&] { return cogsmith->currentState == &cogsmith->throwCog; }, 2.0));
    EXPECT_GT(cogsmith->x - hero->x, cogsmith->tuning().walkAway.throwRange);
    ASSERT_TRUE(runUntil([&] { return !live<Cog>().empty(); }, 1.0));
    // He turned to face the hero before throwing.
    Cog* cog = live<Cog>()[0];
    EXPECT_EQ(cog->facing, Facing::Left);
    EXPECT_EQ(animationOf(cog->sprite), "Cogsmith/Left/Cog");
    EXPECT_EQ(cogsmith->currentState, &cogsmith->throwFinish);
}

TEST_F(FightersTest, CogsmithTurnsAtAWallWhileBackingOff) {
    Cogsmith* cogsmith = fighter<Cogsmith>();
    cogsmith->release(0.0);
    cogsmith->facing = Facing::Left;
    cogsmith->x = 30.0f;
    cogsmith->setState(&cogsmith->walkAway);
    placeHero(100.0f, kFloor);
    ASSERT_TRUE(runUntil([&] { return cogsmith->currentState == &cogsmith->reverse; }, 1.0));
    EXPECT_FLOAT_EQ(cogsmith->x, 22.0f);
    EXPECT_EQ(cogsmith->facing, Facing::Right);
    EXPECT_EQ(cogsmith->afterReverse, &cogsmith->walk);
    ASSERT_TRUE(runUntil([&] { return cogsmith->currentState != &cogsmith->reverse; }, 1.0));
    EXPECT_EQ(cogsmith->afterReverse, nullptr);
}

TEST_F(FightersTest, CogsmithDiesRisingAndTakesHisCogsWithHim) {
    enableAudio();
    Cogsmith* cogsmith = fighter<Cogsmith>();
    ASSERT_NE(cogsmith->explosionLoop, nullptr);
    cogsmith->release(0.0);
    play->spawn<Cog>(200.0f, 150.0f, Facing::Left);
    cogsmith->health = 1;
    ASSERT_EQ(hit(*cogsmith), HurtResult::Killed);
    EXPECT_EQ(cogsmith->explosionLoop->state, SoundInstance::Playing);
    EXPECT_EQ(animationOf(cogsmith->sprite), "Cogsmith/Right/Hurt");
    SCOPED_TRACE("death.lift, death.liftTime, death.time");
    run(kTuning.death.liftTime);
    EXPECT_NEAR(cogsmith->sprite->y, -kTuning.death.lift, 0.04 * kTuning.death.lift);
    ASSERT_TRUE(runUntil([&] { return cogsmith->currentState == &cogsmith->dead; },
                         kTuning.death.time - kTuning.death.liftTime + 0.2));
    EXPECT_EQ(cogsmith->explosionLoop->state, SoundInstance::Stopped);
    EXPECT_EQ(cogsmith->sprite->animation, nullptr);
    EXPECT_TRUE(live<Cog>().empty());
}

TEST_F(FightersTest, CogFliesOutSlowsAndComesBack) {
    SCOPED_TRACE("cog.speedX, cog.brake");
    const ClubFightersTuning& t = kTuning;
    // It turns once the brake has eaten its speed, cogSpeedX² / (2 cogBrake) px out; the view
    // stands over the middle of the way so that it stays in view.
    const double turnTime = t.cog.speedX / t.cog.brake;
    const float way = t.cog.speedX * t.cog.speedX / (2.0f * t.cog.brake);
    play->camera.position = {1000.0f + way / 2.0f, 50.0f, 0.0f};
    Tilemap& map = *play->tilemap.entry()->content;
    map.layers.erase("Collision"); // open air
    Cog* cog = play->spawn<Cog>(1000.0f, 100.0f, Facing::Right);
    EXPECT_FLOAT_EQ(cog->vx, t.cog.speedX);
    EXPECT_FLOAT_EQ(cog->vy, -t.cog.speedUp);
    EXPECT_FLOAT_EQ(cog->ax, -t.cog.brake);
    const int steps = static_cast<int>(std::ceil((turnTime + 1.0) / ctest::kStep));
    float furthest = cog->x;
    for (int i = 0; i < steps; ++i) {
        step();
        furthest = std::max(furthest, cog->x);
        cog->y = 100.0f; // held level so it stays in view
        cog->vy = 0.0f;
    }
    EXPECT_NEAR(cog->vx, t.cog.speedX - t.cog.brake * static_cast<float>(steps * ctest::kStep),
                0.5f)
        << "braked the whole way, and back";
    EXPECT_NEAR(furthest, 1000.0f + way, 3.0f) << "stops moving right after " << turnTime << " s";
    EXPECT_LT(cog->x, furthest);
}

TEST_F(FightersTest, CogBouncesOnTheFloorBurstsOnWallsAndDiesToAnyHit) {
    Cog* bouncing = play->spawn<Cog>(200.0f, 191.5f, Facing::Right);
    bouncing->vy = 60.0f;
    step();
    EXPECT_LT(bouncing->vy, 0.0f);
    EXPECT_FLOAT_EQ(bouncing->y, kFloor);

    play->camera.position.x = 200.0f; // the wall in view
    Cog* walled = play->spawn<Cog>(20.0f, 150.0f, Facing::Left);
    const std::size_t before = play->particles.particles.size();
    step();
    EXPECT_FALSE(inScene(walled));
    EXPECT_EQ(play->particles.particles.size(), before + 3);

    Cog* struck = play->spawn<Cog>(200.0f, 150.0f, Facing::Right);
    EXPECT_EQ(struck->hurt(nullptr, box("Anything"), 0, 200.0f, 150.0f), HurtResult::Killed);
    EXPECT_TRUE(struck->pendingRemoval);

    play->camera.position.x = 240.0f;
    Cog* away = play->spawn<Cog>(play->camera.position.x + 199.0f, 150.0f, Facing::Right);
    step();
    EXPECT_FALSE(inScene(away)) << "off the view";
}

// --- Olivia -------------------------------------------------------------------------------------

TEST_F(FightersTest, OliviaLeapsToTheCeilingCrawlsAboveTheHeroAndDrops) {
    OliviaNinjaJohn* olivia = fighter<OliviaNinjaJohn>();
    placeHero(olivia->x, kFloor);
    olivia->release(2.0);
    run(2.0, 1.0 / 64.0);
    EXPECT_EQ(olivia->currentState, &olivia->wait);
    step(1.0 / 64.0);
    EXPECT_EQ(olivia->currentState, &olivia->jumpUp);
    EXPECT_EQ(animationOf(olivia->sprite), "Olivia/Right/Jump");
    ASSERT_TRUE(runUntil([&] { return olivia->currentState == &olivia->grab; }, 1.5));
    EXPECT_FLOAT_EQ(olivia->y, kTop) << "set on the ceiling though the ease ends 8 px lower";
    ASSERT_TRUE(runUntil([&] { return olivia->currentState == &olivia->crawl; }, 0.5));
    // Right under her: she throws on the first crawl step.
    step();
    EXPECT_EQ(olivia->currentState, &olivia->throwStar);
    const std::vector<Shuriken*> stars = live<Shuriken>();
    ASSERT_EQ(stars.size(), 1u);
    EXPECT_FLOAT_EQ(stars[0]->vx, 0.0f);
    EXPECT_GT(stars[0]->vy, 10.0f) << "dropped downwards, falling";
    EXPECT_FLOAT_EQ(stars[0]->gravity, ClubFightersTuning{}.star.gravity);
    EXPECT_TRUE(stars[0]->collides);
}

TEST_F(FightersTest, OliviaCrawlSpeedIsQuantised) {
    struct Case {
        float d, speed;
    } cases[] = {{200.0f, 74.0f}, {-200.0f, -86.0f}, {10.0f, 10.0f}, {-10.0f, -22.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        OliviaNinjaJohn* olivia = fighter<OliviaNinjaJohn>();
        olivia->release(0.0);
        olivia->setState(&olivia->crawl);
        olivia->x = 240.0f;
        olivia->y = kTop;
        placeHero(240.0f + c.d, kFloor);
        step();
        EXPECT_NEAR(olivia->x - 240.0f, c.speed / 60.0f, 1e-4);
        olivia->pendingRemoval = true;
        play->purgeRemoved();
    }
}

TEST_F(FightersTest, OliviaThrowsAtTheCrawlLimitsAndFallsWhenHit) {
    OliviaNinjaJohn* olivia = fighter<OliviaNinjaJohn>();
    olivia->release(0.0);
    olivia->setState(&olivia->crawl);
    olivia->x = kRight - 17.0f;
    olivia->y = kTop;
    placeHero(kRight + 200.0f, kFloor);
    step();
    EXPECT_EQ(olivia->currentState, &olivia->throwStar);
    EXPECT_FLOAT_EQ(olivia->x, kRight - 16.0f);
    // She keeps throwing every second while the hero stays on that side.
    ASSERT_TRUE(runUntil([&] { return olivia->currentState == &olivia->crawl; }, 1.1));
    step();
    EXPECT_EQ(olivia->currentState, &olivia->throwStar);

    // A hit while crawling or throwing knocks her down; the stars already dropped fall on.
    ASSERT_EQ(hit(*olivia), HurtResult::Hurt);
    EXPECT_EQ(olivia->currentState, &olivia->fall);
    EXPECT_FALSE(live<Shuriken>().empty());
    ASSERT_TRUE(runUntil([&] { return olivia->currentState == &olivia->land; }, 1.0));
    EXPECT_FLOAT_EQ(olivia->y, kFloor);
    ASSERT_TRUE(runUntil([&] { return olivia->currentState == &olivia->jumpUp; }, 2.2));

    // Elsewhere a hit only hurts.
    olivia->hurtTimer = 0.0;
    EXPECT_EQ(hit(*olivia), HurtResult::Hurt);
    EXPECT_EQ(olivia->currentState, &olivia->jumpUp);
    EXPECT_EQ(olivia->facing, Facing::None);
}

// --- Defender -----------------------------------------------------------------------------------

TEST_F(FightersTest, DefenderMovesFirstAfterItsIdleWhateverTheDelay) {
    DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>();
    placeHero(100.0f, kFloor);
    defender->release(5.0);
    EXPECT_TRUE(defender->hittable);
    run(1.6);
    EXPECT_EQ(defender->currentState, &defender->idle);
    ASSERT_TRUE(runUntil([&] { return defender->currentState != &defender->idle; }, 0.05));
    EXPECT_EQ(defender->currentState, &defender->jumpStart) << "facing none: never back";
}

TEST_F(FightersTest, DefenderJumpsByTheHerosDistance) {
    struct Case {
        float startX, heroX, targetX, apexY;
        double duration;
    };
    const ClubFightersTuning& t = kTuning;
    const float shortRise = kFloor - t.jump.shortRise;
    const float near = 0.6f * t.jump.longRange; // within the long jump's range
    const float wall = 0.5f * t.jump.shortRoom; // closer to a wall than a short jump's room
    const Case cases[] = {
        // Far: to the midpoint.
        {256.0f, 256.0f - t.jump.longRange - 20.0f, 256.0f - 0.5f * (t.jump.longRange + 20.0f),
         kFloor - t.jump.longRise, t.jump.longTime},
        // Near, hero left: away, to the right; hero right: away, to the left.
        {256.0f, 256.0f - near, 256.0f + t.jump.shortDistance, shortRise, t.jump.shortTime},
        {256.0f, 256.0f + near, 256.0f - t.jump.shortDistance, shortRise, t.jump.shortTime},
        // A wall within the room behind: toward the hero.
        {kRight - wall, kRight - wall - near, kRight - wall - t.jump.shortDistance, shortRise,
         t.jump.shortTime},
        {kLeft + wall, kLeft + wall + near, kLeft + wall + t.jump.shortDistance, shortRise,
         t.jump.shortTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "jump.longRange, jump.longRise, jump.longTime, jump.shortRoom, "
                        "jump.shortDistance, jump.shortRise, jump.shortTime: hero at "
                     << c.heroX);
        DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>();
        defender->x = c.startX;
        defender->release(0.0);
        defender->setState(&defender->jumpStart);
        placeHero(c.heroX, kFloor);
        ASSERT_TRUE(runUntil([&] { return defender->currentState == &defender->jump; }, 0.5));
        EXPECT_FLOAT_EQ(defender->flight.targetX, c.targetX);
        EXPECT_FLOAT_EQ(defender->flight.apexY, c.apexY);
        EXPECT_DOUBLE_EQ(defender->flight.duration, c.duration);
        EXPECT_EQ(animationOf(defender->sprite).rfind("Defender/", 0), 0u);
        defender->pendingRemoval = true;
        play->purgeRemoved();
    }
}

TEST_F(FightersTest, DefenderLevelJumpPeaksHalfwayAndShowsItsApexOnTheWayUp) {
    DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>();
    defender->facing = Facing::Right;
    defender->startJump(defender->x + 100.0f, defender->y, defender->y - 40.0f, 1.0);
    EXPECT_EQ(animationOf(defender->sprite), "Defender/Right/JumpUp");
    const float startX = defender->x;
    // The kit calls the apex at its share of the way to the peak, half way through a level jump.
    SCOPED_TRACE("KitTuning::jumpApexCall");
    const double call = 0.5 * static_cast<double>(bosskit::kitTuning.jumpApexCall);
    EXPECT_FALSE(defender->advanceJump(call - 0.01));
    EXPECT_FALSE(defender->flight.apexReached);
    EXPECT_FALSE(defender->advanceJump(0.02));
    EXPECT_TRUE(defender->flight.apexReached);
    EXPECT_EQ(animationOf(defender->sprite), "Defender/Right/JumpApex");
    EXPECT_FALSE(defender->advanceJump(0.5 - call - 0.01));
    EXPECT_NEAR(defender->x, startX + 50.0f, 1e-3);
    EXPECT_NEAR(defender->y, kFloor - 40.0f, 1e-3);
    EXPECT_TRUE(defender->advanceJump(0.6));
    EXPECT_FLOAT_EQ(defender->x, startX + 100.0f);
    EXPECT_FLOAT_EQ(defender->y, kFloor);
    EXPECT_FALSE(defender->advanceJump(0.1)) << "a finished jump reports nothing";

    // Uneven ends: the path still peaks at the apex.
    defender->startJump(defender->x + 40.0f, kFloor - 20.0f, kFloor - 60.0f, 1.0);
    float top = defender->y;
    while (!defender->advanceJump(0.01))
        top = std::min(top, defender->y);
    EXPECT_NEAR(top, kFloor - 60.0f, 0.2f);
    EXPECT_FLOAT_EQ(defender->y, kFloor - 20.0f);
}

TEST_F(FightersTest, DefenderFiresTwoSweepsNearTheHeroThenIdles) {
    DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>();
    defender->release(0.0);
    defender->facing = Facing::Right;
    placeHero(defender->x + 40.0f, kFloor);
    defender->startJump(defender->x + 10.0f, kFloor, kFloor - 32.0f, 0.3);
    defender->setState(&defender->jump);
    ASSERT_TRUE(runUntil([&] { return defender->currentState == &defender->laserStart; }, 0.5));
    EXPECT_EQ(defender->shots, kTuning.laser.shots) << "laser.shots";
    ASSERT_TRUE(runUntil([&] { return defender->currentState == &defender->laser; }, 1.1));
    EXPECT_EQ(animationOf(defender->sprite), "Defender/Right/Laser");

    // The hero slips round: the second sweep is re-aimed.
    placeHero(defender->x - 40.0f, kFloor);
    ASSERT_TRUE(runUntil([&] { return defender->shots == 1; }, 2.0));
    EXPECT_EQ(defender->facing, Facing::Left);
    EXPECT_EQ(animationOf(defender->sprite), "Defender/Left/Laser");
    EXPECT_LT(defender->stateTime, 0.05) << "the sweep restarts";
    ASSERT_TRUE(runUntil([&] { return defender->currentState == &defender->idle; }, 2.0));
    EXPECT_EQ(animationOf(defender->sprite), "Defender/Left/Idle");
}

TEST_F(FightersTest, DefenderFarFromTheHeroAfterLandingJumpsAgain) {
    DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>();
    defender->release(0.0);
    placeHero(40.0f, kFloor);
    defender->startJump(defender->x + 10.0f, kFloor, kFloor - 32.0f, 0.3);
    defender->setState(&defender->jump);
    ASSERT_TRUE(runUntil([&] { return defender->currentState != &defender->jump; }, 0.5));
    EXPECT_EQ(defender->currentState, &defender->jumpStart);
}

// The fighters' signature moves, each held against the record members that shape it (named in
// the row) and against the arena they fight in (x 16 to 464, 48 px high to its top line).
// A record where no two members of a kind share a value, its orderings kept: a member read in
// the place of another then moves the move that reads it.
ClubFightersTuning distinctTuning() {
    ClubFightersTuning t;
    t.whip.time = 2.14;
    t.whip.turnAfter = 0.93;
    t.cogThrow.finishTime = 1.07;
    t.death.time = 1.28;
    t.walkAway.time = 3.7;
    t.leap.jumpUpTime = 0.86;
    t.leap.jumpingTime = 0.32;
    t.leap.grabTime = 0.19;
    t.star.time = 0.96;
    t.drop.fallTime = 0.75;
    t.drop.landTime = 1.12;
    t.drop.standTime = 0.9;
    t.death.oliviaTime = 1.5;
    t.idle.time = 1.7;
    t.laser.startTime = 1.04;
    t.cogThrow.time = 0.43;
    t.hopBack.startTime = 0.37;
    t.jump.startTime = 0.33;
    t.hopBack.time = 0.64;
    t.jump.longTime = 1.1;
    t.jump.shortTime = 0.42;
    t.flashTime = 0.28;
    t.death.liftTime = 0.85;
    t.walk.toRange = 68.0f;
    t.walkAway.range = 45.0f;
    t.walk.whipRange = 58.0f;
    t.walkAway.throwRange = 120.0f;
    t.cog.reachX = 205.0f;
    t.cog.reachY = 115.0f;
    t.crawl.reach = 42.0f;
    t.crawl.wallGap = 17.0f;
    t.crawl.throwRange = 9.0f;
    t.hopBack.room = 50.0f;
    t.hopBack.distance = 46.0f;
    t.hopBack.rise = 34.0f;
    t.jump.longRange = 66.0f;
    t.jump.longRise = 15.0f;
    t.jump.shortRoom = 84.0f;
    t.jump.shortDistance = 51.0f;
    t.jump.shortRise = 47.0f;
    t.laser.reach = 62.0f;
    t.death.lift = 8.5;
    t.cog.speedX = 128.0f;
    t.cog.speedUp = 112.0f;
    t.cog.maxSpeedX = 520.0f;
    t.cog.maxSpeedY = 960.0f;
    t.cog.clankSpeed = 0.16f;
    t.star.speedY = 11.0f;
    t.walk.speed = 86.0f;
    t.cog.brake = 43.0f;
    t.cog.gravity = 280.0f;
    t.star.gravity = 214.0f;
    t.cog.bounce = 0.8f;
    t.laser.shots = 3;
    t.maxHitPoints = 7;
    return t;
}

TEST(ClubFightersRecord, TheSecondRecordTellsEveryMemberApartAndKeepsTheOrderings) {
    const ClubFightersTuning t = distinctTuning();
    recordcheck::expectDistinct<double>({{"whip.time", t.whip.time},
                                         {"whip.turnAfter", t.whip.turnAfter},
                                         {"cogThrow.finishTime", t.cogThrow.finishTime},
                                         {"death.time", t.death.time},
                                         {"walkAway.time", t.walkAway.time},
                                         {"leap.jumpUpTime", t.leap.jumpUpTime},
                                         {"leap.jumpingTime", t.leap.jumpingTime},
                                         {"leap.grabTime", t.leap.grabTime},
                                         {"star.time", t.star.time},
                                         {"drop.fallTime", t.drop.fallTime},
                                         {"drop.landTime", t.drop.landTime},
                                         {"drop.standTime", t.drop.standTime},
                                         {"death.oliviaTime", t.death.oliviaTime},
                                         {"idle.time", t.idle.time},
                                         {"laser.startTime", t.laser.startTime},
                                         {"cogThrow.time", t.cogThrow.time},
                                         {"hopBack.startTime", t.hopBack.startTime},
                                         {"jump.startTime", t.jump.startTime},
                                         {"hopBack.time", t.hopBack.time},
                                         {"jump.longTime", t.jump.longTime},
                                         {"jump.shortTime", t.jump.shortTime},
                                         {"flashTime", t.flashTime},
                                         {"death.liftTime", t.death.liftTime}});
    recordcheck::expectDistinct<double>({{"walk.toRange", t.walk.toRange},
                                         {"walkAway.range", t.walkAway.range},
                                         {"walk.whipRange", t.walk.whipRange},
                                         {"walkAway.throwRange", t.walkAway.throwRange},
                                         {"cog.reachX", t.cog.reachX},
                                         {"cog.reachY", t.cog.reachY},
                                         {"crawl.reach", t.crawl.reach},
                                         {"crawl.wallGap", t.crawl.wallGap},
                                         {"crawl.throwRange", t.crawl.throwRange},
                                         {"hopBack.room", t.hopBack.room},
                                         {"hopBack.distance", t.hopBack.distance},
                                         {"hopBack.rise", t.hopBack.rise},
                                         {"jump.longRange", t.jump.longRange},
                                         {"jump.longRise", t.jump.longRise},
                                         {"jump.shortRoom", t.jump.shortRoom},
                                         {"jump.shortDistance", t.jump.shortDistance},
                                         {"jump.shortRise", t.jump.shortRise},
                                         {"laser.reach", t.laser.reach},
                                         {"death.lift", t.death.lift}});
    recordcheck::expectDistinct<float>({{"cog.speedX", t.cog.speedX},
                                        {"cog.speedUp", t.cog.speedUp},
                                        {"cog.maxSpeedX", t.cog.maxSpeedX},
                                        {"cog.maxSpeedY", t.cog.maxSpeedY},
                                        {"cog.clankSpeed", t.cog.clankSpeed},
                                        {"star.speedY", t.star.speedY},
                                        {"walk.speed", t.walk.speed}});
    recordcheck::expectDistinct<float>({{"cog.brake", t.cog.brake},
                                        {"cog.gravity", t.cog.gravity},
                                        {"star.gravity", t.star.gravity}});
    recordcheck::expectDistinct<int>(
        {{"laser.shots", t.laser.shots}, {"maxHitPoints", t.maxHitPoints}});
    recordcheck::expectOrdered(t, [](const ClubFightersTuning& r) { return ordered(r); });
}

// The fighters' signature moves on the shipped record and on the second one.
class FightersMoves : public FightersTest, public testing::WithParamInterface<bool> {};

TEST_P(FightersMoves, SignatureMovesFollowTheirRecord) {
    const ClubFightersTuning t = GetParam() ? distinctTuning() : ClubFightersTuning{};
    struct Row {
        const char* members;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"walk.speed: the Cogsmith's walk",
         [&] {
             Cogsmith* cogsmith = fighter<Cogsmith>(t);
             cogsmith->release(0.0);
             cogsmith->facing = Facing::Right;
             cogsmith->setState(&cogsmith->walk);
             placeHero(cogsmith->x + 200.0f, kFloor);
             const float start = cogsmith->x;
             run(0.25);
             EXPECT_NEAR(cogsmith->x - start, 0.25f * t.walk.speed, 0.02f * t.walk.speed);
             EXPECT_LE(t.walk.speed, 160.0f);
         }},
        {"cog.speedX, cog.speedUp, cog.brake, cog.gravity: a thrown cog",
         [&] {
             Cog* cog = play->spawn<Cog>(240.0f, 150.0f, Facing::Right, t);
             EXPECT_FLOAT_EQ(cog->vx, t.cog.speedX);
             EXPECT_FLOAT_EQ(cog->vy, -t.cog.speedUp);
             EXPECT_FLOAT_EQ(cog->ax, -t.cog.brake);
             EXPECT_FLOAT_EQ(cog->gravity, t.cog.gravity);
             // It turns back within the arena, and rises under its top line.
             const float out = t.cog.speedX * t.cog.speedX / (2.0f * t.cog.brake);
             EXPECT_LT(out, kRight - kLeft);
             EXPECT_LT(t.cog.speedUp * t.cog.speedUp / (2.0f * t.cog.gravity),
                       kFloor - kTop + 16.0f);
         }},
        {"hopBack.distance, hopBack.rise, hopBack.time: the Defender's hop back",
         [&] {
             DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>(t);
             defender->release(0.0);
             defender->facing = Facing::Right;
             defender->setState(&defender->jumpBack);
             const float start = defender->x;
             ASSERT_TRUE(runUntil([&] { return defender->currentState == &defender->jump; },
                                  t.hopBack.startTime + 0.1));
             EXPECT_FLOAT_EQ(defender->flight.targetX, start - t.hopBack.distance);
             EXPECT_FLOAT_EQ(defender->flight.apexY, kFloor - t.hopBack.rise);
             EXPECT_DOUBLE_EQ(defender->flight.duration, t.hopBack.time);
             EXPECT_LE(t.hopBack.distance, 96.0f);
             EXPECT_LE(t.hopBack.rise, 64.0f);
             EXPECT_LE(t.hopBack.time, 1.5);
         }},
        {"laser.shots, laser.startTime: the Defender's laser",
         [&] {
             DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>(t);
             defender->release(0.0);
             defender->facing = Facing::Right;
             placeHero(defender->x + 20.0f, kFloor);
             defender->startJump(defender->x, kFloor, kFloor - 8.0f, 0.1);
             defender->setState(&defender->jump);
             ASSERT_TRUE(
                 runUntil([&] { return defender->currentState == &defender->laserStart; }, 0.5));
             EXPECT_EQ(defender->shots, t.laser.shots);
             int steps = 0;
             while (defender->currentState == &defender->laserStart && steps < 600) {
                 step();
                 ++steps;
             }
             EXPECT_NEAR(steps * ctest::kStep, t.laser.startTime, 2.5 * ctest::kStep);
             EXPECT_LE(t.laser.shots, 4);
         }},
        {"maxHitPoints, flashTime, death.lift, death.liftTime: blows and the fall",
         [&] {
             Cogsmith* cogsmith = fighter<Cogsmith>(t);
             cogsmith->release(0.0);
             EXPECT_EQ(cogsmith->health, t.maxHitPoints);
             EXPECT_EQ(hit(*cogsmith), HurtResult::Hurt);
             EXPECT_DOUBLE_EQ(cogsmith->sprite->flashTimer, t.flashTime);
             cogsmith->health = 1;
             cogsmith->hurtTimer = 0.0;
             ASSERT_EQ(hit(*cogsmith), HurtResult::Killed);
             float top = 0.0f;
             run(t.death.liftTime);
             top = cogsmith->sprite->y;
             EXPECT_NEAR(top, -static_cast<float>(t.death.lift),
                         0.04f * static_cast<float>(t.death.lift));
             EXPECT_LE(t.maxHitPoints, 16);
             EXPECT_LE(t.flashTime, 0.5);
             EXPECT_LT(t.death.lift, 24.0);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.members);
        clearActors();
        row.check();
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedAndDistinct, FightersMoves, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "DistinctRecord" : "ShippedRecord";
                         });

} // namespace
