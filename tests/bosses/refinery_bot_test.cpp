/*
 * Runs a floating boss and the balls it lobs through a simulated arena, step by step, and checks
 * states, timings, speeds and hit results against a tuning record. The helpers wake a bot in front
 * of a hero, and the tests then follow its currentState through deciding, pounding, firing and
 * dying. Ball speeds are predicted by drawing from a copy of the bot's random seed in the same
 * order as the bot does. The signature test repeats this on a second record with distinct values,
 * so that a mixed-up member shows. The last tests spawn balls on their own, with no bot.
 */
#include "bosses/refinery_bot.h"

#include "bosses/boss_kit.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "tests/support/member_list.h"
#include "world/component.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using arena::kFloor;
// Waits for a state are bounded by the record's times that lead to it and this much more.
constexpr double kSlack = 0.5;

// Wake rectangle from x 160 to 480, top 96, floor line 208: the bot stands at (480, 192).
class RefineryBotTest : public arena::BossArenaTest {
protected:
    // Spawning alone leaves the bot dormant, as the factory test checks, so activate() is called
    // here in place of the scene. The next step() can then move it out of idle.
    RefineryBot* makeBot() {
        RefineryBot* bot = spawnFromMap<RefineryBot>("RefineryBot", 160, 96, 320, 112);
        if (bot)
            bot->activate();
        return bot;
    }
    // The same robot built with a record of the check's own.
    RefineryBot* makeBot(const RefineryBotTuning& record) {
        // The map rectangle must stay the same as in the overload above, because the tests built
        // on this one also count on the bot standing at x 480.
        RefineryBot* bot = testsupport::adopt(
            *play, std::make_unique<RefineryBot>(
                       testsupport::mapObject("RefineryBot", "Enemy", 160, 96, 320, 112), record));
        if (bot)
            bot->activate();
        return bot;
    }
    Player* hero() { return play->player; }

    // An awake bot deciding, the hero at hx on the floor.
    RefineryBot* awakeBot(float hx, const RefineryBotTuning& record = {}) {
        // A hero left from an earlier round is moved along x and keeps its height; otherwise a new
        // one is put on the floor. hx must lie strictly between 160 and 480, or the bot stays idle
        // and the check below fails.
        if (play->player)
            play->player->x = hx;
        else
            makeHero(hx, kFloor);
        RefineryBot* bot = makeBot(record);
        step();
        // EXPECT is used because gtest's ASSERT macros need a function that returns void.
        EXPECT_EQ(bot->currentState, &bot->decide);
        return bot;
    }

    // The states the bot passes through (each entry once per visit) within the time.
    std::vector<State*> visits(RefineryBot& bot, double seconds) {
        // The list opens with the state the bot is in at the call, so seen[0] is the starting
        // point and not a change. A state entered and left within a single step does not show up.
        std::vector<State*> seen{bot.currentState};
        // Adding 0.5 rounds to the nearest whole step, so a quotient that lands just under an
        // integer does not lose a step.
        const int steps = static_cast<int>(seconds / arena::kStep + 0.5);
        for (int i = 0; i < steps; ++i) {
            step();
            if (bot.currentState != seen.back())
                seen.push_back(bot.currentState);
        }
        return seen;
    }

    HurtResult hit(RefineryBot& bot) {
        // A blow leaves a shield running in hurtTimer, and hurt() answers Ignored while it lasts.
        // Clearing it lets tests land blows back to back; a test of the shield itself calls hurt()
        // directly.
        bot.hurtTimer = 0.0;
        return bot.hurt(bot.sprite, box(), 2, bot.x, bot.y - 20.0f);
    }
};

TEST_F(RefineryBotTest, FactoryBuildsADormantBotAtTheRightEdge) {
    RefineryBot* bot = spawnFromMap<RefineryBot>("RefineryBot", 160, 96, 320, 112);
    ASSERT_NE(bot, nullptr);
    EXPECT_FALSE(bot->active); // until the scene brings it into range
    EXPECT_EQ(bot->currentState, &bot->idle);
    EXPECT_FLOAT_EQ(bot->x, 480.0f);
    EXPECT_FLOAT_EQ(bot->y, 192.0f);
    EXPECT_EQ(bot->randomSeed, RefineryBot::Seed);
    EXPECT_EQ(bot->sprite->depth, 102);
}

TEST_F(RefineryBotTest, WakesOnlyWithTheHeroInsideTheRectangle) {
    // The left, right and top edges are exclusive: 160, 480 and 96 fail while 161, 479 and 97
    // pass. The bottom is inclusive, since a hero standing on the floor line wakes the bot and one
    // a unit lower does not.
    const struct {
        float hx, hy;
        bool wakes;
    } cases[] = {{160.0f, kFloor, false}, {161.0f, kFloor, true}, {479.0f, kFloor, true},
                 {480.0f, kFloor, false}, {300.0f, 96.0f, false}, {300.0f, 97.0f, true},
                 {300.0f, 209.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hx << "," << c.hy);
        clearActors();
        makeHero(c.hx, c.hy);
        RefineryBot* bot = makeBot();
        step();
        EXPECT_EQ(bot->currentState == &bot->decide, c.wakes);
    }
}

TEST_F(RefineryBotTest, FarHeroGetsVolleysOfBallsLobbedLeftBySeed) {
    RefineryBot* bot = awakeBot(300.0f);
    const RefineryBotTuning& tn = bot->tuning();
    // This is a copy taken before the bot has drawn for a shot, so drawing from it foretells the
    // bot's numbers without disturbing them.
    std::uint32_t seed = bot->randomSeed;
    ASSERT_TRUE(runUntil([&] { return bot->currentState == &bot->fire; },
                         tn.decideTime + tn.readyTime + kSlack))
        << "decideTime, readyTime";
    ASSERT_TRUE(runUntil([&] { return live<TechBall>().size() == 1u; }, tn.fireTime + kSlack))
        << "fireTime";
    const double u1 = bosskit::nextUnit(seed); // then u2 for the vertical speed
    TechBall* first = live<TechBall>().front();
    // The draw shortens a leftward throw. With a spread of 37 and a speed of 107, as in the second
    // record, a draw of 0.5 gives 18.5 - 107 = -88.5, and the possible range runs from -107 to
    // -70.
    EXPECT_NEAR(first->velocityX, tn.shotSpreadX * u1 - tn.shotSpeedX, 1e-3);
    EXPECT_NEAR(first->lifetime, tn.shotLife, 1e-9);
    EXPECT_FLOAT_EQ(first->gravity, tn.shotGravity);
    // Each ball's speed across as it leaves (the first may be gone by the volley's end).
    std::vector<float> across{first->velocityX};
    std::size_t count = 1;
    ASSERT_TRUE(runUntil(
        [&] {
            // A new ball is noticed by the live count going up. The count is also taken over when
            // it falls, so a ball that has gone does not hide the next one.
            const auto balls = live<TechBall>();
            if (balls.size() > count)
                across.push_back(balls.back()->velocityX);
            count = balls.size();
            return bot->currentState == &bot->close;
        },
        tn.volleyShots * tn.fireTime + kSlack))
        << "volleyShots, fireTime";
    ASSERT_EQ(across.size(), static_cast<std::size_t>(tn.volleyShots)) << "volleyShots";
    for (const float vx : across) {
        EXPECT_LE(vx, tn.shotSpreadX - tn.shotSpeedX);
        EXPECT_GE(vx, -tn.shotSpeedX);
    }
    // The bot is in close when this starts, so decide and ready come at indexes 1 and 2.
    const auto seen = visits(*bot, tn.closeTime + tn.decideTime + kSlack);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[1], &bot->decide);
    EXPECT_EQ(seen[2], &bot->ready); // far again: another volley
}

TEST_F(RefineryBotTest, CloseHeroIsPoundedTwiceThenGetsAVolley) {
    // The hero stands 30 units from the bot's x of 480, near enough for a pound. The pound that
    // ends the expected list shows that the count of pounds starts afresh after a volley.
    RefineryBot* bot = awakeBot(450.0f);
    const RefineryBotTuning& tn = bot->tuning();
    // Two rounds of a thought and a pound, a thought, the volley, a thought and a pound.
    const double round = 4.0 * tn.decideTime + 3.0 * tn.poundTime + tn.readyTime +
                         (tn.volleyShots + 1) * tn.fireTime + tn.closeTime;
    const auto seen = visits(*bot, round + kSlack);
    const std::vector<State*> expected = {&bot->decide, &bot->pound, &bot->decide, &bot->pound,
                                          &bot->decide, &bot->ready, &bot->fire,   &bot->close,
                                          &bot->decide, &bot->pound};
    // The slack may let a further state in, so a longer list is accepted. A shorter one stops the
    // test before the loop reads past its end.
    ASSERT_GE(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(seen[i], expected[i]) << i;
}

TEST_F(RefineryBotTest, LastHitEndsAVolleyClearsTheBallsAndReopensTheArena) {
    RefineryBot* bot = awakeBot(300.0f);
    const RefineryBotTuning& tn = bot->tuning();
    // Locked by hand, so that finding it open once the bot is dead shows a real change.
    play->arenaLocked = true;
    ASSERT_TRUE(runUntil([&] { return live<TechBall>().size() == 2u; },
                         tn.decideTime + tn.readyTime + 2.0 * tn.fireTime + kSlack))
        << "decideTime, readyTime, fireTime";
    // This lands maxHitPoints - 1 blows and leaves one point. The second blow in each round comes
    // with the timer still running, so it must be ignored and cost nothing.
    for (int n = 1; n < tn.maxHitPoints; ++n) {
        EXPECT_EQ(hit(*bot), HurtResult::Hurt);
        EXPECT_EQ(bot->hurt(bot->sprite, box(), 2, 0.0f, 0.0f), HurtResult::Ignored);
    }
    EXPECT_EQ(bot->hitPoints, 1);
    EXPECT_EQ(hit(*bot), HurtResult::Killed);
    EXPECT_EQ(bot->currentState, &bot->dying);
    // hit() zeroed the timer just before the blow, so this value was set by the killing blow
    // itself.
    EXPECT_DOUBLE_EQ(bot->hurtTimer, tn.deathShieldTime);
    EXPECT_TRUE(live<TechBall>().empty());
    run(1.0);
    EXPECT_TRUE(live<TechBall>().empty()); // no more shots
    // One second of the dying state has already run, which gives this wait a second to spare.
    ASSERT_TRUE(runUntil([&] { return bot->currentState == &bot->dead; }, tn.dyingTime));
    EXPECT_FALSE(bot->active);
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_TRUE(hero()->inState(Player::Idle));
    EXPECT_EQ(hit(*bot), HurtResult::Ignored);
    // Out of range later, the dead bot stays dead.
    bot->deactivate();
    EXPECT_EQ(bot->currentState, &bot->dead);
}

TEST_F(RefineryBotTest, LeavingRangeRestartsTheFightWithHitPointsKept) {
    RefineryBot* bot = awakeBot(300.0f);
    const RefineryBotTuning& tn = bot->tuning();
    ASSERT_TRUE(runUntil([&] { return !live<TechBall>().empty(); },
                         tn.decideTime + tn.readyTime + tn.fireTime + kSlack))
        << "decideTime, readyTime, fireTime";
    hit(*bot);
    bot->deactivate();
    EXPECT_FALSE(bot->active);
    EXPECT_FALSE(bot->hittable);
    EXPECT_EQ(bot->currentState, &bot->idle);
    EXPECT_EQ(bot->hitPoints, tn.maxHitPoints - 1);
    EXPECT_TRUE(live<TechBall>().empty());
    // hit() has cleared the shield, so the refusal comes from the bot being out of the fight and
    // not from the blow before.
    EXPECT_EQ(hit(*bot), HurtResult::Ignored);
}

// A record where no two members of a kind share a value, each a little off the shipped one and
// the orderings kept: a member read in the place of another then shows in its move's row.
void listMembers(recordcheck::MemberList<RefineryBotTuning>& m) {
    // The reference points into the list's own record, so each call below ties a name to that very
    // member. A new tuning member needs a line here and a row in SignatureMovesFollowTheRecord
    // whose label carries the same name.
    RefineryBotTuning& t = m.record;
    m("decideTime", t.decideTime, 0.86);
    m("poundTime", t.poundTime, 1.72);
    m("fireTime", t.fireTime, 0.54);
    m("closeTime", t.closeTime, 1.07);
    m("readyTime", t.readyTime, 0.68);
    m("shotLife", t.shotLife, 5.3);
    m("shotSpeedX", t.shotSpeedX, 107.0);
    m("shotSpreadX", t.shotSpreadX, 37.0);
    m("shotSpeedY", t.shotSpeedY, 122.0);
    m("shotSpreadY", t.shotSpreadY, 32.0);
    m("shotGravity", t.shotGravity, 428.0f);
    m("dyingTime", t.dyingTime, 1.5);
    m("deathShieldTime", t.deathShieldTime, 0.93);
    m("maxHitPoints", t.maxHitPoints, 9);
    m("volleyShots", t.volleyShots, 4);
    m("pounds", t.pounds, 3);
    m("poundReach", t.poundReach, 51.0f);
    m("floorGap", t.floorGap, 15.0f);
    m("ballBounce", t.ballBounce, -0.84f);
    m("ballTopRise", t.ballTopRise, 1070.0f);
    m("ballTopFall", t.ballTopFall, 214.0f);
}

RefineryBotTuning distinctTuning() {
    return recordcheck::secondRecord<RefineryBotTuning>(listMembers);
}

TEST(RefineryBotRecord, TheSecondRecordTellsEveryMemberOfAKindApart) {
    const RefineryBotTuning t = distinctTuning();
    recordcheck::expectOrdered(t, [](const RefineryBotTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<RefineryBotTuning>(listMembers, 5.0 * arena::kStep);
}

// The robot's signature moves against its record, each row named by the members that shape it:
// a far hero gets a volley, a near one the pounds. It runs on the shipped record and on one
// whose members of a kind all differ.
TEST_F(RefineryBotTest, SignatureMovesFollowTheRecord) {
    for (const RefineryBotTuning& tn : {RefineryBotTuning{}, distinctTuning()}) {
        // The label is picked by maxHitPoints, so the second record's value of 9 has to stay
        // different from the shipped one.
        SCOPED_TRACE(tn.maxHitPoints == RefineryBotTuning{}.maxHitPoints ? "the shipped record"
                                                                         : "the second record");
        clearActors();
        RefineryBot* bot = awakeBot(300.0f, tn);
        const float floatsAt = bot->y;
        const int startsWith = bot->hitPoints;
        // The clock starts after the step that woke the bot, with decide just begun. On the second
        // record the first ball is therefore due at about 0.86 + 0.68 + 0.54 = 2.08 seconds.
        arena::StateClock clock = arena::clockFrom(bot->currentState);
        std::vector<double> shots;
        // The balls carry the robot's record, each lobbed within its speeds.
        bool speedsHeld = true;
        // Each ball's speeds as its two draws of the robot's dice give them, after the ball's
        // own first step: the farthest any ball is off them.
        std::uint32_t seed = bot->randomSeed;
        double offAcross = 0.0;
        double offUp = 0.0;
        // The loop runs until close has been left, not merely entered, so that its whole stay is
        // measured. The cap of 720 steps ends a run that never gets there.
        for (int i = 0; i < 60 * 12 && !(clock.left == &bot->close); ++i) {
            const std::size_t before = live<TechBall>().size();
            step();
            clock.tick(bot->currentState);
            if (live<TechBall>().size() > before) {
                shots.push_back(clock.time);
                const TechBall* ball = live<TechBall>().back();
                speedsHeld = speedsHeld && ball->tuning().ballTopFall == tn.ballTopFall &&
                             ball->lifetime == tn.shotLife && ball->gravity == tn.shotGravity &&
                             ball->velocityX <= -(tn.shotSpeedX - tn.shotSpreadX) + 1e-3 &&
                             ball->velocityX >= -tn.shotSpeedX - 1e-3;
                // Both draws must be taken for every ball, across first and then up. Skipping one
                // would shift the copy against the bot's seed and spoil the prediction for the
                // balls that follow.
                const double u1 = bosskit::nextUnit(seed);
                const double u2 = bosskit::nextUnit(seed);
                const auto across = static_cast<float>(tn.shotSpreadX * u1 - tn.shotSpeedX);
                // By the time the ball is seen it has already moved once, so one step of gravity
                // is added to its launch speed. The speed across needs no such term.
                const auto up = static_cast<float>(tn.shotSpreadY * u2 - tn.shotSpeedY) +
                                tn.shotGravity * static_cast<float>(arena::kStep);
                offAcross = std::max(offAcross, std::fabs(double{ball->velocityX - across}));
                offUp = std::max(offUp, std::fabs(double{ball->velocityY - up}));
            }
        }
        const double closed = clock.stay(bot->close);
        const double readied = clock.stay(bot->ready);
        clearActors();
        // Half the reach keeps the hero well inside it: with a poundReach of 51 he stands at 480 -
        // 25.5 = 454.5.
        RefineryBot* near = awakeBot(480.0f - 0.5f * tn.poundReach, tn);
        int pounds = 0;
        arena::StateClock nearClock = arena::clockFrom(near->currentState);
        for (int i = 0; i < 60 * 12 && near->currentState != &near->ready; ++i) {
            // The state before the step is kept so that a pound is counted on entry, not once for
            // every step it lasts.
            State* was = near->currentState;
            step();
            nearClock.tick(near->currentState);
            if (near->currentState == &near->pound && was != &near->pound)
                ++pounds;
        }
        // Beaten: shielded while the wreck shakes, then the arena opens.
        clearActors();
        RefineryBot* beaten = awakeBot(300.0f, tn);
        play->arenaLocked = true;
        // With one point left a single blow kills, and the shield can be read straight after it,
        // before a step runs it down.
        beaten->hitPoints = 1;
        const bool killed = hit(*beaten) == HurtResult::Killed;
        const double shielded = beaten->hurtTimer;
        arena::StateClock deathClock = arena::clockFrom(beaten->currentState);
        for (int i = 0; i < 60 * 10 && beaten->currentState != &beaten->dead; ++i) {
            step();
            deathClock.tick(beaten->currentState);
        }
        const bool opened = killed && !play->arenaLocked;
        // A ball on the record dropped to the floor, and one thrown up too fast.
        clearActors();
        // The drop is long enough to reach the fall cap before the floor. On the second record,
        // gravity of 428 brings the ball to 214 after 0.5 seconds and 53.5 units, with 188 units
        // to fall; it then rebounds at -0.84 * 214 = -179.76.
        TechBall* dropped =
            play->spawn<TechBall>(320.0f, 20.0f, 30.0, 0.0f, 0.0f, tn.shotGravity, tn);
        runUntil([&] { return dropped->velocityY < 0.0f; }, 3.0);
        const double rebound = dropped->velocityY;
        // Thrown at five times the cap, the ball must be cut to exactly -ballTopRise in one step,
        // which is why its row has no tolerance.
        TechBall* riser = play->spawn<TechBall>(320.0f, 100.0f, 30.0, 0.0f, -5.0f * tn.ballTopRise,
                                                tn.shotGravity, tn);
        step();
        // A ball that was never fired reads as -1, so its row fails with a label and nothing is
        // read past the end of shots.
        const auto at = [&](std::size_t k) { return k < shots.size() ? shots[k] : -1.0; };
        const double step2 = 2.0 * arena::kStep;
        // The part of a label before the colon names the members the row depends on, and those
        // names must match listMembers. Yes-or-no results are written as 1 or 0 to fit the same
        // comparison. Times get a tolerance because states change on whole steps; counts and
        // values set directly get none.
        const struct {
            const char* members;
            double measured, expected, tolerance;
        } rows[] = {
            {"floorGap: it floats over the floor", floatsAt, kFloor - tn.floorGap, 1e-3},
            {"maxHitPoints: its blows", static_cast<double>(startsWith),
             static_cast<double>(tn.maxHitPoints), 0.0},
            {"volleyShots: a volley", static_cast<double>(shots.size()),
             static_cast<double>(tn.volleyShots), 0.0},
            {"decideTime, readyTime, fireTime: the first ball", at(0),
             tn.decideTime + tn.readyTime + tn.fireTime, 3.0 * step2},
            {"readyTime: the hatch opens before a volley", readied, tn.readyTime, step2},
            {"fireTime: between balls", at(1) - at(0), tn.fireTime, step2},
            {"closeTime: the hatch shuts after a volley", closed, tn.closeTime, step2},
            {"shotLife, shotGravity, shotSpeedX, shotSpreadX, ballTopFall: the balls",
             speedsHeld ? 1.0 : 0.0, 1.0, 0.0},
            {"shotSpeedX, shotSpreadX: each ball's speed across", offAcross, 0.0, 1e-3},
            {"shotSpeedY, shotSpreadY, shotGravity: each ball's speed up", offUp, 0.0, 1e-3},
            {"ballTopFall, ballBounce: a ball's rebound off the floor", rebound,
             tn.ballBounce * tn.ballTopFall, 1e-3},
            {"ballTopRise: a ball's rise", riser->velocityY, -tn.ballTopRise, 0.0},
            {"pounds, poundReach: pounds before a volley", static_cast<double>(pounds),
             static_cast<double>(tn.pounds), 0.0},
            {"poundTime: a pound", nearClock.stay(near->pound), tn.poundTime, step2},
            {"deathShieldTime: the wreck is shielded", shielded, tn.deathShieldTime, 0.0},
            {"dyingTime: the wreck shakes before it stands down", deathClock.stay(beaten->dying),
             tn.dyingTime, step2},
            {"dyingTime: the arena opens", opened ? 1.0 : 0.0, 1.0, 0.0},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.members);
            EXPECT_NEAR(row.measured, row.expected, row.tolerance);
        }
        std::vector<std::string> labels;
        for (const auto& row : rows)
            labels.emplace_back(row.members);
        // The labels are held against the member list, so removing a row or renaming a member in a
        // label can make this fail even when every measurement is right.
        recordcheck::expectRowsNameEveryMember<RefineryBotTuning>(listMembers, labels);
    }
}

// --- TechBall ------------------------------------------------------------------------------------

class TechBallTest : public arena::BossArenaTest {
protected:
    TechBall* ball(float x, float y, float vx, float vy, double life = 30.0) {
        // No record is passed, so tests read the limits from the ball's own tuning(). The default
        // life of 30 seconds outlasts the runs below, which keeps age from removing a ball during
        // a test about something else.
        return play->spawn<TechBall>(x, y, life, vx, vy, 400.0f);
    }
};

TEST_F(TechBallTest, FallIsCappedAndFloorBouncesKeepTheirShare) {
    makeHero(100.0f, kFloor);
    TechBall* b = ball(320.0f, 20.0f, 0.0f, 0.0f);
    const RefineryBotTuning& tn = b->tuning();
    SCOPED_TRACE("ballTopFall, ballBounce, ballTopRise");
    // From rest at y 20 the ball falls 188 units. At gravity 400 and with no cap it would land at
    // about 388, so the rebound checked below also shows that the fall was capped.
    ASSERT_TRUE(runUntil([&] { return b->velocityY < 0.0f; }, 3.0));
    // Capped on the way down, then sent back up with its share.
    EXPECT_NEAR(b->velocityY, tn.ballBounce * tn.ballTopFall, 1e-5f * tn.ballTopFall);
    EXPECT_FLOAT_EQ(b->y, kFloor);
    TechBall* riser = ball(320.0f, 100.0f, 0.0f, -5.0f * tn.ballTopRise);
    step();
    // Upward speeds are negative, so the cap on rising is a lower bound.
    EXPECT_GE(riser->velocityY, -tn.ballTopRise);
}

TEST_F(TechBallTest, WallBouncesKeepTheWholeHorizontalSpeed) {
    makeHero(100.0f, kFloor);
    // Balls far outside the view are removed, so the camera is brought to within 176 units of each
    // ball's start.
    play->camera.position.x = 200.0f; // both walls of the room in view in turn
    // The ball is 2 units from its turning point at x 22. In 0.2 seconds at speed 90 it covers 18
    // units, so it has turned and is about 16 units back when checked. It is checked before the
    // camera moves to the other wall.
    TechBall* left = ball(24.0f, 150.0f, -90.0f, 0.0f);
    run(0.2);
    ASSERT_TRUE(inScene(left));
    EXPECT_FLOAT_EQ(left->velocityX, 90.0f);
    EXPECT_GE(left->x, 22.0f);
    play->camera.position.x = 440.0f;
    TechBall* right = ball(616.0f, 150.0f, 90.0f, 0.0f);
    run(0.2);
    ASSERT_TRUE(inScene(right));
    EXPECT_FLOAT_EQ(right->velocityX, -90.0f);
    EXPECT_LE(right->x, 618.0f);
}

TEST_F(TechBallTest, PopsOnHitsTypeThreeTilesAndAtTheEndOfItsLife) {
    makeHero(100.0f, kFloor);
    TechBall* hitBall = ball(300.0f, 100.0f, 0.0f, 0.0f);
    EXPECT_EQ(hitBall->hurt(hitBall->sprite, box(), 2, 0.0f, 0.0f), HurtResult::Killed);
    // The hit takes effect at once: the ball is inactive and marked for removal before another
    // step runs.
    EXPECT_TRUE(hitBall->pendingRemoval);
    EXPECT_FALSE(hitBall->active);

    // With cells of 16 units, column 10 spans x 160 to 176 and row 6 spans y 96 to 112, so the
    // ball spawned at (168, 100) starts inside this tile.
    setCell(10, 6, '3');
    TechBall* tileBall = ball(168.0f, 100.0f, 0.0f, 0.0f);
    step();
    EXPECT_FALSE(inScene(tileBall));

    TechBall* aging = ball(400.0f, 150.0f, 0.0f, 0.0f, 5.0);
    // The two runs bracket the life of 5 seconds: still there at 4.9, gone by 5.1.
    run(4.9);
    EXPECT_TRUE(inScene(aging));
    run(0.2);
    EXPECT_FALSE(inScene(aging));
}

TEST_F(TechBallTest, FarOutsideTheViewItIsRemoved) {
    makeHero(100.0f, kFloor);
    TechBall* near = ball(320.0f + 250.0f, 150.0f, 0.0f, 0.0f);
    // This ball is 50 units farther out than the near one and also high above the room, and a
    // single step is enough to drop it.
    TechBall* far = ball(320.0f + 300.0f, -100.0f, 0.0f, 0.0f);
    step();
    EXPECT_TRUE(inScene(near));
    EXPECT_FALSE(inScene(far));
}

} // namespace
