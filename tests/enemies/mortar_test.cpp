// The mortar: dormant start and facing, waking for a hero within its reach (by x plus y), its run
// stopping at walls and ledges, the two-shell volley with its turns, release, and death; its
// volley's table on the shipped record and on one whose members all differ.
#include "enemies/foe_kit.h"
#include "enemies/mortar.h"
#include "engine/angle.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/member_list.h"
#include "tests/support/spawn.h"
#include "world/projectile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Spawns a mortar into a test scene, places the hero, activates it and steps it by a fixed
// ftest::kStep, then reads back its state, position, sprite, sounds and shells. States are members
// of the mortar, so they are compared by address. The first tests pin single behaviours by exact
// numbers; the closing one measures the same moves on two tuning records, so a member that is
// swapped or ignored shows up as a wrong row. listMembers ties these together: it supplies the
// second record and the list of names the rows must cover.
class MortarTest : public ftest::FoeTest {
protected:
    // The position is cut to whole pixels, as map objects hold integers. Leaving out the direction
    // leaves the property off the object altogether, which is a different case from an unexpected
    // text.
    Mortar* makeMortar(float x, float y, std::optional<std::string> direction = std::nullopt) {
        Tilemap::MapObject o = object("Mortar", "Enemy", static_cast<int>(x), static_cast<int>(y));
        if (direction)
            o.properties["direction"].text = *direction;
        Mortar* mortar = spawnFromMap<Mortar>("Mortar", o);
        EXPECT_NE(mortar, nullptr);
        // A function that returns a value can't use ASSERT, so a failed spawn is reported above
        // and the null pointer still comes back. A caller that would read through it has to check.
        return mortar;
    }
    // Puts the mortar in its run with a chosen speed, skipping the random choice of direction.
    static void runAt(Mortar& mortar, float x, float speed) {
        // The state pointer is written directly, so nothing that setState does on entry runs. That
        // is why the time in the state is zeroed by hand and the speed given last.
        mortar.x = x;
        mortar.currentState = &mortar.running;
        mortar.stateTime = 0.0;
        mortar.runSpeed = speed;
    }
    // Updates the mortar while it stays in the state, for at most its time there and half a
    // second more.
    static void updateWhileIn(Mortar& mortar, const State& state, double seconds) {
        // The bound keeps a state that never ends from hanging the test. The loop also ends
        // silently when time runs out, so callers check the state they expect next.
        for (double t = 0.0; t < seconds + 0.5 && mortar.currentState == &state; t += ftest::kStep)
            mortar.update(ftest::kStep);
    }
};

TEST_F(MortarTest, StartsDormantAndActivationFacesTheHeroEvenAtTheSameX) {
    struct Case {
        std::optional<std::string> direction;
        Facing facing;
    };
    // The text is matched exactly: "Right" with a capital isn't "right" and leaves the mortar
    // facing left, while an absent property means right.
    const Case cases[] = {
        {std::nullopt, Facing::Right},
        {"right", Facing::Right},
        {"Right", Facing::Left},
        {"left", Facing::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction.value_or("(absent)"));
        Mortar* mortar = makeMortar(300.0f, 400.0f, c.direction);
        ASSERT_NE(mortar, nullptr);
        EXPECT_EQ(mortar->facing, c.facing);
        EXPECT_FALSE(mortar->active);
        EXPECT_EQ(mortar->currentState, nullptr);
    }
    // Built facing left on purpose: ending up facing right then proves that activation turned it,
    // which the default facing could not show.
    Mortar* mortar = makeMortar(300.0f, 400.0f, "left");
    putHero(300.0f, 1000.0f);
    mortar->activate();
    EXPECT_TRUE(mortar->active);
    EXPECT_EQ(mortar->facing, Facing::Right) << "a hero at its own x counts as on its right";
    EXPECT_EQ(mortar->currentState, &mortar->waiting);
    EXPECT_TRUE(playing(mortar->sprite, "Mortar/Right/Stand"));
    EXPECT_NE(mortar->randomSeed, 0u);
}

TEST_F(MortarTest, WakesForAHeroWithinItsReachByXPlusY) {
    floorAt(400.0f, 0.0f, 900.0f);
    struct Case {
        float dx, dy;
        bool wakes;
    };
    // The cases are worked out from the shipped reach, so they survive a retune. The comparison is
    // strict: 200 + (reach - 201) is one short of the reach and wakes it, while 200 + (reach -
    // 200) equals the reach and doesn't. The last case has both offsets negative, 100 + (reach -
    // 101), so the sum has to be of absolute distances.
    const float reach = MortarTuning{}.wakeReach;
    const Case cases[] = {
        {reach - 1.0f, 0.0f, true},      {reach, 0.0f, false},
        {200.0f, reach - 201.0f, true},  {200.0f, reach - 200.0f, false},
        {-100.0f, 101.0f - reach, true},
    };
    // One mortar serves all the cases. The second expects it waiting although the first woke it,
    // so activate() has to put an awake mortar back to waiting.
    Mortar* mortar = makeMortar(300.0f, 400.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE("wakeReach: " + std::to_string(c.dx) + ", " + std::to_string(c.dy));
        putHero(300.0f + c.dx, 400.0f + c.dy);
        mortar->activate();
        mortar->update(ftest::kStep);
        if (c.wakes)
            EXPECT_NE(mortar->currentState, &mortar->waiting);
        else
            EXPECT_EQ(mortar->currentState, &mortar->waiting);
    }
}

TEST_F(MortarTest, RunStopsAgainstAWallOrALedgeSnappedToTheTileEdge) {
    struct Case {
        const char* what;
        float speed;
        float expected;
    };
    // Both results lie 8 px off the tile edge at x 96. Running right, a step of 80 / 60 = 1.33 px
    // meets the block and the mortar is set back to 96 - 8 = 88. Running left, it would overhang
    // the floor's start and is set to 96 + 8 = 104.
    const Case cases[] = {
        {"right into a wall", 80.0f, 88.0f},
        {"left off a ledge", -80.0f, 104.0f},
    };
    floorAt(400.0f, 96.0f, 900.0f); // the floor starts at x 96: a ledge on the left
    setTile(100.0f, 392.0f, Solid); // and a block on the floor, x 96..111
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mortar* mortar = makeMortar(100.0f, 400.0f);
        putHero(1000.0f, 1000.0f);
        mortar->activate();
        runAt(*mortar, 100.0f, c.speed);
        mortar->update(ftest::kStep);
        EXPECT_EQ(mortar->currentState, &mortar->standing);
        EXPECT_FLOAT_EQ(mortar->x, c.expected);
        // The speed has to be cleared as well as the state changed, or a leftover speed could
        // carry into what follows.
        EXPECT_EQ(mortar->runSpeed, 0.0f);
        mortar->deactivate();
    }
}

TEST_F(MortarTest, KeepsRunningOnOpenGroundAndStandsBeforeRunningAgain) {
    floorAt(400.0f, 0.0f, 900.0f);
    Mortar* mortar = makeMortar(300.0f, 400.0f);
    putHero(1000.0f, 1000.0f);
    mortar->activate();
    const MortarTuning& tn = mortar->tuning();
    runAt(*mortar, 300.0f, tn.runSpeed);
    mortar->update(ftest::kStep);
    EXPECT_EQ(mortar->currentState, &mortar->running);
    // One step is a sixtieth of a second. The tolerance leaves room for float rounding, as
    // neighbouring floats near 300 are about 0.00003 apart.
    EXPECT_NEAR(mortar->x, 300.0f + tn.runSpeed / 60.0f, 1e-4);

    mortar->setState(&mortar->standing);
    EXPECT_TRUE(playing(mortar->sprite, "Mortar/Right/Stand"));
    double stood = 0.0;
    // Half a second beyond the standing time, at 60 updates a second, is enough for a late exit to
    // be measured and still ends the loop if the stand never does.
    for (int i = 0; i < 60 * (tn.standingTime + 0.5) && mortar->currentState == &mortar->standing;
         ++i) {
        mortar->update(ftest::kStep);
        stood += ftest::kStep;
    }
    // Time is counted in whole steps, and the state may leave an update after its time is reached,
    // so the measured stand can be off by a couple of steps.
    EXPECT_NEAR(stood, tn.standingTime, 2.5 * ftest::kStep) << "standingTime";
    EXPECT_EQ(mortar->currentState, &mortar->running);
    EXPECT_TRUE(playing(mortar->sprite, "Mortar/Right/Run"));
}

TEST_F(MortarTest, VolleyAimsTurnsAndLobsTwoShellsThenStands) {
    floorAt(400.0f, 0.0f, 900.0f);
    Mortar* mortar = makeMortar(300.0f, 400.0f);
    putHero(500.0f, 400.0f);
    mortar->activate();
    const MortarTuning& tn = mortar->tuning();
    // Entering the crouch directly avoids the run and its random choices, so the volley begins at
    // a known point.
    mortar->setState(&mortar->crouching);
    EXPECT_TRUE(playing(mortar->sprite, "Mortar/Right/Crouch"));
    updateWhileIn(*mortar, mortar->crouching, tn.crouchingTime);
    ASSERT_EQ(mortar->currentState, &mortar->aiming);
    // The count of shells is already loaded when the aim begins, and no shot has been taken from
    // it yet.
    EXPECT_EQ(mortar->shotsLeft, tn.volleyShots);
    EXPECT_TRUE(playing(mortar->sprite, "Mortar/Right/Ready"));

    // Clears what was heard so far, so the explosion found below must come from this shot.
    forgetSounds();
    updateWhileIn(*mortar, mortar->aiming, tn.aimingTime);
    ASSERT_EQ(mortar->currentState, &mortar->firing);
    EXPECT_TRUE(heard("explosion03"));
    EXPECT_TRUE(playing(mortar->sprite, "Mortar/Right/Fire"));
    EXPECT_EQ(particles("Particles/Smoke"), 8);
    ASSERT_EQ(countOf<Bullet>(), 1);
    const Bullet* shell = firstOf<Bullet>();
    EXPECT_EQ(shell->kind, Bullet::Large);
    // The shell leaves 8 px ahead of the mortar and 24 px above its feet: 300 + 8 and 400 - 24.
    EXPECT_FLOAT_EQ(shell->startX, 308.0f);
    EXPECT_FLOAT_EQ(shell->startY, 376.0f);
    EXPECT_FLOAT_EQ(shell->gravity, tn.shellGravity);
    EXPECT_FLOAT_EQ(shell->maxFallSpeed, tn.shellMaxFall);
    // The speed is drawn at random from shellSpeed up to shellSpeed plus its spread, so just the
    // range can be checked here. The angle isn't random and is checked closely.
    const float speed = std::hypot(shell->vx, shell->vy);
    EXPECT_GE(speed, tn.shellSpeed);
    EXPECT_LE(speed, tn.shellSpeed + tn.shellSpeedSpread);
    EXPECT_NEAR(std::atan2(shell->vy, shell->vx), qel::radians(tn.aimAngle), 1e-5f)
        << "aimAngle, facing right";

    // The hero crosses over before the second shell: a turn first.
    putHero(100.0f, 400.0f);
    updateWhileIn(*mortar, mortar->firing, tn.firingTime);
    // A shell is still left, so the recoil leads back to the aim instead of to the stand.
    ASSERT_EQ(mortar->currentState, &mortar->aiming) << "volleyShots";
    updateWhileIn(*mortar, mortar->aiming, tn.aimingTime);
    ASSERT_EQ(mortar->currentState, &mortar->reversing);
    // The facing flips on entering the turn, not at its end, so the Reverse animation is already
    // the left one.
    EXPECT_EQ(mortar->facing, Facing::Left);
    EXPECT_TRUE(playing(mortar->sprite, "Mortar/Left/Reverse"));

    // Collects each change of state as it is seen between updates. The starting state, the turn,
    // isn't in the list.
    std::vector<State*> path;
    const double toStand = tn.reversingTime + tn.aimingTime + tn.firingTime + 1.0;
    for (int i = 0; i < 60 * toStand && mortar->currentState != &mortar->standing; ++i) {
        State* before = mortar->currentState;
        mortar->update(ftest::kStep);
        if (mortar->currentState != before)
            path.push_back(mortar->currentState);
    }
    const std::vector<State*> expected = {&mortar->aiming, &mortar->firing, &mortar->standing};
    EXPECT_EQ(path, expected) << "volleyShots";
    EXPECT_EQ(countOf<Bullet>(), 2) << "volleyShots";
    // A newly spawned entity is expected at the end of the scene's list. The cast gives null if
    // something else was added after the shell.
    const auto* second = dynamic_cast<const Bullet*>(scene->entities.back().get());
    ASSERT_NE(second, nullptr);
    // Turning a into -180 - a flips the horizontal part and keeps the vertical one: -49 degrees
    // becomes -131. It also stays within the range atan2 returns, so no wrapping is needed.
    EXPECT_NEAR(std::atan2(second->vy, second->vx), qel::radians(-180.0f - tn.aimAngle), 1e-5f)
        << "aimAngle, facing left: the mirror image";
}

TEST_F(MortarTest, ReleaseSendsItRunningAtOnce) {
    floorAt(400.0f, 0.0f, 900.0f);
    Mortar* mortar = makeMortar(300.0f, 400.0f);
    putHero(500.0f, 400.0f);
    mortar->release(0.0);
    EXPECT_TRUE(mortar->active);
    EXPECT_FALSE(mortar->deactivateOffscreen);
    EXPECT_EQ(mortar->sprite->depth, 160);
    // Entering the run involves dice that may pick the crouch straight away, so either state is
    // right. Waiting would be wrong, as a released mortar doesn't look for the hero first.
    EXPECT_TRUE(mortar->currentState == &mortar->running ||
                mortar->currentState == &mortar->crouching);
}

TEST_F(MortarTest, AnyHitKills) {
    Mortar* mortar = makeMortar(300.0f, 400.0f);
    putHero(500.0f, 400.0f);
    mortar->activate();
    EXPECT_EQ(strike(*mortar), HurtResult::Killed);
    EXPECT_EQ(mortar->currentState, &mortar->dead);
    EXPECT_FALSE(mortar->active);
    EXPECT_TRUE(heard("sound002"));
    EXPECT_EQ(particles("Particles/Explosions/GroundFlash"), 1);
}

// Every member of its record with its value on the second record: each off the shipped one, no
// two of a type of one size, the times a row tells apart far enough apart (the aim and the turn
// ship equal).
void listMembers(recordcheck::MemberList<MortarTuning>& m) {
    // The record is taken by reference, so each line below ties a name, the member itself and its
    // value on the second record. A new member of the tuning needs a line here and a mention in a
    // row label of MovesFollowTheRecord.
    MortarTuning& t = m.record;
    // Members listed as times are measured in whole steps later, with two steps of tolerance.
    // Their second values lie at least 0.1 s apart, about six steps, so one can't pass for
    // another.
    m.time("standingTime", t.standingTime, 1.08);
    m.time("crouchingTime", t.crouchingTime, 0.47);
    m.time("reversingTime", t.reversingTime, 0.25);
    m.time("aimingTime", t.aimingTime, 0.15);
    m.time("firingTime", t.firingTime, 0.35);
    m("runSpeed", t.runSpeed, 86.0f);
    m("shellSpeed", t.shellSpeed, 104.0f);
    m("shellSpeedSpread", t.shellSpeedSpread, 33.0f);
    m("shellGravity", t.shellGravity, 296.0f);
    m("shellMaxFall", t.shellMaxFall, 380.0f);
    m("aimAngle", t.aimAngle, -49.0f);
    // These two are listed as plain values, not times: the run is judged step by step against the
    // exact threshold, so they need no gap between them.
    m("runTurnAfter", t.runTurnAfter, 0.13);
    m("runTurnSpread", t.runTurnSpread, 0.27);
    m("wakeReach", t.wakeReach, 276.0f);
    m("volleyShots", t.volleyShots, 4);
}

TEST(MortarRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(recordcheck::secondRecord<MortarTuning>(listMembers),
                               [](const MortarTuning& r) { return ordered(r); });
    // The gap is five steps, about 0.083 s, wider than the tolerance of two steps that the timed
    // rows allow.
    recordcheck::expectMemberList<MortarTuning>(listMembers, 5.0 * ftest::kStep);
}

// Its moves against its record, each row named by the members that shape it: its wake, its run,
// and its volley (the crouch, the aim, each shell, a turn toward a hero who crossed over, the
// stand after it).
TEST_F(MortarTest, MovesFollowTheRecord) {
    std::vector<std::string> labels;
    for (const MortarTuning& tn :
         {MortarTuning{}, recordcheck::secondRecord<MortarTuning>(listMembers)}) {
        SCOPED_TRACE(tn.volleyShots == MortarTuning{}.volleyShots ? "the shipped record"
                                                                  : "the second record");
        floorAt(400.0f, 0.0f, 900.0f);
        Mortar* mortar =
            testsupport::spawnWithRecord<Mortar>(*scene, object("Mortar", "Enemy", 300, 400), tn);
        // It wakes for a hero within its reach.
        bool wakesWithin = false;
        bool wakesAtReach = false;
        // The first round stands the hero 1 px inside the reach and fills wakesWithin; the second
        // stands it 0.01 px outside and fills wakesAtReach. The small excess keeps rounding in the
        // sum from bringing the hero back inside.
        for (const float gap : {1.0f, 0.0f}) {
            putHero(300.0f + tn.wakeReach + (gap > 0.0f ? -gap : 0.01f), 400.0f);
            mortar->activate();
            mortar->update(ftest::kStep);
            (gap > 0.0f ? wakesWithin : wakesAtReach) = mortar->currentState != &mortar->waiting;
        }
        // Its run on open ground, either way as its dice choose: the speed it picks and its
        // first step. Then each step whether it weighs a turn or a stop (a second draw of its
        // dice), which it does once the run has lasted runTurnAfter plus a share of
        // runTurnSpread drawn at that step.
        putHero(1000.0f, 1000.0f);
        float ran[2] = {0.0f, 0.0f}; // left, right
        for (const int right : {0, 1}) {
            // A seed whose first draw sends it that way.
            std::uint32_t seed = 1;
            // Each seed is tried on a copy, as nextRandom advances its argument. A first draw in
            // the lower half of the range means right, so the search goes on while the draw's half
            // disagrees with the wanted side.
            for (std::uint32_t dice = seed;
                 (foekit::nextRandom(dice) < 0x7FFFFFFFu) != (right == 1); dice = ++seed) {
            }
            mortar->x = 300.0f;
            // The seed must be in place before the run is entered, since entering it makes the
            // draw that picks the direction.
            mortar->randomSeed = seed;
            force(*mortar, &mortar->running);
            mortar->update(ftest::kStep);
            ran[right] = mortar->x - 300.0f;
        }
        // Steps it weighs wrongly, and one more should it never weigh at all.
        int misjudged = 0;
        bool weighed = false;
        // This goes on with the rightward run, already one step old. Three seconds is ample for
        // the second record, whose longest wait is 0.13 + 0.27 = 0.4 s.
        for (int i = 0; i < 60 * 3 && mortar->currentState == &mortar->running; ++i) {
            // Repeats the mortar's draw for this step on a copy. If the mortar draws just once,
            // its seed afterwards equals the copy; if it weighs a turn it draws again and the two
            // differ, which is how the choice is seen from outside.
            std::uint32_t dice = mortar->randomSeed;
            const std::uint32_t share = foekit::nextRandom(dice) % 100u;
            // The share runs from 0 to 99 percent and is drawn anew at every step. On the second
            // record a share of 50 gives 0.13 + 0.27 * 0.5 = 0.265 s. The time is read before the
            // update, as the mortar judges it.
            const bool weighs =
                mortar->stateTime >
                tn.runTurnAfter + tn.runTurnSpread * static_cast<double>(share) / 100.0;
            mortar->update(ftest::kStep);
            if (weighs != (mortar->randomSeed != dice))
                ++misjudged;
            weighed = weighed || weighs;
        }
        if (!weighed)
            ++misjudged;
        putHero(500.0f, 400.0f);
        mortar->x = 300.0f;
        force(*mortar, &mortar->crouching);
        // Each visit to a state and how long it lasted, the shells as they leave.
        std::vector<std::pair<const State*, double>> visits{{mortar->currentState, 0.0}};
        std::vector<const Bullet*> shells;
        // This copy stays in step with the mortar's own dice just as long as a volley makes one
        // draw per shell. Another draw between the crouch and the last shell would upset the speed
        // row.
        std::uint32_t dice = mortar->randomSeed;
        double offSpeed = 0.0;
        for (int i = 0; i < 60 * 10 && mortar->currentState != &mortar->running; ++i) {
            const int before = countOf<Bullet>();
            mortar->update(ftest::kStep);
            // The step is credited to the state it began in, before a change is looked for, so a
            // visit includes the update that ended it.
            visits.back().second += ftest::kStep;
            if (mortar->currentState != visits.back().first)
                visits.push_back({mortar->currentState, 0.0});
            // A rise in the count marks a shot, so shells already in the scene don't matter.
            if (countOf<Bullet>() > before) {
                shells.push_back(dynamic_cast<const Bullet*>(scene->entities.back().get()));
                // Dividing by the largest 32-bit value maps the draw to 0 to 1. On the second
                // record a draw of 0.5 gives 104 + 33 * 0.5 = 120.5. The largest error over the
                // volley is kept for one row.
                const auto draw = static_cast<float>(foekit::nextRandom(dice) / 4294967295.0);
                const float speed = std::hypot(shells.back()->vx, shells.back()->vy);
                const float drawn = draw * tn.shellSpeedSpread + tn.shellSpeed;
                offSpeed = std::max(offSpeed, static_cast<double>(std::fabs(speed - drawn)));
                // The hero crosses over before the second shell: a turn first.
                putHero(100.0f, 400.0f);
            }
        }
        // Gives the length of the first visit, so later aims and recoils don't count. A state that
        // was never entered gives -1, which fails its row.
        const auto stay = [&](const State& state) {
            for (const auto& [visited, lasted] : visits)
                if (visited == &state)
                    return lasted;
            return -1.0;
        };
        // A missing shell gives 0 instead of reading past the end, and on the second record 0 is
        // far from both expected angles, -49 and -131 degrees.
        const auto angle = [&](std::size_t k) {
            return k < shells.size() && shells[k]
                       ? static_cast<double>(std::atan2(shells[k]->vy, shells[k]->vx))
                       : 0.0;
        };
        const double step2 = 2.0 * ftest::kStep;
        // Each label starts with the members its row depends on. The labels are more than
        // messages: the check at the end looks in them for every listed member.
        const struct {
            const char* members;
            double measured, expected, tolerance;
        } rows[] = {
            {"wakeReach: it wakes for a hero within reach", wakesWithin ? 1.0 : 0.0, 1.0, 0.0},
            {"wakeReach: it sleeps on with the hero just beyond its reach",
             wakesAtReach ? 1.0 : 0.0, 0.0, 0.0},
            {"runSpeed: a step of its run to the left", ran[0], -tn.runSpeed * ftest::kStep, 1e-4},
            {"runSpeed: a step of its run to the right", ran[1], tn.runSpeed * ftest::kStep, 1e-4},
            {"runTurnAfter, runTurnSpread: the run weighs a turn once past its drawn time",
             static_cast<double>(misjudged), 0.0, 0.0},
            {"crouchingTime: the crouch before the aim", stay(mortar->crouching), tn.crouchingTime,
             step2},
            {"aimingTime: the aim before a shell", stay(mortar->aiming), tn.aimingTime, step2},
            {"firingTime: a shell's recoil", stay(mortar->firing), tn.firingTime, step2},
            {"reversingTime, volleyShots: the turn toward a hero who crossed over before a second "
             "shell",
             stay(mortar->reversing), tn.reversingTime, step2},
            {"standingTime: the stand after the volley", stay(mortar->standing), tn.standingTime,
             step2},
            {"volleyShots: shells in a volley", static_cast<double>(shells.size()),
             static_cast<double>(tn.volleyShots), 0.0},
            {"shellSpeed, shellSpeedSpread: each shell's speed", offSpeed, 0.0, 1e-3},
            {"shellGravity: a shell's fall", shells.empty() ? 0.0 : shells[0]->gravity,
             tn.shellGravity, 0.0},
            {"shellMaxFall: a shell's fall", shells.empty() ? 0.0 : shells[0]->maxFallSpeed,
             tn.shellMaxFall, 0.0},
            {"aimAngle: facing right", angle(0), qel::radians(tn.aimAngle), 1e-5},
            {"aimAngle, volleyShots: a second shell facing left, the mirror image", angle(1),
             qel::radians(-180.0f - tn.aimAngle), 1e-5},
        };
        // The labels are the same for both records, so just the last round's set is kept.
        labels.clear();
        for (const auto& row : rows) {
            SCOPED_TRACE(row.members);
            EXPECT_NEAR(row.measured, row.expected, row.tolerance);
            labels.push_back(row.members);
        }
        mortar->deactivate();
    }
    recordcheck::expectRowsNameEveryMember<MortarTuning>(listMembers, labels);
}

} // namespace
