// The steam jet and the tesla coil: their timings from the map, their endless cycles with the
// first state chosen by the delay, the coil's zap that lasts as long as its animation and is
// heard only on screen, and hits that do nothing.
#include "enemies/steam_jet.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/record_refusal.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Fixture for both hazards. Each test spawns one from a map object and then walks it from state to
// state, measuring how long each state lasts; the calls depend on their order, since each wait
// starts where the last one ended.
class HazardsTest : public ftest::FoeRecordTest {
protected:
    // The name selects the map object and T is the class expected back, so the caller has to keep
    // the two in step. Property values are passed as text, as a map holds them, which puts their
    // conversion to numbers under test too. The type doubles as the jet's facing.
    template <class T>
    T* make(const std::string& name, float x, float y,
            const std::map<std::string, std::string>& properties = {},
            const std::string& type = "Enemy") {
        Tilemap::MapObject o = object(name, type, static_cast<int>(x), static_cast<int>(y));
        for (const auto& [key, text] : properties)
            o.properties[key].text = text;
        T* made = spawnFromMap<T>(name, o);
        EXPECT_NE(made, nullptr);
        return made;
    }
    double until(Actor& actor, double limit = 6.0) { return untilStateChanges(actor, limit); }
};

TEST_F(HazardsTest, TimingsComeFromTheMapWithDefaults) {
    SteamJet* plain = make<SteamJet>("SteamJet", 100.0f, 100.0f);
    EXPECT_FLOAT_EQ(plain->delay, 0.0f);
    EXPECT_FLOAT_EQ(plain->intro, plain->tuning().intro);
    EXPECT_FLOAT_EQ(plain->blastTime, plain->tuning().blastTime);
    EXPECT_FLOAT_EQ(plain->restTime, plain->tuning().restTime);
    // The map's keys are not the member names: "time" sets blastTime and "rate" sets restTime. The
    // rate is a duration, not a frequency, so "2" means two seconds of rest.
    SteamJet* tuned =
        make<SteamJet>("SteamJet", 100.0f, 100.0f,
                       {{"delay", "0.5"}, {"intro", "0.3"}, {"time", "1.5"}, {"rate", "2"}});
    EXPECT_FLOAT_EQ(tuned->delay, 0.5f);
    EXPECT_FLOAT_EQ(tuned->intro, 0.3f);
    EXPECT_FLOAT_EQ(tuned->blastTime, 1.5f);
    EXPECT_FLOAT_EQ(tuned->restTime, 2.0f);

    TeslaCoil* coil = make<TeslaCoil>("TeslaCoil", 100.0f, 100.0f);
    EXPECT_FLOAT_EQ(coil->delay, 0.0f);
    EXPECT_FLOAT_EQ(coil->arcTime, coil->tuning().arcTime);
    EXPECT_FLOAT_EQ(coil->restTime, coil->tuning().restTime);
    // The coil's key is spelt "arctime", all in lower case, and its "rate" is again the length of
    // the rest.
    TeslaCoil* tunedCoil =
        make<TeslaCoil>("TeslaCoil", 100.0f, 100.0f, {{"arctime", "0.2"}, {"rate", "1.5"}});
    EXPECT_FLOAT_EQ(tunedCoil->arcTime, 0.2f);
    EXPECT_FLOAT_EQ(tunedCoil->restTime, 1.5f);

    // The casts give the list a single element type; a braced list of two different pointer types
    // would not compile here. Neither hazard switches off when it leaves the screen, so its cycle
    // keeps running there.
    for (Actor* hazard : {static_cast<Actor*>(plain), static_cast<Actor*>(coil)}) {
        EXPECT_TRUE(hazard->active);
        EXPECT_TRUE(hazard->respawnsWhenKilled);
        EXPECT_FALSE(hazard->deactivateOffscreen);
        EXPECT_EQ(strike(*hazard), HurtResult::Ignored);
    }
    EXPECT_EQ(plain->sprite->depth, 10);
    EXPECT_EQ(coil->sprite->depth, 10);
}

TEST_F(HazardsTest, SteamJetWindsUpBlastsAndRestsOverAndOver) {
    SteamJet* jet = make<SteamJet>("SteamJet", 100.0f, 100.0f);
    EXPECT_EQ(jet->facing, Facing::Right);
    ASSERT_EQ(jet->currentState, &jet->windingUp) << "no delay: it starts winding up";
    EXPECT_TRUE(playing(jet->sprite, "Steam/Right/Intro"));
    const SteamJetTuning& tn = jet->tuning();
    // Each call runs the jet until its state changes and returns the time that took, so the three
    // measurements have to follow the cycle's order.
    EXPECT_NEAR(until(*jet), tn.intro, 0.05);
    ASSERT_EQ(jet->currentState, &jet->blasting);
    EXPECT_TRUE(playing(jet->sprite, "Steam/Right/Blast"));
    EXPECT_NEAR(until(*jet), tn.blastTime, 0.05);
    ASSERT_EQ(jet->currentState, &jet->resting);
    EXPECT_EQ(jet->sprite->name, "Steam/Right/Outro");
    EXPECT_NEAR(until(*jet), tn.restTime, 0.05);
    // The cycle closes on winding up and not on waiting, so a delay would hold back only the first
    // blast.
    EXPECT_EQ(jet->currentState, &jet->windingUp);
    EXPECT_TRUE(playing(jet->sprite, "Steam/Right/Intro"));
}

TEST_F(HazardsTest, SteamJetDelayWaitsFirstAndTypeLeftFacesLeft) {
    // The jet takes its facing from the object's type, unlike the gunner, which reads a direction
    // property.
    SteamJet* jet = make<SteamJet>("SteamJet", 100.0f, 100.0f, {{"delay", "0.5"}}, "left");
    EXPECT_EQ(jet->facing, Facing::Left);
    ASSERT_EQ(jet->currentState, &jet->waiting);
    // A waiting jet shows nothing: its sprite has no animation until it winds up.
    EXPECT_EQ(jet->sprite->animation, nullptr);
    EXPECT_NEAR(until(*jet), 0.5, 0.05);
    EXPECT_EQ(jet->currentState, &jet->windingUp);
    EXPECT_TRUE(playing(jet->sprite, "Steam/Left/Intro"));

    // A negative delay counts as none, so the jet skips the waiting state instead of entering it
    // with a time that is already over.
    SteamJet* negative = make<SteamJet>("SteamJet", 100.0f, 100.0f, {{"delay", "-1"}});
    EXPECT_EQ(negative->currentState, &negative->windingUp);
}

TEST_F(HazardsTest, TeslaCoilRestsArcsAndZapsForItsAnimationsLength) {
    // The zap is heard only near the view, so the camera has to be on the coil for the sound check
    // below to succeed.
    scene->camera.position = {100.0f, 100.0f, 0.0f};
    TeslaCoil* coil = make<TeslaCoil>("TeslaCoil", 100.0f, 100.0f);
    ASSERT_EQ(coil->currentState, &coil->resting) << "no delay: it starts resting";
    EXPECT_NEAR(until(*coil), coil->tuning().restTime, 0.05);
    ASSERT_EQ(coil->currentState, &coil->arcing);
    EXPECT_TRUE(playing(coil->sprite, "TeslaCoil/Arc"));
    // Sounds are cleared while the coil still arcs, so the zap heard afterwards must come from the
    // change to zapping.
    forgetSounds();
    EXPECT_NEAR(until(*coil), coil->tuning().arcTime, 0.05);
    ASSERT_EQ(coil->currentState, &coil->zapping);
    EXPECT_TRUE(playing(coil->sprite, "TeslaCoil/Zap"));
    EXPECT_TRUE(heard("zap"));
    const qel::Atlas::Animation& zap = animation("TeslaCoil/Zap");
    // The zap has no time of its own in the record: it lasts frameDuration times the number of
    // frames, so 10 frames of 0.05 s would make 0.5 s. A looping animation has no end, and the
    // coil could not rest again.
    ASSERT_FALSE(zap.loop);
    EXPECT_NEAR(until(*coil), zap.frameDuration * zap.frames.size(), 0.05);
    EXPECT_EQ(coil->currentState, &coil->resting);
}

TEST_F(HazardsTest, TeslaCoilOffTheViewZapsSilentlyAndDelayWaitsFirst) {
    scene->camera.position = {100.0f, 100.0f, 0.0f};
    // Its box (x .. x + 16, y .. y + 48) just misses the view's right edge at 300.
    TeslaCoil* coil = make<TeslaCoil>("TeslaCoil", 300.0f, 100.0f, {{"delay", "0.25"}});
    ASSERT_EQ(coil->currentState, &coil->waiting);
    EXPECT_NEAR(until(*coil), 0.25, 0.05);
    EXPECT_EQ(coil->currentState, &coil->resting);
    // The two waits pass through resting and arcing. Their lengths are dropped because other tests
    // measure them; clearing the sounds in between leaves just the zap to listen for.
    until(*coil);
    forgetSounds();
    until(*coil);
    // The coil still zaps out of view; only the sound is left out.
    ASSERT_EQ(coil->currentState, &coil->zapping);
    EXPECT_FALSE(heard("zap"));

    // At x 299 the box reaches from 299 to 315 and overlaps the view by one pixel, while at 300 it
    // merely touches the edge. Entering the state directly is enough, since the sound is expected
    // on entry.
    TeslaCoil* edge = make<TeslaCoil>("TeslaCoil", 299.0f, 100.0f);
    edge->setState(&edge->zapping);
    EXPECT_TRUE(heard("zap")) << "a sliver inside the view is enough";
}

// Every member of each hazard's record with its value on its second record: each off the shipped
// one, no two of one size.
void listMembers(recordcheck::MemberList<SteamJetTuning>& m) {
    SteamJetTuning& t = m.record;
    m("intro", t.intro, 0.67f);
    m("blastTime", t.blastTime, 2.31f);
    m("restTime", t.restTime, 1.17f);
}
void listMembers(recordcheck::MemberList<TeslaCoilTuning>& m) {
    TeslaCoilTuning& t = m.record;
    m("arcTime", t.arcTime, 0.56f);
    m("restTime", t.restTime, 1.07f);
}

TEST(SteamJetRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    // listMembers has an overload for each of the two records here; the lambda's parameter type
    // picks the right one.
    const auto list = [](recordcheck::MemberList<SteamJetTuning>& m) { listMembers(m); };
    recordcheck::expectOrdered(recordcheck::secondRecord<SteamJetTuning>(list),
                               [](const SteamJetTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<SteamJetTuning>(list, 5.0 * ftest::kStep);
}

TEST(TeslaCoilRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    const auto list = [](recordcheck::MemberList<TeslaCoilTuning>& m) { listMembers(m); };
    recordcheck::expectOrdered(recordcheck::secondRecord<TeslaCoilTuning>(list),
                               [](const TeslaCoilTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<TeslaCoilTuning>(list, 5.0 * ftest::kStep);
}

// A cycle without times on the map runs on the record: each state lasts its member's time.
TEST_F(HazardsTest, CyclesFollowTheirRecord) {
    std::vector<ftest::Row<SteamJetTuning>> jetRows;
    // The row keeps the side as a pointer to a string literal, which outlives the loop, so it is
    // still valid when the rows run later.
    for (const char* side : {"left", "right"})
        jetRows.push_back(
            {std::string("intro, blastTime, restTime: the jet winds up, blasts and rests for its "
                         "times, facing ") +
                 side,
             [this, side](const SteamJetTuning& t) {
                 SteamJet* jet = testsupport::spawnWithRecord<SteamJet>(
                     *scene, object("SteamJet", side, 100, 100), t);
                 // The side is made a std::string because comparing it directly with "left" would
                 // compare addresses, not letters.
                 EXPECT_EQ(jet->facing, std::string(side) == "left" ? Facing::Left : Facing::Right);
                 ASSERT_EQ(jet->currentState, &jet->windingUp);
                 EXPECT_NEAR(stay(*jet), t.intro, 2.5 * ftest::kStep);
                 ASSERT_EQ(jet->currentState, &jet->blasting);
                 EXPECT_NEAR(stay(*jet), t.blastTime, 2.5 * ftest::kStep);
                 ASSERT_EQ(jet->currentState, &jet->resting);
                 EXPECT_NEAR(stay(*jet), t.restTime, 2.5 * ftest::kStep);
                 EXPECT_EQ(jet->currentState, &jet->windingUp);
             }});
    runRows<SteamJetTuning>([](recordcheck::MemberList<SteamJetTuning>& m) { listMembers(m); },
                            jetRows);

    const std::vector<ftest::Row<TeslaCoilTuning>> coilRows = {
        {"restTime, arcTime: the coil rests, then arcs for its times before it zaps",
         [this](const TeslaCoilTuning& t) {
             TeslaCoil* coil = testsupport::spawnWithRecord<TeslaCoil>(
                 *scene, object("TeslaCoil", "Enemy", 100, 100), t);
             ASSERT_EQ(coil->currentState, &coil->resting);
             // With the second record the coil should rest 1.07 s and then arc 0.56 s, each within
             // 2.5 steps.
             EXPECT_NEAR(stay(*coil), t.restTime, 2.5 * ftest::kStep);
             ASSERT_EQ(coil->currentState, &coil->arcing);
             EXPECT_NEAR(stay(*coil), t.arcTime, 2.5 * ftest::kStep);
             EXPECT_EQ(coil->currentState, &coil->zapping);
             // The length of the zap comes from its animation and not from the record, so it is
             // passed over without a check. The rest after it is measured again, to show that
             // later rounds use the same restTime as the first.
             stay(*coil);
             ASSERT_EQ(coil->currentState, &coil->resting);
             EXPECT_NEAR(stay(*coil), t.restTime, 2.5 * ftest::kStep) << "after the zap";
         }},
    };
    runRows<TeslaCoilTuning>([](recordcheck::MemberList<TeslaCoilTuning>& m) { listMembers(m); },
                             coilRows);
}

// A record is refused, naming why, when a coil would zap without arcing first.
TEST(TeslaCoilRecord, TheOrderingsRefuseAZapWithoutItsArc) {
    struct Case {
        void (*change)(TeslaCoilTuning&);
        const char* reason;
    };
    // Each case spoils one member, and both expect the same complete reason text. An arc time of
    // exactly zero is already refused.
    const Case cases[] = {
        {[](TeslaCoilTuning& r) { r.arcTime = 0.0f; }, "the coil arcs, a warning, before each zap"},
        {[](TeslaCoilTuning& r) { r.restTime = -1.0f; },
         "the coil arcs, a warning, before each zap"},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps the changes apart; otherwise the zero arc time of the
        // first case would be enough to refuse the second.
        TeslaCoilTuning r;
        c.change(r);
        EXPECT_EQ(recordcheck::refusal(r, [](const TeslaCoilTuning& o) { return ordered(o); }),
                  c.reason);
    }
}

} // namespace
