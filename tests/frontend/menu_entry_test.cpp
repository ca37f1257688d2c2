// The entries of the menu framework on their own: stepping numbers and switches with their
// sounds and handlers, the texts they build, the handler rules of the template, and the entry
// layouts of the option pages, the alert and the pause menu.
#include "frontend/alert_scene.h"
#include "frontend/menu_scene.h"
#include "frontend/option_page.h"
#include "frontend/pause_scenes.h"
#include "tests/frontend/frontend_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace fetest;

// Which of the two names is expected depends on the direction pressed, not on whether the value
// went up or down. They are compared with the names soundsOf() reads from the started voices.
const std::string kLeftSound = "audio/menuselect3.wav";
const std::string kRightSound = "audio/menuselect4.wav";

class MenuEntryTest : public FrontendTest {
protected:
    // The tests here drive entries directly or push their own pages, so the boot scenes are taken
    // off the stack first. Finished voices are reaped here because soundsOf(), unlike step(), does
    // no reaping of its own.
    void SetUp() override {
        FrontendTest::SetUp();
        clearStack();
        game->audio->reapFinishedVoices();
    }

    // Runs one entry operation and returns the sounds it started.
    template <class F>
    std::vector<std::string> soundsOf(F&& operation) {
        AudioSystem& audio = *game->audio;
        // The voices playing now are the baseline. New ones are appended, so with 2 playing,
        // whatever sits at index 2 or later was started by the operation. This holds only while
        // the operation removes no voice, since a removal would shift new voices below the
        // baseline and hide them.
        const std::size_t before = audio.activeVoices.size();
        operation();
        std::vector<std::string> started;
        std::size_t i = 0;
        for (const AudioSystem::ActiveVoice& v : audio.activeVoices)
            if (i++ >= before && v.sound)
                started.push_back(v.sound->name);
        return started;
    }

    // Stands in as the owner the entries are constructed with and is never pushed on the stack. As
    // a fixture member it outlives the entries, which are locals of the test bodies.
    MenuScene menu;
};

// Each row presses one direction once on a fresh entry. Without wrap a step past the end stops at
// the end: 3 - 5 gives 0. With wrap it lands on the opposite end and the excess is not carried
// over: 98 + 5 gives 0, not 2. A value already at the end without wrap counts as no step at all.
TEST_F(MenuEntryTest, IntEntryStepsClampsOrWrapsWithItsSoundsAndHandlers) {
    struct Case {
        int min, max, step, value;
        bool wrap;
        bool right;
        int expected;
        bool acts; // setter, sound and handler run
    } cases[] = {
        {0, 100, 5, 50, false, true, 55, true},
        {0, 100, 5, 98, false, true, 100, true}, // clamped, not 103
        {0, 100, 5, 100, false, true, 100, false},
        {0, 100, 5, 100, true, true, 0, true},
        {0, 100, 5, 98, true, true, 0, true},
        {0, 100, 5, 3, false, false, 0, true},
        {0, 100, 5, 0, false, false, 0, false},
        {0, 100, 5, 0, true, false, 100, true},
        {-2, 2, 1, -1, false, false, -2, true},
        {INT_MIN, INT_MAX, INT_MAX, INT_MAX - 1, false, true, INT_MAX, true}, // no overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.value << (c.right ? " right" : " left") << " wrap " << c.wrap);
        AdjustIntEntry entry(&menu, "MAINMENU_PLAY", "PROBE");
        entry.minimum = c.min;
        entry.maximum = c.max;
        entry.step = c.step;
        entry.value = c.value;
        entry.wrap = c.wrap;
        std::vector<int> set;
        std::vector<std::string> handled;
        entry.setter = [&](int v) { set.push_back(v); };
        // The handler records the value it sees, so "R55" for the first row proves that the new
        // value is stored before the handler runs.
        entry.rightHandler = [&](AdjustIntEntry& e) {
            handled.push_back("R" + std::to_string(e.value));
        };
        entry.leftHandler = [&](AdjustIntEntry& e) {
            handled.push_back("L" + std::to_string(e.value));
        };
        const auto sounds = soundsOf([&] { c.right ? entry.onRight() : entry.onLeft(); });
        EXPECT_EQ(entry.value, c.expected);
        if (c.acts) {
            // Comparing whole vectors also checks the counts: one setter call, one sound and one
            // handler of the pressed side.
            EXPECT_EQ(set, std::vector<int>{c.expected});
            EXPECT_EQ(sounds, std::vector<std::string>{c.right ? kRightSound : kLeftSound});
            EXPECT_EQ(handled,
                      std::vector<std::string>{(c.right ? "R" : "L") + std::to_string(c.expected)});
            // No refresh() is called here, so the step itself must have rebuilt the text.
            EXPECT_EQ(entry.displayText, "PLAY: " + std::to_string(c.expected));
        } else {
            // A blocked step is silent: right at 100 without wrap must leave no trace besides the
            // unchanged value.
            EXPECT_TRUE(set.empty());
            EXPECT_TRUE(sounds.empty());
            EXPECT_TRUE(handled.empty());
        }
    }
}

TEST_F(MenuEntryTest, BoolEntrySwitchesOnRightOffLeftAndTogglesWithWrap) {
    // The columns read value, wrap, right, expected, acts. Without wrap, right only switches on
    // and left only switches off, so right on a switch that is already on does nothing. With wrap
    // either direction flips the value.
    struct Case {
        bool value, wrap, right;
        bool expected, acts;
    } cases[] = {
        {false, false, true, true, true},  {true, false, true, true, false},
        {true, false, false, false, true}, {false, false, false, false, false},
        {true, true, true, false, true},   {false, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.value << (c.right ? " right" : " left") << " wrap " << c.wrap);
        AdjustBoolEntry entry(&menu, "MAINMENU_PLAY", "PROBE");
        entry.value = c.value;
        entry.wrap = c.wrap;
        // The setter of a switch takes an int, so on and off arrive as 1 and 0.
        std::vector<int> set;
        int handled = 0;
        entry.setter = [&](int v) { set.push_back(v); };
        entry.rightHandler = [&](AdjustBoolEntry&) { ++handled; };
        entry.leftHandler = [&](AdjustBoolEntry&) { ++handled; };
        const auto sounds = soundsOf([&] { c.right ? entry.onRight() : entry.onLeft(); });
        EXPECT_EQ(entry.value, c.expected);
        EXPECT_EQ(set.size(), c.acts ? 1u : 0u);
        EXPECT_EQ(handled, c.acts ? 1 : 0);
        EXPECT_EQ(sounds.size(), c.acts ? 1u : 0u);
        if (c.acts) {
            EXPECT_EQ(set.front(), c.expected ? 1 : 0);
            // The sound follows the key: the row that wraps from on to off with right still
            // expects the right sound.
            EXPECT_EQ(sounds.front(), c.right ? kRightSound : kLeftSound);
            EXPECT_EQ(entry.displayText, c.expected ? "PLAY: YES" : "PLAY: NO");
        }
    }
}

TEST_F(MenuEntryTest, RefreshReadsTheGetterAndBuildsTheTextEvenWhenDisabled) {
    AdjustIntEntry number(&menu, "MAINMENU_OPTIONS", "PROBE");
    number.enabled = false;
    number.getter = [] { return 35; };
    number.refresh();
    EXPECT_EQ(number.value, 35);
    EXPECT_EQ(number.displayText, "OPTIONS: 35");
    // Only the part after the label is replaced; "OPTIONS: " stays.
    number.setValueText("FULL");
    EXPECT_EQ(number.displayText, "OPTIONS: FULL");

    AdjustBoolEntry flag(&menu, "MAINMENU_OPTIONS", "PROBE");
    flag.getter = [] { return 0; };
    flag.refresh();
    EXPECT_FALSE(flag.value);
    EXPECT_EQ(flag.displayText, "OPTIONS: NO");

    // An unknown text key gives a visible marker instead of an empty text. troubleInLog() searches
    // the log for the same marker.
    TextEntry missing(&menu, "NO_SUCH_KEY_ANYWHERE", "PROBE");
    EXPECT_EQ(missing.text, "!!MISSING KEY!!");
}

TEST_F(MenuEntryTest, DisabledEntriesStillStepButRunNoHandlers) {
    AdjustIntEntry number(&menu, "MAINMENU_PLAY", "PROBE");
    number.enabled = false;
    int handled = 0;
    int set = 0;
    number.setter = [&](int) { ++set; };
    number.rightHandler = [&](AdjustIntEntry&) { ++handled; };
    number.acceptHandler = [&](AdjustIntEntry&) { ++handled; };
    const auto sounds = soundsOf([&] {
        number.onRight();
        number.onAccept();
    });
    // Range, step and start value are left at their defaults, and one press to the right from
    // there gives 5.
    EXPECT_EQ(number.value, 5);
    // Being disabled holds back the right and accept handlers but not the setter, so the new value
    // still reaches its target. The single sound below belongs to the step; the accept adds none.
    EXPECT_EQ(set, 1);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(sounds, std::vector<std::string>{kRightSound});

    TextEntry text(&menu, "OK", "PROBE");
    int calls = 0;
    text.acceptHandler = [&](TextEntry&) { ++calls; };
    text.leftHandler = [&](TextEntry&) { ++calls; };
    text.rightHandler = [&](TextEntry&) { ++calls; };
    text.enabled = false;
    text.onAccept();
    text.onLeft();
    text.onRight();
    EXPECT_EQ(calls, 0);
    // The same three calls now count, which shows that the zero above came from the flag and not
    // from handlers that were never reached.
    text.enabled = true;
    text.onAccept();
    text.onLeft();
    text.onRight();
    EXPECT_EQ(calls, 3);
}

TEST_F(MenuEntryTest, AdjustEntriesAreWhiteWhenSelectedAndGreyOtherwise) {
    AdjustIntEntry number(&menu, "OK", "PROBE");
    StringEntry line(&menu, "1280 X 720");
    // The number entry has the same two colours whether enabled or not, while the string entry has
    // a separate pair for each state, so both are run through all four combinations.
    for (bool enabled : {true, false}) {
        number.enabled = line.enabled = enabled;
        number.update(kStep, true);
        EXPECT_EQ(number.color, 0xFFFFFFFFu);
        number.update(kStep, false);
        EXPECT_EQ(number.color, 0xFF808080u);
        line.update(kStep, true);
        EXPECT_EQ(line.color, enabled ? 0xFFFFFFFFu : 0xFFC37100u);
        line.update(kStep, false);
        EXPECT_EQ(line.color, enabled ? 0xFF797979u : 0xFF794100u);
    }
}

// A page of n identical entries for measuring the layout, which also records how its cancel hook
// is run. With n = 0 it starts empty, so a test can add a back entry alone.
class ColumnPage : public BasicOptionsScene {
public:
    explicit ColumnPage(int n) {
        for (int i = 0; i < n; ++i)
            addEntry<TextEntry>("OK", "PROBE");
    }
    // Records each run of the cancel hook and whether the page was already closing then.
    void onCancel() override {
        ++cancels;
        exitingAtCancel = exiting;
    }
    int cancels = 0;
    // Starts as true so that a false read later can only come from a run of the hook.
    bool exitingAtCancel = true;
};

std::vector<float> ys(const MenuScene& menu) {
    std::vector<float> out;
    for (const auto& e : menu.entries)
        out.push_back(e->position.y);
    return out;
}

TEST_F(MenuEntryTest, OptionPagesCentreOneColumnOnTheMiddleLine) {
    // Rows are 14 apart and centred on y = 105, so the first sits at 105 - 7 * (n - 1): 84 for
    // four entries, 70 for six. An even count leaves the middle line between two rows.
    const struct {
        int n;
        std::vector<float> y;
    } cases[] = {
        {1, {105.0f}},
        {4, {84.0f, 98.0f, 112.0f, 126.0f}},
        {5, {77.0f, 91.0f, 105.0f, 119.0f, 133.0f}},
        {6, {70.0f, 84.0f, 98.0f, 112.0f, 126.0f, 140.0f}},
    };
    for (const auto& c : cases) {
        auto page = game->sceneManager.pushScene<ColumnPage>(c.n);
        EXPECT_EQ(page->coverLevel, 20);
        EXPECT_TRUE(page->cancelAllowed);
        EXPECT_FALSE(page->wrap);
        step();
        EXPECT_EQ(ys(*page), c.y) << c.n << " entries";
        for (const auto& e : page->entries)
            EXPECT_EQ(e->position.x, 80.0f);
        // Taken off again so that the next case's page does not lie on top of this one.
        game->sceneManager.removeScene(page);
    }

    // The two back-entry handlers close the page; cancelAndClosePage runs the page's cancel hook
    // once, before the page starts closing, and closePage does not run it.
    auto page = game->sceneManager.pushScene<ColumnPage>(0);
    TextEntry* back = page->addPageBackEntry();
    back->acceptHandler = cancelAndClosePage;
    back->onAccept();
    EXPECT_TRUE(page->exiting);
    EXPECT_EQ(page->cancels, 1);
    EXPECT_FALSE(page->exitingAtCancel);
    // Reset by hand, or the flag left by the first handler would make the check on closePage pass
    // whatever it did.
    page->exiting = false;
    back->acceptHandler = closePage;
    back->onAccept();
    EXPECT_TRUE(page->exiting);
    EXPECT_EQ(page->cancels, 1);
}

TEST_F(MenuEntryTest, AlertAndPauseLayoutsCentreTheirEntries) {
    auto alert = game->sceneManager.pushScene<AlertScene>("MUSICTEST_UNLOCK");
    step();
    ASSERT_EQ(alert->entries.size(), 1u);
    EXPECT_EQ(alert->entries[0]->position, glm::vec2(280.0f, 137.0f));
    game->sceneManager.removeScene(alert);

    game->resetRunState();
    auto pause = game->sceneManager.pushScene<PauseScene>(nullptr);
    step();
    // Three rows with the same spacing of 14 around 105 as on the option pages, but in a column at
    // x = 140 instead of 80.
    EXPECT_EQ(ys(*pause), (std::vector<float>{91.0f, 105.0f, 119.0f}));
    EXPECT_EQ(pause->entries[0]->position.x, 140.0f);
}

} // namespace
