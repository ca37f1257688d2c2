// The continue page over the save file: what it shows and what run it starts for a missing, a
// valid, a damaged and a fully cleared save.
#include "frontend/continue_page.h"
#include "frontend/stage_tables.h"
#include "tests/frontend/page_fixture.h"

#include <physfs.h>

namespace {

// Runs GameContinueScene against a real vashtor.dat and checks the record and stage index the page
// shows, the stage scene it queues and the run it leaves in game->runState. A case prepares the
// file first, because the page reads it when it is pushed, then opens the page and presses its
// entries. Values planted in the live run beforehand tell a replaced run from one left alone. The
// last test calls the stage table lookups directly, without a page or a file.
class ContinuePageTest : public fe2test::PageTest {
protected:
    // Pushes the page (which reads the file) and accepts its play entry.
    std::shared_ptr<GameContinueScene> openAndPlay() {
        auto page = game->sceneManager.pushScene<GameContinueScene>();
        // EXPECT is used here because gtest's ASSERT macros return without a value, which a
        // function that returns the page does not allow.
        EXPECT_EQ(page->coverLevel, 10);
        EXPECT_EQ(page->entries.size(), 2u);
        press(InputAction::MenuAccept);
        return page;
    }

    // Builds a run whose values are easy to tell apart after a save and load. The times are exact
    // in binary, so they can be compared for equality: slot 3 gets 30 + 3 * 11.125 = 63.375. Slots
    // from nextStage on keep their defaults, and nextStage must not exceed the number of time
    // slots.
    static RunState clearedRun(std::uint32_t nextStage) {
        RunState run;
        run.nextStage = nextStage;
        run.mode = 2;
        run.reserved = 0;
        run.deaths = 17;
        for (std::uint32_t i = 0; i < nextStage; ++i)
            run.stageTimes[i] = 30.0 + 11.125 * i;
        // Zero and negative times must come through the page unchanged, so the longer runs carry
        // one of each.
        if (nextStage > 1)
            run.stageTimes[1] = 0.0;
        if (nextStage > 2)
            run.stageTimes[2] = -2.5;
        run.stageBytes = {1, 0, 1, 1, 0, 0, 1};
        return run;
    }
};

TEST_F(ContinuePageTest, ASavedRunIsShownAndContinuedExactly) {
    const RunState saved = clearedRun(3);
    ASSERT_TRUE(saved.save());
    const std::string fileBefore = getFile("vashtor.dat");
    // The saved run has 0 here, so a leftover 5 would show that the live run was not fully
    // replaced.
    game->runState->reserved = 5;

    auto page = openAndPlay();
    EXPECT_EQ(page->stageIndex(), 3u);
    EXPECT_EQ(stagetable::stageKey(page->stageIndex()), "STAGE_SEWER");
    EXPECT_EQ(stagetable::modeKey(page->record.mode), "MODE_ASSIST");

    auto stage = queuedStage();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->mapName, "maps/sewer.lua");
    EXPECT_EQ(stage->checkpointIndex, 1);
    const RunState& run = *game->runState;
    EXPECT_EQ(run.nextStage, 3u);
    EXPECT_EQ(run.mode, 2);
    EXPECT_EQ(run.deaths, 17);
    EXPECT_EQ(run.reserved, 0);
    EXPECT_EQ(run.stageTimes, saved.stageTimes);
    EXPECT_EQ(run.stageBytes, saved.stageBytes);
    EXPECT_TRUE(run.continued);
    // The page only reads the file.
    EXPECT_EQ(getFile("vashtor.dat"), fileBefore);
}

TEST_F(ContinuePageTest, WithoutAUsableSaveThePageOffersTheFirstStageInNormalMode) {
    struct Case {
        const char* name;
        std::string bytes; // empty: no file at all
        bool logged;
    };
    std::string truncated;
    {
        const std::vector<unsigned char> whole = encodeRunState(clearedRun(4));
        truncated.assign(whole.begin(), whole.begin() + 30);
    }
    std::string badMode;
    {
        std::vector<unsigned char> whole = encodeRunState(clearedRun(2));
        whole[0] ^= 0x07; // mode 2 becomes 5
        badMode.assign(whole.begin(), whole.end());
    }
    for (const Case& c :
         {Case{"missing", "", false}, Case{"truncated", truncated, true},
          Case{"bad mode", badMode, true}, Case{"garbage", std::string(64, '\xFF'), true}}) {
        SCOPED_TRACE(c.name);
        game->sceneManager.clear();
        PHYSFS_delete("vashtor.dat");
        if (!c.bytes.empty())
            putFile("vashtor.dat", c.bytes);
        // Cleared so that the search for the save error sees this case alone; a missing file must
        // log none.
        Log::instance()->history.clear();
        // This count must be back at 0 after play, which shows that a new run was started.
        game->runState->deaths = 4;

        auto page = openAndPlay();
        EXPECT_EQ(page->stageIndex(), 0u);
        EXPECT_EQ(page->record.mode, 0);
        EXPECT_EQ(qtest::logContains("Save error"), c.logged);
        auto stage = queuedStage();
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->mapName, "maps/intro.lua");
        EXPECT_EQ(game->runState->mode, 0);
        EXPECT_EQ(game->runState->nextStage, 0u);
        EXPECT_EQ(game->runState->deaths, 0);
        EXPECT_TRUE(game->runState->continued);
    }
}

// A run that has cleared all seven stages stores next stage 7, one past the stage tables: the
// page offers the final stage again, with every time kept.
TEST_F(ContinuePageTest, ARunPastTheLastStageContinuesAtTheFinalStage) {
    const RunState saved = clearedRun(7);
    ASSERT_TRUE(saved.save());
    auto page = openAndPlay();
    // The record keeps the stored 7, while the index shown and the run that is started are limited
    // to 6.
    EXPECT_EQ(page->record.nextStage, 7u);
    EXPECT_EQ(page->stageIndex(), 6u);
    EXPECT_EQ(stagetable::stageKey(page->stageIndex()), "STAGE_FINAL");
    auto stage = queuedStage();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->mapName, "maps/office.lua");
    EXPECT_EQ(game->runState->nextStage, 6u);
    EXPECT_EQ(game->runState->stageTimes, saved.stageTimes);
}

TEST_F(ContinuePageTest, BackAndCancelLeaveThePageAndTheRunAlone) {
    ASSERT_TRUE(clearedRun(2).save());
    for (const bool useCancel : {false, true}) {
        SCOPED_TRACE(useCancel);
        // Nine deaths must survive both ways out of the page.
        game->runState->deaths = 9;
        auto page = game->sceneManager.pushScene<GameContinueScene>();
        if (useCancel)
            press(InputAction::MenuCancel);
        else
            choose(1);
        frames(2);
        EXPECT_TRUE(game->sceneManager.scenes.empty());
        EXPECT_EQ(game->runState->deaths, 9);
        EXPECT_FALSE(game->runState->continued);
    }
    EXPECT_TRUE(RunState::saveExists());
}

TEST(StageTables, LookupsStayInsideTheTables) {
    EXPECT_EQ(stagetable::mapName(0), "intro");
    EXPECT_EQ(stagetable::mapName(6), "office");
    EXPECT_EQ(stagetable::mapName(7), "office");
    // Stage lookups take the last entry for an index past the end, while mode lookups fall back to
    // normal on both sides of 0 to 2.
    EXPECT_EQ(stagetable::stageKey(0xFFFFFFFFu), "STAGE_FINAL");
    EXPECT_EQ(stagetable::modeKey(1), "MODE_HARDCORE");
    EXPECT_EQ(stagetable::modeKey(-1), "MODE_NORMAL");
    EXPECT_EQ(stagetable::modeKey(3), "MODE_NORMAL");
}

} // namespace
