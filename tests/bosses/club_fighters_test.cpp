// The club DJ's three fighters: their release, attack cycles, hit rule and deaths, and the
// Cogsmith's cog.
#include "bosses/club_fighters.h"
#include "tests/bosses/club_fixture.h"
#include "tests/support/member_list.h"
#include "world/projectile.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using ctest::kFloor;
using ctest::kLeft;
using ctest::kRight;
using ctest::kTop;
// Expected values are worked out from this default record instead of being written as bare
// numbers, so the tests that spawn fighters without a record follow any change to the defaults.
const ClubFightersTuning kTuning{};

// Adds spawning and hitting to the club fixture. The tests either let time pass with the fixture's
// step, run and runUntil, or put a fighter straight into a state with setState to skip what
// normally leads there.
class FightersTest : public ctest::ClubTest {
protected:
    // The bounds go in as left, top, right, floor. With no record passed, the fighter runs on its
    // own defaults, which the tests compare with kTuning.
    template <class T>
    T* fighter() {
        return play->spawn<T>(kLeft, kTop, kRight, kFloor);
    }
    // The same spawn on a chosen record, so that one check can run on the default values and on
    // the second record.
    template <class T>
    T* fighter(const ClubFightersTuning& t) {
        return play->spawn<T>(kLeft, kTop, kRight, kFloor, t);
    }
    // Kind 2 is one of the kinds that count (1 to 4, see the first test), so a call without a kind
    // is a real blow. There is no attacker, and the hit point is 0, 0.
    static HurtResult hit(Actor& a, int kind = 2) {
        return a.hurt(nullptr, box("EnemyHit"), kind, 0.0f, 0.0f);
    }
};

// --- Shared hit rule ----------------------------------------------------------------------------

TEST_F(FightersTest, ItsCountedHitsBeatEachFighter) {
    // All three stand in the play at once, but this test never steps it. No time passes, so no
    // timer runs down and no state moves on except through release and hits.
    Cogsmith* cogsmith = fighter<Cogsmith>();
    OliviaNinjaJohn* olivia = fighter<OliviaNinjaJohn>();
    DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>();
    // The flag and the dying state belong to the concrete classes, so the loop reaches them
    // through addresses. It therefore reads the flag as it stands after the blows, not as it was
    // when the table was built.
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
        // The 2 s delay holds back the attack cycle only. No step follows, yet the blows below
        // already count, so a fighter can be hit from the moment of its release.
        e.actor->release(2.0);
        // These lie just outside and beyond the counted kinds 1 to 4. They must not start the hurt
        // timer either, or the first real blow below would be ignored.
        for (int kind : {0, 5, -1})
            EXPECT_EQ(hit(*e.actor, kind), HurtResult::Ignored) << kind;
        // Lands one blow fewer than it takes to win. The kind cycles through the counted ones: n =
        // 1, 2, 3, 4 gives 2, 3, 4, 1.
        for (int n = 1; n < kTuning.maxHitPoints; ++n) {
            EXPECT_EQ(hit(*e.actor, 1 + n % 4), HurtResult::Hurt);
            // The ignored blow must cost no hit point, or the fighter would die before the loop
            // ends, and must leave the timer at its full flashTime.
            EXPECT_EQ(hit(*e.actor), HurtResult::Ignored) << "while the hurt timer runs";
            EXPECT_DOUBLE_EQ(e.actor->hurtTimer, kTuning.flashTime);
            // Cleared by hand because no step runs it down; otherwise the next counted blow would
            // be ignored.
            e.actor->hurtTimer = 0.0;
        }
        EXPECT_FALSE(*e.defeated);
        // The last hit point. Killed, the dying state and the defeated flag all come from the hurt
        // call itself, with no step in between.
        EXPECT_EQ(hit(*e.actor), HurtResult::Killed);
        EXPECT_EQ(e.actor->currentState, e.dying);
        EXPECT_TRUE(*e.defeated);
        // While dying, a blow still answers Killed rather than Ignored, even straight after the
        // last one, so the hurt timer no longer matters.
        EXPECT_EQ(hit(*e.actor), HurtResult::Killed) << "further hits while dying";
    }
}

// --- Cogsmith -----------------------------------------------------------------------------------

TEST_F(FightersTest, CogsmithWhipsExactlyWhenHisWaitEndsAndFlipsAfterwards) {
    Cogsmith* cogsmith = fighter<Cogsmith>();
    placeHero(cogsmith->x, kFloor); // no side: nothing turns him during the whip
    // A second of steps before the release must neither move him nor count towards the wait that
    // release starts below.
    run(1.0);
    EXPECT_FLOAT_EQ(cogsmith->x, 224.0f) << "dormant until released";
    cogsmith->release(2.0);
    // 1/64 is exact in binary, so 128 steps add up to exactly 2.0 s. Steps of 1/60 would gather
    // rounding errors and could end the wait a step early or late.
    run(2.0, 1.0 / 64.0);
    SCOPED_TRACE("whip.time");
    EXPECT_EQ(cogsmith->currentState, &cogsmith->wait);
    // At exactly 2.0 s he still waits; the next step starts the whip.
    step(1.0 / 64.0);
    EXPECT_EQ(cogsmith->currentState, &cogsmith->whip);
    // His facing is still None here, as the last check of this test shows, and None is drawn with
    // the Right animations.
    EXPECT_EQ(animationOf(cogsmith->sprite), "Cogsmith/Right/Whip");
    // The extra 0.2 s is only a margin for whole steps; the exact length of the whip is measured
    // in the signature moves below.
    ASSERT_TRUE(runUntil([&] { return cogsmith->currentState == &cogsmith->walkAway; },
                         kTuning.whip.time + 0.2));
    EXPECT_EQ(cogsmith->facing, Facing::Left) << "facing none flips to Left";
}

TEST_F(FightersTest, CogsmithIdleKeepsHisDistance) {
    // d is the hero's offset from him, and he starts facing Right, so a negative d is behind him.
    // Both range limits still count as idle, and half a pixel beyond them he moves. A hero far
    // behind or too near in front turns him Left at once; one close behind leaves him facing
    // Right, which already leads away. Only a hero behind at a middling distance makes him turn
    // through the reverse state.
    struct Case {
        float d;
        // A pointer to member, since each case spawns a Cogsmith of its own and the state has to
        // be looked up in that one.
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
        // Skips the wait and the whip that would normally come before the idle.
        cogsmith->setState(&cogsmith->idle);
        placeHero(cogsmith->x + c.d, kFloor);
        // One step is enough: the idle picks its next state as soon as it runs.
        step();
        EXPECT_EQ(cogsmith->currentState, &((*cogsmith).*(c.next)));
        EXPECT_EQ(cogsmith->facing, c.facing);
        // The fighter is taken out before the next case so that cases do not share the play. The
        // pointer must not be used after the purge.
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
    // He whips on the first step that brings the hero inside whipRange, so the gap left over tells
    // where the range lies.
    ASSERT_TRUE(runUntil([&] { return cogsmith->currentState == &cogsmith->whip; }, 2.0));
    EXPECT_LT(hero->x - cogsmith->x, cogsmith->tuning().walk.whipRange) << "walk.whipRange";
    // The gap cannot be much below the range: he enters it within one step's walk, and the bound
    // allows two.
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
    // The hero is behind him, so walking on to the right widens the gap until it passes
    // throwRange.
    placeHero(cogsmith->x - 100.0f, kFloor);
    ASSERT_TRUE(runUntil([&] { return cogsmith->currentState == &cogsmith->throwCog; }, 2.0));
    EXPECT_GT(cogsmith->x - hero->x, cogsmith->tuning().walkAway.throwRange);
    // The cog appears only once the throw has wound up, so this waits for the actor rather than
    // for a state. The 0.6 s is a generous margin.
    ASSERT_TRUE(runUntil([&] { return !live<Cog>().empty(); }, kTuning.cogThrow.time + 0.6));
    // He turned to face the hero before throwing.
    Cog* cog = live<Cog>()[0];
    EXPECT_EQ(cog->facing, Facing::Left);
    EXPECT_EQ(animationOf(cog->sprite), "Cogsmith/Left/Cog");
    // The cog's release and the change to throwFinish fall in the same step.
    EXPECT_EQ(cogsmith->currentState, &cogsmith->throwFinish);
}

TEST_F(FightersTest, CogsmithTurnsAtAWallWhileBackingOff) {
    Cogsmith* cogsmith = fighter<Cogsmith>();
    cogsmith->release(0.0);
    cogsmith->facing = Facing::Left;
    // He starts 14 px from the arena's left edge at 16 with the hero behind him, so he walks into
    // the wall long before throwRange or the walk's time could matter.
    cogsmith->x = 30.0f;
    cogsmith->setState(&cogsmith->walkAway);
    placeHero(100.0f, kFloor);
    ASSERT_TRUE(runUntil([&] { return cogsmith->currentState == &cogsmith->reverse; }, 1.0));
    // He is held 6 px inside the left edge, 16 + 6 = 22.
    EXPECT_FLOAT_EQ(cogsmith->x, 22.0f);
    EXPECT_EQ(cogsmith->facing, Facing::Right);
    // reverse is shared by several moves; afterReverse carries the state to enter once the turn is
    // done. Here he walks back towards the hero instead of throwing.
    EXPECT_EQ(cogsmith->afterReverse, &cogsmith->walk);
    ASSERT_TRUE(runUntil([&] { return cogsmith->currentState != &cogsmith->reverse; }, 1.0));
    // The stored state is cleared on the way out of the turn, so a later one cannot pick up an old
    // target.
    EXPECT_EQ(cogsmith->afterReverse, nullptr);
}

TEST_F(FightersTest, CogsmithDiesRisingAndTakesHisCogsWithHim) {
    // Audio has to be on before he spawns, as his explosion loop is expected to exist right after
    // it.
    enableAudio();
    Cogsmith* cogsmith = fighter<Cogsmith>();
    ASSERT_NE(cogsmith->explosionLoop, nullptr);
    cogsmith->release(0.0);
    play->spawn<Cog>(200.0f, 150.0f, Facing::Left);
    // One hit point left, so a single blow starts the death.
    cogsmith->health = 1;
    ASSERT_EQ(hit(*cogsmith), HurtResult::Killed);
    EXPECT_EQ(cogsmith->explosionLoop->state, SoundInstance::Playing);
    EXPECT_EQ(animationOf(cogsmith->sprite), "Cogsmith/Right/Hurt");
    SCOPED_TRACE("death.lift, death.liftTime, death.time");
    run(kTuning.death.liftTime);
    // Only the sprite rises; y grows downwards, so a lift is a negative offset. The 4 % allows for
    // steps that do not land exactly on liftTime.
    EXPECT_NEAR(cogsmith->sprite->y, -kTuning.death.lift, 0.04 * kTuning.death.lift);
    ASSERT_TRUE(runUntil([&] { return cogsmith->currentState == &cogsmith->dead; },
                         kTuning.death.time - kTuning.death.liftTime + 0.2));
    // Reaching dead ends everything the death started: the loop stops, the sprite shows no
    // animation, and no cog is left flying.
    EXPECT_EQ(cogsmith->explosionLoop->state, SoundInstance::Stopped);
    EXPECT_EQ(cogsmith->sprite->animation, nullptr);
    EXPECT_TRUE(live<Cog>().empty());
}

TEST_F(FightersTest, CogFliesOutSlowsAndComesBack) {
    SCOPED_TRACE("cog.speedX, cog.brake");
    const ClubFightersTuning& t = kTuning;
    // It turns once the brake has eaten its speed, speedX² / (2 brake) px out; the view
    // stands over the middle of the way so that it stays in view.
    const double turnTime = t.cog.speedX / t.cog.brake;
    // With speedX 200 and brake 100, say, the cog would turn after 2 s, having gone 200 · 200 /
    // 200 = 200 px.
    const float way = t.cog.speedX * t.cog.speedX / (2.0f * t.cog.brake);
    play->camera.position = {1000.0f + way / 2.0f, 50.0f, 0.0f};
    Tilemap& map = *play->tilemap.entry()->content;
    // The flight runs past x 1000, and a wall or floor met on the way would burst or bounce the
    // cog and spoil the measurement.
    map.layers.erase("Collision"); // open air
    Cog* cog = play->spawn<Cog>(1000.0f, 100.0f, Facing::Right);
    EXPECT_FLOAT_EQ(cog->vx, t.cog.speedX);
    EXPECT_FLOAT_EQ(cog->vy, -t.cog.speedUp);
    // The brake is a steady acceleration against the throw. It does not stop at zero speed, which
    // is what brings the cog back.
    EXPECT_FLOAT_EQ(cog->ax, -t.cog.brake);
    // Flies a full second past the turning point so that the way back shows as well.
    const int steps = static_cast<int>(std::ceil((turnTime + 1.0) / ctest::kStep));
    float furthest = cog->x;
    for (int i = 0; i < steps; ++i) {
        step();
        // Taken after each step; once the cog has turned, this keeps the outermost point while x
        // falls again.
        furthest = std::max(furthest, cog->x);
        cog->y = 100.0f; // held level so it stays in view
        // Without this, gravity would add up over the flight and carry the cog down out of the
        // view, where it would be removed.
        cog->vy = 0.0f;
    }
    // The speed falls in a straight line through zero. With 200 and 100 as above, 3 s of steps
    // would leave 200 - 300 = -100 px/s.
    EXPECT_NEAR(cog->vx, t.cog.speedX - t.cog.brake * static_cast<float>(steps * ctest::kStep),
                0.5f)
        << "braked the whole way, and back";
    // The 3 px cover the difference between moving in whole steps and the exact formula.
    EXPECT_NEAR(furthest, 1000.0f + way, 3.0f) << "stops moving right after " << turnTime << " s";
    EXPECT_LT(cog->x, furthest);
}

TEST_F(FightersTest, CogBouncesOnTheFloorBurstsOnWallsAndDiesToAnyHit) {
    // Half a pixel above where 60 px/s, about 1 px a step, takes it into the floor at once.
    Cog* bouncing = play->spawn<Cog>(200.0f, 191.5f, Facing::Right);
    bouncing->vy = 60.0f;
    step();
    EXPECT_LT(bouncing->vy, 0.0f);
    // The bounce also sets it back exactly on the floor, so it does not start its rise from below
    // it.
    EXPECT_FLOAT_EQ(bouncing->y, kFloor);

    // Cogs too far from the view are removed as well. With the wall in view, the cog's end can be
    // put down to the wall alone.
    play->camera.position.x = 40.0f; // the wall in view
    Cog* walled = play->spawn<Cog>(20.0f, 150.0f, Facing::Left);
    // The particle list belongs to the whole play, so the burst is measured as an increase over
    // the count just before the step.
    const std::size_t before = play->particles.particles.size();
    step();
    EXPECT_FALSE(inScene(walled));
    EXPECT_EQ(play->particles.particles.size(), before + 3);

    Cog* struck = play->spawn<Cog>(200.0f, 150.0f, Facing::Right);
    // Kind 0 and an unknown box name, which would do nothing to a fighter, still destroy a cog.
    EXPECT_EQ(struck->hurt(nullptr, box("Anything"), 0, 200.0f, 150.0f), HurtResult::Killed);
    // hurt only marks the cog; it stays in the play until the marked actors are purged.
    EXPECT_TRUE(struck->pendingRemoval);

    play->camera.position.x = 240.0f;
    // Reach is measured from the middle of the view, so this stands 1 px too far out.
    Cog* away = play->spawn<Cog>(play->camera.position.x + kTuning.cog.reachX + 1.0f, 150.0f,
                                 Facing::Right);
    step();
    EXPECT_FALSE(inScene(away)) << "off the view (cog.reachX)";
}

// --- Olivia -------------------------------------------------------------------------------------

TEST_F(FightersTest, OliviaLeapsToTheCeilingCrawlsAboveTheHeroAndDrops) {
    OliviaNinjaJohn* olivia = fighter<OliviaNinjaJohn>();
    // Directly beneath her, so that her first crawl step already finds him within throwing range.
    placeHero(olivia->x, kFloor);
    olivia->release(2.0);
    // As with the Cogsmith, steps of 1/64 s hit the end of the 2 s wait exactly: still waiting
    // after 128 steps, leaping on the next.
    run(2.0, 1.0 / 64.0);
    EXPECT_EQ(olivia->currentState, &olivia->wait);
    step(1.0 / 64.0);
    EXPECT_EQ(olivia->currentState, &olivia->jumpUp);
    EXPECT_EQ(animationOf(olivia->sprite), "Olivia/Right/Jump");
    // The leap goes through two states, jumpUp and jumping, before she grabs the ceiling, hence
    // the sum of both times.
    ASSERT_TRUE(runUntil([&] { return olivia->currentState == &olivia->grab; },
                         kTuning.leap.jumpUpTime + kTuning.leap.jumpingTime + 0.2));
    EXPECT_FLOAT_EQ(olivia->y, kTop) << "set on the ceiling though the ease ends 8 px lower";
    ASSERT_TRUE(runUntil([&] { return olivia->currentState == &olivia->crawl; },
                         kTuning.leap.grabTime + 0.2));
    // Right under her: she throws on the first crawl step.
    step();
    EXPECT_EQ(olivia->currentState, &olivia->throwStar);
    // The star is dropped as she enters throwStar, so it is already there after the same step.
    const std::vector<Shuriken*> stars = live<Shuriken>();
    ASSERT_EQ(stars.size(), 1u);
    // The star gets no sideways speed from the hero's position; she aims by crawling above him.
    EXPECT_FLOAT_EQ(stars[0]->vx, 0.0f);
    EXPECT_GT(stars[0]->vy, 10.0f) << "dropped downwards, falling";
    EXPECT_FLOAT_EQ(stars[0]->gravity, ClubFightersTuning{}.star.gravity);
    EXPECT_TRUE(stars[0]->collides);
}

TEST_F(FightersTest, OliviaCrawlSpeedIsQuantised) {
    // Twice her distance to the hero, held to crawl.reach, floored to whole tiles, plus 5 px.
    const float reach = kTuning.crawl.reach;
    // floor rounds towards minus infinity, not zero, so the two directions differ. For d = 10 it
    // gives 0, so 2 · (0 + 5) = 10 px/s; for d = -10 it gives -16, so 2 · (-16 + 5) = -22 px/s.
    // The distance is held to the reach before it is rounded, so 200 px counts as crawl.reach.
    const auto quantised = [](float d) { return 2.0f * (std::floor(d / 16.0f) * 16.0f + 5.0f); };
    struct Case {
        float d, speed;
    } cases[] = {
        {200.0f, quantised(reach)}, {-200.0f, quantised(-reach)}, {10.0f, 10.0f}, {-10.0f, -22.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d << " (crawl.reach)");
        OliviaNinjaJohn* olivia = fighter<OliviaNinjaJohn>();
        olivia->release(0.0);
        olivia->setState(&olivia->crawl);
        // Position is set after the state so that the step below starts from exactly 240 on the
        // ceiling.
        olivia->x = 240.0f;
        olivia->y = kTop;
        placeHero(240.0f + c.d, kFloor);
        step();
        // One step is 1/60 s, so she moves a sixtieth of her speed.
        EXPECT_NEAR(olivia->x - 240.0f, c.speed / 60.0f, 1e-4);
        olivia->pendingRemoval = true;
        play->purgeRemoved();
    }
}

TEST_F(FightersTest, OliviaThrowsAtTheCrawlLimitsAndFallsWhenHit) {
    OliviaNinjaJohn* olivia = fighter<OliviaNinjaJohn>();
    olivia->release(0.0);
    olivia->setState(&olivia->crawl);
    const ClubFightersTuning& t = kTuning;
    // One pixel short of the limit, with the hero beyond the wall: her next step would carry her
    // over it.
    olivia->x = kRight - t.crawl.wallGap - 1.0f;
    olivia->y = kTop;
    placeHero(kRight + 200.0f, kFloor);
    step();
    // Reaching the limit makes her throw even though the hero is far outside her throwing range.
    EXPECT_EQ(olivia->currentState, &olivia->throwStar);
    EXPECT_FLOAT_EQ(olivia->x, kRight - t.crawl.wallGap) << "crawl.wallGap";
    // She keeps throwing every star.time while the hero stays on that side.
    ASSERT_TRUE(
        runUntil([&] { return olivia->currentState == &olivia->crawl; }, t.star.time + 0.1));
    // Back in the crawl she is still at the limit, so the first step makes her throw again.
    step();
    EXPECT_EQ(olivia->currentState, &olivia->throwStar);

    // A hit while crawling or throwing knocks her down; the stars already dropped fall on.
    ASSERT_EQ(hit(*olivia), HurtResult::Hurt);
    EXPECT_EQ(olivia->currentState, &olivia->fall);
    // Her stars are actors of their own and do not end with the throw that was interrupted.
    EXPECT_FALSE(live<Shuriken>().empty());
    ASSERT_TRUE(
        runUntil([&] { return olivia->currentState == &olivia->land; }, t.drop.fallTime + 0.2));
    EXPECT_FLOAT_EQ(olivia->y, kFloor);
    // After landing and standing she goes straight into the next leap; the wait given at release
    // is not repeated.
    ASSERT_TRUE(runUntil([&] { return olivia->currentState == &olivia->jumpUp; },
                         t.drop.landTime + t.drop.standTime + 0.2));

    // Elsewhere a hit only hurts.
    olivia->hurtTimer = 0.0;
    EXPECT_EQ(hit(*olivia), HurtResult::Hurt);
    // Only a blow on the ceiling changes her state. In the leap it costs a hit point and the leap
    // goes on.
    EXPECT_EQ(olivia->currentState, &olivia->jumpUp);
    // Nothing in her whole cycle has turned her: she moves by the hero's offset and keeps facing
    // None.
    EXPECT_EQ(olivia->facing, Facing::None);
}

// --- Defender -----------------------------------------------------------------------------------

TEST_F(FightersTest, DefenderMovesFirstAfterItsIdleWhateverTheDelay) {
    DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>();
    placeHero(100.0f, kFloor);
    // The delay is well beyond what is run here, so a Defender that waited for it would still be
    // idle at the end.
    defender->release(5.0);
    EXPECT_TRUE(defender->hittable);
    // At idle.time it is still idle, and a few more steps end it.
    run(kTuning.idle.time);
    EXPECT_EQ(defender->currentState, &defender->idle) << "idle.time";
    ASSERT_TRUE(runUntil([&] { return defender->currentState != &defender->idle; }, 0.05));
    // A hop back needs a facing to tell where back is. With None it takes the jump, however much
    // room there is; the hop is covered by the signature moves.
    EXPECT_EQ(defender->currentState, &defender->jumpStart) << "facing none: never back";
}

TEST_F(FightersTest, DefenderJumpsByTheHerosDistance) {
    // Where the Defender and the hero stand, and the flight expected from that.
    struct Case {
        float startX, heroX, targetX, apexY;
        double duration;
    };
    const ClubFightersTuning& t = kTuning;
    // y grows downwards, so a rise is taken off the floor's y.
    const float shortRise = kFloor - t.jump.shortRise;
    // The choice between the two jumps hangs on longRange, so both distances are derived from it:
    // 0.6 of it is a short jump, 20 px beyond it a long one.
    const float near = 0.6f * t.jump.longRange; // within the long jump's range
    const float wall = 0.5f * t.jump.shortRoom; // closer to a wall than a short jump's room
    // With a longRange of 100, say, the far case would put the hero at 256 - 120 = 136 and the
    // landing at 256 - 60 = 196, halfway between them.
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
        // The jump is planned on leaving jumpStart, so the hero has to be in place before that
        // state ends.
        defender->setState(&defender->jumpStart);
        placeHero(c.heroX, kFloor);
        ASSERT_TRUE(runUntil([&] { return defender->currentState == &defender->jump; },
                             t.jump.startTime + 0.2));
        // Checks the plan of the flight just as it begins; how a flight follows its plan is tested
        // on its own below.
        EXPECT_FLOAT_EQ(defender->flight.targetX, c.targetX);
        EXPECT_FLOAT_EQ(defender->flight.apexY, c.apexY);
        EXPECT_DOUBLE_EQ(defender->flight.duration, c.duration);
        // rfind from position 0 is a test for the prefix, whichever side and pose it shows.
        EXPECT_EQ(animationOf(defender->sprite).rfind("Defender/", 0), 0u);
        defender->pendingRemoval = true;
        play->purgeRemoved();
    }
}

TEST_F(FightersTest, DefenderLevelJumpPeaksHalfwayAndShowsItsApexOnTheWayUp) {
    DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>();
    defender->facing = Facing::Right;
    // Lands 100 px to the right at the same height, 40 px up at the peak, in 1 s. The Defender is
    // never released or stepped here: advanceJump alone moves it, by exact amounts of time.
    defender->startJump(defender->x + 100.0f, defender->y, defender->y - 40.0f, 1.0);
    EXPECT_EQ(animationOf(defender->sprite), "Defender/Right/JumpUp");
    const float startX = defender->x;
    // The kit calls the apex at its share of the way to the peak, half way through a level jump.
    SCOPED_TRACE("KitTuning::jumpApexCall");
    // A level jump peaks at 0.5 s. With a share of 0.8, say, the apex would be called at 0.4 s.
    const double call = 0.5 * static_cast<double>(bosskit::kitTuning.jumpApexCall);
    EXPECT_FALSE(defender->advanceJump(call - 0.01));
    EXPECT_FALSE(defender->flight.apexReached);
    // Goes from 0.01 s before the call to 0.01 s after it. The apex pose therefore starts while
    // the Defender is still rising.
    EXPECT_FALSE(defender->advanceJump(0.02));
    EXPECT_TRUE(defender->flight.apexReached);
    EXPECT_EQ(animationOf(defender->sprite), "Defender/Right/JumpApex");
    // Brings the total to exactly 0.5 s: half the way across, 50 px, and the full 40 px up.
    EXPECT_FALSE(defender->advanceJump(0.5 - call - 0.01));
    EXPECT_NEAR(defender->x, startX + 50.0f, 1e-3);
    EXPECT_NEAR(defender->y, kFloor - 40.0f, 1e-3);
    // 0.6 s more overshoots the 1 s jump, yet it ends exactly on its target rather than beyond it.
    EXPECT_TRUE(defender->advanceJump(0.6));
    EXPECT_FLOAT_EQ(defender->x, startX + 100.0f);
    EXPECT_FLOAT_EQ(defender->y, kFloor);
    // true is given once, on the step that lands, so a caller can act on the landing without doing
    // so twice.
    EXPECT_FALSE(defender->advanceJump(0.1)) << "a finished jump reports nothing";

    // Uneven ends: the path still peaks at the apex.
    defender->startJump(defender->x + 40.0f, kFloor - 20.0f, kFloor - 60.0f, 1.0);
    float top = defender->y;
    // advanceJump does the moving in the loop condition; the last, landing step ends the loop
    // without being compared.
    while (!defender->advanceJump(0.01))
        top = std::min(top, defender->y);
    // The highest sampled point may fall between two steps of 0.01 s, hence the 0.2 px.
    EXPECT_NEAR(top, kFloor - 60.0f, 0.2f);
    EXPECT_FLOAT_EQ(defender->y, kFloor - 20.0f);
}

TEST_F(FightersTest, DefenderFiresTwoSweepsNearTheHeroThenIdles) {
    DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>();
    defender->release(0.0);
    defender->facing = Facing::Right;
    // Within longRange on landing, the Defender fires; further off it would jump again, as the
    // next test shows.
    placeHero(defender->x + 0.6f * kTuning.jump.longRange, kFloor); // near it
    // The jump state only carries on a flight that is already planned, so startJump has to come
    // before setState.
    defender->startJump(defender->x + 10.0f, kFloor, kFloor - 32.0f, 0.3);
    defender->setState(&defender->jump);
    ASSERT_TRUE(runUntil([&] { return defender->currentState == &defender->laserStart; }, 0.5));
    // The count is loaded as it starts to aim and goes down by one at the end of each sweep.
    EXPECT_EQ(defender->shots, kTuning.laser.shots) << "laser.shots";
    ASSERT_TRUE(runUntil([&] { return defender->currentState == &defender->laser; },
                         kTuning.laser.startTime + 0.1));
    EXPECT_EQ(animationOf(defender->sprite), "Defender/Right/Laser");

    // The hero slips round: the second sweep is re-aimed.
    placeHero(defender->x - 40.0f, kFloor);
    ASSERT_TRUE(runUntil([&] { return defender->shots == 1; }, 2.0));
    EXPECT_EQ(defender->facing, Facing::Left);
    EXPECT_EQ(animationOf(defender->sprite), "Defender/Left/Laser");
    // The state stays laser for both sweeps, so the reset of stateTime is what marks the second
    // one.
    EXPECT_LT(defender->stateTime, 0.05) << "the sweep restarts";
    // The last sweep leads to the idle and keeps the facing of that sweep.
    ASSERT_TRUE(runUntil([&] { return defender->currentState == &defender->idle; }, 2.0));
    EXPECT_EQ(animationOf(defender->sprite), "Defender/Left/Idle");
}

TEST_F(FightersTest, DefenderFarFromTheHeroAfterLandingJumpsAgain) {
    DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>();
    defender->release(0.0);
    // Beyond longRange from where it lands.
    placeHero(40.0f, kFloor);
    defender->startJump(defender->x + 10.0f, kFloor, kFloor - 32.0f, 0.3);
    defender->setState(&defender->jump);
    ASSERT_TRUE(runUntil([&] { return defender->currentState != &defender->jump; }, 0.5));
    // It goes straight from the landing to the next jump, with neither a laser nor an idle
    // between.
    EXPECT_EQ(defender->currentState, &defender->jumpStart);
}

// The signature moves run on this record too. Values that can be told apart are what make a
// fighter that reads the wrong member fail there.
TEST(ClubFightersRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(ctest::secondFightersRecord(),
                               [](const ClubFightersTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<ClubFightersTuning>(ctest::listFighterMembers,
                                                      3.0 * ctest::kStep);
}

// The fighters' signature moves on the shipped record and on the second one, each held against
// the record members that shape it (named in the row) and against the arena they fight in (x 16
// to 464, 48 px high to its top line); both sides of a mirrored move are driven.
class FightersMoves : public FightersTest, public testing::WithParamInterface<bool> {
protected:
    // The distance from x to the hero on the side s, with the hero on the floor.
    void heroAt(float x, float s, float distance) { placeHero(x + s * distance, kFloor); }
};

TEST_P(FightersMoves, SignatureMovesFollowTheirRecord) {
    // The parameter picks the record: false for the defaults, true for the second one.
    const ClubFightersTuning t = GetParam() ? ctest::secondFightersRecord() : ClubFightersTuning{};
    // members names the record members the check covers. It serves as the trace on a failure and,
    // once all rows have run, as the list that proves none was left out.
    struct Row {
        std::string members;
        std::function<void()> check;
    };
    // A side s is -1 for left and 1 for right. Multiplying a difference in x by s makes it
    // positive towards that side, so one set of bounds serves both directions.
    const auto facingOf = [](float s) { return s < 0.0f ? Facing::Left : Facing::Right; };

    // The Cogsmith walks toward a hero on the side s until he can whip him.
    const auto walkToWhip = [&](float s) {
        Cogsmith* cogsmith = fighter<Cogsmith>(t);
        cogsmith->release(0.0);
        cogsmith->x = 240.0f;
        cogsmith->facing = facingOf(s);
        cogsmith->setState(&cogsmith->walk);
        heroAt(cogsmith->x, s, 200.0f);
        const float start = cogsmith->x;
        // Short enough that he is still walking. The tolerance of 0.02 s of walking is a little
        // more than one step.
        run(0.25);
        EXPECT_NEAR((cogsmith->x - start) * s, 0.25f * t.walk.speed, 0.02f * t.walk.speed);
        ASSERT_TRUE(runUntil([&] { return cogsmith->currentState == &cogsmith->whip; },
                             200.0f / t.walk.speed + 0.5));
        // The gap to the hero, positive while the hero is still ahead of him.
        const float gap = (hero->x - cogsmith->x) * s;
        EXPECT_LT(gap, t.walk.whipRange);
        EXPECT_GT(gap, t.walk.whipRange - 1.5f * t.walk.speed * static_cast<float>(ctest::kStep));
        // Bounds like this one test the record itself: a value too large for the arena fails here
        // even if the fighter follows it faithfully.
        EXPECT_LE(t.walk.speed, 160.0f);
    };
    // From his idle facing the side s, a hero on that side just past or just within a range.
    const auto idleChoice = [&](float s) {
        // A pixel on either side of both ranges. The two idle rows can hold only while toRange is
        // larger than walkAway.range, which leaves a band between them where he stands still.
        struct Case {
            float distance;
            State Cogsmith::*next;
        } cases[] = {{t.walk.toRange + 1.0f, &Cogsmith::walk},
                     {t.walk.toRange - 1.0f, &Cogsmith::idle},
                     {t.walkAway.range + 1.0f, &Cogsmith::idle},
                     {t.walkAway.range - 1.0f, &Cogsmith::walkAway}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.distance);
            Cogsmith* cogsmith = fighter<Cogsmith>(t);
            cogsmith->release(0.0);
            cogsmith->x = 240.0f;
            cogsmith->facing = facingOf(s);
            cogsmith->setState(&cogsmith->idle);
            heroAt(cogsmith->x, s, c.distance);
            step();
            EXPECT_EQ(cogsmith->currentState, &((*cogsmith).*(c.next)));
            clearActors();
        }
    };
    // His whip facing the side s: it lasts whip.time; a hero behind him turns him at turnAfter.
    const auto whipMove = [&](float s) {
        Cogsmith* cogsmith = fighter<Cogsmith>(t);
        cogsmith->release(0.0);
        cogsmith->x = 240.0f;
        cogsmith->facing = facingOf(s);
        placeHero(cogsmith->x, kFloor); // on him: neither side
        cogsmith->setState(&cogsmith->whip);
        // timeIn is given half a second more than the expected time, so that a state that lasts
        // too long shows up as such.
        expectHeld(timeIn(*cogsmith, t.whip.time + 0.5), t.whip.time);
        EXPECT_EQ(cogsmith->currentState, &cogsmith->walkAway);
        EXPECT_EQ(cogsmith->facing, facingOf(-s)) << "he turns and walks away";
        // The first whip turned him round, so he is faced to s again before the second.
        cogsmith->facing = facingOf(s);
        heroAt(cogsmith->x, -s, 30.0f); // behind him
        cogsmith->setState(&cogsmith->whip);
        // A hero behind him cuts the whip short: it ends at turnAfter, not at whip.time.
        expectHeld(timeIn(*cogsmith, t.whip.time + 0.5), t.whip.turnAfter);
        EXPECT_EQ(cogsmith->currentState, &cogsmith->reverse);
        EXPECT_EQ(cogsmith->afterReverse, &cogsmith->walkAway);
    };
    // His walk away toward the side s, from a hero behind him: it ends once the hero is past
    // throwRange (in a throw), after walkAway.time (in a whip), or at a hero in front within
    // walkAway.range (in a whip).
    const auto walkAwayMove = [&](float s) {
        // The way he walks in one step, which is how finely his distances can be checked.
        const float stride = t.walk.speed * static_cast<float>(ctest::kStep);
        {
            SCOPED_TRACE("the hero stays behind him");
            Cogsmith* cogsmith = fighter<Cogsmith>(t);
            cogsmith->release(0.0);
            cogsmith->x = 240.0f;
            cogsmith->facing = facingOf(s);
            // He starts at half of throwRange and has the other half to walk, which has to take
            // less than walkAway.time or he would whip instead.
            heroAt(cogsmith->x, -s, 0.5f * t.walkAway.throwRange);
            cogsmith->setState(&cogsmith->walkAway);
            const float start = cogsmith->x;
            ASSERT_TRUE(runUntil([&] { return cogsmith->currentState != &cogsmith->walkAway; },
                                 t.walkAway.throwRange / t.walk.speed + 0.5));
            EXPECT_EQ(cogsmith->currentState, &cogsmith->reverse) << "turning to throw";
            EXPECT_EQ(cogsmith->afterReverse, &cogsmith->throwCog);
            const float gap = (cogsmith->x - hero->x) * s;
            EXPECT_GT(gap, t.walkAway.throwRange);
            // He leaves on the first step past the range, so he is at most about one stride beyond
            // it.
            EXPECT_LT(gap, t.walkAway.throwRange + 1.5f * stride);
            EXPECT_GT((cogsmith->x - start) * s, 0.0f);
            clearActors();
        }
        {
            SCOPED_TRACE("the hero keeps up with him");
            Cogsmith* cogsmith = fighter<Cogsmith>(t);
            cogsmith->release(0.0);
            // Starts half of the whole walk short of 240, so that the walk is centred in the arena
            // and reaches neither wall, which would turn him.
            cogsmith->x = 240.0f - s * 0.5f * t.walk.speed * static_cast<float>(t.walkAway.time);
            cogsmith->facing = facingOf(s);
            cogsmith->setState(&cogsmith->walkAway);
            // Holds the time in the state as it was before the latest step, because the step that
            // leaves the state starts stateTime again.
            double held = 0.0;
            while (cogsmith->currentState == &cogsmith->walkAway && held < t.walkAway.time + 1.0) {
                // The hero is moved along before each step so that the gap never grows to
                // throwRange and only the time can end the walk.
                heroAt(cogsmith->x, -s, 0.5f * t.walkAway.throwRange);
                held = cogsmith->stateTime;
                step();
            }
            expectHeld(held, t.walkAway.time);
            EXPECT_EQ(cogsmith->currentState, &cogsmith->whip);
            clearActors();
        }
        for (const float off : {-1.0f, 1.0f}) {
            SCOPED_TRACE(off < 0.0f ? "a hero in front within range" : "one just beyond it");
            Cogsmith* cogsmith = fighter<Cogsmith>(t);
            cogsmith->release(0.0);
            cogsmith->x = 240.0f;
            cogsmith->facing = facingOf(s);
            cogsmith->setState(&cogsmith->walkAway);
            // He faces the hero here, so the step brings him one stride nearer before the range is
            // checked. The added stride leaves the gap at range + off.
            heroAt(cogsmith->x, s, t.walkAway.range + off + stride);
            step();
            EXPECT_EQ(cogsmith->currentState, off < 0.0f ? &cogsmith->whip : &cogsmith->walkAway);
            clearActors();
        }
    };
    // His throw toward the side s: the cog leaves cogThrow.time into it, on his record, and he
    // walks again cogThrow.finishTime later.
    const auto throwMove = [&](float s) {
        Cogsmith* cogsmith = fighter<Cogsmith>(t);
        cogsmith->release(0.0);
        cogsmith->x = 240.0f;
        cogsmith->facing = facingOf(s);
        heroAt(cogsmith->x, s, 150.0f);
        cogsmith->setState(&cogsmith->throwCog);
        expectHeld(timeIn(*cogsmith, t.cogThrow.time + 0.5), t.cogThrow.time);
        const std::vector<Cog*> cogs = live<Cog>();
        ASSERT_EQ(cogs.size(), 1u);
        EXPECT_EQ(cogs[0]->facing, facingOf(s));
        // The cog takes over its thrower's record instead of the defaults.
        EXPECT_FLOAT_EQ(cogs[0]->tuning().cog.speedX, t.cog.speedX) << "the cog is on his record";
        EXPECT_FLOAT_EQ(cogs[0]->tuning().cog.reachX, t.cog.reachX);
        // Thrown, and flown one step.
        EXPECT_NEAR(cogs[0]->vx, s * (t.cog.speedX - t.cog.brake * ctest::kStep), 1e-3f);
        ASSERT_EQ(cogsmith->currentState, &cogsmith->throwFinish);
        // Measured on from the throw above: the same fighter is now at the start of throwFinish.
        expectHeld(timeIn(*cogsmith, t.cogThrow.finishTime + 0.5), t.cogThrow.finishTime);
        EXPECT_EQ(cogsmith->currentState, &cogsmith->walk);
    };
    // A cog thrown toward the side s: launched, braked, and held to its caps.
    const auto cogFlight = [&](float s) {
        Cog* cog = play->spawn<Cog>(240.0f, 150.0f, facingOf(s), t);
        EXPECT_FLOAT_EQ(cog->vx, s * t.cog.speedX);
        EXPECT_FLOAT_EQ(cog->vy, -t.cog.speedUp);
        // The brake points against the throw, whichever side that is.
        EXPECT_FLOAT_EQ(cog->ax, -s * t.cog.brake);
        EXPECT_FLOAT_EQ(cog->gravity, t.cog.gravity);
        // It turns back within the arena, and rises under its top line.
        const float out = t.cog.speedX * t.cog.speedX / (2.0f * t.cog.brake);
        EXPECT_LT(out, kRight - kLeft);
        EXPECT_LT(t.cog.speedUp * t.cog.speedUp / (2.0f * t.cog.gravity), kFloor - kTop + 16.0f);
        // Thrown hard, it is held to its caps (over a short step, which keeps it in view).
        cog->vx = s * 10.0f * t.cog.maxSpeedX;
        cog->vy = 10.0f * t.cog.maxSpeedY;
        // The brake stays on through this step, so an exact match with the cap means that the cap
        // is applied after the brake has changed the speed.
        cog->gravity = 0.0f;
        step(1e-4);
        EXPECT_FLOAT_EQ(cog->vx, s * t.cog.maxSpeedX);
        EXPECT_FLOAT_EQ(cog->vy, t.cog.maxSpeedY);
    };
    // A cog on the view's edge on the side s, across and up or down: it goes once past reach.
    // The view moves so that the cog stands in open air.
    const auto cogReach = [&](float s) {
        for (const float off : {-1.0f, 1.0f})
            for (const bool across : {true, false}) {
                SCOPED_TRACE(testing::Message() << (across ? "across, " : "up or down, ")
                                                << (off < 0.0f ? "within reach" : "past it"));
                // The cog stays at 240, 100 and the view is moved the other way. With a reachX of
                // 200, s = -1 and off = 1, out would be -201 and the view would stand at 441,
                // leaving the cog 201 px to its left.
                const float out = s * ((across ? t.cog.reachX : t.cog.reachY) + off);
                play->camera.position = {240.0f - (across ? out : 0.0f),
                                         100.0f - (across ? 0.0f : out), 0.0f};
                Cog* cog = play->spawn<Cog>(240.0f, 100.0f, Facing::Right, t);
                // Brought to rest, or the step could carry it over the 1 px that separates the two
                // cases.
                cog->vx = cog->vy = cog->ax = cog->gravity = 0.0f;
                step();
                EXPECT_EQ(inScene(cog), off < 0.0f);
                clearActors();
            }
        // All rows share one play, so the view goes back for those that follow.
        play->camera.position = {240.0f, 112.0f, 0.0f};
    };
    // A cog falling onto the floor at speed: it keeps cog.bounce of it, and clanks only when
    // that is over cog.clankSpeed.
    const auto cogBounce = [&] {
        enableAudio();
        for (const float over : {1.1f, 0.9f}) {
            SCOPED_TRACE(over > 1.0f ? "over the clank speed" : "under it");
            // The clank is detected by its sound having been loaded. Unloading it first keeps the
            // first pass from counting for the second.
            game->audio->unloadSound("audio/land3.wav");
            Cog* cog = play->spawn<Cog>(240.0f, kFloor - 0.001f, Facing::Right, t);
            cog->gravity = cog->ax = cog->vx = 0.0f;
            // Chosen so that the speed after the bounce is 1.1 or 0.9 of clankSpeed. With a bounce
            // of 0.5 and a clankSpeed of 60, the cog would fall at 132 and rise at 66. The clank
            // therefore depends on the speed it keeps, not on the speed it falls with.
            cog->vy = over * t.cog.clankSpeed / t.cog.bounce;
            step();
            EXPECT_NEAR(cog->vy, -over * t.cog.clankSpeed, 1e-4f);
            EXPECT_EQ(game->audio->sounds.count("audio/land3.wav") > 0, over > 1.0f);
            clearActors();
        }
    };
    // Olivia's leap to the ceiling once set loose.
    const auto leapMove = [&] {
        OliviaNinjaJohn* olivia = fighter<OliviaNinjaJohn>(t);
        placeHero(olivia->x, kFloor);
        olivia->release(0.0);
        // With no delay, a single step ends her wait.
        step();
        ASSERT_EQ(olivia->currentState, &olivia->jumpUp);
        // Each measurement runs until she leaves the state, so the next one begins at the start of
        // the state that follows; the order of the leap is checked along the way.
        expectHeld(timeIn(*olivia, t.leap.jumpUpTime + 0.5), t.leap.jumpUpTime);
        ASSERT_EQ(olivia->currentState, &olivia->jumping);
        expectHeld(timeIn(*olivia, t.leap.jumpingTime + 0.5), t.leap.jumpingTime);
        ASSERT_EQ(olivia->currentState, &olivia->grab);
        EXPECT_FLOAT_EQ(olivia->y, kTop);
        expectHeld(timeIn(*olivia, t.leap.grabTime + 0.5), t.leap.grabTime);
        EXPECT_EQ(olivia->currentState, &olivia->crawl);
    };
    // Her crawl on the ceiling toward a hero on the side s: at a speed set by crawl.reach, to
    // crawl.wallGap from the wall, and throwing within crawl.throwRange of him.
    const auto crawlMove = [&](float s) {
        OliviaNinjaJohn* olivia = fighter<OliviaNinjaJohn>(t);
        olivia->release(0.0);
        olivia->setState(&olivia->crawl);
        olivia->x = 240.0f;
        olivia->y = kTop;
        heroAt(olivia->x, s, 200.0f);
        step();
        // s goes inside the floor because the rounding differs by side. A reach of 40 would give
        // 32 + 5 = 37 to the right but -48 + 5 = -43 to the left.
        const float stride = std::floor(s * t.crawl.reach / 16.0f) * 16.0f + 5.0f;
        EXPECT_NEAR(olivia->x - 240.0f, 2.0f * stride * static_cast<float>(ctest::kStep), 1e-3f);
        EXPECT_LE(t.crawl.reach, 64.0f);
        // Up against the wall on that side.
        const float wall = s < 0.0f ? kLeft + t.crawl.wallGap : kRight - t.crawl.wallGap;
        // Half a pixel short of the limit, less than she crawls in a step, so she has to be
        // stopped at it.
        olivia->x = wall - s * 0.5f;
        heroAt(wall, s, 100.0f);
        step();
        EXPECT_EQ(olivia->currentState, &olivia->throwStar);
        EXPECT_FLOAT_EQ(olivia->x, wall);
        for (const float off : {-0.5f, 0.5f}) {
            SCOPED_TRACE(off < 0.0f ? "the hero within throwing range" : "just beyond it");
            olivia->setState(&olivia->crawl);
            olivia->x = 240.0f;
            // Placed so that after this step's crawl he stands that far on the side s.
            heroAt(olivia->x, s, t.crawl.throwRange + off + 2.0f * 5.0f * ctest::kStep);
            step();
            EXPECT_EQ(olivia->currentState == &olivia->throwStar, off < 0.0f)
                << (hero->x - olivia->x) * s;
        }
    };
    // Her star, dropped where she clings.
    const auto starMove = [&] {
        OliviaNinjaJohn* olivia = fighter<OliviaNinjaJohn>(t);
        olivia->release(0.0);
        olivia->x = 240.0f;
        olivia->y = kTop;
        // Entering the state drops the star at once. No step has run when it is looked up below,
        // so its speed is still exactly speedY.
        olivia->setState(&olivia->throwStar);
        const std::vector<Shuriken*> stars = live<Shuriken>();
        ASSERT_EQ(stars.size(), 1u);
        EXPECT_FLOAT_EQ(stars[0]->vy, t.star.speedY);
        EXPECT_FLOAT_EQ(stars[0]->gravity, t.star.gravity);
        EXPECT_FLOAT_EQ(stars[0]->vx, 0.0f);
        placeHero(200.0f, kFloor);
        expectHeld(timeIn(*olivia, t.star.time + 0.5), t.star.time);
        EXPECT_EQ(olivia->currentState, &olivia->crawl);
    };
    // A blow knocks her off the ceiling: the fall, the landing and her stand.
    const auto dropMove = [&] {
        OliviaNinjaJohn* olivia = fighter<OliviaNinjaJohn>(t);
        olivia->release(0.0);
        olivia->x = 240.0f;
        olivia->y = kTop;
        olivia->setState(&olivia->crawl);
        ASSERT_EQ(hit(*olivia), HurtResult::Hurt);
        // The blow itself changes her state; no step is needed.
        ASSERT_EQ(olivia->currentState, &olivia->fall);
        expectHeld(timeIn(*olivia, t.drop.fallTime + 0.5), t.drop.fallTime);
        ASSERT_EQ(olivia->currentState, &olivia->land);
        EXPECT_FLOAT_EQ(olivia->y, kFloor);
        expectHeld(timeIn(*olivia, t.drop.landTime + 0.5), t.drop.landTime);
        ASSERT_EQ(olivia->currentState, &olivia->stand);
        expectHeld(timeIn(*olivia, t.drop.standTime + 0.5), t.drop.standTime);
        EXPECT_EQ(olivia->currentState, &olivia->jumpUp);
    };
    // The Defender's idle facing the side s, with more or less room behind it than hopBack.room.
    const auto idleMove = [&](float s) {
        for (const float off : {1.0f, -1.0f}) {
            SCOPED_TRACE(off > 0.0f ? "room to hop back" : "too little room");
            DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>(t);
            defender->facing = facingOf(s);
            // The room is measured to the wall behind it: the left one when it faces right, the
            // right one when it faces left. With a room of 64, it would hop back from 65 px and
            // jump from 63 px.
            defender->x = s > 0.0f ? kLeft + t.hopBack.room + off : kRight - t.hopBack.room - off;
            placeHero(defender->x, kFloor);
            defender->release(0.0);
            expectHeld(timeIn(*defender, t.idle.time + 0.5), t.idle.time);
            EXPECT_EQ(defender->currentState,
                      off > 0.0f ? &defender->jumpBack : &defender->jumpStart);
            clearActors();
        }
    };
    // Its hop back, facing the side s.
    const auto hopBackMove = [&](float s) {
        DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>(t);
        defender->release(0.0);
        defender->facing = facingOf(s);
        defender->x = 240.0f;
        defender->setState(&defender->jumpBack);
        expectHeld(timeIn(*defender, t.hopBack.startTime + 0.5), t.hopBack.startTime);
        ASSERT_EQ(defender->currentState, &defender->jump);
        // Back is against the facing, so the side is subtracted.
        EXPECT_FLOAT_EQ(defender->flight.targetX, 240.0f - s * t.hopBack.distance);
        EXPECT_FLOAT_EQ(defender->flight.apexY, kFloor - t.hopBack.rise);
        EXPECT_DOUBLE_EQ(defender->flight.duration, t.hopBack.time);
        EXPECT_LE(t.hopBack.distance, 96.0f);
        EXPECT_LE(t.hopBack.rise, 64.0f);
        EXPECT_LE(t.hopBack.time, 1.5);
    };
    // Its jump at a hero on the side s: a long one to half way to a far hero, a short one away
    // from a near one (or toward him with a wall within shortRoom behind).
    const auto jumpMove = [&](float s) {
        const float near = 0.6f * t.jump.longRange;
        // The wall has to be behind it as it faces the hero, on the right for a hero on the left.
        // Half of shortRoom leaves too little space to jump away.
        const float nearWall =
            s < 0.0f ? kRight - 0.5f * t.jump.shortRoom : kLeft + 0.5f * t.jump.shortRoom;
        struct Case {
            const char* what;
            float startX, heroX, targetX, apexY;
            double duration;
        } cases[] = {
            {"a far hero", 240.0f, 240.0f + s * (t.jump.longRange + 20.0f),
             240.0f + s * 0.5f * (t.jump.longRange + 20.0f), kFloor - t.jump.longRise,
             t.jump.longTime},
            {"a near hero", 240.0f, 240.0f + s * near, 240.0f - s * t.jump.shortDistance,
             kFloor - t.jump.shortRise, t.jump.shortTime},
            {"a near hero, a wall behind", nearWall, nearWall + s * near,
             nearWall + s * t.jump.shortDistance, kFloor - t.jump.shortRise, t.jump.shortTime},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>(t);
            defender->x = c.startX;
            defender->release(0.0);
            placeHero(c.heroX, kFloor);
            defender->setState(&defender->jumpStart);
            expectHeld(timeIn(*defender, t.jump.startTime + 0.5), t.jump.startTime);
            ASSERT_EQ(defender->currentState, &defender->jump);
            // Its facing was not set in this check, so it must have turned to the hero by itself
            // before the jump.
            EXPECT_EQ(defender->facing, facingOf(s));
            EXPECT_FLOAT_EQ(defender->flight.targetX, c.targetX);
            EXPECT_FLOAT_EQ(defender->flight.apexY, c.apexY);
            EXPECT_DOUBLE_EQ(defender->flight.duration, c.duration);
            clearActors();
        }
    };
    // Its laser at a hero on the side s: laser.startTime after landing near him, laser.shots
    // sweeps whose smoke runs laser.reach out.
    const auto laserMove = [&](float s) {
        DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>(t);
        defender->release(0.0);
        defender->facing = facingOf(s);
        heroAt(defender->x, s, 0.5f * t.jump.longRange);
        // A jump on the spot, 8 px high and 0.1 s long, only serves to reach the landing, where
        // the choice to fire is made.
        defender->startJump(defender->x, kFloor, kFloor - 8.0f, 0.1);
        defender->setState(&defender->jump);
        ASSERT_TRUE(runUntil([&] { return defender->currentState == &defender->laserStart; }, 0.5));
        EXPECT_EQ(defender->shots, t.laser.shots);
        expectHeld(timeIn(*defender, t.laser.startTime + 0.5), t.laser.startTime);
        ASSERT_EQ(defender->currentState, &defender->laser);
        // Each puff of smoke stands as far out as the sweep has run: its share of the sweep
        // times the reach, and 5 px.
        int sweeps = 1;
        int puffs = 0;
        // The limit of 600 steps ends the loop if the laser never stops.
        for (int i = 0; i < 600 && defender->currentState == &defender->laser; ++i) {
            // Both are read before the step, so that a new puff can be matched with the point of
            // the sweep it was made at.
            const double before = defender->stateTime;
            const std::size_t count = play->particles.particles.size();
            step();
            // stateTime goes back when a sweep restarts and also when the laser ends; only the
            // first counts as another sweep. Either way this step is not measured, since its share
            // of the sweep is unclear.
            if (defender->stateTime < before) {
                sweeps += defender->currentState == &defender->laser ? 1 : 0;
                continue;
            }
            const qel::Atlas::Animation* sweep = defender->sprite->animation;
            // A sweep lasts as long as one run of its animation.
            const double length = static_cast<double>(sweep->frames.size()) * sweep->frameDuration;
            // Early in the sweep the share is small and dividing by it would magnify any error, so
            // the first tenth is left out. Steps that made no particle are passed over too.
            if (before < 0.1 * length || play->particles.particles.size() == count)
                continue;
            // The newest particle is last in the list. Its distance is taken towards s, less the
            // fixed 5 px.
            const float out = (play->particles.particles.back().x - defender->x) * s - 5.0f;
            // With a reach of 160, a puff made halfway through would stand 85 px out, and (85 - 5)
            // / 0.5 gives the 160 back.
            EXPECT_NEAR(out / static_cast<float>(before / length), t.laser.reach, 0.5f);
            ++puffs;
        }
        EXPECT_EQ(sweeps, t.laser.shots);
        // Without this the row could pass with no puff ever measured.
        EXPECT_GT(puffs, 0);
        EXPECT_LE(t.laser.shots, 4);
        EXPECT_LE(t.laser.reach, kRight - kLeft);
    };
    // One row for each side of a mirrored move. Members named here count as covered in the last
    // check, so a row should name only what its check really measures.
    const Row rows[] = {
        {"walk.speed, walk.whipRange: the Cogsmith walks left at the hero until he can whip",
         [&] { walkToWhip(-1.0f); }},
        {"walk.speed, walk.whipRange: the Cogsmith walks right at the hero until he can whip",
         [&] { walkToWhip(1.0f); }},
        {"walk.toRange, walkAway.range: from his idle he walks to or away from a hero left",
         [&] { idleChoice(-1.0f); }},
        {"walk.toRange, walkAway.range: from his idle he walks to or away from a hero right",
         [&] { idleChoice(1.0f); }},
        {"whip.time, whip.turnAfter: his whip to the left", [&] { whipMove(-1.0f); }},
        {"whip.time, whip.turnAfter: his whip to the right", [&] { whipMove(1.0f); }},
        {"walkAway.time, walkAway.range, walkAway.throwRange: his walk away to the left",
         [&] { walkAwayMove(-1.0f); }},
        {"walkAway.time, walkAway.range, walkAway.throwRange: his walk away to the right",
         [&] { walkAwayMove(1.0f); }},
        {"cogThrow.time, cogThrow.finishTime: his throw to the left", [&] { throwMove(-1.0f); }},
        {"cogThrow.time, cogThrow.finishTime: his throw to the right", [&] { throwMove(1.0f); }},
        {"cog.speedX, cog.speedUp, cog.brake, cog.gravity, cog.maxSpeedX, cog.maxSpeedY: a cog "
         "thrown left",
         [&] { cogFlight(-1.0f); }},
        {"cog.speedX, cog.speedUp, cog.brake, cog.gravity, cog.maxSpeedX, cog.maxSpeedY: a cog "
         "thrown right",
         [&] { cogFlight(1.0f); }},
        {"cog.reachX, cog.reachY: a cog leaves the view to the left or up",
         [&] { cogReach(-1.0f); }},
        {"cog.reachX, cog.reachY: a cog leaves the view to the right or down",
         [&] { cogReach(1.0f); }},
        {"cog.bounce, cog.clankSpeed: a cog's bounce off the floor", [&] { cogBounce(); }},
        {"leap.jumpUpTime, leap.jumpingTime, leap.grabTime: Olivia's leap to the ceiling",
         [&] { leapMove(); }},
        {"crawl.reach, crawl.wallGap, crawl.throwRange: her crawl to the left",
         [&] { crawlMove(-1.0f); }},
        {"crawl.reach, crawl.wallGap, crawl.throwRange: her crawl to the right",
         [&] { crawlMove(1.0f); }},
        {"star.time, star.speedY, star.gravity: her star", [&] { starMove(); }},
        {"drop.fallTime, drop.landTime, drop.standTime: a blow knocks her off the ceiling",
         [&] { dropMove(); }},
        {"idle.time, hopBack.room: the Defender's idle facing left", [&] { idleMove(-1.0f); }},
        {"idle.time, hopBack.room: the Defender's idle facing right", [&] { idleMove(1.0f); }},
        {"hopBack.startTime, hopBack.distance, hopBack.rise, hopBack.time: its hop back facing "
         "left",
         [&] { hopBackMove(-1.0f); }},
        {"hopBack.startTime, hopBack.distance, hopBack.rise, hopBack.time: its hop back facing "
         "right",
         [&] { hopBackMove(1.0f); }},
        {"jump.startTime, jump.longRange, jump.longRise, jump.longTime, jump.shortRoom, "
         "jump.shortDistance, jump.shortRise, jump.shortTime: its jumps at a hero on the left",
         [&] { jumpMove(-1.0f); }},
        {"jump.startTime, jump.longRange, jump.longRise, jump.longTime, jump.shortRoom, "
         "jump.shortDistance, jump.shortRise, jump.shortTime: its jumps at a hero on the right",
         [&] { jumpMove(1.0f); }},
        {"laser.startTime, laser.shots, laser.reach: its laser to the left",
         [&] { laserMove(-1.0f); }},
        {"laser.startTime, laser.shots, laser.reach: its laser to the right",
         [&] { laserMove(1.0f); }},
        {"maxHitPoints, flashTime, death.time, death.lift, death.liftTime, death.oliviaTime: "
         "blows and the deaths",
         [&] {
             // The three share one play, so the steps run for one fighter's death also count for
             // the others'. The order of the checks below relies on that.
             Cogsmith* cogsmith = fighter<Cogsmith>(t);
             OliviaNinjaJohn* olivia = fighter<OliviaNinjaJohn>(t);
             DefenderOneOhTwo* defender = fighter<DefenderOneOhTwo>(t);
             cogsmith->release(0.0);
             olivia->release(0.0);
             defender->release(0.0);
             EXPECT_EQ(cogsmith->health, t.maxHitPoints);
             EXPECT_EQ(olivia->health, t.maxHitPoints);
             EXPECT_EQ(defender->health, t.maxHitPoints);
             EXPECT_EQ(hit(*cogsmith), HurtResult::Hurt);
             // The visible flash and the time in which blows are ignored start together and last
             // equally long.
             EXPECT_DOUBLE_EQ(cogsmith->sprite->flashTimer, t.flashTime);
             EXPECT_DOUBLE_EQ(cogsmith->hurtTimer, t.flashTime);
             // The element type is written out because the three pointers have different types and
             // would not form a list by themselves.
             for (Actor* a : std::initializer_list<Actor*>{cogsmith, olivia, defender}) {
                 a->hurtTimer = 0.0;
                 // The Cogsmith has already taken one blow, so his last one here falls while he is
                 // dying and changes nothing.
                 for (int n = 0; n < t.maxHitPoints; ++n) {
                     a->hurtTimer = 0.0;
                     hit(*a);
                 }
             }
             ASSERT_EQ(cogsmith->currentState, &cogsmith->dying);
             run(t.death.liftTime);
             EXPECT_NEAR(cogsmith->sprite->y, -static_cast<float>(t.death.lift),
                         0.04f * static_cast<float>(t.death.lift));
             EXPECT_NEAR(defender->sprite->y, -static_cast<float>(t.death.lift),
                         0.04f * static_cast<float>(t.death.lift));
             // liftTime has already passed, yet the whole of death.time is expected, so timeIn
             // counts from the start of the state and not from the call.
             expectHeld(timeIn(*cogsmith, t.death.time), t.death.time);
             EXPECT_EQ(cogsmith->currentState, &cogsmith->dead);
             // The Defender was killed in the same instant and dies on the same times as the
             // Cogsmith, so it is done as well.
             EXPECT_EQ(defender->currentState, &defender->dead);
             // Olivia has a time of her own and is still dying when the other two are gone, so
             // oliviaTime has to be longer than death.time.
             ASSERT_EQ(olivia->currentState, &olivia->dying);
             expectHeld(timeIn(*olivia, t.death.oliviaTime), t.death.oliviaTime);
             EXPECT_EQ(olivia->currentState, &olivia->dead);
             EXPECT_LE(t.maxHitPoints, 16);
             EXPECT_LE(t.flashTime, 0.5);
             EXPECT_LT(t.death.lift, 24.0);
         }},
    };
    std::vector<std::string> labels;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.members);
        labels.push_back(row.members);
        // A row may leave its actors behind, above all when an assertion cuts it short; they would
        // show up in the next row's live counts.
        clearActors();
        // A failed ASSERT returns from its own lambda only, so the remaining rows still run and
        // report.
        row.check();
    }
    // The DJ's encounter reads the release delay.
    labels.push_back(ctest::kReleaseRow);
    // A member added to the record fails here until some row names it.
    recordcheck::expectRowsNameEveryMember<ClubFightersTuning>(ctest::listFighterMembers, labels);
}

// Bool gives false and then true, so the shipped record runs first; the names replace the bare
// indices in the test output.
INSTANTIATE_TEST_SUITE_P(ShippedAndDistinct, FightersMoves, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "DistinctRecord" : "ShippedRecord";
                         });

} // namespace
