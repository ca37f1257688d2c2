// The list-menu framework driven through the keyboard: selection with key repeat, wrap-around,
// the two layouts, accept and cancel (with the confirm/cancel swap), disabled entries and the
// menu sounds, entry colours and the language check.
#include "frontend/menu_scene.h"
#include "tests/frontend/frontend_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace fetest;

// A probe menu is pushed on a cleared stack, the tests change the keyboard state and step the
// game, and the result is read back from the menu. Hooks and entry handlers append to one shared
// log, so comparing it with a full list checks the order of calls and also that nothing else ran.
// The loops push a fresh menu for each case, which gives each case an empty log. State outside the
// menu, such as the confirm/cancel swap, outlives a case and has to be put back by the test that
// changed it.
const std::string kInvalid = "audio/menuinvalid.wav";

// Records every hook and accept in order.
class ProbeMenu : public MenuScene {
public:
    // The handlers capture the entry's index by value, so the log tells which entry reacted:
    // "left1" comes from the second entry. A count of 0 gives a menu without entries, which the
    // empty-menu and popup tests use.
    explicit ProbeMenu(int count) {
        for (int i = 0; i < count; ++i) {
            TextEntry* e = addEntry<TextEntry>("OK", "PROBE");
            e->acceptHandler = [this, i](TextEntry&) {
                log.push_back("accept" + std::to_string(i));
            };
            e->leftHandler = [this, i](TextEntry&) { log.push_back("left" + std::to_string(i)); };
            e->rightHandler = [this, i](TextEntry&) { log.push_back("right" + std::to_string(i)); };
        }
    }
    void onLanguageChanged() override { log.push_back("language"); }
    void onEntryAccepted() override { log.push_back("accepted"); }
    // The number follows the role of the press, not the key: 0 moves to the previous entry, 1 to
    // the next, 2 goes with an entry's right handler and 3 with its left. In layout 1 the left key
    // therefore logs "nav0".
    void onNavigate(std::int32_t direction) override {
        log.push_back("nav" + std::to_string(direction));
    }
    // This override just records the call, yet a cancelled menu still ends up exiting, so closing
    // does not depend on what the hook does.
    void onCancel() override { log.push_back("cancel"); }

    std::vector<std::string> log;
};

class MenuSceneTest : public FrontendTest {
protected:
    // The stack is cleared first so that no menu of an earlier case receives the keys. The
    // returned pointer keeps the menu and its log readable even after the scene has left the
    // stack.
    std::shared_ptr<ProbeMenu> push(int count) {
        clearStack();
        auto menu = game->sceneManager.pushScene<ProbeMenu>(count);
        step(); // fully shown (no fade)
        EXPECT_EQ(menu->state, qel::SceneState::Active);
        return menu;
    }
};

// At 60 steps a second the 0.4 s delay is 24 steps and the 0.1 s interval is 6. With the first
// move on step 1, the others fall near steps 25, 31 and 37, so 28 steps give entry 2, 35 give 3
// and 45 give 4.
TEST_F(MenuSceneTest, HeldDownStepsAtOnceThenAfterTheDelayThenEveryIntervalAndStopsAtTheEnd) {
    auto menu = push(5);
    keyboard.keys[kDown] = 1;
    // Selection after each number of held steps (60 steps a second; points next to a boundary
    // are avoided, as the timer may need one step more for rounding): once at once, again after
    // 0.4 s, then every 0.1 s.
    const struct {
        int steps;
        std::uint32_t selected;
    } expected[] = {{1, 1}, {20, 1}, {28, 2}, {30, 2}, {35, 3}, {45, 4}, {80, 4}};
    int done = 0;
    for (const auto& e : expected) {
        // The table holds totals since the key went down, so just the difference is run: from 1 to
        // 20 that is 19 more steps.
        steps(e.steps - done);
        done = e.steps;
        EXPECT_EQ(menu->selected, e.selected) << "after " << e.steps << " steps";
    }
    // Four moves, no further onNavigate at the last entry.
    EXPECT_EQ(menu->log, (std::vector<std::string>{"nav1", "nav1", "nav1", "nav1"}));

    // Letting go resets the repeat: the next press acts at once.
    keyboard.keys[kDown] = 0;
    step();
    keyboard.keys[kUp] = 1;
    step();
    EXPECT_EQ(menu->selected, 3u);
    keyboard.keys[kUp] = 0;
    step();
    tap(kUp);
    EXPECT_EQ(menu->selected, 2u);
}

// With three entries and wrap on, up from 0 lands on 2 and down from 2 lands on 0. With wrap off
// the selection stays and onNavigate is not called either, so a hook may take the call as a real
// move.
TEST_F(MenuSceneTest, WrapDecidesWhatHappensPastEitherEnd) {
    struct Case {
        bool wrap;
        int key;
        std::uint32_t from, to;
        std::vector<std::string> log;
    } cases[] = {
        {true, kUp, 0, 2, {"nav0"}},
        {true, kDown, 2, 0, {"nav1"}},
        {false, kUp, 0, 0, {}},
        {false, kDown, 2, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wrap " << c.wrap << " key " << c.key);
        auto menu = push(3);
        menu->wrap = c.wrap;
        menu->selected = c.from;
        tap(c.key);
        EXPECT_EQ(menu->selected, c.to);
        EXPECT_EQ(menu->log, c.log);
    }
}

// Layout 0 moves with up and down and hands left and right to the entry. Layout 1 exchanges the
// axes: left and right move, down acts as left and up as right. A value such as 5 matches neither,
// so directions do nothing. Starting on the middle of three entries leaves room to move both ways
// without reaching an end.
TEST_F(MenuSceneTest, LayoutsMapTheDirections) {
    struct Case {
        std::int32_t layout;
        int key;
        std::uint32_t selected;
        std::vector<std::string> log;
    } cases[] = {
        {0, kLeft, 1, {"nav3", "left1"}},
        {0, kRight, 1, {"nav2", "right1"}},
        {1, kLeft, 0, {"nav0"}},
        {1, kRight, 2, {"nav1"}},
        {1, kDown, 1, {"nav3", "left1"}},
        {1, kUp, 1, {"nav2", "right1"}},
        {5, kDown, 1, {}},
        {5, kRight, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " key " << c.key);
        auto menu = push(3);
        menu->layout = c.layout;
        menu->selected = 1;
        tap(c.key);
        EXPECT_EQ(menu->selected, c.selected);
        EXPECT_EQ(menu->log, c.log);
    }
}

TEST_F(MenuSceneTest, ConfirmAndCancelFollowTheSwapAndStartAlwaysAccepts) {
    struct Case {
        bool swap;
        int key;
        bool accepts;
        bool cancels;
    } cases[] = {
        {false, kAccept, true, false}, {false, kCancel, false, true}, {true, kAccept, false, true},
        {true, kCancel, true, false},  {false, kStart, true, false},  {true, kStart, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "swap " << c.swap << " key " << c.key);
        auto menu = push(2);
        // The swap lives in the shared input state rather than in the menu, so it has to be reset
        // at the end of the pass or it would carry over into the next case.
        Input::instance().players[0].swapConfirmCancel = c.swap;
        keyboard.keys[c.key] = 1;
        step();
        keyboard.keys[c.key] = 0;
        std::vector<std::string> want;
        // The menu's own hook runs before the entry's handler, hence "accepted" ahead of
        // "accept0".
        if (c.accepts)
            want = {"accepted", "accept0"};
        if (c.cancels)
            want = {"cancel"};
        EXPECT_EQ(menu->log, want);
        EXPECT_EQ(menu->exiting, c.cancels);
        Input::instance().players[0].swapConfirmCancel = false;
    }
}

// An accepted press uses up the whole step, so the direction held with it is not even looked at
// and its repeat timer stays untouched.
TEST_F(MenuSceneTest, AcceptWinsOverAHeldDirectionInTheSameStep) {
    auto menu = push(3);
    keyboard.keys[kDown] = 1;
    keyboard.keys[kAccept] = 1;
    step();
    EXPECT_EQ(menu->selected, 0u);
    EXPECT_EQ(menu->log, (std::vector<std::string>{"accepted", "accept0"}));
    // Still held: the direction now acts at once (its repeat was never started).
    keyboard.keys[kAccept] = 0;
    step();
    EXPECT_EQ(menu->selected, 1u);
}

// A refused accept reaches neither onEntryAccepted nor the entry's handler. The menu's onNavigate
// hook still runs for left and right, because it belongs to the menu and not to the disabled
// entry.
TEST_F(MenuSceneTest, ADisabledEntryRefusesAcceptWithTheInvalidSoundAndRunsNoHandler) {
    auto menu = push(2);
    menu->entries[0]->enabled = false;
    const std::vector<std::string> sounds = tap(kAccept);
    EXPECT_EQ(sounds, std::vector<std::string>{kInvalid});
    EXPECT_TRUE(menu->log.empty());
    // Left and right reach the menu hook, not the disabled entry's handlers.
    tap(kRight);
    tap(kLeft);
    EXPECT_EQ(menu->log, (std::vector<std::string>{"nav2", "nav3"}));
    // Moving the selection plays nothing.
    EXPECT_TRUE(tap(kDown).empty());
    // An enabled entry is accepted without any sound from the framework; a page that wants one has
    // to play it itself.
    EXPECT_EQ(tap(kAccept), std::vector<std::string>{});
    EXPECT_EQ(menu->log.back(), "accept1");
}

TEST_F(MenuSceneTest, ASelectionPastTheEntriesIsHeldToTheLastOne) {
    // A page may drop entries after the selection was made.
    auto menu = push(3);
    // The index is brought into range when input is handled, before the entry is looked up: 7 with
    // three entries becomes 2, and entry 2 is the one accepted.
    menu->selected = 7;
    tap(kAccept);
    EXPECT_EQ(menu->selected, 2u);
    EXPECT_EQ(menu->log, (std::vector<std::string>{"accepted", "accept2"}));
    menu->selected = 9;
    tap(kRight);
    EXPECT_EQ(menu->log.back(), "right2");
}

TEST_F(MenuSceneTest, CancelHonouredOnlyWhenAllowedAndAnEmptyMenuIgnoresEverythingElse) {
    auto empty = push(0);
    // None of these keys may reach for the selected entry, since there is none. Cancel needs no
    // entry and so still works.
    for (int key : {kDown, kUp, kLeft, kRight, kAccept, kStart})
        tap(key);
    EXPECT_TRUE(empty->log.empty());
    EXPECT_FALSE(empty->exiting);
    tap(kCancel);
    EXPECT_EQ(empty->log, std::vector<std::string>{"cancel"});
    EXPECT_TRUE(empty->exiting);
    // Exiting is just a flag at first; the scene manager needs further steps to take the scene off
    // the stack.
    steps(2);
    EXPECT_EQ(countOnStack<ProbeMenu>(), 0);

    auto locked = push(2);
    locked->cancelAllowed = false;
    tap(kCancel);
    EXPECT_FALSE(locked->exiting);
    EXPECT_TRUE(locked->log.empty());
}

TEST_F(MenuSceneTest, OnlyTheSelectedEntryOfTheFocusedMenuIsDrawnSelected) {
    auto menu = push(3);
    auto* first = static_cast<TextEntry*>(menu->entries[0].get());
    auto* second = static_cast<TextEntry*>(menu->entries[1].get());
    second->enabled = false;
    menu->selected = 1;
    // Colours are worked out during a step, so a change to the selection or the enabled flag shows
    // after the next one. Selected and enabled combine into four colours, and this test visits all
    // four.
    step();
    EXPECT_EQ(first->color, 0xFF797979u);
    EXPECT_EQ(second->color, 0xFFC37100u);
    menu->selected = 0;
    step();
    EXPECT_EQ(first->color, 0xFFFFFFFFu);
    EXPECT_EQ(second->color, 0xFF794100u);

    // A popup over the menu takes the focus: nothing is drawn selected any more.
    auto cover = std::make_shared<ProbeMenu>(0);
    cover->popup = true;
    game->sceneManager.pushScene(cover);
    steps(2);
    EXPECT_EQ(first->color, 0xFF797979u);
    EXPECT_EQ(menu->selected, 0u);
}

TEST_F(MenuSceneTest, EnterRefreshesTextsAndALanguageChangeReachesTheHook) {
    ASSERT_GE(game->l10n->languageCount(), 2u);
    auto menu = push(1);
    auto* entry = static_cast<TextEntry*>(menu->entries[0].get());
    EXPECT_EQ(entry->text, "OK");
    EXPECT_EQ(entry->defaultText, "PROBE");

    game->l10n->currentLanguage = 1;
    step();
    EXPECT_EQ(menu->log, std::vector<std::string>{"language"});
    // Plain entries pick up the language when the menu is pushed again.
    game->sceneManager.removeScene(menu);
    // Pushing the same object again refreshes its texts at once, before any step. The step that
    // follows must not report the language a second time, so the log keeps its single line.
    game->sceneManager.pushScene(menu);
    EXPECT_EQ(entry->text, game->l10n->lookup(1u, "OK"));
    step();
    EXPECT_EQ(menu->log.size(), 1u);
    game->l10n->currentLanguage = 0;
}

TEST_F(MenuSceneTest, SharedEntriesCarryTheirKeysAndNoHandlers) {
    clearStack();
    auto menu = std::make_shared<MenuScene>();
    const struct {
        TextEntry* entry;
        const char* key;
        const char* defaultText;
    } cases[] = {
        {menu->addBackEntry(), "BACK", "BACK TO MAIN MENU"},
        {menu->addPageBackEntry(), "BACK", "BACK"},
        {menu->addConfirmEntry(), "OK", "CONFIRM WARNING"},
        {menu->addExitOptionsEntry(), "BACK", "EXIT OPTIONS"},
        {menu->addNewGameEntry(), "MAINMENU_PLAY", "THE BEGINNING OF THE ZARNOK SAGA"},
    };
    ASSERT_EQ(menu->entries.size(), 5u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.entry->key, c.key);
        EXPECT_EQ(c.entry->defaultText, c.defaultText);
        EXPECT_EQ(c.entry->text, game->text(c.key));
        EXPECT_EQ(c.entry->disabledText, "DISABLED");
        EXPECT_EQ(c.entry->color, 0xFFFFFFFFu);
        EXPECT_EQ(c.entry->shadowColor, 0xFF191414u);
        EXPECT_EQ(c.entry->owner, menu.get());
        EXPECT_FALSE(c.entry->acceptHandler || c.entry->leftHandler || c.entry->rightHandler);
    }
    EXPECT_EQ(troubleInLog(), std::vector<std::string>{});
}

} // namespace
