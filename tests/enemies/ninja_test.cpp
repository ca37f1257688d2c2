// The ninja: its start from the map, waking, the run-attack-jump cycle on real tiles, release,
// the glide with its glider, and death by any hit.
#include "enemies/ninja.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// Puts a ninja into a test scene, either from a map object on the shipped record or on a record
// handed in, then places the hero, wakes it and watches its states. The early tests pin single
// behaviours; the last one builds a table of checks, each a function of a record, and hands it to
// runRows with listMembers. Two ways of driving are used: updating the ninja moves it and changes
// its state, while calling a state's own update with zero time just asks which state it would go
// to. The glider is an entity of its own, spawned by the glide.
class NinjaTest : public ftest::FoeRecordTest {
protected:
    // Built on a record of the check's own, woken by the range logic.
    Ninja* build(const NinjaTuning& record, float x, float y, bool glider = false) {
        // Map objects hold whole pixels, so a fraction is lost here. A check that needs one sets x
        // on the ninja afterwards.
        Tilemap::MapObject o = object("Ninja", "Enemy", static_cast<int>(x), static_cast<int>(y));
        if (glider)
            o.properties["Glider"].text = "true";
        Ninja* ninja = testsupport::spawnWithRecord<Ninja>(*scene, o, record);
        // Activation happens inside, so a hero who matters to the first state must be placed
        // before this is called.
        ninja->activate();
        return ninja;
    }

    // Takes the property's text as it is, so wrong spellings can be tried, and leaves the ninja
    // dormant. As with any value-returning helper, a failed spawn still returns null after the
    // report.
    Ninja* makeNinja(float x, float y, std::optional<std::string> glider = std::nullopt) {
        Tilemap::MapObject o = object("Ninja", "Enemy", static_cast<int>(x), static_cast<int>(y));
        if (glider)
            o.properties["Glider"].text = *glider;
        Ninja* ninja = spawnFromMap<Ninja>("Ninja", o);
        EXPECT_NE(ninja, nullptr);
        return ninja;
    }
};

TEST_F(NinjaTest, MapObjectChoosesGlideOnlyForTheExactTextTrue) {
    struct Case {
        std::optional<std::string> glider;
        bool glides;
    };
    // Case matters and no other spelling of yes counts: "True" and "1" leave it an ordinary idle
    // ninja.
    const Case cases[] = {
        {std::nullopt, false}, {"true", true}, {"True", false}, {"false", false}, {"1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glider.value_or("(absent)"));
        Ninja* ninja = makeNinja(100.0f, 400.0f, c.glider);
        ASSERT_NE(ninja, nullptr);
        // The map object just chooses which state activation will enter. The current state stays
        // null until then.
        EXPECT_EQ(ninja->initialState, c.glides ? &ninja->glide : &ninja->idle);
        EXPECT_EQ(ninja->currentState, nullptr) << "nothing happens before activation";
        ASSERT_NE(ninja->sprite, nullptr);
        EXPECT_EQ(ninja->sprite->depth, 103);
    }
}

TEST_F(NinjaTest, IdleNinjaRunsForAHeroWithinItsReachAndNotFarBelow) {
    struct Case {
        float dx, dy;
        bool runs;
    };
    const NinjaTuning tn{};
    // Sideways the limit is strict: at wakeReach it sleeps on. Downwards it is inclusive:
    // wakeBelow still wakes it and one pixel more doesn't. Height above the ninja is no bar, as
    // the hero 300 px up shows; y grows downwards, so a negative dy is above.
    const Case cases[] = {
        {100.0f, 0.0f, true},
        {tn.wakeReach - 1.0f, -300.0f, true},
        {tn.wakeReach, 0.0f, false},
        {-100.0f, tn.wakeBelow, true},
        {-100.0f, tn.wakeBelow + 1.0f, false},
        {0.5f - tn.wakeReach, 0.0f, true},
    };
    floorAt(400.0f, 0.0f, 900.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE("wakeReach, wakeBelow: " + std::to_string(c.dx) + ", " + std::to_string(c.dy));
        Ninja* ninja = makeNinja(400.0f, 400.0f);
        putHero(400.0f + c.dx, 400.0f + c.dy);
        ninja->activate();
        ASSERT_EQ(ninja->currentState, &ninja->idle);
        ninja->update(ftest::kStep);
        EXPECT_EQ(ninja->currentState, c.runs ? &ninja->run : &ninja->idle);
        // Takes the case's ninja out so the next one starts without it. This counts on the ninja
        // being the last entity in the list, and its pointer must not be used afterwards.
        scene->entities.pop_back();
    }
}

TEST_F(NinjaTest, IdleNinjaTurnsWithReverseButNotForAHeroLevelInX) {
    Ninja* ninja = makeNinja(400.0f, 400.0f);
    putHero(400.0f, 430.0f); // too far below to wake it
    ninja->activate();
    // Activation has to pick a side even when there is none to pick; the update after it must then
    // leave the idle animation alone instead of starting a turn.
    EXPECT_EQ(ninja->facing, Facing::Right) << "equal x faces Right";
    ninja->update(ftest::kStep);
    EXPECT_TRUE(playing(ninja->sprite, "Ninja/Right/Idle"));

    // Still 30 px below, so the hero is on the other side but doesn't wake it. The turn happens
    // within the idle state.
    putHero(350.0f, 430.0f);
    ninja->update(ftest::kStep);
    EXPECT_EQ(ninja->facing, Facing::Left);
    EXPECT_TRUE(playing(ninja->sprite, "Ninja/Left/Reverse"));
    EXPECT_EQ(ninja->currentState, &ninja->idle);
}

TEST_F(NinjaTest, RunsAttacksAFacingHeroThenSpringsBackAndLands) {
    floorAt(400.0f, 0.0f, 900.0f);
    Ninja* ninja = makeNinja(300.0f, 400.0f);
    putHero(390.0f, 400.0f, Facing::Left); // facing the ninja
    ninja->activate();

    // Records states as they change, the first included. The loop ends at the sixth, or after 240
    // steps if the cycle gets stuck.
    std::vector<State*> path{ninja->currentState};
    for (int i = 0; i < 240 && path.size() < 6; ++i) {
        step(ftest::kStep);
        if (ninja->currentState != path.back())
            path.push_back(ninja->currentState);
    }
    // The full cycle: the leap leads into the spring back, which has a rising and a falling half,
    // and landing leads to the run again. The second run is what proves the landing was noticed.
    const std::vector<State*> expected = {&ninja->idle,      &ninja->run,     &ninja->attack,
                                          &ninja->jumpStart, &ninja->jumpEnd, &ninja->run};
    EXPECT_EQ(path, expected);
    // The height is compared without slack beyond float rounding, so landing has to snap the feet
    // to the floor and not leave them where the fall ended.
    EXPECT_FLOAT_EQ(ninja->y, 400.0f) << "landed on the floor's top";
    EXPECT_EQ(ninja->facing, Facing::Left)
        << "runSpeed, attackSpeedY, attackGravity: faces the hero it leapt past";
    EXPECT_TRUE(heard("step02"));
}

TEST_F(NinjaTest, JumpStartFacesTheHeroAndLeapsAwayFromIt) {
    Ninja* ninja = makeNinja(300.0f, 400.0f);
    putHero(500.0f, 400.0f);
    ninja->activate();
    ninja->setState(&ninja->jumpStart);
    const NinjaTuning& tn = ninja->tuning();
    EXPECT_EQ(ninja->facing, Facing::Right);
    // It looks at the hero on its right and moves left, so facing and velocity have opposite signs
    // here. Upward speed is negative. All of this is set on entry, so no update is needed.
    EXPECT_FLOAT_EQ(ninja->velocityX, -tn.backflipSpeedX);
    EXPECT_FLOAT_EQ(ninja->velocityY, -tn.backflipSpeedY);
    EXPECT_FLOAT_EQ(ninja->gravity, tn.backflipGravity);
}

TEST_F(NinjaTest, JumpEndKicksOffAWallBackIntoJumpStart) {
    wallAt(280.0f, 300.0f, 399.0f); // cells 272..288 wide, down to the row above the feet
    Ninja* ninja = makeNinja(300.0f, 400.0f);
    putHero(500.0f, 400.0f);
    ninja->activate();
    ninja->setState(&ninja->jumpEnd);
    // Speed and gravity are set after the state is entered, so they replace whatever entry chose.
    // With no gravity, just the sideways move is left to test.
    ninja->velocityX = -150.0f;
    ninja->velocityY = 0.0f;
    ninja->gravity = 0.0f;
    ninja->update(0.1); // x 285: the wall is 8 px to the left
    EXPECT_EQ(ninja->currentState, &ninja->jumpStart);
    // The wall's right side is at x 288 and the ninja is put 8 px clear of it: 288 + 8 = 296.
    // Without the snap it would begin the next jump overlapping the wall.
    EXPECT_FLOAT_EQ(ninja->x, 296.0f) << "snapped out of the left wall";
    EXPECT_FLOAT_EQ(ninja->velocityX, -ninja->tuning().backflipSpeedX)
        << "backflipSpeedX: away from the hero on the right";
}

TEST_F(NinjaTest, ReleaseSpinsAtOnceOrAfterThePositiveDelay) {
    // A delay of zero or less means no delay at all, so the waiting state is skipped.
    for (double delay : {0.0, -1.0}) {
        Ninja* ninja = makeNinja(300.0f, 400.0f);
        ninja->release(delay);
        EXPECT_EQ(ninja->currentState, &ninja->spin) << delay;
        EXPECT_FLOAT_EQ(ninja->velocityY, -ninja->tuning().spinSpeed);
        EXPECT_FLOAT_EQ(ninja->gravity, ninja->tuning().spinGravity);
    }
    Ninja* ninja = makeNinja(300.0f, 400.0f);
    ninja->release(0.25);
    EXPECT_EQ(ninja->currentState, &ninja->delay);
    // Steps of exactly 1/8 s: the update that sees 0.25 s in the state leaves.
    ninja->update(0.125);
    // The state compares the time before adding the new step: the first update sees 0, the second
    // 0.125, and the third 0.25. An eighth is exact in binary, so rounding can't shift the exit.
    ninja->update(0.125);
    EXPECT_EQ(ninja->currentState, &ninja->delay);
    ninja->update(0.125);
    EXPECT_EQ(ninja->currentState, &ninja->spin);
}

TEST_F(NinjaTest, GlidesInFromAboveItsSpawnAndLeavesTheGlider) {
    floorAt(400.0f, 0.0f, 900.0f);
    Ninja* ninja = makeNinja(300.0f, 400.0f, "true");
    putHero(600.0f, 400.0f);
    ninja->activate();
    ASSERT_EQ(ninja->currentState, &ninja->glide);
    const NinjaTuning& tn = ninja->tuning();
    EXPECT_FLOAT_EQ(ninja->y, 400.0f - tn.glideHeight);
    EXPECT_FLOAT_EQ(ninja->velocityX, tn.glideSpeedX);
    EXPECT_TRUE(playing(ninja->sprite, "Ninja/Right/GliderFull"));

    // It dies in the air and comes back: the glide starts above the spawn point again.
    ninja->update(ftest::kStep);
    EXPECT_EQ(strike(*ninja), HurtResult::Killed);
    EXPECT_FALSE(ninja->active);
    // The update before the hit moved it, so getting the full height back shows that the start is
    // taken from the spawn point and not from where it died.
    ninja->activate();
    EXPECT_EQ(ninja->currentState, &ninja->glide);
    EXPECT_FLOAT_EQ(ninja->y, 400.0f - tn.glideHeight);

    // Just the horizontal gap is within the reach: the hero stands on the floor, far below. The
    // drop doesn't wait for the ninja to come down.
    putHero(ninja->x + tn.dropReach - 1.0f, 400.0f);
    EXPECT_EQ(countOf<NinjaGlider>(), 0);
    ninja->update(ftest::kStep);
    EXPECT_EQ(ninja->currentState, &ninja->spin);
    // Leaving the glider and starting the spin belong to one update, so both are at the same x and
    // exactly one glider exists.
    ASSERT_EQ(countOf<NinjaGlider>(), 1);
    const NinjaGlider* glider = firstOf<NinjaGlider>();
    EXPECT_FLOAT_EQ(glider->x, ninja->x);
    EXPECT_EQ(glider->facing, Facing::Right);
    EXPECT_FLOAT_EQ(glider->velocityX, tn.glideSpeedX);
    EXPECT_TRUE(playing(glider->sprite, "Ninja/Right/GliderEmpty"));
    EXPECT_EQ(glider->sprite->depth, 102);

    // Spin drops onto the floor and runs.
    for (int i = 0; i < 120 && ninja->currentState == &ninja->spin; ++i)
        ninja->update(ftest::kStep);
    EXPECT_EQ(ninja->currentState, &ninja->run);
    EXPECT_FLOAT_EQ(ninja->y, 400.0f);
    // The glide starts at depth 103, so landing has to change the sprite's depth too.
    EXPECT_EQ(ninja->sprite->depth, 53);
}

TEST_F(NinjaTest, GliderRisesAwayAndGoesOnlyOnceOutsideTheView) {
    NinjaGlider* glider = scene->spawn<NinjaGlider>(300.0f, 200.0f, Facing::Left);
    const NinjaTuning& tn = glider->tuning();
    // The facing given at the spawn sets the direction of the drift.
    EXPECT_FLOAT_EQ(glider->velocityX, -tn.glideSpeedX);
    // The camera is centred on the glider first, or being out of view could end it before its
    // motion is checked.
    scene->camera.position = {300.0f, 200.0f, 0.0f};
    glider->update(0.5);
    EXPECT_FLOAT_EQ(glider->x, 300.0f - tn.glideSpeedX * 0.5f);
    // Each update closes a share of the gap to the rise speed equal to the time step. From rest,
    // half a second closes half of it. The sideways speed isn't eased, so the x above is plain
    // speed times time.
    EXPECT_FLOAT_EQ(glider->velocityY, -tn.gliderRiseSpeed * 0.5f) << "eases towards its rise";
    EXPECT_FALSE(glider->pendingRemoval);

    // On the view's edge it stays; a hair beyond it goes.
    scene->camera.position = {glider->x + 200.0f, glider->y, 0.0f};
    // With no speed and no time the glider can't move, so the update just tests it against the
    // view.
    glider->velocityX = glider->velocityY = 0.0f;
    glider->update(0.0);
    EXPECT_FALSE(glider->pendingRemoval);
    // A distance of 200 px from the camera still counts as in view and 200.5 doesn't, so the
    // comparison is strict.
    scene->camera.position = {glider->x + 200.5f, glider->y, 0.0f};
    glider->update(0.0);
    EXPECT_TRUE(glider->pendingRemoval);
    EXPECT_FALSE(glider->active);
}

TEST_F(NinjaTest, EveryHitKillsWithAFlashAtTheFeetOrAnExplosionAbove) {
    struct Case {
        float velocityY;
        const char* particle;
        float particleY;
    };
    // The vertical speed decides, not the floor: this test has none. At rest the flash is at the
    // feet, y 400; rising, the explosion is 16 px higher, at 384.
    const Case cases[] = {
        {0.0f, "Particles/Explosions/GroundFlash", 400.0f},
        {-10.0f, "Particles/Explosions/Medium", 384.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.particle);
        // The counts below are of the whole scene, so particles from the previous case have to go
        // first.
        scene->particles.particles.clear();
        Ninja* ninja = makeNinja(300.0f, 400.0f);
        putHero(350.0f, 400.0f);
        ninja->activate();
        // Set after activation, so that waking can't overwrite it before the hit.
        ninja->velocityY = c.velocityY;
        EXPECT_EQ(strike(*ninja), HurtResult::Killed);
        EXPECT_EQ(ninja->currentState, &ninja->dead);
        EXPECT_FALSE(ninja->active);
        EXPECT_DOUBLE_EQ(ninja->hurtTimer, ninja->tuning().hitShield);
        EXPECT_EQ(particles(c.particle), 1);
        ASSERT_EQ(scene->particles.particles.size(), 1u);
        EXPECT_FLOAT_EQ(scene->particles.particles[0].y, c.particleY);
        // A second hit answers the same and changes nothing.
        EXPECT_EQ(strike(*ninja), HurtResult::Killed);
        // A dead ninja still reports a kill, but the effect must not be played twice.
        EXPECT_EQ(scene->particles.particles.size(), 1u);
    }
    EXPECT_TRUE(heard("sound002"));
}

TEST_F(NinjaTest, FactoryIsRegisteredUnderItsClassName) {
    // This stops the test before the lookup, as at() throws on a missing key.
    ASSERT_EQ(EntityFactory::registry().count("Ninja"), 1u);
    auto entity = EntityFactory::registry().at("Ninja")->create(object("Ninja", "Enemy", 5, 6));
    EXPECT_NE(dynamic_cast<Ninja*>(entity.get()), nullptr);
}

// Every member of its record with its value on the second record: each off the shipped one, no
// two of a type of one size (the glide's sink and the glider's rise, the hop and the backflip, the
// wake and the glide's height ship equal).
void listMembers(recordcheck::MemberList<NinjaTuning>& m) {
    // Writing through this reference is what lets one list serve as the second record, the check
    // that no member is missing, and the names the rows must mention.
    NinjaTuning& t = m.record;
    m("glideSpeedX", t.glideSpeedX, 131.0f);
    m("glideSinkSpeed", t.glideSinkSpeed, 93.0f);
    m("gliderRiseSpeed", t.gliderRiseSpeed, 109.0f);
    m("spinSpeed", t.spinSpeed, 337.0f);
    m("spinGravity", t.spinGravity, 942.0f);
    m("runSpeed", t.runSpeed, 127.0f);
    m("runFallGravity", t.runFallGravity, 433.0f);
    m("hopSpeed", t.hopSpeed, 163.0f);
    m("hopGravity", t.hopGravity, 571.0f);
    m("attackSpeedY", t.attackSpeedY, 214.0f);
    m("attackGravity", t.attackGravity, 653.0f);
    m("backflipSpeedX", t.backflipSpeedX, 141.0f);
    m("backflipSpeedY", t.backflipSpeedY, 262.0f);
    m("backflipGravity", t.backflipGravity, 827.0f);
    // Listed as a plain value although it is a duration: its row compares the timer exactly right
    // after the hit, with no steps counted.
    m("hitShield", t.hitShield, 1.13);
    m("wakeReach", t.wakeReach, 171.0f);
    m("wakeBelow", t.wakeBelow, 11.0f);
    m("glideHeight", t.glideHeight, 149.0f);
    m("dropReach", t.dropReach, 74.0f);
    // The brakes are shares of the speed lost per second, so 0.07 hardly slows the glide sideways
    // while 2.3 soon takes away its sinking.
    m("glideBrakeX", t.glideBrakeX, 0.07f);
    m("glideBrakeY", t.glideBrakeY, 2.3f);
    m("stepProbe", t.stepProbe, 29.0f);
    m("turnBackReach", t.turnBackReach, 253.0f);
    m("attackReach", t.attackReach, 118.0f);
    m("attackAbove", t.attackAbove, 19.0f);
    // Negative because upward speed is: the backflip ends once the ninja rises slower than 26 px a
    // second, before the top of the jump.
    m("jumpEndSpeed", t.jumpEndSpeed, -26.0f);
}

TEST(NinjaRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    // The second record has to pass the record's own ordering check too, so a new value in the
    // list can't be chosen freely.
    recordcheck::expectOrdered(recordcheck::secondRecord<NinjaTuning>(listMembers),
                               [](const NinjaTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<NinjaTuning>(listMembers, 5.0 * ftest::kStep);
}

// Its moves against the members that shape them, each to the left and to the right; the glider it
// leaves drifts on the ninja's record.
TEST_F(NinjaTest, MovesFollowTheirRecord) {
    // A float copy of the step keeps the expected values in the same precision as the ninja's own
    // fields.
    const auto f = static_cast<float>(ftest::kStep);
    // The rows are just collected here and run at the end, after the loop over the sides is over.
    // That is why the lambdas copy side, f and the facings; a reference to them would dangle.
    std::vector<ftest::Row<NinjaTuning>> rows;
    for (const float side : {-1.0f, 1.0f}) {
        const std::string to = side < 0.0f ? "to the left" : "to the right";
        const Facing ahead = side < 0.0f ? Facing::Left : Facing::Right;
        const Facing back = side < 0.0f ? Facing::Right : Facing::Left;
        rows.push_back(
            {"wakeReach, wakeBelow: an idle ninja runs for a hero within reach and not too far "
             "below, " +
                 to,
             [this, side](const NinjaTuning& t) {
                 // The two height cases place the hero at half the reach, so that just the height
                 // can decide them.
                 const struct {
                     const char* what;
                     float dx, dy;
                     bool runs;
                 } cases[] = {
                     {"just within reach", t.wakeReach - 1.0f, 0.0f, true},
                     {"just beyond its reach", t.wakeReach + 0.01f, 0.0f, false},
                     {"as far below as it sees", 0.5f * t.wakeReach, t.wakeBelow, true},
                     {"further below", 0.5f * t.wakeReach, t.wakeBelow + 1.0f, false},
                 };
                 floorAt(400.0f, 0.0f, 900.0f);
                 Ninja* ninja = build(t, 400.0f, 400.0f);
                 for (const auto& c : cases) {
                     SCOPED_TRACE(c.what);
                     putHero(400.0f + side * c.dx, 400.0f + c.dy);
                     force(*ninja, &ninja->idle);
                     // The state's update returns the state to go to, itself meaning stay. The
                     // ninja isn't moved on to it, but idle is forced again for each case so none
                     // inherits time or facing.
                     EXPECT_EQ(ninja->idle.update(ftest::kStep),
                               c.runs ? &ninja->run : &ninja->idle);
                 }
             }});
        rows.push_back(
            {"runSpeed: the run toward the hero, " + to, [this, side, f](const NinjaTuning& t) {
                 floorAt(400.0f, 0.0f, 900.0f);
                 Ninja* ninja = build(t, 400.0f, 400.0f);
                 putHero(400.0f + side * 200.0f, 400.0f);
                 force(*ninja, &ninja->run);
                 // Entering the run sets the speed toward the hero at once; the update then has to
                 // turn it into distance. On the second record that is 127 / 60, about 2.12 px.
                 EXPECT_FLOAT_EQ(ninja->velocityX, side * t.runSpeed);
                 ninja->update(ftest::kStep);
                 EXPECT_NEAR(ninja->x - 400.0f, side * t.runSpeed * f, 1e-3f);
             }});
        rows.push_back(
            {"stepProbe, hopSpeed, hopGravity: a running ninja hops a step that far ahead, and not "
             "one further, " +
                 to,
             [this, side, ahead](const NinjaTuning& t) {
                 floorAt(400.0f, 0.0f, 900.0f);
                 setTile(512.0f, 392.0f, Solid); // the step: x 512 .. 528
                 // The side of the step that the ninja meets: the left one when running right, the
                 // right one when running left.
                 const float edge = side > 0.0f ? 512.0f : 528.0f;
                 for (const float gap : {-0.5f, 0.5f}) {
                     SCOPED_TRACE(gap < 0.0f ? "the step within its probe" : "the step beyond it");
                     Ninja* ninja = build(t, 400.0f, 400.0f);
                     // On the second record, running right, a gap of -0.5 puts it at 512 - 28.5 =
                     // 483.5, and its probe 29 px ahead reaches 512.5, inside the step. A gap of
                     // 0.5 puts the probe at 511.5, just short of it.
                     ninja->x = edge - side * (t.stepProbe + gap); // the map holds whole px
                     putHero(ninja->x + side * 300.0f, 400.0f);
                     force(*ninja, &ninja->run);
                     ASSERT_EQ(ninja->facing, ahead);
                     // Zero time means the probe looks from exactly the x set above. With a real
                     // step the ninja could move past the half pixel that separates the two cases.
                     ninja->run.update(0.0);
                     EXPECT_FLOAT_EQ(ninja->velocityY, gap < 0.0f ? -t.hopSpeed : 0.0f);
                     EXPECT_FLOAT_EQ(ninja->gravity, gap < 0.0f ? t.hopGravity : 0.0f);
                     ninja->deactivate();
                 }
             }});
        rows.push_back(
            {"turnBackReach: running, it turns back idle for a hero that far behind, not for a "
             "nearer one, running " +
                 to,
             [this, side, ahead](const NinjaTuning& t) {
                 floorAt(400.0f, 0.0f, 900.0f);
                 Ninja* ninja = build(t, 400.0f, 400.0f);
                 for (const float gap : {0.0f, 1.0f}) {
                     SCOPED_TRACE(gap == 0.0f ? "at its reach" : "within it");
                     // The hero is ahead while the run is entered, as entry turns the ninja toward
                     // him. Moving him behind afterwards is what makes the run decide whether to
                     // turn back.
                     putHero(400.0f + side * 300.0f, 400.0f);
                     force(*ninja, &ninja->run);
                     ASSERT_EQ(ninja->facing, ahead);
                     putHero(400.0f - side * (t.turnBackReach - gap), 400.0f);
                     // The limit is inclusive: on the second record a hero 253 px behind sends it
                     // to idle and one at 252 doesn't.
                     EXPECT_EQ(ninja->run.update(0.0), gap == 0.0f ? &ninja->idle : &ninja->run);
                 }
             }});
        rows.push_back(
            {"attackReach, attackAbove: running, it leaps at a hero within reach, not too far "
             "above, who faces it, " +
                 to,
             [this, side, ahead, back](const NinjaTuning& t) {
                 // Here back is the side facing the oncoming ninja. The height limit is strict: on
                 // the second record 18 px above is leapt at and 19 isn't. The last three cases
                 // stand at half the reach, so distance can't be what stops the leap.
                 const struct {
                     const char* what;
                     float dx, dy;
                     Facing heroFacing;
                     bool leaps;
                 } cases[] = {
                     {"just within reach", t.attackReach - 1.0f, 0.0f, back, true},
                     {"just beyond its reach", t.attackReach + 0.01f, 0.0f, back, false},
                     {"just below its height", 0.5f * t.attackReach, 1.0f - t.attackAbove, back,
                      true},
                     {"at its height", 0.5f * t.attackReach, -t.attackAbove, back, false},
                     {"turned away", 0.5f * t.attackReach, 0.0f, ahead, false},
                 };
                 floorAt(400.0f, 0.0f, 900.0f);
                 Ninja* ninja = build(t, 400.0f, 400.0f);
                 for (const auto& c : cases) {
                     SCOPED_TRACE(c.what);
                     putHero(400.0f + side * c.dx, 400.0f + c.dy, c.heroFacing);
                     force(*ninja, &ninja->run);
                     EXPECT_EQ(ninja->run.update(0.0), c.leaps ? &ninja->attack : &ninja->run);
                 }
             }});
        rows.push_back({"runSpeed, attackSpeedY, attackGravity: the leap at the hero, " + to,
                        [this, side, f](const NinjaTuning& t) {
                            Ninja* ninja = build(t, 400.0f, 400.0f);
                            putHero(400.0f + side * 60.0f, 400.0f);
                            force(*ninja, &ninja->attack);
                            // Ten steps without a floor, so nothing can land it early. On the
                            // second record the upward speed goes from -214 to -214 + 653 / 6,
                            // about -105.
                            for (int i = 0; i < 10; ++i)
                                ninja->update(ftest::kStep);
                            EXPECT_EQ(ninja->currentState, &ninja->attack);
                            EXPECT_NEAR(ninja->x - 400.0f, side * t.runSpeed * 10.0f * f, 1e-2f);
                            EXPECT_NEAR(ninja->velocityY,
                                        -t.attackSpeedY + t.attackGravity * 10.0f * f, 1e-2f);
                        }});
        rows.push_back(
            {"backflipSpeedX, backflipSpeedY, backflipGravity, jumpEndSpeed: the jump away from "
             "the hero turns to its end once it rises slower than its end speed, the hero " +
                 to,
             [this, side, f](const NinjaTuning& t) {
                 Ninja* ninja = build(t, 400.0f, 400.0f);
                 putHero(400.0f + side * 60.0f, 400.0f);
                 force(*ninja, &ninja->jumpStart);
                 int steps = 0;
                 // The limit of 600 steps ends the loop if the jump never turns, and the check on
                 // the step count then fails.
                 while (ninja->currentState == &ninja->jumpStart && steps < 600) {
                     ninja->update(ftest::kStep);
                     ++steps;
                 }
                 // It leaves on the update whose rise is slower than the end speed.
                 const int expected = static_cast<int>(
                     std::ceil((t.backflipSpeedY + t.jumpEndSpeed) / (t.backflipGravity * f)));
                 // On the second record (262 - 26) / (827 / 60) is about 17.1, so the 18th update
                 // is the first with a slow enough rise. One step either way is allowed, for
                 // rounding and for whether the speed is tested before or after it changes.
                 EXPECT_NEAR(steps, expected, 1);
                 EXPECT_EQ(ninja->currentState, &ninja->jumpEnd);
                 // The path and speed use the steps actually taken, so a jump one step off the
                 // estimate is still measured exactly.
                 EXPECT_NEAR(ninja->x - 400.0f,
                             -side * t.backflipSpeedX * static_cast<float>(steps) * f, 1e-2f);
                 EXPECT_NEAR(ninja->velocityY,
                             -t.backflipSpeedY + t.backflipGravity * static_cast<float>(steps) * f,
                             1e-2f);
             }});
        rows.push_back(
            {"glideHeight, glideSpeedX, glideSinkSpeed, glideBrakeX, glideBrakeY: the glide starts "
             "that high above its spawn and eases out its speeds, " +
                 to,
             [this, side, f](const NinjaTuning& t) {
                 // The hero comes before the build, since activation enters the glide and sets its
                 // direction. At 400 px he is also too far off for the glider to be dropped during
                 // the thirty steps on the second record.
                 putHero(400.0f + side * 400.0f, 400.0f);
                 Ninja* ninja = build(t, 400.0f, 400.0f, true);
                 ASSERT_EQ(ninja->currentState, &ninja->glide);
                 EXPECT_FLOAT_EQ(ninja->y, 400.0f - t.glideHeight);
                 // Runs the same glide by hand. The order matters: the position moves by the old
                 // speed and the speed is eased afterwards. On the second record thirty steps
                 // bring 131 down to about 126.5 sideways and 93 down to about 29 in sinking.
                 float x = 400.0f, y = 400.0f - t.glideHeight;
                 float vx = side * t.glideSpeedX, vy = t.glideSinkSpeed;
                 for (int i = 0; i < 30; ++i) {
                     ninja->update(ftest::kStep);
                     x += vx * f;
                     y += vy * f;
                     vx -= vx * t.glideBrakeX * f;
                     vy -= vy * t.glideBrakeY * f;
                 }
                 EXPECT_EQ(ninja->currentState, &ninja->glide);
                 EXPECT_NEAR(ninja->x, x, 1e-2f);
                 EXPECT_NEAR(ninja->y, y, 1e-2f);
                 EXPECT_NEAR(ninja->velocityX, vx, 1e-3f);
                 EXPECT_NEAR(ninja->velocityY, vy, 1e-3f);
             }});
        rows.push_back(
            {"dropReach, gliderRiseSpeed, glideSpeedX: the glider drops over a hero within reach, "
             "not at it, and drifts on, empty, easing into its rise, " +
                 to,
             [this, side, f](const NinjaTuning& t) {
                 putHero(400.0f + side * 400.0f, 400.0f);
                 Ninja* ninja = build(t, 400.0f, 400.0f, true);
                 // The distance is taken from where the ninja is now, and the hero stays at floor
                 // height, so just x is tested.
                 putHero(ninja->x + side * (t.dropReach + 0.01f), 400.0f);
                 ninja->glide.update(0.0);
                 EXPECT_EQ(countOf<NinjaGlider>(), 0) << "just beyond its reach";
                 putHero(ninja->x + side * (t.dropReach - 0.5f), 400.0f);
                 // Asking the glide for its decision already spawns the glider, even though the
                 // ninja isn't moved on to the spin. Asking again could leave a second one.
                 EXPECT_EQ(ninja->glide.update(0.0), &ninja->spin);
                 ASSERT_EQ(countOf<NinjaGlider>(), 1);
                 NinjaGlider* glider = firstOf<NinjaGlider>();
                 // Keeps the glider in view, as it marks itself for removal outside it.
                 scene->camera.position = {glider->x, glider->y, 0.0f};
                 const float from = glider->x;
                 float vy = 0.0f;
                 for (int i = 0; i < 30; ++i) {
                     glider->update(ftest::kStep);
                     // Eases from rest toward the rise speed by the step's share of the remaining
                     // gap. On the second record half a second reaches about -43 of the full -109.
                     vy += (-t.gliderRiseSpeed - vy) * f;
                 }
                 EXPECT_NEAR(glider->x - from, side * t.glideSpeedX * 30.0f * f, 1e-2f);
                 EXPECT_NEAR(glider->velocityY, vy, 1e-3f);
             }});
    }
    rows.push_back({"runFallGravity: a run off a ledge falls", [this, f](const NinjaTuning& t) {
                        // Needs a map with no ground under the ninja, so no floor is laid here.
                        Ninja* ninja = build(t, 400.0f, 400.0f);
                        putHero(600.0f, 400.0f);
                        force(*ninja, &ninja->run);
                        ninja->update(ftest::kStep);
                        // The first update finds nothing underfoot and turns the gravity on; the
                        // second is the first to gain speed from it. Two updates therefore give
                        // one step of fall: 433 / 60, about 7.2, on the second record.
                        ninja->update(ftest::kStep);
                        EXPECT_NEAR(ninja->velocityY, t.runFallGravity * f, 1e-3f);
                    }});
    rows.push_back({"spinSpeed, spinGravity: released, it spins up off the spot",
                    [this, f](const NinjaTuning& t) {
                        Ninja* ninja = build(t, 400.0f, 400.0f);
                        ninja->release(0.0);
                        ASSERT_EQ(ninja->currentState, &ninja->spin);
                        for (int i = 0; i < 10; ++i)
                            ninja->update(ftest::kStep);
                        // The spin starts upwards and gravity works against it: -337 + 942 / 6 =
                        // -180 after ten steps on the second record, so it is still rising.
                        EXPECT_NEAR(ninja->velocityY, -t.spinSpeed + t.spinGravity * 10.0f * f,
                                    1e-2f);
                    }});
    rows.push_back(
        {"hitShield: a hit kills it, shielded for its time", [this](const NinjaTuning& t) {
             Ninja* ninja = build(t, 400.0f, 400.0f);
             EXPECT_EQ(strike(*ninja), HurtResult::Killed);
             // No update runs between the hit and this check, so the timer must still hold the
             // whole shield time.
             EXPECT_DOUBLE_EQ(ninja->hurtTimer, t.hitShield);
         }});
    // The list goes along with the rows because their names carry the members they test. A member
    // added to the record has to appear in the list and in a row's name.
    runRows<NinjaTuning>(listMembers, rows);
}

} // namespace
