// The stage list: the stages it offers, the clean normal run each starts, and the five-row
// window that follows the selection.
#include "frontend/stage_select.h"
#include "tests/frontend/page_fixture.h"

namespace {

// Opens the page on a real game, moves or accepts its entries, and reads the outcome from the
// page, the queued stage and the game's run state. Choosing a stage has to leave the last two in
// agreement. The highlight test needs no game: it steps a bare menu entry by hand.
class StageSelectTest : public fe2test::PageTest {};

TEST_F(StageSelectTest, EachStageStartsACleanNormalRunAtThatStage) {
    const char* maps[] = {"maps/intro.lua", "maps/rooftop.lua", "maps/club.lua",
                          "maps/sewer.lua", "maps/factory.lua", "maps/mansion.lua",
                          "maps/office.lua"};
    // The first, a middle and the last stage.
    for (std::uint32_t i : {0u, 4u, 6u}) {
        SCOPED_TRACE(i);
        // Each round starts with an empty stack, so nothing from the round before is taken for
        // this one's page or stage.
        game->sceneManager.clear();
        // Left over from a continued hardcore run.
        RunState& old = *game->runState;
        old.mode = 1;
        old.deaths = 12;
        old.continued = true;
        old.stageTimes[0] = 99.0;
        old.stageBytes[2] = 1;

        auto page = game->sceneManager.pushScene<StageSelectScene>();
        ASSERT_EQ(page->entries.size(), 7u);
        choose(i);
        auto stage = queuedStage();
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->mapName, maps[i]);
        EXPECT_EQ(stage->checkpointIndex, 1);
        // The run is fetched again through the game, so the check holds whether the old object was
        // reset or replaced.
        const RunState& run = *game->runState;
        EXPECT_EQ(run.nextStage, i);
        EXPECT_EQ(run.mode, 0);
        EXPECT_EQ(run.deaths, 0);
        EXPECT_FALSE(run.continued);
        // A value-initialised array is all zeros, so a leftover in any slot fails, not just in the
        // one set above.
        EXPECT_EQ(run.stageTimes, (std::array<double, 7>{}));
        EXPECT_EQ(run.stageBytes, (std::array<std::uint8_t, 7>{}));
    }
}

TEST_F(StageSelectTest, EntriesShowTheLocalisedStageNames) {
    auto page = game->sceneManager.pushScene<StageSelectScene>();
    auto* first = dynamic_cast<StageSelectEntry*>(page->entries[0].get());
    auto* last = dynamic_cast<StageSelectEntry*>(page->entries[6].get());
    // The casts give null for an entry of another type, which must stop the test before the
    // pointers are used.
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->text, game->text("STAGE_CONSTRUCTION"));
    EXPECT_EQ(last->text, game->text("STAGE_FINAL"));
    // The entry holds the bare name; the queued stage has it as "maps/office.lua".
    EXPECT_EQ(last->mapName, "office");
}

TEST_F(StageSelectTest, TheWindowOfFiveRowsFollowsTheSelection) {
    auto page = game->sceneManager.pushScene<StageSelectScene>();
    struct Expect {
        InputAction press;
        std::uint32_t selected;
        std::uint32_t scroll;
    };
    // The scroll changes only when the selection would leave the window. Going up from 6 it stays
    // at 2 while rows 5 to 2 are selected, and drops to 1 only when stage 1 is reached.
    const Expect walk[] =
        {
            {InputAction::MenuDown, 1, 0}, {InputAction::MenuDown, 2, 0},
            {InputAction::MenuDown, 3, 0}, {InputAction::MenuDown, 4, 0},
            {InputAction::MenuDown, 5, 1}, // past the fifth row: stages 2..6 shown
            {InputAction::MenuDown, 6, 2}, // the last stage: nothing more below
            {InputAction::MenuDown, 6, 2}, // no wrap
            {InputAction::MenuUp, 5, 2},   {InputAction::MenuUp, 4, 2},
            {InputAction::MenuUp, 3, 2},   {InputAction::MenuUp, 2, 2},
            {InputAction::MenuUp, 1, 1},   {InputAction::MenuUp, 0, 0},
        };
    for (const Expect& e : walk) {
        press(e.press);
        // Every step builds on the one before, so the walk ends at the first mismatch.
        ASSERT_EQ(page->selected, e.selected);
        ASSERT_EQ(page->scroll, e.scroll);
        // The selected entry is always inside the five rows from y = 122.
        const float y = page->entries[page->selected]->position.y;
        EXPECT_GE(y, 122.0f);
        EXPECT_LE(y, 122.0f + 14.0f * 4);
    }
    // Only the selected entry is highlighted, at once.
    for (std::size_t i = 0; i < page->entries.size(); ++i)
        EXPECT_EQ(page->entries[i]->highlight, i == 0 ? 1.0 : 0.0) << i;
}

TEST(Highlight, MovesAtItsSpeedOrJumpsWithoutOne) {
    // The empty overrides only make the entry constructible; its highlight changes through
    // stepHighlight alone.
    struct Probe : MenuEntryBase {
        void refresh() override {}
        void onRight() override {}
        void onLeft() override {}
        void onAccept() override {}
    } entry;
    entry.highlightSpeed = 2.0;
    stepHighlight(entry, 0.25, true);
    EXPECT_DOUBLE_EQ(entry.highlight, 0.5);
    // 0.5 + 2.0 * 1.0 would be 2.5, so the value is held at 1.
    stepHighlight(entry, 1.0, true);
    EXPECT_DOUBLE_EQ(entry.highlight, 1.0);
    stepHighlight(entry, 0.1, false);
    EXPECT_DOUBLE_EQ(entry.highlight, 0.8);
    // Speed 0 means no animation: the highlight reaches its target in one call, even with no time
    // passed.
    entry.highlightSpeed = 0.0;
    stepHighlight(entry, 0.0, false);
    EXPECT_DOUBLE_EQ(entry.highlight, 0.0);
    stepHighlight(entry, 0.0, true);
    EXPECT_DOUBLE_EQ(entry.highlight, 1.0);
}

} // namespace
