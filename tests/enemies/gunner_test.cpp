// The gunner: facing from the map, the idle-ready-fire cycle and what keeps it from firing, the
// bullet it fires, death by any hit, respawn, and the drop-in after release.
#include "enemies/gunner.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/member_list.h"
#include "tests/support/spawn.h"
#include "world/projectile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using ftest::kStep;

// Fixture whose gunners come through the map-object spawn path, so facing is decided by the text
// of the direction property, as it is for an object in a level. The record rows at the end use a
// separate builder, because they need a record of their own.
class GunnerTest : public ftest::FoeTest {
protected:
    // Leaving out the direction leaves the property absent altogether, which is a different case
    // from any text. Coordinates are cut to whole numbers, so a fractional position would be lost.
    // A failed spawn is reported here but the pointer is still returned, so a caller that
    // dereferences it relies on the spawn having worked or asserts first.
    Gunner* makeGunner(float x, float y, std::optional<std::string> direction = std::nullopt) {
        Tilemap::MapObject o = object("Gunner", "Enemy", static_cast<int>(x), static_cast<int>(y));
        // Indexing the properties creates the entry, so it has to stay behind this check:
        // otherwise the absent case would become a present property with some other text.
        if (direction)
            o.properties["direction"].text = *direction;
        Gunner* gunner = spawnFromMap<Gunner>("Gunner", o);
        EXPECT_NE(gunner, nullptr);
        return gunner;
    }
};

TEST_F(GunnerTest, DirectionRightExactlyFacesRightAndItStartsIdle) {
    struct Case {
        std::optional<std::string> direction;
        Facing facing;
    };
    // Right is the default for an absent property and the result of the exact lower-case word. The
    // comparison minds case: "Right" is present but does not match, so it faces left just as
    // "left" does.
    const Case cases[] = {{std::nullopt, Facing::Right},
                          {"right", Facing::Right},
                          {"left", Facing::Left},
                          {"Right", Facing::Left}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction.value_or("(absent)"));
        Gunner* gunner = makeGunner(300.0f, 400.0f, c.direction);
        ASSERT_NE(gunner, nullptr);
        EXPECT_EQ(gunner->facing, c.facing);
        EXPECT_EQ(gunner->currentState, &gunner->idle);
        EXPECT_TRUE(gunner->active);
        // The depth depends on how the gunner arrived: 103 when placed by the map, while the
        // release test expects 160 in the fall and 53 after landing.
        EXPECT_EQ(gunner->sprite->depth, 103);
        EXPECT_TRUE(playing(gunner->sprite, std::string("Gunner/") +
                                                (c.facing == Facing::Left ? "Left" : "Right") +
                                                "/Idle"));
    }
}

TEST_F(GunnerTest, FiresOneSmallBulletAfterReadyingThenIdlesAgain) {
    floorAt(400.0f, 0.0f, 900.0f);
    Gunner* gunner = makeGunner(300.0f, 400.0f);
    putHero(400.0f, 400.0f);

    // The two vectors grow together: times[i] is the moment path[i] was first seen, so the
    // difference of neighbouring times is how long a state lasted. The starting state is entered
    // by hand at time 0.
    std::vector<State*> path{gunner->currentState};
    std::vector<double> times{0.0};
    double t = 0.0;
    // The step limit keeps a gunner that gets stuck from hanging the test; it then leaves a path
    // shorter than four, which the assertion below reports.
    for (int i = 0; i < 180 && path.size() < 4; ++i) {
        step(ftest::kStep);
        t += ftest::kStep;
        if (gunner->currentState != path.back()) {
            path.push_back(gunner->currentState);
            times.push_back(t);
        }
    }
    const std::vector<State*> expected = {&gunner->idle, &gunner->ready, &gunner->firing,
                                          &gunner->idle};
    // This must stop the test on a mismatch, because the lines below read times[1] to times[3],
    // which exist only if four states were recorded.
    ASSERT_EQ(path, expected);
    const GunnerTuning& tn = gunner->tuning();
    // A change of state is noticed at the end of a step, so each measured time is a whole number
    // of steps and can miss the record's value slightly; hence the tolerance.
    EXPECT_NEAR(times[1], tn.idleTime, 0.05);
    EXPECT_NEAR(times[2] - times[1], tn.readyTime, 0.05);
    EXPECT_NEAR(times[3] - times[2], tn.firingTime, 0.05);
    EXPECT_TRUE(heard("gun"));
    EXPECT_TRUE(playing(gunner->sprite, "Gunner/Right/Idle"));

    // Counting after the return to idle covers the whole firing state, so a second shot later in
    // that state would show up here as well.
    ASSERT_EQ(countOf<Bullet>(), 1);
    const Bullet* bullet = firstOf<Bullet>();
    EXPECT_EQ(bullet->kind, Bullet::Small);
    // The starting point is compared because steps have passed since the shot. Y grows downwards,
    // so subtracting muzzleY puts the muzzle above the gunner's feet at 400.
    EXPECT_FLOAT_EQ(bullet->startX, 300.0f + tn.muzzleX);
    EXPECT_FLOAT_EQ(bullet->startY, 400.0f - tn.muzzleY);
    EXPECT_FLOAT_EQ(bullet->vx, tn.shotSpeed);
    EXPECT_NEAR(bullet->vy, 0.0f, 1e-4f);
}

TEST_F(GunnerTest, FacingLeftShootsFromItsLeftSide) {
    floorAt(400.0f, 0.0f, 900.0f);
    Gunner* gunner = makeGunner(300.0f, 400.0f, "left");
    putHero(200.0f, 400.0f);
    // No step runs between this and the count, so the test also requires the bullet to be made on
    // entering the state, not by a later update.
    gunner->setState(&gunner->firing);
    ASSERT_EQ(countOf<Bullet>(), 1);
    const Bullet* bullet = firstOf<Bullet>();
    const GunnerTuning& tn = gunner->tuning();
    // The muzzle offset and the speed both change sign with the facing, while the height stays the
    // same.
    EXPECT_FLOAT_EQ(bullet->startX, 300.0f - tn.muzzleX);
    EXPECT_FLOAT_EQ(bullet->startY, 400.0f - tn.muzzleY);
    EXPECT_FLOAT_EQ(bullet->vx, -tn.shotSpeed);
    EXPECT_TRUE(playing(gunner->sprite, "Gunner/Left/Fire"));
}

TEST_F(GunnerTest, OnlyALevelNearHeroInAClearLineDrawsFire) {
    floorAt(400.0f, 0.0f, 900.0f);
    // The cell spans x 256 to 272 and y 368 to 384. It stands between the gunner at 300 and the
    // hero at 200, so it affects just the "behind the block" case; the other cases put the hero at
    // the gunner's x or to its right.
    setTile(260.0f, 376.0f, Solid); // a block at gun height, 40 px left of the gunner
    struct Case {
        const char* what;
        float dx, dy;
        bool fires;
    };
    // The band reaches up short of its edge and down to it; the range stops short of its end.
    const GunnerTuning tn{};
    // A hero draws fire while his height difference is above -band and at most +band, and his
    // distance is less than the range. With a band of 37, 36 px above counts and 37 above does
    // not, yet 37 below does. The limits come from a default-built record, so the gunner from the
    // map must be running on those same values.
    const Case cases[] = {
        {"level, near", 100.0f, 0.0f, true},
        {"just inside the band above", 100.0f, 1.0f - tn.band, true},
        {"at the band's top", 100.0f, -tn.band, false},
        {"at the band's bottom", 100.0f, tn.band, true},
        {"below the band", 100.0f, tn.band + 1.0f, false},
        {"just within range", tn.range - 1.0f, 0.0f, true},
        {"at the range", tn.range, 0.0f, false},
        {"behind the block", -100.0f, 0.0f, false},
        {"same x", 0.0f, 0.0f, true},
    };
    Gunner* gunner = makeGunner(300.0f, 400.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putHero(300.0f + c.dx, 400.0f + c.dy);
        // One gunner serves every case, so it has to be put back to idle first, or a case after a
        // firing one would begin in ready. Activation also turns it to the hero, so the blocked
        // case fails for the block and not for its facing.
        gunner->activate();
        // The extra 0.15 s must stay shorter than readyTime, or a gunner that readied would
        // already have gone on to firing when the state is checked.
        run(tn.idleTime + 0.15); // idle for its wait, then its first look
        EXPECT_EQ(gunner->currentState, c.fires ? &gunner->ready : &gunner->idle);
    }
}

TEST_F(GunnerTest, TurnsTowardTheHeroWithReverseAndRestartsItsWait) {
    Gunner* gunner = makeGunner(300.0f, 400.0f, "right");
    putHero(100.0f, 100.0f);               // behind and far above: never fires
    run(gunner->tuning().idleTime + 0.05); // its wait, then its first look
    EXPECT_EQ(gunner->facing, Facing::Left) << "idleTime";
    EXPECT_TRUE(playing(gunner->sprite, "Gunner/Left/Reverse"));
    // The state is idle before and after the turn, so the small state time is what shows that the
    // wait began again; without a restart it would be about idleTime plus 0.05.
    EXPECT_LT(gunner->stateTime, 0.1);
    EXPECT_EQ(gunner->currentState, &gunner->idle);
}

TEST_F(GunnerTest, AnyHitKillsAndRespawnFacesTheHero) {
    Gunner* gunner = makeGunner(300.0f, 400.0f);
    // The hero stands to the left of a gunner that spawned facing right, so facing left after the
    // respawn below can only come from a turn towards him.
    putHero(200.0f, 400.0f);
    gunner->setState(&gunner->ready);
    forgetSounds();
    EXPECT_EQ(strike(*gunner), HurtResult::Killed);
    EXPECT_EQ(gunner->currentState, &gunner->dying);
    EXPECT_FALSE(gunner->active);
    EXPECT_TRUE(heard("sound002"));
    EXPECT_EQ(particles("Particles/Explosions/GroundFlash"), 1);
    EXPECT_EQ(strike(*gunner), HurtResult::Killed) << "still answered while dying";

    // The same call that wakes a gunner also brings a dead one back. It goes straight to the Idle
    // animation on its new side, without the Reverse that a turn during idle plays.
    gunner->activate();
    EXPECT_TRUE(gunner->active);
    EXPECT_EQ(gunner->currentState, &gunner->idle);
    EXPECT_EQ(gunner->facing, Facing::Left);
    EXPECT_TRUE(playing(gunner->sprite, "Gunner/Left/Idle"));
}

TEST_F(GunnerTest, ReleasedGunnerDropsInLandsOnTheFloorAndFacesTheHero) {
    floorAt(400.0f, 0.0f, 900.0f);
    // It starts 20 px above the floor and faces away from the hero. Release does not turn it, so
    // it leaps to the right, and the turn to the left is expected only once it has landed.
    Gunner* gunner = makeGunner(300.0f, 380.0f, "right");
    putHero(100.0f, 400.0f);
    gunner->release(0.0);
    EXPECT_EQ(gunner->currentState, &gunner->falling);
    EXPECT_EQ(gunner->sprite->depth, 160);
    EXPECT_FLOAT_EQ(gunner->velocityX, gunner->tuning().releaseSpeedX);
    EXPECT_FLOAT_EQ(gunner->velocityY, -gunner->tuning().releaseSpeedY);
    EXPECT_TRUE(playing(gunner->sprite, "Gunner/Right/FallArena"));

    for (int i = 0; i < 240 && gunner->currentState == &gunner->falling; ++i)
        step(ftest::kStep);
    ASSERT_EQ(gunner->currentState, &gunner->idle);
    EXPECT_FLOAT_EQ(gunner->y, 400.0f);
    EXPECT_GT(gunner->x, 300.0f) << "drifted forward";
    // Sideways speed and gravity must both be cleared on landing, or the idle gunner would go on
    // sliding or be pulled into the floor.
    EXPECT_EQ(gunner->velocityX, 0.0f);
    EXPECT_EQ(gunner->gravity, 0.0f);
    EXPECT_EQ(gunner->sprite->depth, 53);
    EXPECT_EQ(gunner->facing, Facing::Left);
    EXPECT_TRUE(playing(gunner->sprite, "Gunner/Left/Reverse"));
}

// Every member of the gunner's record with its value on the second record.
void listMembers(recordcheck::MemberList<GunnerTuning>& m) {
    // The values differ from one another, so a move that read the wrong member would give a
    // visibly different number. The record test and the move rows share this list.
    GunnerTuning& t = m.record;
    m.time("readyTime", t.readyTime, 0.58);
    m.time("firingTime", t.firingTime, 1.14);
    m.time("idleTime", t.idleTime, 0.33);
    m("range", t.range, 176.0f);
    m("band", t.band, 37.0f);
    m("shotSpeed", t.shotSpeed, 276.0f);
    m("muzzleX", t.muzzleX, 15.5f);
    m("muzzleY", t.muzzleY, 31.0f);
    m("releaseSpeedY", t.releaseSpeedY, 143.0f);
    m("releaseSpeedX", t.releaseSpeedX, 109.0f);
    m("releaseGravity", t.releaseGravity, 555.0f);
}

TEST(GunnerRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    // The values in the list cannot be chosen freely: the record they make has to satisfy
    // ordered() too.
    recordcheck::expectOrdered(recordcheck::secondRecord<GunnerTuning>(listMembers),
                               [](const GunnerTuning& r) { return ordered(r); });
    // Two times more than five steps apart cannot both match one measurement within the 2.5 steps
    // that the rows below allow.
    recordcheck::expectMemberList<GunnerTuning>(listMembers, 5.0 * kStep);
}

// Its moves on either side against the members that shape them. It stands at (300, 400).
TEST_F(GunnerTest, MovesFollowTheirRecord) {
    const auto make = [&](const GunnerTuning& t, float side) {
        Tilemap::MapObject o = object("Gunner", "Enemy", 300, 400);
        o.properties["direction"].text = side < 0.0f ? "left" : "right";
        Gunner* made = testsupport::spawnWithRecord<Gunner>(*scene, o, t);
        EXPECT_EQ(made->facing, side < 0.0f ? Facing::Left : Facing::Right);
        return made;
    };
    // The time already spent in the state is added, since a state entered during an earlier step
    // may have started counting. It is read in its own statement because stay moves the gunner on,
    // and within one sum the order of the two reads would be unspecified.
    const auto timed = [](Gunner& gunner) {
        const double already = gunner.stateTime;
        return already + ftest::stay(gunner, 10.0);
    };
    // The pointers belong to the scene's entities and last only until those are purged, so the
    // list is gathered afresh at each use.
    const auto bullets = [&] {
        std::vector<Bullet*> found;
        for (const auto& entity : scene->entities)
            if (auto* bullet = dynamic_cast<Bullet*>(entity.get()))
                found.push_back(bullet);
        return found;
    };
    const auto f = static_cast<float>(kStep);
    const char* const sides[] = {"facing left", "facing right"};
    // Each body works out what it expects from the record it is handed, so it holds for any
    // values. The lambdas refer to locals of this test and must run before it returns.
    const std::vector<ftest::Row<GunnerTuning>> rows = {
        {"releaseSpeedX, releaseSpeedY, releaseGravity: released, it leaps out ahead and up and "
         "falls under its gravity, either side",
         [&](const GunnerTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(sides[side > 0.0f]);
                 Gunner* gunner = make(t, side);
                 gunner->release(0.0);
                 ASSERT_EQ(gunner->currentState, &gunner->falling);
                 gunner->update(kStep);
                 EXPECT_FLOAT_EQ(gunner->x, 300.0f + side * t.releaseSpeedX * f) << "releaseSpeedX";
                 // The step moves by the mean of the old and new speeds: half of (-v) + (-v + g *
                 // f), times f, is (g * f / 2 - v) * f. Applying the whole step's gravity first
                 // would give g * f in place of the half.
                 EXPECT_FLOAT_EQ(gunner->y,
                                 400.0f + (t.releaseGravity * f * 0.5f - t.releaseSpeedY) * f)
                     << "releaseSpeedY, releaseGravity";
                 EXPECT_FLOAT_EQ(gunner->velocityY, -t.releaseSpeedY + t.releaseGravity * f)
                     << "releaseGravity";
             }
         }},
        {"idleTime, range, band: idle past its time, it readies for a hero ahead within its "
         "range and its band, either side",
         [&](const GunnerTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(sides[side > 0.0f]);
                 Gunner* gunner = make(t, side);
                 putHero(300.0f + side * (t.range - 0.5f), 400.0f);
                 force(*gunner, &gunner->idle);
                 EXPECT_NEAR(timed(*gunner), t.idleTime, 2.5 * kStep) << "idleTime";
                 EXPECT_EQ(gunner->currentState, &gunner->ready);
                 // With a band of 37, the heights tried are 36.5 and 37 above, then 37 and 37.5
                 // below: the upper edge is outside the band and the lower edge inside. The 20 px
                 // distance keeps the range out of the matter.
                 struct Spot {
                     float dx, dy;
                     bool readies;
                 } spots[] = {{side * (t.range + 0.5f), 0.0f, false},
                              {side * 20.0f, -(t.band - 0.5f), true},
                              {side * 20.0f, -t.band, false},
                              {side * 20.0f, t.band, true},
                              {side * 20.0f, t.band + 0.5f, false}};
                 for (const Spot& spot : spots) {
                     SCOPED_TRACE(testing::Message() << spot.dx << ", " << spot.dy);
                     force(*gunner, &gunner->idle);
                     // Set after idle is entered, so the entry cannot overwrite it. The wait is
                     // then just over, and an update of zero length makes the decision without any
                     // time passing.
                     gunner->stateTime = t.idleTime + kStep;
                     putHero(300.0f + spot.dx, 400.0f + spot.dy);
                     gunner->update(0.0);
                     EXPECT_EQ(gunner->currentState, spot.readies ? &gunner->ready : &gunner->idle);
                 }
             }
         }},
        {"readyTime, firingTime: it readies for its time, then fires and stands for its time",
         [&](const GunnerTuning& t) {
             Gunner* gunner = make(t, 1.0f);
             // The hero is 700 px away, far outside the second record's range of 176. Once
             // readying, the gunner is expected to fire all the same: the range matters for
             // leaving idle.
             putHero(1000.0f, 400.0f);
             force(*gunner, &gunner->ready);
             EXPECT_NEAR(timed(*gunner), t.readyTime, 2.5 * kStep) << "readyTime";
             ASSERT_EQ(gunner->currentState, &gunner->firing);
             EXPECT_EQ(bullets().size(), 1u);
             EXPECT_NEAR(timed(*gunner), t.firingTime, 2.5 * kStep) << "firingTime";
             EXPECT_EQ(gunner->currentState, &gunner->idle);
         }},
        {"shotSpeed, muzzleX, muzzleY: the shot leaves the muzzle ahead at its speed, either side",
         [&](const GunnerTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(sides[side > 0.0f]);
                 // Bullets from the other side or from an earlier row would spoil the count of
                 // one, so they are marked and purged before the next gunner fires.
                 for (Bullet* old : bullets())
                     old->pendingRemoval = true;
                 scene->purgeRemoved();
                 Gunner* gunner = make(t, side);
                 putHero(300.0f + side * 1000.0f, 400.0f);
                 force(*gunner, &gunner->firing);
                 const std::vector<Bullet*> shot = bullets();
                 ASSERT_EQ(shot.size(), 1u);
                 // Facing left with muzzleX 15.5 and muzzleY 31, the shot starts at 300 - 15.5 =
                 // 284.5 and 400 - 31 = 369.
                 EXPECT_FLOAT_EQ(shot[0]->startX, 300.0f + side * t.muzzleX) << "muzzleX";
                 EXPECT_FLOAT_EQ(shot[0]->startY, 400.0f - t.muzzleY) << "muzzleY";
                 EXPECT_NEAR(shot[0]->vx, side * t.shotSpeed, 1e-3f) << "shotSpeed";
                 EXPECT_NEAR(shot[0]->vy, 0.0f, 1e-3f);
             }
         }},
    };
    ftest::runRows<GunnerTuning>(*scene, listMembers, rows);
}

} // namespace
