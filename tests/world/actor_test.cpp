// Transforms (world values through parent chains), the actor's state machine and its
// activation rules.
#include "game/qorva.h"
#include "game/settings.h"
#include "tests/support/fs_fixture.h"
#include "tests/world/world_support.h"
#include "world/entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using wtest::ProbeActor;

// Rotations here are in radians, so kPi / 2 is a quarter turn, which takes an offset (x, y) to
// (-y, x).
constexpr float kPi = std::numbers::pi_v<float>;

// --- Transform ----------------------------------------------------------------------------------

struct Expected {
    // World values worked out by hand for one row, after the parent's share has been applied;
    // rotation is a sum, the scales are products.
    float x, y, rotation, scaleX, scaleY;
};

// One choice of child flags against the same parent and child, so any difference between two rows'
// world values comes from the flags alone.
struct ChildCase {
    const char* what;
    std::uint32_t childFlags;
    Expected world;
};

// With parent space the offset is scaled first and turned second: (10, 4) becomes (20, 12), then
// (-12, 20), so the child lands at (88, 70). The uneven 2 x 3 scale makes the order visible, since
// turning first would give (-8, 30). Without parent space the scaled offset is added unturned,
// giving (120, 62). Rotation and scale follow flags of their own, whichever way the position is
// taken.
TEST(TransformTest, ChildUnderATurnedScaledParentByFlags) {
    // Parent at (100, 50), turned a quarter, scaled 2 x 3; child at (10, 4), rotation 0.5, scale
    // 0.5 x 0.25.
    const ChildCase cases[] = {
        {"every flag",
         Transform::AllFlags,
         {100.0f - 4.0f * 3.0f, 50.0f + 10.0f * 2.0f, kPi / 2 + 0.5f, 1.0f, 0.75f}},
        {"parent space only",
         Transform::ParentSpacePosition,
         {100.0f - 12.0f, 50.0f + 20.0f, 0.5f, 0.5f, 0.25f}},
        {"no flags: position scaled, not turned",
         0,
         {100.0f + 10.0f * 2.0f, 50.0f + 4.0f * 3.0f, 0.5f, 0.5f, 0.25f}},
        {"rotation and scale without parent space",
         Transform::InheritRotation | Transform::InheritScale,
         {120.0f, 62.0f, kPi / 2 + 0.5f, 1.0f, 0.75f}},
    };
    Transform parent(100.0f, 50.0f);
    parent.rotation = kPi / 2;
    parent.scaleX = 2.0f;
    parent.scaleY = 3.0f;
    for (const ChildCase& c : cases) {
        SCOPED_TRACE(c.what);
        Transform child(10.0f, 4.0f);
        child.parent = &parent;
        child.rotation = 0.5f;
        child.scaleX = 0.5f;
        child.scaleY = 0.25f;
        // The flags sit on the child and say what it takes from its parent; the parent's own flags
        // stay at their default in every row.
        child.flags = c.childFlags;
        // Positions are compared with a tolerance because the cosine of a float quarter turn is
        // not exactly zero; the scales below are plain products and can be held much closer.
        EXPECT_NEAR(child.getWorldX(), c.world.x, 1e-4f);
        EXPECT_NEAR(child.getWorldY(), c.world.y, 1e-4f);
        EXPECT_NEAR(child.getWorldRotation(), c.world.rotation, 1e-6f);
        EXPECT_FLOAT_EQ(child.getWorldScaleX(), c.world.scaleX);
        EXPECT_FLOAT_EQ(child.getWorldScaleY(), c.world.scaleY);
    }
}

// With no parent nothing is computed, so the comparisons are exact. The negative scale and the
// half-transparent colour must come through unchanged as well.
TEST(TransformTest, WithoutParentEveryQueryGivesTheOwnValue) {
    Transform t(3.5f, -2.0f);
    t.rotation = 1.25f;
    t.scaleX = -1.0f;
    t.scaleY = 4.0f;
    t.color = 0x80112233u;
    EXPECT_EQ(t.getWorldX(), 3.5f);
    EXPECT_EQ(t.getWorldY(), -2.0f);
    EXPECT_EQ(t.getWorldRotation(), 1.25f);
    EXPECT_EQ(t.getWorldScaleX(), -1.0f);
    EXPECT_EQ(t.getWorldScaleY(), 4.0f);
    EXPECT_EQ(t.getWorldColor(), 0x80112233u);
}

// Each query has to go up the whole chain, not just to the direct parent. The flags are left at
// their default, which the expected values need to inherit position, rotation and scale at both
// levels.
TEST(TransformTest, ThreeLevelChainComposesThroughEveryLevel) {
    Transform root(10.0f, 20.0f);
    root.rotation = kPi / 2;
    root.scaleX = 2.0f;
    root.scaleY = 2.0f;
    Transform middle(5.0f, 0.0f);
    middle.parent = &root;
    middle.rotation = kPi / 2;
    middle.scaleX = 3.0f;
    middle.scaleY = 1.0f;
    Transform leaf(1.0f, 0.0f);
    leaf.parent = &middle;

    // middle: root + turn90(5*2, 0) = (10, 30); rotation pi; scale 6 x 2.
    EXPECT_NEAR(middle.getWorldX(), 10.0f, 1e-4f);
    EXPECT_NEAR(middle.getWorldY(), 30.0f, 1e-4f);
    // leaf: middle + turn180(1*6, 0) = (4, 30).
    EXPECT_NEAR(leaf.getWorldX(), 4.0f, 1e-4f);
    EXPECT_NEAR(leaf.getWorldY(), 30.0f, 1e-4f);
    // The leaf has no turn or scale of its own, so it shows what the chain adds up to: two quarter
    // turns make pi, and the scales multiply to 2 * 3 = 6 across and 2 * 1 = 2 down.
    EXPECT_NEAR(leaf.getWorldRotation(), kPi, 1e-6f);
    EXPECT_FLOAT_EQ(leaf.getWorldScaleX(), 6.0f);
    EXPECT_FLOAT_EQ(leaf.getWorldScaleY(), 2.0f);
}

// Each channel, alpha included, is parent * child / 255 with the fraction dropped. In the third
// row red is 128 * 128 / 255 = 64.25, so 0x40, green 64 * 128 / 255 = 32.1, so 0x20, and blue
// 16.06, so 0x10. Without InheritColor the child keeps its whole colour, and the parent's alpha
// does not fade it either.
TEST(TransformTest, ColourInheritanceMultipliesChannelsAndTruncates) {
    struct Case {
        std::uint32_t parent, child, childFlags, expected;
    };
    const Case cases[] = {
        {0x80FFFFFFu, 0xFFFFFFFFu, Transform::AllFlags, 0x80FFFFFFu},
        {0x80FFFFFFu, 0x80FFFFFFu, Transform::AllFlags, 0x40FFFFFFu}, // 64.25 -> 64
        {0xFF804020u, 0xFF808080u, Transform::AllFlags, 0xFF402010u},
        {0x80FFFFFFu, 0xFF123456u, Transform::AllFlags & ~Transform::InheritColor, 0xFF123456u},
    };
    for (const Case& c : cases) {
        Transform parent;
        parent.color = c.parent;
        Transform child;
        child.parent = &parent;
        child.color = c.child;
        child.flags = c.childFlags;
        EXPECT_EQ(child.getWorldColor(), c.expected) << std::hex << c.parent << " " << c.child;
    }
}

// --- State machine ------------------------------------------------------------------------------

// Three states that log their calls into one journal.
struct Machine {
    // The functions capture this and the address of each state, so a Machine has to stay where it
    // was built: a copy's states would still write to the first one's journal. They read the name
    // when called, which is why the names can be set after the loop.
    explicit Machine(ProbeActor& actor) : actor(actor) {
        for (State* s : {&a, &b, &c}) {
            s->onEnter = [this, s] { journal.push_back(std::string("enter ") + s->name); };
            s->onExit = [this, s] { journal.push_back(std::string("exit ") + s->name); };
            s->update = [this, s](double) {
                journal.push_back(std::string("update ") + s->name);
                return next ? next : s;
            };
        }
        a.name = "A";
        b.name = "B";
        c.name = "C";
    }
    ProbeActor& actor;
    State a, b, c;
    // What the update functions hand back as the state to go to; null here means stay, as each
    // update then returns its own state. It is shared by all three states and stays set until a
    // test changes it.
    State* next = nullptr;
    std::vector<std::string> journal;
};

TEST(ActorStateTest, ChangeFromUpdateRunsUpdateExitEnterAndCountsTheStep) {
    ProbeActor actor;
    Machine m(actor);
    // Assigned directly rather than through setState, so no "enter A" is logged and the journal
    // starts empty.
    actor.currentState = &m.a;

    actor.update(0.25);
    actor.update(0.25);
    EXPECT_EQ(m.journal, (std::vector<std::string>{"update A", "update A"}));
    EXPECT_DOUBLE_EQ(actor.stateTime, 0.5);

    m.journal.clear();
    m.next = &m.b;
    actor.update(0.1);
    // The old state's update finishes before its exit, and B is entered without being updated in
    // the same step, so "update B" must not show up here.
    EXPECT_EQ(m.journal, (std::vector<std::string>{"update A", "exit A", "enter B"}));
    EXPECT_EQ(actor.currentState, &m.b);
    EXPECT_EQ(actor.previousState, &m.a);
    // The state entered during the step already counts that step.
    EXPECT_DOUBLE_EQ(actor.stateTime, 0.1);
}

// The interruptible flag guards a state against changes from outside only. A refused setState runs
// neither exit nor enter, while the state's own update may still leave it.
TEST(ActorStateTest, UpdateIgnoresInterruptibleButSetStateHonoursIt) {
    ProbeActor actor;
    Machine m(actor);
    m.a.interruptible = false;
    actor.currentState = &m.a;

    actor.setState(&m.b);
    EXPECT_EQ(actor.currentState, &m.a);
    EXPECT_TRUE(m.journal.empty());

    m.next = &m.c;
    actor.update(0.1);
    EXPECT_EQ(actor.currentState, &m.c);
    EXPECT_EQ(m.journal, (std::vector<std::string>{"update A", "exit A", "enter C"}));
}

TEST(ActorStateTest, ForcedChangeRulesAndNullStopsTheMachine) {
    ProbeActor actor;
    Machine m(actor);
    actor.currentState = &m.a;
    actor.stateTime = 3.0;

    actor.setState(&m.a); // already current: not re-entered
    EXPECT_TRUE(m.journal.empty());
    EXPECT_DOUBLE_EQ(actor.stateTime, 3.0);

    actor.setState(&m.b);
    EXPECT_EQ(m.journal, (std::vector<std::string>{"exit A", "enter B"}));
    EXPECT_EQ(actor.previousState, &m.a);
    // A forced change happens outside a step, so nothing is added after the reset and the time
    // reads exactly 0, unlike after a change made by an update.
    EXPECT_DOUBLE_EQ(actor.stateTime, 0.0);

    // Null from an update stops the machine; later steps only count time.
    m.journal.clear();
    // This replaces the logging update, so only B's exit reaches the journal in the next step.
    m.b.update = [](double) -> State* { return nullptr; };
    actor.update(0.5);
    EXPECT_EQ(actor.currentState, nullptr);
    EXPECT_EQ(m.journal, (std::vector<std::string>{"exit B"}));
    actor.update(0.5);
    // The stop itself restarts the clock: the step that leaves B counts 0.5 from zero, and the
    // idle step after it makes 1.0.
    EXPECT_DOUBLE_EQ(actor.stateTime, 1.0);

    // With the machine idle a forced change enters the target.
    actor.setState(&m.c);
    EXPECT_EQ(actor.currentState, &m.c);
    EXPECT_EQ(m.journal.back(), "enter C");
}

TEST(ActorStateTest, EmptyFunctionsAreSkippedAndHurtTimerStopsAtZero) {
    ProbeActor actor;
    State silent; // no functions at all
    actor.currentState = &silent;
    actor.hurtTimer = 0.3;
    actor.update(0.2);
    // The timer goes down by the step, 0.3 - 0.2, and the next 0.2 would take it to -0.1, so it is
    // held at exactly 0. The first check needs a tolerance for rounding, the second does not.
    EXPECT_NEAR(actor.hurtTimer, 0.1, 1e-12);
    actor.update(0.2);
    EXPECT_EQ(actor.hurtTimer, 0.0);
    // A state without an update function stays current and keeps counting time; only an update
    // that returns null stops the machine.
    EXPECT_EQ(actor.currentState, &silent);
    EXPECT_DOUBLE_EQ(actor.stateTime, 0.4);

    State target;
    actor.setState(&target); // no onExit / onEnter: must not throw
    EXPECT_EQ(actor.currentState, &target);
}

TEST(ActorTest, ConstructionDefaultsAndMapObjectPosition) {
    Tilemap::MapObject object;
    object.x = 37;
    object.y = -12;
    object.width = 99;
    ProbeActor plain(2.5f, 4.0f);
    // A bare Actor that inherits the constructors, so the one taking a map object is tested
    // without anything ProbeActor adds.
    struct FromMap : Actor {
        using Actor::Actor;
        void update(double dt) override { Actor::update(dt); }
    } fromMap(object);

    EXPECT_EQ(fromMap.x, 37.0f);
    EXPECT_EQ(fromMap.y, -12.0f);
    EXPECT_EQ(fromMap.spawnX, 37.0f);
    // The previous position starts at the construction point, not at zero, so a new actor does not
    // seem to have moved in its first step.
    EXPECT_EQ(fromMap.prevY, -12.0f);
    EXPECT_EQ(plain.spawnX, 2.5f);
    EXPECT_TRUE(plain.active && plain.hittable && plain.deactivateOffscreen &&
                plain.respawnsAtSpawn);
    EXPECT_FALSE(plain.persistent || plain.pendingRemoval || plain.released || plain.killed ||
                 plain.respawnsWhenKilled);
    EXPECT_EQ(plain.facing, Facing::None);
    EXPECT_EQ(plain.color, 0xFFFFFFFFu);
    EXPECT_EQ(plain.flags, 0xFFFFFFFFu);
    EXPECT_EQ(plain.parent, nullptr);
    EXPECT_EQ(plain.hurt(nullptr, qel::Atlas::Hitbox{}, 2, 0, 0), HurtResult::Ignored);
    EXPECT_TRUE(plain.acceptHit(nullptr, qel::Atlas::Hitbox{}));

    plain.x = 50.0f;
    plain.preUpdate();
    EXPECT_EQ(plain.prevX, 50.0f);
    // reset takes x back to the spawn point, 2.5, but leaves prevX at the 50 that preUpdate
    // stored; only another preUpdate brings the two together.
    plain.reset();
    EXPECT_EQ(plain.x, 2.5f);
    EXPECT_EQ(plain.prevX, 50.0f);
}

TEST(ActorTest, DeactivateOnlyWhenAllowed) {
    ProbeActor actor;
    actor.deactivateOffscreen = false;
    actor.deactivate();
    EXPECT_TRUE(actor.active);
    actor.deactivateOffscreen = true;
    actor.deactivate();
    EXPECT_FALSE(actor.active);
}

// --- Activation and the assist respawn option -----------------------------------------------

class ActivateTest : public qtest::FsTest {
protected:
    std::string contentDir() const override { return ""; }
    void SetUp() override {
        qtest::FsTest::SetUp();
        // The settings object is shared by the whole test program, so the option is saved here and
        // put back in TearDown, or later tests would run with the last row's value.
        savedRespawn = Settings::instance()->assist_respawn;
    }
    void TearDown() override {
        Settings::instance()->assist_respawn = savedRespawn;
        game.reset();
        qtest::FsTest::TearDown();
    }
    // A game object (no window) whose run is in the given mode; -1: no game object.
    void runInMode(int mode) {
        // The old game is dropped first: assigning over it would build the new one while the old
        // one was still alive. It also leaves mode -1 with no game at all.
        game.reset();
        if (mode < 0)
            return;
        game = std::make_unique<QORVA>(640, 360, false);
        game->runState = std::make_unique<RunState>();
        game->runState->mode = mode;
    }
    std::unique_ptr<QORVA> game;
    bool savedRespawn = true;
};

// An actor that is alive is activated in every mode. A killed one stays inactive in two cases: in
// mode 2 with the assist option off, or when it does not respawn at its spawn point. The option is
// off in the rows for modes 0 and 1 that expect a return, which shows that it counts in mode 2
// only.
TEST_F(ActivateTest, KilledActorsComeBackUnlessAssistForbidsIt) {
    struct Case {
        const char* what;
        int mode; // -1 = no game object
        bool assistRespawn;
        bool respawnsAtSpawn;
        bool killed;
        bool activeAfter;
        bool movedToSpawn;
    };
    const Case cases[] = {
        {"alive, no game", -1, false, true, false, true, true},
        {"killed, no game", -1, false, true, true, true, true},
        {"killed, normal mode", 0, false, true, true, true, true},
        {"killed, hardcore", 1, false, true, true, true, true},
        {"killed, assist without respawn", 2, false, true, true, false, false},
        {"killed, assist with respawn", 2, true, true, true, true, true},
        {"alive, assist without respawn", 2, false, true, false, true, true},
        {"stays put, alive", 0, true, false, false, true, false},
        {"stays put, killed", 0, true, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runInMode(c.mode);
        Settings::instance()->assist_respawn = c.assistRespawn;
        ProbeActor actor(5.0f, 6.0f);
        // Moved away from its spawn point at 5, so x tells a return to spawn (5) from an actor
        // woken where it stood (80).
        actor.x = 80.0f;
        actor.respawnsAtSpawn = c.respawnsAtSpawn;
        actor.killed = c.killed;
        actor.active = false;
        // activate takes no arguments, so the run's mode, the option and the actor's own fields
        // must all be in place before this call.
        actor.activate();
        EXPECT_EQ(actor.active, c.activeAfter);
        EXPECT_EQ(actor.x, c.movedToSpawn ? 5.0f : 80.0f);
        EXPECT_EQ(actor.respawnCalls, c.movedToSpawn ? 1 : 0);
        EXPECT_EQ(actor.killed, c.killed); // never cleared here
    }
}

} // namespace
