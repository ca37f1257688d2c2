/*
 * Spawns a FactoryBoss and a hero in a fixture arena, steps the fight and compares states,
 * sprites, sounds, balls, particles and timings with the boss's own tuning record. Expected values
 * and many time limits are computed from that record, so retuning a number moves the expectation
 * with it. The hero has to stand in the arena before the boss is stepped, because the first step
 * that finds it inside starts the fight. The fixture holds the shared helpers for reaching a
 * state, landing hits and reading sprites. A parameterised fixture on top of it takes one long set
 * of measurements on two records: the default one and one whose values are told apart member by
 * member.
 */
#include "bosses/factory_boss.h"

#include "bosses/boss_kit.h"
#include "bosses/refinery_bot.h"
#include "engine/angle.h"
#include "engine/sound.h"
#include "game/qorva.h"
#include "game/run_state.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "tests/support/member_list.h"
#include "world/component.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using arena::kFloor;

// The half turn that a wall bounce adds to the sweep's phase.
constexpr double Pi = std::numbers::pi;

// Arena from x 64 to 576 (centre 320), top line 32, floor line 208.
constexpr float kLeft = 64.0f;
constexpr float kRight = 576.0f;
constexpr float kTop = 32.0f;

// The helpers are static where they need only the boss or its record. Both time bounds are sums of
// the record's members, so a slower record lengthens the waits, while a stalled fight still ends
// in a failure.
class FactoryBossTest : public arena::BossArenaTest {
protected:
    // The rectangle is the arena itself: 64 + 512 gives the right edge at 576 and 32 + 176 the
    // floor at 208, so it has to agree with the constants above. The boss comes back unstepped,
    // still in its wait.
    FactoryBoss* makeBoss() { return spawnFromMap<FactoryBoss>("FactoryBoss", 64, 32, 512, 176); }

    // The boss with the hero standing inside the arena, run until the fight proper begins.
    FactoryBoss* fighting(float hx = 300.0f) {
        // The hero goes in first: the step that finds it inside the arena is what takes the boss
        // out of its wait.
        makeHero(hx, kFloor);
        FactoryBoss* boss = makeBoss();
        const FactoryBossTuning& t = boss->tuning();
        // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT. A
        // boss whose intro overran the half second of margin is therefore still returned, with the
        // failure noted.
        EXPECT_TRUE(
            runUntil([&] { return boss->hittable; }, t.intro.descendTime + t.intro.readyTime + 0.5))
            << "intro.descendTime, intro.readyTime";
        return boss;
    }

    // The longest a round of the orb's cycle takes by its record, from its wake through the
    // recentring, the doors, the charge, the sweep, the shake, the bounces and the centre gun,
    // and the longest its death takes, with a second to spare.
    static double roundTime(const FactoryBossTuning& t) {
        // From the top line to the line where the orb bounces, which is floorGap above the floor:
        // with a gap of 17 it is 208 - 17 - 32 = 159.
        const double drop = kFloor - t.floorGap - kTop;
        // The speed on reaching the floor line, by v squared = v0 squared + 2gh. Thrown at 158
        // under a gravity of 290 over a drop of 159, it is the root of 117184, about 342.
        const double fall =
            std::sqrt(double{t.bounce.speedY} * t.bounce.speedY + 2.0 * t.bounce.gravity * drop);
        // Half the arena's width is the farthest the orb can be from the centre: 256 px, or about
        // 12.2 s at a speed of 21.
        const double recentre = (kRight - kLeft) / 2.0 / t.floating.recentreSpeed;
        // One arc from floor to floor lasts 2 * fall / gravity, about 2.36 s for a fall speed of
        // 342 and a gravity of 290. The first flight starts from the top line and the last climb
        // ends there, so both are shorter than a whole arc, and floorHits + 1 whole arcs cover
        // them all.
        return t.intro.descendTime + t.intro.readyTime + recentre + t.floating.openSidesTime +
               t.charge.cueTime + t.charge.time + t.laser.time + t.shake.time +
               (t.bounce.floorHits + 1) * 2.0 * fall / t.bounce.gravity +
               t.centreFire.shots * t.centreFire.interval + t.centreFire.endTime + 1.0;
    }
    // The rise starts from rest, so it takes the root of 2h / a; riseGravity is negative and is
    // negated to keep the root real. A height of 118 at -415 gives about 0.75 s. The fall is timed
    // at its starting speed alone, (118 + 15) / 93 = 1.43 s, so fallSpeed must not be zero here.
    static double deathTime(const FactoryBossTuning& t) {
        return std::sqrt(2.0 * t.death.riseHeight / -t.death.riseGravity) +
               (t.death.riseHeight + t.death.fallLine) / t.death.fallSpeed + t.wreck.time +
               t.wreck.dyingTime + t.wreck.deadTime + t.wreck.finishedTime + 1.0;
    }
    // Steps until the orb is in the state, for at most a round of its cycle and its death.
    bool runUntilIn(FactoryBoss& boss, const State& state) {
        // States are members of the boss and are compared by address, so the state passed in has
        // to belong to this very boss, not to one spawned earlier.
        const bool reached = runUntil([&] { return boss.currentState == &state; },
                                      roundTime(boss.tuning()) + deathTime(boss.tuning()));
        EXPECT_TRUE(reached) << state.name << " not reached within a round and a death by the "
                             << "record's times (intro.*, floating.*, charge.*, laser.time, "
                             << "shake.time, bounce.*, centreFire.*, death.*, wreck.*)";
        // The result goes back to the caller as well, so that a test can wrap the call in
        // ASSERT_TRUE and stop instead of going on in the wrong state.
        return reached;
    }

    // Whether the blow counts is for the boss to say: the tests expect Ignored while it is not
    // hittable or its hurt timer runs, Blocked once it is beaten, and Hurt or Killed otherwise.
    static HurtResult hit(FactoryBoss& boss) {
        return boss.hurt(boss.baseSprite, box(), 2, boss.x, boss.y);
    }
    // A hit that counts: the hurt timer is cleared first.
    static HurtResult freshHit(FactoryBoss& boss) {
        // A counted hit starts the hurt timer, and a second one inside that time is ignored.
        // Clearing it lets hits follow one another with no step between them, so the boss stays in
        // the state the test brought it to.
        boss.hurtTimer = 0.0;
        return hit(boss);
    }
    // Takes the boss down to one hit point with counted hits.
    static void wearDown(FactoryBoss& boss) {
        // Stops at one point, so the caller's next counted hit is the killing one. The ASSERT also
        // ends the loop: an uncounted hit would leave hitPoints unchanged and the loop would not
        // finish. It returns from this helper only, not from the test that called it.
        while (boss.hitPoints > 1)
            ASSERT_EQ(freshHit(boss), HurtResult::Hurt);
    }

    // The name counts only while an animation is set, so a sprite that shows nothing gives an
    // empty string, and so does a null one.
    static std::string animationOf(const Sprite* sprite) {
        return sprite && sprite->animation ? sprite->name : std::string();
    }
    bool heroIn(int id) { return play->player->inState(id); }
};

// Looks at the boss as spawned, before a single step, so these are the values the spawn itself has
// to set.
TEST_F(FactoryBossTest, FactoryBuildsTheHiddenMachineWaitingAtTheTopCentre) {
    FactoryBoss* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->currentState, &boss->wait);
    // Halfway between the arena's sides: (64 + 576) / 2.
    EXPECT_FLOAT_EQ(boss->x, 320.0f);
    EXPECT_FLOAT_EQ(boss->y, kTop);
    EXPECT_FLOAT_EQ(boss->arenaLeft, kLeft);
    EXPECT_FLOAT_EQ(boss->arenaRight, kRight);
    EXPECT_FLOAT_EQ(boss->arenaBottom, kFloor);
    EXPECT_FALSE(boss->hittable);
    EXPECT_FALSE(boss->deactivateOffscreen);
    EXPECT_FALSE(boss->respawnsAtSpawn);
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints);
    EXPECT_EQ(boss->facing, Facing::Left);
    // Out of sight above the arena.
    EXPECT_FLOAT_EQ(boss->baseSprite->y, -boss->tuning().intro.hangHeight);

    // The parts hang from the base sprite, not from the boss, which is why moving the base alone,
    // as the descent and the shake do, carries the doors and the beams along. The empty names mean
    // that the beams show nothing yet; they sit 31 px to either side of the centre.
    const struct {
        Sprite* sprite;
        const char* animation;
        int depth;
        float localX;
    } parts[] = {
        {boss->centreDoor, "FactoryBoss/Center/Closed", 38, 0.0f},
        {boss->leftDoor, "FactoryBoss/Left/Closed", 38, 0.0f},
        {boss->rightDoor, "FactoryBoss/Right/Closed", 38, 0.0f},
        {boss->leftLaser, "", 37, -31.0f},
        {boss->rightLaser, "", 37, 31.0f},
    };
    EXPECT_EQ(animationOf(boss->baseSprite), "FactoryBoss/Base");
    EXPECT_EQ(boss->baseSprite->depth, 39);
    EXPECT_EQ(boss->baseSprite->parent, static_cast<Transform*>(boss));
    for (const auto& part : parts) {
        SCOPED_TRACE(part.animation);
        ASSERT_NE(part.sprite, nullptr);
        EXPECT_EQ(animationOf(part.sprite), part.animation);
        EXPECT_EQ(part.sprite->depth, part.depth);
        EXPECT_FLOAT_EQ(part.sprite->x, part.localX);
        EXPECT_EQ(part.sprite->parent, static_cast<Transform*>(boss->baseSprite));
        EXPECT_EQ(part.sprite->owner, boss);
    }
    // The record gives the angles in degrees and the boss holds them in radians. They still stand
    // in the record's order here, as the shuffle comes with the centre fire.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(boss->launchAngles[i],
                        qel::radians(boss->tuning().centreFire.launchAngles[i]))
            << "centreFire.launchAngles[" << i << "]";
}

// Collects the animation names in one list, nine written out and nine built from three parts and
// three door moves, and looks each up in the atlas. EXPECT in the loop reports all the missing
// names in one run.
TEST_F(FactoryBossTest, EveryAnimationTheFightPlaysIsInTheAtlasWithItsBoxes) {
    std::vector<std::string> paths = {"FactoryBoss/Base",          "FactoryBoss/BaseDestroyed",
                                      "FactoryBoss/LaserCharge",   "FactoryBoss/Laser",
                                      "FactoryBot/Ball",           "Particles/Spark",
                                      "Particles/Smoke",           "Particles/Explosions/Medium",
                                      "Particles/Explosions/Flash"};
    for (const char* part : {"Center", "Left", "Right"})
        for (const char* name : {"Closed", "Open", "Close"})
            paths.push_back(std::string("FactoryBoss/") + part + "/" + name);
    for (const std::string& path : paths)
        EXPECT_NE(atlas->getAnimation(path), nullptr) << path;

    // Opening and closing hand over to a held pose: a door never vanishes mid-fight.
    for (const char* part : {"Center", "Left", "Right"})
        for (const char* name : {"Open", "Close"}) {
            const std::string path = std::string("FactoryBoss/") + part + "/" + name;
            const qel::Atlas::Animation* animation = atlas->getAnimation(path);
            // ASSERT, because the pointer is read on the next line.
            ASSERT_NE(animation, nullptr) << path;
            EXPECT_FALSE(animation->next.empty()) << path;
        }

    // Gathers the distinct hitbox names over all the frames of an animation. An animation missing
    // from the atlas also gives an empty set, so the emptiness wanted of the charge below means
    // something only together with the lookup of the same name above.
    auto names = [&](const char* path) {
        std::set<std::string> found;
        const qel::Atlas::Animation* animation = atlas->getAnimation(path);
        if (animation)
            for (const qel::Atlas::Frame& frame : animation->frames)
                for (const qel::Atlas::Hitbox& hitbox : frame.hitboxes)
                    found.insert(std::string(hitbox.name));
        return found;
    };
    // The sets are compared whole, so an extra box fails as much as a missing one. The wrecked
    // base keeps EnemyHit but must lose EnemyHurt, while the firing beam has EnemyHurt alone.
    EXPECT_EQ(names("FactoryBoss/Base"), (std::set<std::string>{"EnemyHit", "EnemyHurt"}));
    EXPECT_EQ(names("FactoryBoss/BaseDestroyed"), (std::set<std::string>{"EnemyHit"}));
    EXPECT_EQ(names("FactoryBoss/Laser"), (std::set<std::string>{"EnemyHurt"}));
    EXPECT_TRUE(names("FactoryBoss/LaserCharge").empty()); // the warning does not hurt
}

// Probes each edge from both sides. The left, right and top limits are strict: 112, 576 and 32 do
// not start the fight, while 113, 575 and 33 do. The floor line itself counts as inside, and one
// pixel below it does not. The left limit lies further in than the arena's edge at 64 by the
// record's wakeGap.
TEST_F(FactoryBossTest, FightStartsOnlyWithTheHeroInsideTheArena) {
    const struct {
        float hx, hy;
        bool starts;
    } cases[] = {
        {112.0f, kFloor, false}, {113.0f, kFloor, true},         {575.0f, kFloor, true},
        {576.0f, kFloor, false}, {300.0f, kTop, false},          {300.0f, kTop + 1.0f, true},
        {300.0f, kFloor, true},  {300.0f, kFloor + 1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hx << ", " << c.hy);
        // Rows that must not start the fight come after rows that did, so nothing of the row
        // before may carry over, its lock on the arena included.
        clearActors();
        makeHero(c.hx, c.hy);
        FactoryBoss* boss = makeBoss();
        // One step is enough: the state, the arena's lock and the hero's lock have to change
        // together in it.
        step();
        EXPECT_EQ(boss->currentState == &boss->descend, c.starts);
        EXPECT_EQ(play->arenaLocked, c.starts);
        EXPECT_EQ(heroIn(Player::Locked), c.starts);
    }
}

TEST_F(FactoryBossTest, DescentLowersTheMachineWithAnOvershootThenReleasesTheHero) {
    makeHero(300.0f, kFloor);
    FactoryBoss* boss = makeBoss();
    step();
    ASSERT_EQ(boss->currentState, &boss->descend);
    // Y grows downward, so the lowest point is the greatest y. The start value lies far above the
    // hanging height, so the first reading replaces it.
    float lowest = -1000.0f;
    while (boss->currentState == &boss->descend) {
        EXPECT_FALSE(boss->hittable);
        // Struck in each step of the descent, so the full hit points checked after the loop show
        // that none of these blows got through.
        EXPECT_EQ(hit(*boss), HurtResult::Ignored); // cannot be struck before it is ready
        lowest = std::max(lowest, boss->baseSprite->y);
        step();
    }
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints);
    // Dips below its resting place before settling, by the back curve's tenth of its hang.
    EXPECT_GT(lowest, 0.0f);
    // The limit leaves a little room over that tenth: for a hang of 124 the dip would be about
    // 12.4 and the limit 13.64.
    EXPECT_LT(lowest, 0.11f * boss->tuning().intro.hangHeight);
    EXPECT_EQ(boss->currentState, &boss->ready);
    EXPECT_FLOAT_EQ(boss->baseSprite->y, 0.0f);
    EXPECT_TRUE(heroIn(Player::Locked));
    ASSERT_TRUE(runUntil([&] { return boss->hittable; }, boss->tuning().intro.readyTime + 0.1))
        << "intro.readyTime";
    // The hero stays locked through the ready state too and is let go only when the boss becomes
    // hittable.
    EXPECT_TRUE(heroIn(Player::Idle));
    // Already at the centre: straight on to the side doors.
    step();
    EXPECT_EQ(boss->currentState, &boss->openSides);
    // Even from the exact centre the recentring moves the orb by one step before handing over, and
    // to the left, so x ends a little short of 320.
    EXPECT_FLOAT_EQ(boss->x, 320.0f - boss->tuning().floating.recentreSpeed *
                                          static_cast<float>(arena::kStep));
    EXPECT_EQ(animationOf(boss->leftDoor), "FactoryBoss/Left/Open");
    EXPECT_EQ(animationOf(boss->rightDoor), "FactoryBoss/Right/Open");
}

// The seed comes from the clock cut to whole seconds, times 57005; when that would give zero, or
// the reading is negative or not a number, the factor itself is used. So 0.99 and 1.0 lead to the
// same seed, and 2.7 counts as 2 and gives 114010.
TEST_F(FactoryBossTest, SeedIsTheWholeClockSecondsTimesTheFactorAndNeverZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double seconds;
        std::uint32_t seed;
    } cases[] = {
        {0.0, 57005u},              // a zero seed would make every draw zero
        {0.99, 57005u},             //
        {-3.0, 57005u},             // a broken reading counts as no time
        {nan, 57005u},              //
        {1.0, 57005u},              //
        {2.7, 114010u},             //
        {123.5, 123u * 57005u},     //
        {75346.0, 75346u * 57005u}, // the product wraps to 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(FactoryBoss::seedFromClock(c.seconds), c.seed) << c.seconds;

    // The same rule seen through a real fight. The clock is set before the boss is spawned; 42.9
    // counts as 42, which gives 2394210. The seed still has that exact value after the step that
    // starts the descent, so nothing may be drawn that early.
    makeHero(300.0f, kFloor);
    play->speedrunTime = 42.9;
    FactoryBoss* boss = makeBoss();
    step();
    EXPECT_EQ(boss->randomSeed, 42u * 57005u);

    // With the clock at zero the fight still draws from a live sequence.
    clearActors();
    makeHero(300.0f, kFloor);
    play->speedrunTime = 0.0;
    boss = makeBoss();
    step();
    EXPECT_EQ(boss->randomSeed, 57005u);
    // Runs on as far as the sweep, where the phase has to be above zero and the seed still alive,
    // to show that the draws did not collapse to zero.
    ASSERT_TRUE(runUntilIn(*boss, boss->laser));
    EXPECT_GT(boss->laserPhase, 0.0);
    EXPECT_NE(boss->randomSeed, 0u);
}

// Records each change of state until nine have been seen. The list ends with openSides again, not
// recentre: recentring belongs to the start of the fight, and the later rounds begin at the side
// doors.
TEST_F(FactoryBossTest, CycleIsLaserThenThreeFloorBouncesThenCentreShots) {
    FactoryBoss* boss = fighting();
    std::vector<State*> seen{boss->currentState};
    int bounces = 0;
    float yAtFire = 0.0f;
    float riseAtFire = 0.0f;
    double laserTime = 0.0;
    int steps = 0;
    while (seen.size() < 9) {
        // In the bounce state shotCount goes up by one at each floor hit. It is read before the
        // step so that a rise of exactly one marks a hit, while a reset to zero on a change of
        // state does not.
        const std::int32_t before = boss->shotCount;
        // Also read before the step: entering the centre fire may change the speed, and the check
        // is about the speed the orb arrived with.
        const float vy = boss->velocityY;
        step();
        if (boss->currentState == &boss->bounce && boss->shotCount == before + 1)
            ++bounces;
        // Adds one step for each step that ends in the sweep, so the total can differ from the
        // record by a step at either end, hence the tolerance of two.
        if (boss->currentState == &boss->laser)
            laserTime += arena::kStep;
        if (boss->currentState != seen.back()) {
            seen.push_back(boss->currentState);
            if (boss->currentState == &boss->centreFire) {
                yAtFire = boss->y;
                riseAtFire = vy;
            }
        }
        // Forty seconds at 60 steps a second. Without a limit, a state that never ends would hang
        // the run.
        ASSERT_LT(++steps, 40 * 60) << "the cycle stalled";
    }
    const std::vector<State*> expected = {&boss->recentre,    &boss->openSides,  &boss->chargeCue,
                                          &boss->laserCharge, &boss->laser,      &boss->shake,
                                          &boss->bounce,      &boss->centreFire, &boss->openSides};
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(seen[i], expected[i]) << i;
    EXPECT_EQ(bounces, boss->tuning().bounce.floorHits);
    EXPECT_LE(yAtFire, kTop); // at the moment it rises past the top line
    EXPECT_LT(riseAtFire, 0.0f);
    EXPECT_NEAR(laserTime, boss->tuning().laser.time, 2.0 * arena::kStep);
}

TEST_F(FactoryBossTest, FloorBouncesLandOnTheFloorLineShakeTheViewAndThrowSparks) {
    FactoryBoss* boss = fighting();
    ASSERT_TRUE(runUntilIn(*boss, boss->bounce));
    // Thrown up under its bounce's gravity (one step of it already spent).
    const FactoryBossTuning& tn = boss->tuning();
    EXPECT_FLOAT_EQ(boss->velocityY,
                    -tn.bounce.speedY + tn.bounce.gravity * static_cast<float>(arena::kStep));
    EXPECT_FLOAT_EQ(boss->gravity, tn.bounce.gravity);
    EXPECT_GE(std::fabs(boss->velocityX), tn.bounce.minSpeedX);
    // The shake that comes before has to leave the machine centred on its rig.
    EXPECT_FLOAT_EQ(boss->baseSprite->x, 0.0f);
    // Emptied after the throw, so that the sparks counted below come from the flight and the
    // landing, not from anything earlier.
    play->particles.particles.clear();
    // The first floor hit is the step in which shotCount reaches one.
    ASSERT_TRUE(runUntil([&] { return boss->shotCount == 1; }, roundTime(tn)))
        << "bounce.speedY, bounce.gravity, floorGap";
    // Put on the floor line and sent back up as fast as it fell there (from the top line, thrown
    // up at bounce.speedY under bounce.gravity), one step of its rebound already flown.
    const float drop = kFloor - tn.floorGap - kTop;
    const float fall =
        std::sqrt(tn.bounce.speedY * tn.bounce.speedY + 2.0f * tn.bounce.gravity * drop);
    // One step of gravity has already slowed the rebound and the motion goes in steps, so the
    // speed is only held to a twentieth: about 17 for a fall speed of 342.
    EXPECT_NEAR(-boss->velocityY, fall, 0.05f * fall);
    EXPECT_NEAR(boss->y, kFloor - tn.floorGap + boss->velocityY * arena::kStep, 1.0);
    EXPECT_GT(play->camera.shake.timeLeft, 0.0);
    // The sparks are told from other particles by their depth; the sweep's smoke, for one, is
    // drawn at 36.
    const auto sparks =
        std::count_if(play->particles.particles.begin(), play->particles.particles.end(),
                      [](const Particle& p) { return p.depth == 35; });
    EXPECT_EQ(sparks, 5);
}

TEST_F(FactoryBossTest, CentreFireSendsFourBallsOneInEachDirectionInTheShuffledOrder) {
    FactoryBoss* boss = fighting();
    // The second round shuffles angles that the first one has already shuffled, so the starting
    // order has to be read from the boss again and cannot be taken from the record.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(runUntilIn(*boss, boss->bounce));
        // Predict the shuffle from the seed as it stands on entering the centre fire.
        float order[4];
        std::copy(std::begin(boss->launchAngles), std::end(boss->launchAngles), order);
        std::uint32_t seed = 0;
        // Bounded, so that a bounce that never climbs back (a retuned gravity) fails here.
        for (int i = 0; i < 60 * 15 && boss->currentState != &boss->centreFire; ++i) {
            // Saved before each step. When the loop ends, both copies hold what stood just before
            // the step that entered the centre fire, and that is what the shuffle in that step
            // started from.
            seed = boss->randomSeed;
            std::copy(std::begin(boss->launchAngles), std::end(boss->launchAngles), order);
            step();
        }
        ASSERT_EQ(boss->currentState, &boss->centreFire)
            << "bounce.gravity, bounce.speedY: the orb never climbed back to fire from the centre";
        // Each call advances the local seed, so the three draws have to come in the boss's own
        // order.
        const std::uint32_t r1 = bosskit::nextRandom(seed);
        const std::uint32_t r2 = bosskit::nextRandom(seed);
        const std::uint32_t r3 = bosskit::nextRandom(seed);
        // A shuffle from the last place down, each place swapped with one at or below it. Draws of
        // 5, 4 and 2 swap place 3 with 1, 2 with 1 and 1 with 0, turning a b c d into c a d b.
        // Another order of swaps would give another permutation from the same draws.
        std::swap(order[3], order[r1 % 4]);
        std::swap(order[2], order[r2 % 3]);
        std::swap(order[1], order[r3 % 2]);
        EXPECT_EQ(animationOf(boss->centreDoor), "FactoryBoss/Center/Open");

        // Balls already in the air, such as those of the round before, are marked as known so that
        // they are not taken for new shots.
        std::set<const TechBall*> known;
        for (TechBall* ball : live<TechBall>())
            known.insert(ball);
        std::vector<double> shotTimes;
        std::vector<float> shotSpeeds;
        double t = 0.0;
        while (boss->currentState == &boss->centreFire && t < 3.0) {
            // A ball leaves from where the orb stood when it fired, and may have flown a step.
            const float fromX = boss->x;
            step();
            t += arena::kStep;
            for (TechBall* ball : live<TechBall>()) {
                // insert reports false for a ball seen before, so each ball is measured once, in
                // the step it first appears.
                if (!known.insert(ball).second)
                    continue;
                shotTimes.push_back(t);
                shotSpeeds.push_back(ball->velocityX);
                EXPECT_DOUBLE_EQ(ball->lifetime, boss->tuning().centreFire.shotLife);
                EXPECT_FLOAT_EQ(ball->gravity, boss->tuning().shotGravity);
                EXPECT_NEAR(ball->x, fromX, std::fabs(ball->velocityX) * arena::kStep + 1e-3);
                EXPECT_LT(ball->velocityY, 0.0f); // every direction points upward
            }
        }
        EXPECT_EQ(boss->currentState, &boss->openSides);
        EXPECT_EQ(animationOf(boss->centreDoor), "FactoryBoss/Center/Close");
        const FactoryBossTuning& tn = boss->tuning();
        ASSERT_EQ(shotSpeeds.size(), static_cast<std::size_t>(tn.centreFire.shots));
        for (std::size_t i = 0; i < shotSpeeds.size(); ++i) {
            // Gravity leaves the sideways speed alone, so it tells the direction of a shot in
            // flight. At a speed of 104, an angle of 226 degrees gives about -72, to the left, and
            // -43 degrees about 76, to the right.
            EXPECT_NEAR(shotSpeeds[i], tn.centreFire.shotSpeedX * std::cos(order[i]), 1e-3) << i;
            if (i > 0) {
                EXPECT_NEAR(shotTimes[i] - shotTimes[i - 1], tn.centreFire.interval,
                            2.0 * arena::kStep)
                    << i;
            }
        }
        // The angles are moved and not recomputed, so comparing floats for exact equality is
        // enough to find a repeat.
        const std::set<float> directions(std::begin(boss->launchAngles),
                                         std::end(boss->launchAngles));
        EXPECT_EQ(directions.size(), 4u); // a permutation, never a repeat
    }
}

TEST_F(FactoryBossTest, LaserSweepTurnsTheBeamsAndPuffsSmokeWhereTheyMeetTheFloor) {
    // Audio goes on before the boss is spawned, as in each test here that reads one of its sound
    // loops.
    enableAudio();
    FactoryBoss* boss = fighting();
    ASSERT_NE(boss->laserLoop, nullptr);
    ASSERT_TRUE(runUntilIn(*boss, boss->laserCharge));
    EXPECT_EQ(animationOf(boss->leftLaser), "FactoryBoss/LaserCharge");
    EXPECT_FLOAT_EQ(boss->leftLaser->rotation, qel::radians(boss->tuning().laser.beamAngle));
    EXPECT_FLOAT_EQ(boss->rightLaser->rotation, -qel::radians(boss->tuning().laser.beamAngle));
    ASSERT_TRUE(runUntilIn(*boss, boss->laser));
    EXPECT_EQ(animationOf(boss->rightLaser), "FactoryBoss/Laser");
    EXPECT_EQ(boss->laserLoop->state, SoundInstance::Playing);

    std::size_t floorPuffs = 0;
    for (int i = 0; i < 120; ++i) {
        // Emptied before each step: the beams move, so puffs left from earlier steps would lie
        // beside the floor points worked out for this one.
        play->particles.particles.clear();
        step();
        const double t = boss->stateTime - arena::kStep; // the time the sweep just used
        const FactoryBossTuning& tn = boss->tuning();
        // A sine about the resting angle, with the record's degrees turned into radians. The left
        // beam takes the angle as it is and the right one its negative, which keeps the two
        // mirrored.
        const double r = std::sin(tn.laser.sweepRate * t) * qel::radians(tn.laser.sweep) +
                         qel::radians(tn.laser.beamAngle);
        EXPECT_NEAR(boss->leftLaser->rotation, r, 1e-5);
        EXPECT_FLOAT_EQ(boss->rightLaser->rotation, -boss->leftLaser->rotation);
        EXPECT_LE(std::fabs(boss->velocityX), boss->tuning().laser.topSpeed);
        // The sideways distance from a beam's root to where it meets the floor. The height factor
        // is 32 - 208 = -176, so a positive angle gives a negative distance: at 22 degrees it is
        // about -71, which puts the left beam's point 71 px to the left and the right beam's as
        // far to the right.
        const float d = static_cast<float>(std::tan(r) * (kTop - kFloor));
        for (const Particle& p : play->particles.particles) {
            if (p.depth != 36)
                continue;
            // Puffs start at the floor points (radius 0) and may have moved one step since.
            const bool underLeft = std::fabs(p.x - (boss->leftLaser->getWorldX() + d)) < 4.0f;
            const bool underRight = std::fabs(p.x - (boss->rightLaser->getWorldX() - d)) < 4.0f;
            EXPECT_TRUE(underLeft || underRight) << p.x;
            EXPECT_NEAR(p.y, kFloor, 2.0f);
            ++floorPuffs;
        }
    }
    // Without this the checks inside the loop would pass on a sweep that threw no smoke at all.
    EXPECT_GT(floorPuffs, 0u);
}

TEST_F(FactoryBossTest, OnlyTheFiringBeamHurtsAndItReachesTheFloorWhereItsSmokeRises) {
    FactoryBoss* boss = fighting();
    Player* hero = play->player;
    // Stands the hero where the left beam at angle r passes 17 px above the floor (the middle of
    // the body box), gives it one step of its own and tells whether that step hurt it.
    auto hurtUnderLeftBeam = [&](double r) {
        const float floorX =
            boss->leftLaser->getWorldX() + static_cast<float>(std::tan(r) * (kTop - kFloor));
        // Each probe starts alike, with no state, no hurt timer and 12 health. A timer left
        // running by the probe before could make the next one read as unhurt for the wrong reason.
        hero->currentState = nullptr;
        hero->hurtTimer = 0.0;
        // Moves from the floor point back along the beam to the height of 17 px. At 22 degrees
        // that is about 7 px toward the boss.
        hero->x = floorX + static_cast<float>(std::tan(r) * 17.0);
        hero->y = kFloor;
        showOnHero(*hero, "HeroTest/Body");
        play->health = 12;
        hero->update(arena::kStep);
        return play->health < 12;
    };
    ASSERT_TRUE(runUntilIn(*boss, boss->laserCharge));
    // Halfway through the charge, then the sweep, however long the record makes them.
    run(boss->tuning().charge.time / 2.0);
    EXPECT_FALSE(hurtUnderLeftBeam(boss->leftLaser->rotation))
        << "the charge only warns (charge.time)";
    ASSERT_TRUE(runUntilIn(*boss, boss->laser));
    // A quarter of the way in, so that the sweep is well under way and cannot end during the two
    // probes.
    run(boss->tuning().laser.time / 4.0);
    EXPECT_TRUE(hurtUnderLeftBeam(boss->leftLaser->rotation));
    // An extra 0.3 radians is about 17 degrees. From a beam at 22 degrees it puts the hero some 65
    // px to the side, at the height of its body box.
    EXPECT_FALSE(hurtUnderLeftBeam(boss->leftLaser->rotation + 0.3)) << "beside the beam";
}

TEST_F(FactoryBossTest, AWallBounceInTheSweepReversesTheDriftAndShiftsItsPhase) {
    FactoryBoss* boss = fighting();
    ASSERT_TRUE(runUntilIn(*boss, boss->laser));
    const FactoryBossTuning& tn = boss->tuning();
    boss->x = kLeft + tn.wallGap; // on the wall line: the sweep bounces at equality too
    // Moving left, into the wall, so that the step has something to turn back.
    boss->velocityX = -60.0f;
    const double phase = boss->laserPhase;
    step();
    // Half a turn more of phase flips the sign of a sine, so a push that follows the phase turns
    // round together with the drift.
    EXPECT_NEAR(boss->laserPhase, phase + Pi, 1e-9);
    EXPECT_GT(boss->velocityX, 0.0f);
    // Its share of the speed, turned, give or take one step of the sweep's push.
    SCOPED_TRACE("laser.wallBounce, laser.push");
    // The record's factor is negative and does the turning itself: with -0.53, a speed of -60
    // becomes 31.8.
    EXPECT_NEAR(boss->velocityX, -60.0f * tn.laser.wallBounce, 2.0 * tn.laser.push * arena::kStep);
}

TEST_F(FactoryBossTest, HitsCostAPointAdvanceTheDiceAndHonourTheHurtTimer) {
    FactoryBoss* boss = fighting();
    // A copy for working out the expected draw. The call to nextRandom below advances it, so from
    // then on it equals the boss's seed after one hit, and the later check against it shows that
    // the ignored hit left the dice alone.
    std::uint32_t seed = boss->randomSeed;
    EXPECT_EQ(hit(*boss), HurtResult::Hurt);
    const int full = boss->tuning().maxHitPoints;
    EXPECT_EQ(boss->hitPoints, full - 1);
    EXPECT_EQ(boss->randomSeed, bosskit::nextRandom(seed));
    EXPECT_DOUBLE_EQ(boss->hurtTimer, bosskit::kitTuning.woundShieldTime);
    // The base and the three doors flash together; the beams are not among them.
    for (Sprite* sprite : {boss->baseSprite, boss->centreDoor, boss->leftDoor, boss->rightDoor})
        EXPECT_DOUBLE_EQ(sprite->flashTimer, bosskit::kitTuning.woundFlashTime);
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, full - 1);
    EXPECT_EQ(boss->randomSeed, seed); // an ignored hit draws nothing
    // Just past the shield time, so this hit counts through time alone, without the timer being
    // cleared by hand.
    run(bosskit::kitTuning.woundShieldTime + 0.05);
    EXPECT_EQ(hit(*boss), HurtResult::Hurt);
    EXPECT_EQ(boss->hitPoints, full - 2);
}

TEST_F(FactoryBossTest, KillingHitDuringTheSweepSilencesTheBeamsAtOnce) {
    enableAudio();
    FactoryBoss* boss = fighting();
    ASSERT_TRUE(runUntilIn(*boss, boss->laser));
    // Half a second in, so the beams have sound, animation and an angle to lose.
    run(0.5);
    ASSERT_EQ(boss->laserLoop->state, SoundInstance::Playing);
    // No step runs between here and the checks, so the boss is still sweeping when the last hit
    // lands, and hurt itself has to change the state and clear the beams and the loop.
    wearDown(*boss);
    EXPECT_EQ(freshHit(*boss), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->deathRise);
    EXPECT_EQ(boss->laserLoop->state, SoundInstance::Stopped);
    EXPECT_EQ(boss->leftLaser->animation, nullptr);
    EXPECT_EQ(boss->rightLaser->animation, nullptr);
    EXPECT_FLOAT_EQ(boss->leftLaser->rotation, 0.0f);
    EXPECT_EQ(animationOf(boss->leftDoor), "FactoryBoss/Left/Close");
    EXPECT_EQ(animationOf(boss->rightDoor), "FactoryBoss/Right/Close");
    EXPECT_EQ(freshHit(*boss), HurtResult::Blocked); // beaten: blocked, not ignored
    EXPECT_EQ(boss->hitPoints, 0);
}

// The shake moves the machine on its rig and puts it back only when the shake ends: a killing hit
// during it must not leave the wreck off its rig.
TEST_F(FactoryBossTest, KillingHitDuringTheShakePutsTheMachineBackOnItsRig) {
    FactoryBoss* boss = fighting();
    ASSERT_TRUE(runUntilIn(*boss, boss->shake));
    run(0.1);
    ASSERT_EQ(boss->currentState, &boss->shake);
    // If the machine happened to stand at zero at this moment, the check after the kill would
    // prove nothing.
    ASSERT_NE(boss->baseSprite->x, 0.0f);
    wearDown(*boss);
    EXPECT_EQ(freshHit(*boss), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->deathRise);
    EXPECT_FLOAT_EQ(boss->baseSprite->x, 0.0f);
}

TEST_F(FactoryBossTest, DeathSpillsTenBallsWrecksTheMachineAndStoresTheStageTime) {
    enableAudio();
    FactoryBoss* boss = fighting();
    // A running clock with a known reading, so that stopping it and storing it can both be seen at
    // the end.
    play->speedrunRunning = true;
    play->speedrunTime = 123.5;
    ASSERT_TRUE(runUntilIn(*boss, boss->centreFire));
    // Killed between shots, with two balls in the air, so the death has to cope with balls of both
    // kinds at once.
    ASSERT_TRUE(runUntil([&] { return live<TechBall>().size() == 2u; },
                         2.0 * boss->tuning().centreFire.interval + 0.5))
        << "centreFire.interval";
    wearDown(*boss);
    EXPECT_EQ(freshHit(*boss), HurtResult::Killed);

    ASSERT_TRUE(runUntil(
        [&] { return boss->currentState == &boss->deathFall; },
        std::sqrt(2.0 * boss->tuning().death.riseHeight / -boss->tuning().death.riseGravity) + 0.5))
        << "death.riseHeight, death.riseGravity";
    // Wherever the orb was beaten, it has to be back at the arena's centre by the time it starts
    // to fall.
    EXPECT_FLOAT_EQ(boss->x, 320.0f);
    EXPECT_EQ(boss->centreDoor->animation, nullptr);
    EXPECT_EQ(animationOf(boss->leftDoor), "FactoryBoss/Left/Closed");
    // Counted at the start of the fall, so that the volley shows as the difference, whatever is
    // still in the air.
    const std::size_t before = live<TechBall>().size();
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wreck; },
                         (boss->tuning().death.riseHeight + boss->tuning().death.fallLine) /
                                 boss->tuning().death.fallSpeed +
                             0.5))
        << "death.fallSpeed, death.riseHeight, death.fallLine";
    const FactoryBossTuning& tn = boss->tuning();
    // The whole volley at once.
    EXPECT_EQ(live<TechBall>().size(), before + static_cast<std::size_t>(tn.volley.shots));
    for (TechBall* ball : live<TechBall>()) {
        // The centre shots are told apart by their exact lifetime. That works as long as shotLife
        // lies outside the volley's range, from life to life + lifeSpread.
        if (ball->lifetime == tn.centreFire.shotLife)
            continue; // a centre shot still flying
        EXPECT_GE(ball->lifetime, tn.volley.life);
        EXPECT_LE(ball->lifetime, tn.volley.life + tn.volley.lifeSpread);
        // The spread starts at -centreX and is spreadX wide: with 96 and 190 the speeds run from
        // -96 to 94.
        EXPECT_GE(ball->velocityX, -tn.volley.centreX);
        EXPECT_LE(ball->velocityX, tn.volley.spreadX - tn.volley.centreX);
    }
    EXPECT_EQ(animationOf(boss->baseSprite), "FactoryBoss/BaseDestroyed");
    EXPECT_EQ(boss->leftDoor->animation, nullptr);
    EXPECT_EQ(freshHit(*boss), HurtResult::Blocked);

    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->dying; }, tn.wreck.time + 0.5))
        << "wreck.time";
    EXPECT_NEAR(boss->y, kFloor - tn.wreck.floorGap, 0.5f); // the wreck rests on the floor
    EXPECT_TRUE(live<TechBall>().empty());
    EXPECT_EQ(boss->explosionLoop->state, SoundInstance::Playing);
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->dead; }, tn.wreck.dyingTime + 0.1))
        << "wreck.dyingTime";
    EXPECT_NEAR(boss->y, kFloor - tn.floorGap, 0.5f);
    EXPECT_EQ(boss->explosionLoop->state, SoundInstance::Stopped);
    EXPECT_EQ(boss->baseSprite->animation, nullptr);
    EXPECT_FALSE(play->speedrunRunning);
    // Compared with the very reading set before the kill, so it relies on the steps leaving
    // speedrunTime where it was put.
    EXPECT_DOUBLE_EQ(gameInstance->runState->stageTimes[FactoryBoss::StageIndex], 123.5);
    EXPECT_EQ(FactoryBoss::StageIndex, 4u); // the fifth stage
    EXPECT_FALSE(play->harmTilesActive);
    EXPECT_TRUE(heroIn(Player::Kneel));

    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->finished; }, tn.wreck.deadTime + 0.25))
        << "wreck.deadTime";
    // Half a second before the end the arena must still be locked, so opening it too early fails
    // as well as too late.
    run(tn.wreck.finishedTime - 0.5);
    EXPECT_TRUE(play->arenaLocked);
    EXPECT_TRUE(boss->active);
    ASSERT_TRUE(runUntil([&] { return !boss->active; }, 1.0));
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_TRUE(heroIn(Player::KneelStand));
    EXPECT_EQ(boss->currentState, &boss->finished);
    // Retired like every beaten boss: neither the range logic nor a respawn wakes it.
    EXPECT_TRUE(boss->killed);
    EXPECT_FALSE(boss->respawnsAtSpawn);
}

// Beaten, it rises, falls back, lies wrecked, burns and opens the arena on the shipped record and
// on records with its death's bounces and pulls at the ends of what its orderings accept.
TEST_F(FactoryBossTest, DeathOpensTheArenaOnEveryRecordItsOrderingsAccept) {
    struct Case {
        const char* name;
        float fallBounce, wreckBounce, riseGravity, gravity;
    };
    const FactoryBossTuning shipped;
    const Case cases[] = {
        {"shipped", shipped.death.fallBounce, shipped.wreck.bounce, shipped.death.riseGravity,
         shipped.death.gravity},
        {"death.fallBounce, wreck.bounce near -1: bounces that hardly die down", -0.999f, -0.999f,
         shipped.death.riseGravity, shipped.death.gravity},
        {"death.fallBounce, wreck.bounce near 0", -0.001f, -0.001f, shipped.death.riseGravity,
         shipped.death.gravity},
        {"death.riseGravity, death.gravity near 0: a slow rise and fall", shipped.death.fallBounce,
         shipped.wreck.bounce, -1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FactoryBossTuning tn;
        // The record is changed first, checked against its own orderings and only then given to a
        // boss, so the cases stay within what those orderings accept.
        tn.death.fallBounce = c.fallBounce;
        tn.wreck.bounce = c.wreckBounce;
        tn.death.riseGravity = c.riseGravity;
        tn.death.gravity = c.gravity;
        recordcheck::expectOrdered(tn, [](const FactoryBossTuning& r) { return ordered(r); });
        clearActors();
        makeHero(300.0f, kFloor);
        FactoryBoss* boss = spawnWithRecord<FactoryBoss>("FactoryBoss", 64, 32, 512, 176, tn);
        // Skips the fight: the lock, the hittable flag and the single hit point are set by hand,
        // which puts the boss one hit from its death without a round being played. Locking the
        // arena here is what makes its opening visible.
        play->arenaLocked = true;
        boss->hittable = true;
        boss->hitPoints = 1;
        EXPECT_EQ(freshHit(*boss), HurtResult::Killed);
        // The rise from rest, the fall at no less than its starting speed, then the wreck's times.
        const double rise = std::sqrt(2.0 * tn.death.riseHeight / -tn.death.riseGravity);
        const double fall = (tn.death.riseHeight + tn.death.fallLine) / tn.death.fallSpeed;
        const double end = rise + fall + tn.wreck.time + tn.wreck.dyingTime + tn.wreck.deadTime +
                           tn.wreck.finishedTime + 1.0;
        ASSERT_TRUE(runUntil([&] { return !boss->active; }, end))
            << "stuck in " << boss->currentState->name;
        EXPECT_FALSE(play->arenaLocked);
    }
}

// Beaten, it rises and falls back within death.longest each, however weak the pull or the cap its
// orderings accept, and opens the arena by its record's times: the rise and the fall at most
// death.longest each, then the wreck's.
TEST_F(FactoryBossTest, DeathOpensTheArenaWithinItsRecordsTimesAtTheEndsOfTheOrderings) {
    struct End {
        const char* what;
        float riseGravity, gravity, fallSpeed, maxFallSpeed;
    };
    const FactoryBossTuning shipped;
    const End ends[] = {
        {"the shipped death", shipped.death.riseGravity, shipped.death.gravity,
         shipped.death.fallSpeed, shipped.maxFallSpeed},
        {"death.riseGravity -1e-3: a rise that hardly starts", -1e-3f, shipped.death.gravity,
         shipped.death.fallSpeed, shipped.maxFallSpeed},
        {"death.gravity 1e-3, death.fallSpeed 0: a fall that hardly starts",
         shipped.death.riseGravity, 1e-3f, 0.0f, shipped.maxFallSpeed},
        {"maxFallSpeed 1e-3: both held to a crawl", shipped.death.riseGravity,
         shipped.death.gravity, shipped.death.fallSpeed, 1e-3f},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.what);
        FactoryBossTuning tn;
        tn.death.riseGravity = end.riseGravity;
        tn.death.gravity = end.gravity;
        tn.death.fallSpeed = end.fallSpeed;
        tn.maxFallSpeed = end.maxFallSpeed;
        recordcheck::expectOrdered(tn, [](const FactoryBossTuning& r) { return ordered(r); });
        clearActors();
        makeHero(300.0f, kFloor);
        FactoryBoss* boss = spawnWithRecord<FactoryBoss>("FactoryBoss", 64, 32, 512, 176, tn);
        play->arenaLocked = true;
        boss->hittable = true;
        boss->hitPoints = 1;
        ASSERT_EQ(freshHit(*boss), HurtResult::Killed);
        // Starts in the rise, which the killing hit has already entered, so the times below leave
        // out all that came before.
        arena::StateClock clock = arena::clockFrom(boss->currentState);
        // The rise and the fall are given the cap, not a time worked out from the pull: with a
        // fallSpeed of 0 or a pull of -1e-3 such a formula would give no useful limit.
        const double opens = 2.0 * tn.death.longest + tn.wreck.time + tn.wreck.dyingTime +
                             tn.wreck.deadTime + tn.wreck.finishedTime;
        // Runs up to a second past the bound, so a late opening is measured and reported with its
        // time and not just cut off.
        while (boss->active && clock.time < opens + 1.0) {
            step();
            clock.tick(boss->currentState);
        }
        EXPECT_FALSE(boss->active) << "stuck in " << boss->currentState->name;
        // A timed state leaves on the step past its time, the step after the clock shows it.
        EXPECT_LE(clock.stay(boss->deathRise), tn.death.longest + 2.5 * arena::kStep);
        EXPECT_LE(clock.stay(boss->deathFall), tn.death.longest + 2.5 * arena::kStep);
        EXPECT_LE(clock.time, opens + 10.0 * arena::kStep)
            << "the arena opens by the record's times";
        EXPECT_FALSE(play->arenaLocked);
    }
    // With no pull at all the orb would never rise, so the orderings have to refuse the record,
    // and with this very message.
    FactoryBossTuning tn;
    tn.death.riseGravity = 0.0f;
    EXPECT_EQ(recordcheck::refusal(tn, [](const FactoryBossTuning& r) { return ordered(r); }),
              "the beaten orb rises, then falls back to spill its volley");
}

TEST_F(FactoryBossTest, DeathWhileTheHeroIsDownKeepsTheClockButStillOpensTheArena) {
    FactoryBoss* boss = fighting();
    play->speedrunRunning = true;
    play->speedrunTime = 50.0;
    wearDown(*boss);
    // Set after the boss is worn down and before the last hit, so the hero is already dying when
    // the boss is beaten.
    play->player->setState(play->player->state(Player::Dying));
    EXPECT_EQ(freshHit(*boss), HurtResult::Killed);
    ASSERT_TRUE(runUntilIn(*boss, boss->finished));
    // The opposite of an ordinary win: the clock runs on, no stage time is stored and the harmful
    // tiles stay active. Only the arena's opening is the same.
    EXPECT_TRUE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(gameInstance->runState->stageTimes[FactoryBoss::StageIndex], 0.0);
    EXPECT_TRUE(play->harmTilesActive);
    ASSERT_TRUE(runUntil([&] { return !boss->active; }, boss->tuning().wreck.finishedTime + 0.5))
        << "wreck.finishedTime";
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_TRUE(heroIn(Player::Dying)); // left to its own respawn
}

TEST_F(FactoryBossTest, RemovalSilencesTheLoops) {
    enableAudio();
    FactoryBoss* boss = fighting();
    ASSERT_TRUE(runUntilIn(*boss, boss->laser));
    ASSERT_EQ(boss->laserLoop->state, SoundInstance::Playing);
    // Called in the middle of the sweep, so the loop has to be stopped by the removal and not by
    // the end of the state.
    boss->onRemove();
    EXPECT_EQ(boss->laserLoop->state, SoundInstance::Stopped);
}

// A record where no two members of a kind share a value, each a little off the shipped one and
// the orderings kept: a member read in the place of another then shows in the move that reads it.
void listMembers(recordcheck::MemberList<FactoryBossTuning>& m) {
    FactoryBossTuning& t = m.record;
    m("intro.descendTime", t.intro.descendTime, 2.9);
    m("floating.openSidesTime", t.floating.openSidesTime, 1.42);
    m("charge.cueTime", t.charge.cueTime, 0.21);
    m("charge.time", t.charge.time, 1.58);
    m("laser.time", t.laser.time, 4.8);
    m("shake.time", t.shake.time, 0.47);
    m("centreFire.interval", t.centreFire.interval, 0.33);
    m("centreFire.endTime", t.centreFire.endTime, 0.27);
    m("wreck.time", t.wreck.time, 5.7);
    m("wreck.dyingTime", t.wreck.dyingTime, 1.35);
    m("wreck.deadTime", t.wreck.deadTime, 0.23);
    m("wreck.finishedTime", t.wreck.finishedTime, 5.3);
    m("intro.readyTime", t.intro.readyTime, 0.12);
    m("centreFire.shotLife", t.centreFire.shotLife, 8.5);
    m("centreFire.shotSpeedX", t.centreFire.shotSpeedX, 104.0f);
    m("centreFire.shotSpeedY", t.centreFire.shotSpeedY, 214.0f);
    m("shotGravity", t.shotGravity, 420.0f);
    m("volley.shots", t.volley.shots, 11);
    // Lives run from 4.6 to 6.5 with these two, clear of the centre shots' 8.5, so the lifetime
    // still tells the two kinds of ball apart.
    m("volley.life", t.volley.life, 4.6);
    m("volley.lifeSpread", t.volley.lifeSpread, 1.9);
    m("volley.spreadX", t.volley.spreadX, 190.0);
    // A little more than half of the 190 spread, so the volley reaches slightly further left than
    // right: from -96 to 94.
    m("volley.centreX", t.volley.centreX, 96.0);
    // Negative is upward, and the spread is taken off it, so the volley leaves at between -172 and
    // -298.
    m("volley.speedY", t.volley.speedY, -172.0);
    m("volley.spreadY", t.volley.spreadY, 126.0);
    m("floating.recentreSpeed", t.floating.recentreSpeed, 21.0f);
    m("charge.topSpeed", t.charge.topSpeed, 108.0f);
    m("laser.topSpeed", t.laser.topSpeed, 73.0f);
    m("laser.push", t.laser.push, 47.0);
    m("bounce.minSpeedX", t.bounce.minSpeedX, 44.0f);
    m("bounce.speedY", t.bounce.speedY, 158.0f);
    m("bounce.gravity", t.bounce.gravity, 290.0f);
    m("bounce.floorHits", t.bounce.floorHits, 2);
    m("centreFire.driftSpeed", t.centreFire.driftSpeed, 55.0f);
    m("centreFire.chaseAcceleration", t.centreFire.chaseAcceleration, 170.0);
    m("centreFire.chaseTopSpeed", t.centreFire.chaseTopSpeed, 132.0f);
    m("centreFire.shots", t.centreFire.shots, 3);
    m("death.fallSpeed", t.death.fallSpeed, 93.0f);
    m("death.gravity", t.death.gravity, 385.0f);
    m("maxFallSpeed", t.maxFallSpeed, 410.0f);
    m("maxHitPoints", t.maxHitPoints, 17);
    m("wakeGap", t.wakeGap, 46.0f);
    m("wallGap", t.wallGap, 30.0f);
    m("floating.wallBounce", t.floating.wallBounce, -0.97f);
    m("laser.wallBounce", t.laser.wallBounce, -0.53f);
    m("shake.wallBounce", t.shake.wallBounce, -0.88f);
    m("bounce.wallBounce", t.bounce.wallBounce, -0.72f);
    m("centreFire.wallBounce", t.centreFire.wallBounce, -0.62f);
    // Values need to differ only within a kind: 17 also stands in maxHitPoints, but one is a
    // distance and the other a count.
    m("floorGap", t.floorGap, 17.0f);
    m("wreck.floorGap", t.wreck.floorGap, 25.0f);
    m("death.fallBounce", t.death.fallBounce, -0.47f);
    m("wreck.bounce", t.wreck.bounce, -0.32f);
    m("death.riseGravity", t.death.riseGravity, -415.0f);
    m("death.longest", t.death.longest, 2.2);
    m("death.riseHeight", t.death.riseHeight, 118.0f);
    m("death.fallLine", t.death.fallLine, 15.0f);
    m("laser.beamAngle", t.laser.beamAngle, 22.0f);
    // Just less than the resting angle of 22, so the left beam swings between 0.5 and 43.5 degrees
    // and never crosses the straight-down line.
    m("laser.sweep", t.laser.sweep, 21.5);
    m("laser.sweepRate", t.laser.sweepRate, 1.26);
    // The four have different cosines, so a ball's sideways speed alone tells which angle it took.
    // All four point upward, as y grows downward and their sines are negative.
    m("centreFire.launchAngles[0]", t.centreFire.launchAngles[0], -43.0f);
    m("centreFire.launchAngles[1]", t.centreFire.launchAngles[1], -66.0f);
    m("centreFire.launchAngles[2]", t.centreFire.launchAngles[2], 226.0f);
    m("centreFire.launchAngles[3]", t.centreFire.launchAngles[3], 249.0f);
    m("intro.hangHeight", t.intro.hangHeight, 124.0f);
}

FactoryBossTuning distinctTuning() {
    return recordcheck::secondRecord<FactoryBossTuning>(listMembers);
}

// Guards the record that the moves below rely on: were two values of a kind alike, a member read
// in the place of another could pass unseen.
TEST_F(FactoryBossTest, TheSecondRecordTellsItsMembersApartAndKeepsTheOrderings) {
    const FactoryBossTuning t = distinctTuning();
    recordcheck::expectOrdered(t, [](const FactoryBossTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<FactoryBossTuning>(listMembers, 5.0 * arena::kStep);
}

// Each measurement is taken once for each named record. The default record shows that the shipped
// numbers work, the other that each move reads its own members.
class FactoryBossMoves : public FactoryBossTest, public ::testing::WithParamInterface<const char*> {
protected:
    FactoryBossTuning record() const {
        // Made a std::string first, as comparing two char pointers would compare addresses and not
        // text.
        return std::string(GetParam()) == "shipped" ? FactoryBossTuning{} : distinctTuning();
    }
    // Hides the base fixture's makeBoss inside this class. The inherited fighting() still calls
    // the base version, which takes no record, so the test spawns its bosses through this one.
    FactoryBoss* makeBoss(const FactoryBossTuning& tn) {
        return spawnWithRecord<FactoryBoss>("FactoryBoss", 64, 32, 512, 176, tn);
    }
};

// The orb's signature moves against its record, each row named by the members that shape it:
// one round is run and timed, then the orb is beaten; then each state's wall bounce, at both
// walls.
TEST_P(FactoryBossMoves, SignatureMovesFollowTheRecord) {
    const FactoryBossTuning tn = record();
    // Rows are gathered first and compared in one loop at the end, so a wrong number does not keep
    // the others from being reported.
    struct Row {
        std::string members;
        double measured, expected, tolerance;
    };
    std::vector<Row> rows;
    // The offset is also the expected result: exactly wakeGap in, the fight does not start (0),
    // and one pixel further it does (1). With a gap of 46 the hero stands at 110 and then at 111.
    for (const float in : {0.0f, 1.0f}) {
        clearActors();
        makeHero(kLeft + tn.wakeGap + in, kFloor);
        FactoryBoss* boss = makeBoss(tn);
        rows.push_back({"intro.hangHeight: it hangs above the arena", boss->baseSprite->y,
                        -tn.intro.hangHeight, 0.0});
        step();
        rows.push_back({"wakeGap: the fight starts this far in",
                        boss->currentState == &boss->descend ? 1.0 : 0.0, in, 0.0});
    }
    clearActors();
    makeHero(300.0f, kFloor);
    FactoryBoss* boss = makeBoss(tn);
    arena::StateClock clock(boss->currentState);
    int bounces = 0;
    double firstFloor = -1.0; // from the shake's end to the first floor hit
    float riseSpeed = 0.0f;
    std::size_t shots = 0;
    float restAngle = 0.0f;
    float restAngleRight = 0.0f;
    double floorY = 0.0;
    std::vector<double> shotAt; // when each centre ball left
    double sweepAt = -1.0;
    float sweepAngle = 0.0f;
    float sweepAngleRight = 0.0f;
    std::vector<float> ballCos; // each centre ball's direction, by its sideways speed
    std::set<const TechBall*> known;
    // The side doors open twice in this run, so the loop ends on them only after the centre gun
    // has fired, which is one full round. The count of steps caps it at forty seconds.
    for (int i = 0; i < 60 * 40 && !(clock.current == &boss->openSides && shots > 0); ++i) {
        const std::int32_t count = boss->shotCount;
        step();
        const bool changed = clock.tick(boss->currentState);
        if (boss->currentState == &boss->bounce && boss->shotCount == count + 1) {
            if (++bounces == 1)
                firstFloor = clock.since(boss->bounce);
        }
        if (boss->currentState == &boss->laserCharge) {
            restAngle = boss->leftLaser->rotation;
            restAngleRight = boss->rightLaser->rotation;
        }
        // The step of the hit puts the orb on the line and then flies it on. Under constant
        // gravity that flight is the mean speed times the step, and the mean is the final speed
        // less half a step of gravity; taking it off gives the line back.
        if (boss->currentState == &boss->bounce && boss->shotCount == count + 1 && bounces == 1)
            floorY =
                boss->y - (boss->velocityY - tn.bounce.gravity * arena::kStep / 2.0) * arena::kStep;
        // One sample, taken more than a second into the sweep, when the sine has moved well away
        // from the resting angle. The time is set back by a step because stateTime has already
        // advanced past the one the beams used.
        if (boss->currentState == &boss->laser && !changed && sweepAt < 0.0 &&
            boss->stateTime > 1.0) {
            sweepAt = boss->stateTime - arena::kStep;
            sweepAngle = boss->leftLaser->rotation;
            sweepAngleRight = boss->rightLaser->rotation;
        }
        for (TechBall* ball : live<TechBall>())
            if (known.insert(ball).second) {
                // Dividing by the launch speed leaves the cosine of the launch angle.
                ballCos.push_back(ball->velocityX / tn.centreFire.shotSpeedX);
                shotAt.push_back(clock.time);
            }
        if (!changed)
            continue;
        // Reached only in the step that enters the bounce; the one step of gravity already spent
        // is put back to recover the throw itself.
        if (boss->currentState == &boss->bounce)
            riseSpeed = -(boss->velocityY - tn.bounce.gravity * static_cast<float>(arena::kStep));
        if (clock.left == &boss->centreFire)
            shots = ballCos.size();
    }
    const auto stay = [&](const State& state) { return clock.stay(state); };
    const double step2 = 2.0 * arena::kStep;
    rows.push_back({"intro.descendTime", stay(boss->descend), tn.intro.descendTime, step2});
    rows.push_back({"intro.readyTime", stay(boss->ready), tn.intro.readyTime, step2});
    rows.push_back({"floating.openSidesTime: the doors open before the charge",
                    stay(boss->openSides), tn.floating.openSidesTime, step2});
    rows.push_back(
        {"charge.cueTime: the charge's warning", stay(boss->chargeCue), tn.charge.cueTime, step2});
    rows.push_back(
        {"charge.time: the beams charge", stay(boss->laserCharge), tn.charge.time, step2});
    rows.push_back({"laser.beamAngle: the left beam at rest", restAngle,
                    qel::radians(tn.laser.beamAngle), 1e-6});
    rows.push_back({"laser.beamAngle: the right beam at rest, mirrored", restAngleRight,
                    -qel::radians(tn.laser.beamAngle), 1e-6});
    rows.push_back({"floorGap: the bounces meet the floor", floorY, kFloor - tn.floorGap, 1e-2});
    const double sweptTo = std::sin(tn.laser.sweepRate * sweepAt) * qel::radians(tn.laser.sweep) +
                           qel::radians(tn.laser.beamAngle);
    rows.push_back({"laser.beamAngle, laser.sweep, laser.sweepRate: the left beam sweeps",
                    sweepAngle, sweptTo, 1e-5});
    rows.push_back(
        {"laser.beamAngle, laser.sweep, laser.sweepRate: the right beam sweeps, mirrored",
         sweepAngleRight, -sweptTo, 1e-5});
    rows.push_back({"laser.time: the beams sweep", stay(boss->laser), tn.laser.time, step2});
    rows.push_back(
        {"shake.time: the shake before the drop", stay(boss->shake), tn.shake.time, step2});
    rows.push_back({"bounce.speedY: the throw up from the top line", riseSpeed, tn.bounce.speedY,
                    1e-3 * tn.bounce.speedY});
    // The first fall: thrown up at bounce.speedY from the top line, down to the floor line.
    const double drop = kFloor - tn.floorGap - kTop;
    const double v = tn.bounce.speedY;
    const double g = tn.bounce.gravity;
    // Up and back down in one formula, (v + root(v * v + 2 * g * drop)) / g. Thrown at 158 under
    // 290 over a drop of 159, it comes to (158 + 342.3) / 290, about 1.73 s.
    rows.push_back({"bounce.gravity, bounce.speedY, floorGap: the first fall to the floor",
                    firstFloor, (v + std::sqrt(v * v + 2.0 * g * drop)) / g, step2});
    rows.push_back({"bounce.floorHits: floor hits before the centre gun",
                    static_cast<double>(bounces), static_cast<double>(tn.bounce.floorHits), 0.0});
    rows.push_back({"centreFire.shots: the centre gun's balls", static_cast<double>(shots),
                    static_cast<double>(tn.centreFire.shots), 0.0});
    for (std::size_t k = 0; k < ballCos.size(); ++k) {
        // One of the hatch's four directions.
        double nearest = 1e9;
        // The order is shuffled, so a ball is held against the closest of the four directions and
        // not against the one at its own index.
        for (const float angle : tn.centreFire.launchAngles)
            nearest =
                std::min(nearest, std::fabs(ballCos[k] - std::cos(qel::radians(double{angle}))));
        rows.push_back(
            {"centreFire.launchAngles, centreFire.shotSpeedX: centre ball " + std::to_string(k),
             nearest, 0.0, 1e-4});
    }
    for (std::size_t k = 1; k < shotAt.size(); ++k)
        rows.push_back({"centreFire.interval: between the centre gun's balls",
                        shotAt[k] - shotAt[k - 1], tn.centreFire.interval, 2.0 * arena::kStep});
    // The hatch's directions are the record's four, shuffled.
    std::vector<float> directions(std::begin(boss->launchAngles), std::end(boss->launchAngles));
    std::vector<float> fromRecord;
    for (const float angle : tn.centreFire.launchAngles)
        fromRecord.push_back(qel::radians(angle));
    // Sorting both sides takes the shuffle out of the comparison.
    std::sort(directions.begin(), directions.end());
    std::sort(fromRecord.begin(), fromRecord.end());
    for (std::size_t k = 0; k < 4; ++k)
        rows.push_back({"centreFire.launchAngles: the hatch's directions", directions[k],
                        fromRecord[k], 1e-6});
    // Beaten: it rises to its height over the top line and falls back from there.
    wearDown(*boss);
    freshHit(*boss);
    float peak = boss->y;
    std::uint32_t dice = boss->randomSeed; // as they stood before the step of the volley
    for (int i = 0; i < 60 * 3 && boss->currentState != &boss->wreck; ++i) {
        // Saved before each step, so that when the wreck is reached this is the seed from which
        // the volley's first ball was drawn.
        dice = boss->randomSeed;
        step();
        peak = std::min(peak, boss->y);
    }
    // It may rise one step past the height before it is caught there.
    rows.push_back(
        {"death.riseHeight, death.riseGravity: the beaten orb's rise", kTop - peak,
         tn.death.riseHeight,
         std::sqrt(2.0 * std::fabs(tn.death.riseGravity) * tn.death.riseHeight) * arena::kStep});
    // Put on the line, then moved on by a step of its fall.
    const double fallStep =
        (boss->velocityY - tn.death.gravity * arena::kStep / 2.0) * arena::kStep;
    rows.push_back({"death.fallLine: where the wreck spills its volley", boss->y,
                    kTop + tn.death.fallLine + fallStep, 1e-2});
    // The volley's balls, in the order it threw them, each from its three draws of the dice:
    // its life, its sideways speed and its upward speed (less the fall of its first step).
    std::vector<const TechBall*> volley;
    for (const TechBall* ball : live<TechBall>())
        if (ball->lifetime != tn.centreFire.shotLife)
            volley.push_back(ball);
    rows.push_back({"volley.shots: the balls the wreck spills", static_cast<double>(volley.size()),
                    static_cast<double>(tn.volley.shots), 0.0});
    for (std::size_t k = 0; k < volley.size(); ++k) {
        // Three separate statements, because the order of the draws matters and C++ does not fix
        // the order in which the arguments of one call are evaluated.
        const double u1 = bosskit::nextUnit(dice);
        const double u2 = bosskit::nextUnit(dice);
        const double u3 = bosskit::nextUnit(dice);
        const TechBall& ball = *volley[k];
        const std::string n = ": volley ball " + std::to_string(k);
        rows.push_back({"volley.life, volley.lifeSpread" + n, ball.lifetime,
                        tn.volley.life + tn.volley.lifeSpread * u1, 1e-9});
        rows.push_back({"volley.spreadX, volley.centreX" + n, ball.velocityX,
                        tn.volley.spreadX * u2 - tn.volley.centreX, 1e-3});
        rows.push_back({"volley.speedY, volley.spreadY" + n,
                        ball.velocityY - ball.gravity * ball.stateTime,
                        tn.volley.speedY - tn.volley.spreadY * u3, 1e-2});
    }

    // Each state's wall bounce, at each wall: it turns back wallGap in with its share of the
    // speed (the chase first steers toward the hero, here beyond the wall).
    struct Bounce {
        const char* members;
        // A pointer to member, so that one table serves all the bosses: each is spawned anew and
        // has its own state objects.
        State FactoryBoss::*state;
        float factor;
        double steer; // the chase's steering in the step
    } kinds[] = {
        {"wallGap, floating.wallBounce", &FactoryBoss::openSides, tn.floating.wallBounce, 0.0},
        {"wallGap, laser.wallBounce", &FactoryBoss::laser, tn.laser.wallBounce, 0.0},
        {"wallGap, shake.wallBounce", &FactoryBoss::shake, tn.shake.wallBounce, 0.0},
        {"wallGap, bounce.wallBounce", &FactoryBoss::bounce, tn.bounce.wallBounce, 0.0},
        {"wallGap, centreFire.wallBounce", &FactoryBoss::centreFire, tn.centreFire.wallBounce,
         tn.centreFire.chaseAcceleration * arena::kStep},
    };
    for (const Bounce& kind : kinds)
        for (const float side : {-1.0f, 1.0f}) {
            clearActors();
            // Four pixels in from the arena's edge is beyond the line where the orb turns, so the
            // chase steers outward, the same way the orb is moving.
            makeHero(side < 0 ? kLeft + 4.0f : kRight - 4.0f, kFloor);
            boss = makeBoss(tn);
            boss->hittable = true;
            boss->setState(&(boss->*kind.state));
            // Set after setState, so that these values replace whatever entering the state put
            // there. With no fall and no gravity, the wall is the only thing acting on the orb,
            // apart from the chase's steering and the sweep's push.
            boss->y = kTop;
            boss->velocityY = 0.0f;
            boss->gravity = 0.0f;
            const float wall = side < 0 ? kLeft + tn.wallGap : kRight - tn.wallGap;
            // One pixel past the line and still moving outward, so this very step has to turn it.
            boss->x = wall + side * 1.0f;
            boss->velocityX = side * 30.0f;
            step();
            const std::string members =
                std::string(kind.members) + (side < 0 ? ": the left wall" : ": the right wall");
            // The steering is added before the turn, so the factor applies to the sum. Without
            // steering, a factor of -0.97 turns 30 at the right wall into -29.1.
            const double speed = side * (30.0 + kind.steer);
            // Turned at the wall line, then moved on by a step of its new speed.
            rows.push_back({members, boss->x, wall + boss->velocityX * arena::kStep, 1e-3});
            // The sweep also pushes the orb in the same step, in a direction that depends on its
            // phase, so its row gets a wider tolerance.
            if (kind.state != &FactoryBoss::laser)
                rows.push_back({members, boss->velocityX, speed * kind.factor, 1e-3});
            else
                rows.push_back({members, boss->velocityX, speed * kind.factor,
                                2.0 * tn.laser.push * arena::kStep});
        }
    // The drift while the beams charge is held to its cap, either way.
    for (const float side : {-1.0f, 1.0f}) {
        clearActors();
        makeHero(300.0f, kFloor);
        boss = makeBoss(tn);
        boss->setState(&boss->laserCharge);
        // Starts at twice the cap, so a single step has to bring it down: 216 becomes 108 for a
        // cap of 108.
        boss->velocityX = side * 2.0f * tn.charge.topSpeed;
        step();
        rows.push_back({side < 0 ? "charge.topSpeed: the charge's drift, leftward"
                                 : "charge.topSpeed: the charge's drift, rightward",
                        boss->velocityX, side * tn.charge.topSpeed, 1e-3});
    }
    // The chase under the centre gun is held to its top speed, either way.
    for (const float side : {-1.0f, 1.0f}) {
        clearActors();
        // The hero stands on the side the orb is moving to, so the chase pulls it onward and only
        // the cap can slow it.
        makeHero(320.0f + side * 200.0f, kFloor);
        boss = makeBoss(tn);
        boss->setState(&boss->centreFire);
        boss->velocityX = side * 2.0f * tn.centreFire.chaseTopSpeed;
        step();
        rows.push_back({side < 0 ? "centreFire.chaseTopSpeed: leftward"
                                 : "centreFire.chaseTopSpeed: rightward",
                        boss->velocityX, side * tn.centreFire.chaseTopSpeed, 1e-3});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.members);
        EXPECT_NEAR(row.measured, row.expected, row.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Records, FactoryBossMoves, ::testing::Values("shipped", "distinct"));

} // namespace
