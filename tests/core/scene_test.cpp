/*
 * Exercises the scene stack: adding and removing scenes, passing focus and cover down from the
 * top, and moving each scene through its transitions. Test scenes write the calls they receive
 * into a journal owned by the fixture, so a test can check both which calls came and in what
 * order. Scenes change state only in update, so tests step the manager before they look at a state
 * or draw. The step of 0.125 and the transition times are exact in binary, which lets positions be
 * compared with ==.
 */
#include "engine/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using qel::Scene;
using qel::SceneManager;
using qel::SceneState;

using Journal = std::vector<std::string>;

// A scene that writes every call it receives into a shared journal as "name:event".
class TestScene : public Scene {
public:
    // The journal is held by reference and has to outlive the scene.
    TestScene(std::string name, Journal& journal) : name(std::move(name)), journal(journal) {}

    void handleInput(double) override { note("input"); }
    void update(double dt, bool otherHasFocus, bool covered) override {
        // Noted before the base update, which is what calls onShown; that is why "update" comes
        // before "shown" in the expected journals.
        note("update");
        lastOtherHasFocus = otherHasFocus;
        lastCovered = covered;
        Scene::update(dt, otherHasFocus, covered);
        // Runs after the base update but still inside the manager's walk over the stack, so a test
        // can change the stack at that moment.
        if (afterUpdate) {
            afterUpdate();
        }
    }
    void draw(double) override { note("draw"); }
    void load() override {
        note("load");
        wasOnStackInLoad = onStack();
    }
    void enter() override {
        note("enter");
        wasOnStackInEnter = onStack();
    }
    void leave() override { note("leave"); }
    void onShown() override { note("shown"); }

    bool onStack() const {
        // A scene without a manager counts as off the stack.
        return manager && std::any_of(manager->scenes.begin(), manager->scenes.end(),
                                      [this](const auto& s) { return s.get() == this; });
    }
    void note(const char* event) { journal.push_back(name + ":" + event); }

    std::string name;
    Journal& journal;
    std::function<void()> afterUpdate;
    bool lastOtherHasFocus = false;
    bool lastCovered = false;
    // Both start as true, so a false afterwards proves that load or enter really ran and recorded
    // it.
    bool wasOnStackInLoad = true;
    bool wasOnStackInEnter = true;
};

struct SceneTest : ::testing::Test {
    std::shared_ptr<TestScene> make(const std::string& name) {
        return std::make_shared<TestScene>(name, journal);
    }
    long count(const std::string& entry) const {
        return std::count(journal.begin(), journal.end(), entry);
    }
    // Steps with the window focused and a step that divides the test scenes' times exactly.
    void step(bool focus = true) { manager.update(focus, 0.125); }
    std::vector<std::shared_ptr<Scene>> stackOf(std::initializer_list<std::shared_ptr<Scene>> s) {
        // Converts the test scenes to base pointers so that the list can be compared with
        // manager.scenes. The comparison is by identity, not by content.
        return s;
    }

    // Declared before the manager, so it is destroyed after it and scenes released by the manager
    // still refer to a live journal.
    Journal journal;
    SceneManager manager;
};

TEST_F(SceneTest, PushLoadsOnceAndEntersBeforeTheSceneIsOnTop) {
    auto a = make("A");
    // Set beforehand to show that pushing clears it; otherwise a scene that had once left would
    // start leaving again at once.
    a->exiting = true;
    manager.pushScene(a);
    EXPECT_EQ(journal, (Journal{"A:load", "A:enter"}));
    EXPECT_FALSE(a->wasOnStackInLoad);
    EXPECT_FALSE(a->wasOnStackInEnter);
    EXPECT_EQ(a->manager, &manager);
    EXPECT_TRUE(a->loaded);
    EXPECT_FALSE(a->exiting);
    EXPECT_EQ(a->state, SceneState::Hidden);
    EXPECT_EQ(a->transitionPosition, 0.0);
    EXPECT_EQ(a->coverLevel, 0);
    EXPECT_EQ(manager.top(), a);

    // Pushed again: entered again but not loaded again; its position is kept.
    manager.removeScene(a);
    // A value that neither a fresh start nor a finished transition would give, so it shows that
    // the push leaves the position alone.
    a->transitionPosition = 0.5;
    journal.clear();
    manager.pushScene(a);
    EXPECT_EQ(journal, (Journal{"A:enter"}));
    EXPECT_EQ(a->transitionPosition, 0.5);

    // This form builds the scene from the arguments and returns it with its own type.
    std::shared_ptr<TestScene> b = manager.pushScene<TestScene>("B", journal);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(manager.scenes, stackOf({a, b}));
    EXPECT_EQ(b->manager, &manager);
    EXPECT_EQ(count("B:load"), 1);

    manager.pushScene(nullptr);
    EXPECT_EQ(manager.scenes.size(), 2u);
}

TEST_F(SceneTest, InsertPutsTheSceneBelowOthersAndClampsPastTheTop) {
    auto top = make("Top");
    manager.pushScene(top);
    auto low = make("Low");
    auto mid = make("Mid");
    auto past = make("Past");
    journal.clear();
    // Indexes count from the bottom. The stack grows from Top to Low, Top, then to Low, Mid, Top;
    // 99 is past the end and puts Past on top.
    manager.insertScene(0, low);
    manager.insertScene(1, mid);
    manager.insertScene(99, past);
    manager.insertScene(0, nullptr);
    EXPECT_EQ(journal, (Journal{"Low:load", "Low:enter", "Mid:load", "Mid:enter", "Past:load",
                                "Past:enter"}));
    EXPECT_EQ(manager.scenes, stackOf({low, mid, top, past}));
    EXPECT_EQ(low->manager, &manager);

    // A scene pushed while an inserted one loads sits above it, wherever the insert lands.
    auto pushed = make("Pushed");
    struct PushingScene : TestScene {
        using TestScene::TestScene;
        std::shared_ptr<Scene> toPush;
        // Uses the manager already, so it must be set before load is called. The push finishes
        // before the outer insert has placed its own scene.
        void load() override { manager->pushScene(toPush); }
    };
    auto pushing = std::make_shared<PushingScene>("Pushing", journal);
    pushing->toPush = pushed;
    manager.insertScene(0, pushing);
    EXPECT_EQ(manager.scenes, stackOf({pushing, low, mid, top, past, pushed}));
}

TEST_F(SceneTest, UpdatesFromTheTopAndDrawsVisibleScenesFromTheBottom) {
    auto a = make("A"), b = make("B"), c = make("C");
    for (auto& s : {a, b, c}) {
        s->popup = true; // popups leave the scenes below visible
        manager.pushScene(s);
    }
    journal.clear();
    step();
    EXPECT_EQ(journal,
              (Journal{"C:update", "C:shown", "B:update", "B:shown", "A:update", "A:shown"}));
    journal.clear();
    manager.draw(0.0);
    EXPECT_EQ(journal, (Journal{"A:draw", "B:draw", "C:draw"}));

    // Plain scenes cover what is below; with an off-time of 0 those are hidden at once.
    for (auto& s : {a, b, c}) {
        s->popup = false;
    }
    // Hiding is decided in update, so without this step draw would still show all three.
    step();
    journal.clear();
    manager.draw(0.0);
    EXPECT_EQ(journal, (Journal{"C:draw"}));
    EXPECT_EQ(a->state, SceneState::Hidden);
    EXPECT_EQ(b->state, SceneState::Hidden);
}

TEST_F(SceneTest, FocusAndCoverFromTheSceneAbove) {
    struct Case {
        const char* what;
        bool upperPopup, upperPassive, gameHasFocus;
        bool upperInput, lowerInput, lowerOtherHasFocus, lowerCovered;
        SceneState lowerState;
    };
    // A popup takes the focus but does not cover; a passive scene does neither, so input reaches
    // the lower one. Without game focus neither scene gets input, and the lower one is told that
    // something else has the focus even under a passive scene.
    const Case cases[] = {
        {"plain upper", false, false, true, true, false, true, true, SceneState::Hidden},
        {"popup upper", true, false, true, true, false, true, false, SceneState::Active},
        {"passive upper", false, true, true, false, true, false, false, SceneState::Active},
        {"plain upper, unfocused", false, false, false, false, false, true, true,
         SceneState::Hidden},
        {"popup upper, unfocused", true, false, false, false, false, true, false,
         SceneState::Active},
        {"passive upper, unfocused", false, true, false, false, false, true, false,
         SceneState::Active},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneManager stack;
        journal.clear();
        auto lower = make("L"), upper = make("U");
        stack.pushScene(lower);
        // The lower scene comes on alone first, so that a Hidden result later is due to the upper
        // one.
        stack.update(true, 0.125);
        ASSERT_EQ(lower->state, SceneState::Active);
        upper->popup = c.upperPopup;
        upper->passive = c.upperPassive;
        stack.pushScene(upper);
        stack.update(c.gameHasFocus, 0.125); // the upper scene comes on
        // The first update only brought the upper scene on. Input depends on the state before an
        // update, so the calls are counted from the second one.
        journal.clear();
        stack.update(c.gameHasFocus, 0.125);
        EXPECT_EQ(count("U:input"), c.upperInput ? 1 : 0);
        EXPECT_EQ(count("L:input"), c.lowerInput ? 1 : 0);
        EXPECT_EQ(lower->lastOtherHasFocus, c.lowerOtherHasFocus);
        EXPECT_EQ(lower->otherHasFocus, c.lowerOtherHasFocus);
        EXPECT_EQ(lower->lastCovered, c.lowerCovered);
        EXPECT_EQ(lower->state, c.lowerState);
        EXPECT_EQ(upper->state, SceneState::Active);
    }
}

TEST_F(SceneTest, OnlyAnActiveSceneTakesInputAndOnlyWithFocus) {
    auto a = make("A");
    // 0.125 / 0.25 moves the position by half a step's worth, so the scene is Active after two
    // steps.
    a->transitionOnTime = 0.25;
    manager.pushScene(a);
    step(); // Hidden before the update: no input yet
    step(); // TransitionOn before the update: still no input
    EXPECT_EQ(count("A:input"), 0);
    EXPECT_EQ(a->state, SceneState::Active);
    step(false);
    EXPECT_EQ(count("A:input"), 0);
    // The unfocused step still updates the scene; it holds back just the input.
    EXPECT_EQ(count("A:update"), 3);
    step();
    EXPECT_EQ(count("A:input"), 1);
}

TEST_F(SceneTest, TransitionsOnAndOffWhenCoveredAndUncovered) {
    auto a = make("A");
    a->transitionOnTime = 0.5;
    a->transitionOffTime = 0.25;
    manager.pushScene(a);
    // 0.125 / 0.5 adds a quarter per step, so the fourth step reaches 1.0 and makes the scene
    // Active.
    for (double expected : {0.25, 0.5, 0.75}) {
        step();
        EXPECT_EQ(a->state, SceneState::TransitionOn);
        EXPECT_EQ(a->transitionPosition, expected);
    }
    step();
    EXPECT_EQ(a->state, SceneState::Active);
    EXPECT_EQ(a->transitionPosition, 1.0);
    step();
    EXPECT_EQ(count("A:shown"), 1) << "onShown runs once per showing";

    auto b = make("B");
    manager.pushScene(b);
    step();
    EXPECT_EQ(a->state, SceneState::TransitionOff);
    // Going off uses its own time: 0.125 / 0.25 takes half away in one step.
    EXPECT_EQ(a->transitionPosition, 0.5);
    journal.clear();
    manager.draw(0.0);
    EXPECT_EQ(journal, (Journal{"A:draw", "B:draw"})) << "a scene going off is still drawn";
    for (int i = 0; i < 10; ++i) {
        step();
    }
    EXPECT_EQ(a->state, SceneState::Hidden);
    EXPECT_EQ(a->transitionPosition, 0.0);
    EXPECT_EQ(count("A:leave"), 0) << "a covered scene is never removed";
    EXPECT_EQ(manager.scenes, stackOf({a, b}));

    // The scene above leaves; in the step it is removed it still covers.
    b->exiting = true;
    // Emptied here, so the single "A:shown" counted at the end belongs to the second showing.
    journal.clear();
    step();
    EXPECT_EQ(count("B:leave"), 1);
    EXPECT_EQ(manager.scenes, stackOf({a}));
    EXPECT_TRUE(a->lastCovered);
    EXPECT_EQ(a->state, SceneState::Hidden);
    // A starts from 0 again and needs four quarters to be fully on.
    for (int i = 0; i < 4; ++i) {
        step();
    }
    EXPECT_EQ(a->state, SceneState::Active);
    EXPECT_EQ(count("A:shown"), 1) << "shown again once uncovered";
}

TEST_F(SceneTest, ExitingSceneIsRemovedWhenFullyOffAndThenDestroyed) {
    // Weak pointers watch the scenes without keeping them alive, so expiry shows that the manager
    // has let go of them.
    std::weak_ptr<TestScene> slow, quick;
    {
        auto a = make("A"), b = make("B");
        a->transitionOffTime = 0.25;
        b->popup = true; // so that A comes fully on first
        manager.pushScene(a);
        manager.pushScene(b);
        slow = a;
        quick = b;
    } // the stack holds the only references now
    step();
    slow.lock()->exiting = true;
    quick.lock()->exiting = true;
    journal.clear();

    // A goes from 1.0 to 0.5 in this step and reaches 0 in the next, where it is removed.
    step();
    // Off-time 0: removed in its first exiting update.
    EXPECT_TRUE(quick.expired());
    EXPECT_EQ(count("B:leave"), 1);
    ASSERT_FALSE(slow.expired());
    EXPECT_EQ(slow.lock()->state, SceneState::TransitionOff);
    EXPECT_EQ(slow.lock()->transitionPosition, 0.5);
    EXPECT_EQ(count("A:leave"), 0);

    step();
    EXPECT_EQ(count("A:leave"), 1);
    // Expired as soon as update returns, so no list used for the walk may hold on to a removed
    // scene.
    EXPECT_TRUE(slow.expired());
    EXPECT_TRUE(manager.scenes.empty());
}

TEST_F(SceneTest, RemoveSceneKeepsOrderAndAlwaysLeaves) {
    auto a = make("A"), b = make("B"), c = make("C"), d = make("D");
    manager.pushScene(a);
    manager.pushScene(b);
    manager.pushScene(c);
    manager.pushScene(b); // on the stack twice
    journal.clear();
    // One call takes out both entries, yet leave runs once.
    manager.removeScene(b);
    EXPECT_EQ(manager.scenes, stackOf({a, c}));
    EXPECT_EQ(journal, (Journal{"B:leave"}));
    EXPECT_EQ(b->manager, nullptr);

    // Not on the stack: leave still runs and the manager is cleared.
    d->manager = &manager;
    manager.removeScene(d);
    EXPECT_EQ(count("D:leave"), 1);
    EXPECT_EQ(d->manager, nullptr);
    EXPECT_EQ(manager.scenes, stackOf({a, c}));

    manager.removeScene(nullptr);
    EXPECT_EQ(manager.scenes.size(), 2u);
}

TEST_F(SceneTest, ChangesDuringTheWalkWaitForTheNextStep) {
    auto a = make("A"), b = make("B"), pushed = make("P");
    manager.pushScene(a);
    manager.pushScene(b);
    // B pushes a new scene and removes the one below it during its first update.
    bool done = false;
    b->afterUpdate = [&] {
        if (!done) {
            done = true;
            manager.pushScene(pushed);
            manager.removeScene(a);
        }
    };
    journal.clear();
    step();
    // The walk keeps to the scenes that were there when the step began. A is updated although B
    // has just removed it, and P is loaded and entered but has to wait for its first update.
    EXPECT_EQ(journal,
              (Journal{"B:update", "B:shown", "P:load", "P:enter", "A:leave", "A:update"}));
    EXPECT_EQ(manager.scenes, stackOf({b, pushed}));
    EXPECT_EQ(pushed->state, SceneState::Hidden);

    journal.clear();
    step();
    EXPECT_EQ(journal.front(), "P:update");
    EXPECT_EQ(count("A:update"), 0);
    EXPECT_TRUE(b->lastCovered);
    // The callback refers to locals of this test, while the fixture's manager keeps B alive beyond
    // them.
    b->afterUpdate = nullptr;
}

TEST_F(SceneTest, ClearTakesEveryoneOffFromTheTop) {
    auto a = make("A"), b = make("B");
    manager.pushScene(a);
    manager.pushScene(b);
    journal.clear();
    manager.clear();
    // The top scene leaves first, the reverse of the order in which they were pushed.
    EXPECT_EQ(journal, (Journal{"B:leave", "A:leave"}));
    EXPECT_TRUE(manager.scenes.empty());
    EXPECT_EQ(a->manager, nullptr);
}

TEST_F(SceneTest, DestroyedManagerLeavesNoDanglingPointer) {
    auto a = make("A");
    {
        SceneManager local;
        local.pushScene(a);
        EXPECT_EQ(a->manager, &local);
    }
    // The test still holds A after its manager is gone, so the plain pointer back must have been
    // cleared.
    EXPECT_EQ(a->manager, nullptr);
}

} // namespace
