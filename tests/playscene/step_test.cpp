// The fixed step: game speed and hit-stop, focus, falling out of the map and the death wipe, and
// the map triggers (checkpoint, tutorial, flies, music, cover, collectible, skin, victory).
#include "frontend/loading_scene.h"
#include "game/progress.h"
#include "hero/hero_figures.h"
#include "play/gameplay_rules.h"
#include "tests/playscene/playscene_support.h"
#include "world/projectile.h"
#include "world/props.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

using ptest::MapObjectText;
using ptest::MapText;

// Sums the dt handed to it, so a test can read how much world time the scene passed to its
// entities and set that against the scene's own clocks.
class TimedProbe : public wtest::ProbeActor {
public:
    using ProbeActor::ProbeActor;
    void update(double dt) override {
        // The base class still gets its step, so the probe behaves as an ordinary actor and the
        // sum is extra.
        ProbeActor::update(dt);
        totalTime += dt;
    }
    double totalTime = 0.0;
};

// A flat stage 60 tiles wide whose ground top is y = 192; the start checkpoint at x 40..56.
MapText flatStage() {
    // Tiles are 16 px: the ground at row 12 gives the top at 12 * 16 = 192, the 14 rows end at y =
    // 224 and the 60 columns at x = 960. The positions used in the tests below rest on these
    // numbers.
    MapText map(60, 14);
    map.ground(12);
    map.triggers.push_back(ptest::checkpointAt(1, 40, 192));
    return map;
}

// Shared setup for the tests: a scene playing a map written by the test, and a way to hold Up
// without going through the input poll.
class StepTest : public ptest::PlaySceneTest {
protected:
    std::shared_ptr<GameplayScene> playFlat(const std::string& name, const MapText& map) {
        // The map has to be stored under its name first, because play looks it up by that name.
        putMap(name, map);
        auto scene = play(name);
        holdHero(*scene);
        return scene;
    }
    // Sets the held state of the current player in the shared Input instance. It outlives the
    // scene, so a test that holds Up lets go again before it ends.
    static void holdUp(bool held) {
        PlayerInput& input = Input::instance().players[currentPlayer];
        input.current = held ? actionMask(InputAction::Up) : 0;
        // Current and previous are made equal so that Up reads as held from before, not as a fresh
        // press in this step.
        input.previous = input.current;
    }
};

// Runs 60 steps, one real second, at half speed. What follows the scaled time must show 0.5 s (the
// probe and the overlay), what follows real time 1.0 s (the speedrun and intro clocks).
TEST_F(StepTest, AssistSpeedScalesTheWorldButNotTheClocks) {
    auto scene = playFlat("speed", flatStage());
    game->runState->mode = 2;
    Settings::instance()->assist_game_speed = 50;
    auto* probe = scene->spawn<TimedProbe>(60.0f, 192.0f);
    scene->speedrunRunning = true;
    scene->tutorialShown = true;
    scene->showOverlayImage(0xFFFFFFFFu, "", 10.0, 1.0);

    // Six steps are 0.1 s, and 0.1 * 4 = 0.4. The slide has to be measured this early because it
    // stops at 1.0, after which a scaled and an unscaled slide would look the same.
    step(*scene, 6);
    EXPECT_NEAR(scene->tutorialSlide, 0.4, 1e-9); // real time: 4 per second
    step(*scene, 54);
    EXPECT_NEAR(probe->totalTime, 0.5, 1e-9);
    EXPECT_NEAR(scene->overlayElapsed, 0.5, 1e-9);
    EXPECT_NEAR(scene->speedrunTime, 1.0, 1e-9);
    EXPECT_NEAR(scene->introTime, 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(scene->tutorialSlide, 1.0);
}

// The hit-stop scales the dt of the entities while its own countdown and the speedrun clock go on
// in real time. If the countdown were scaled too, a scale of 0 would never end.
TEST_F(StepTest, HitStopFreezesTheWorldForItsUnscaledTime) {
    auto scene = playFlat("hitstop", flatStage());
    auto* probe = scene->spawn<TimedProbe>(60.0f, 192.0f);
    scene->speedrunRunning = true;
    scene->hitStopTime = 0.1;
    scene->hitStopScale = 0.0;
    // Five steps are 0.083 s, still inside the 0.1 s stop, so the sum must be exactly zero.
    step(*scene, 5);
    EXPECT_EQ(probe->totalTime, 0.0);
    step(*scene, 7);
    // Six or seven steps were frozen (0.1 s counted down in sixtieths), the rest ran in full.
    EXPECT_GE(probe->totalTime, 5.0 / 60.0 - 1e-9);
    // Of the 12 steps 6 or 7 are frozen, which leaves 5 or 6 full ones. The range is needed
    // because rounding decides whether the sixth countdown reaches zero.
    EXPECT_LE(probe->totalTime, 6.0 / 60.0 + 1e-9);
    EXPECT_NEAR(scene->speedrunTime, 12.0 / 60.0, 1e-9);

    // A slowing hit-stop runs the world at its fraction.
    scene->hitStopTime = 0.5;
    // The 0.5 s stop outlasts the 10 steps measured (0.167 s), so all of them run at one hundredth
    // and no full step mixes into the difference.
    scene->hitStopScale = 0.01;
    const double before = probe->totalTime;
    step(*scene, 10);
    EXPECT_NEAR(probe->totalTime - before, 10.0 / 60.0 * 0.01, 1e-9);
}

// Tries two causes separately: first the update argument that reports another scene's focus, then
// the loss of the game's own focus with that argument false. The clocks must stay at exactly zero,
// not just close to it.
TEST_F(StepTest, ASceneAboveWithTheFocusStopsEverythingButTheEntitiesStep) {
    auto scene = playFlat("focus", flatStage());
    scene->speedrunRunning = true;
    scene->hitStopTime = 1.0;
    scene->update(ptest::kStep, true, false);
    EXPECT_EQ(scene->speedrunTime, 0.0);
    EXPECT_EQ(scene->introTime, 0.0);
    EXPECT_EQ(scene->hitStopTime, 1.0); // hit-stop waits while paused
    game->hasFocus = false;
    scene->update(ptest::kStep, false, false);
    EXPECT_EQ(scene->introTime, 0.0);
}

// Follows one death from start to end: the fall starts the wipe (state 1), the respawn happens
// under it (state -1), and the wipe then opens until the state is 0 again.
TEST_F(StepTest, FallingOutOfTheMapWipesAndRespawnsAtTheCheckpoint) {
    MapText map = flatStage();
    map.triggers.push_back(ptest::checkpointAt(2, 300, 192, {{"direction", "0"}}));
    auto scene = playFlat("fall", map);
    // Set by hand so that the respawn must use checkpoint 2, whose direction "0" means facing
    // left, and not the start checkpoint.
    scene->checkpointIndex = 2;
    // Health and ammo are set to low values so that the refill at the respawn can be seen.
    scene->health = 3;
    scene->ammo = 1;
    scene->transitionState = 0;
    // A shot far from the hero: its removal must come from the death clearing the field, not from
    // a hit.
    scene->spawn<Bullet>(std::uint8_t{0}, 100.0f, 100.0f, 0.0f, 10.0f);
    // y = 241 is 17 px below the map's lower edge at 224. The last two arguments are the position
    // before, which is still over the ground.
    placeHero(*scene, 500.0f, 15 * 16 + 1.0f, 500.0f, 200.0f);

    step(*scene);
    EXPECT_EQ(scene->transitionState, 1);
    EXPECT_EQ(game->runState->deaths, 1);
    EXPECT_EQ(countEntities<Bullet>(*scene), 0);
    step(*scene, 5);
    EXPECT_EQ(game->runState->deaths, 1); // one death per fall

    // This makes 32 steps since the fall, a little over half a second, by which time the hero has
    // been moved while the screen was covered.
    step(*scene, 26);
    EXPECT_EQ(scene->transitionState, -1);
    // The respawn puts him in the middle of the 16 px wide checkpoint: 300 + 8 = 308.
    EXPECT_FLOAT_EQ(scene->player->x, 308.0f);
    EXPECT_FLOAT_EQ(scene->player->y, 192.0f);
    EXPECT_EQ(scene->player->facing, Facing::Left);
    EXPECT_EQ(scene->player->currentState, scene->player->state(Player::Idle));
    EXPECT_EQ(scene->health, scene->maxHealth);
    EXPECT_EQ(scene->ammo, scene->maxAmmo);
    // The camera is cut to its target; otherwise the wipe would open on a camera still travelling
    // from the place of the fall.
    EXPECT_EQ(scene->camera.position, scene->camera.target);
    step(*scene, 31);
    EXPECT_EQ(scene->transitionState, 0);
}

// Touches checkpoint 3 straight from the start, then goes back to 2. The first must lock the arena
// and write a save, the second must change nothing.
TEST_F(StepTest, CheckpointsOnlyMoveForwardAndSaveTheRun) {
    MapText map = flatStage();
    map.triggers.push_back(ptest::checkpointAt(2, 200, 192));
    map.triggers.push_back(ptest::checkpointAt(3, 400, 192, {{"lock", "true"}}));
    auto scene = playFlat("checkpoints", map);
    // Marker values: finding them in the loaded save proves that the run's state was written, not
    // a default record.
    game->runState->deaths = 4;
    game->runState->stageBytes[0] = 'q';
    // The later check that a save exists proves something only if there was none before the touch.
    ASSERT_FALSE(RunState::saveExists());

    placeHero(*scene, 408.0f, 192.0f, 407.0f, 192.0f);
    step(*scene);
    EXPECT_EQ(scene->checkpointIndex, 3);
    EXPECT_TRUE(scene->arenaLocked);
    const auto saved = RunState::load();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->deaths, 4);
    EXPECT_EQ(saved->stageBytes[0], 'q');
    // Checked before the lookups below, since indexing a map with an absent key would insert an
    // empty entry and the arrow would follow a null pointer.
    ASSERT_EQ(scene->checkpoints.count(3), 1u);
    EXPECT_EQ(scene->checkpoints[3]->sprite->name, "Payphone/Activate");
    EXPECT_EQ(scene->checkpoints[1]->sprite->name, "Payphone/Off");

    // With the save gone, any write caused by the older checkpoint would show up as a new file.
    RunState::deleteSave();
    placeHero(*scene, 208.0f, 192.0f, 207.0f, 192.0f);
    step(*scene);
    EXPECT_EQ(scene->checkpointIndex, 3);
    EXPECT_FALSE(RunState::saveExists());

    // Respawning there re-applies its lock.
    scene->setArenaLock(false, false);
    // The lock was released just above, so finding it on again can only be the work of the
    // respawn.
    scene->respawnAtCheckpoint();
    EXPECT_TRUE(scene->arenaLocked);
    EXPECT_FLOAT_EQ(scene->player->x, 408.0f);
}

// The area spans x 100 to 150. The left edge itself counts as inside, and x = 151, one pixel past
// the right edge, must hide the text again.
TEST_F(StepTest, TutorialShowsWhileTheHeroIsInside) {
    MapText map = flatStage();
    map.triggers.push_back({"Tutorial", "TUTORIAL_JUMP", 100, 100, 50, 92, {}});
    auto scene = playFlat("tutorial", map);
    placeHero(*scene, 100.0f, 192.0f, 99.0f, 192.0f); // on the left edge: inside
    step(*scene);
    EXPECT_TRUE(scene->tutorialShown);
    EXPECT_EQ(scene->tutorialText, game->text("TUTORIAL_JUMP"));
    placeHero(*scene, 151.0f, 192.0f, 150.0f, 192.0f);
    step(*scene);
    EXPECT_FALSE(scene->tutorialShown);
}

// One call of the fly maker as the test saw it.
struct SentFly {
    Facing facing;
    float x, y;
    // Kept with the record because the camera may move in later steps, and the fly's x can only be
    // checked against where the camera was at that moment.
    float cameraX; // the camera's position when the fly was made
};
std::vector<SentFly> sentFlies;
// The maker lambda captures nothing and reaches the scene through this pointer, so it has to be
// set before a fly is made.
GameplayScene* flyScene = nullptr;

TEST_F(StepTest, FliesComeEveryTimespanFromTheirSide) {
    sentFlies.clear();
    const qtest::Restore<GameplayScene::FlyMaker> probeFlies(
        GameplayScene::flyMaker(), [](Facing facing, float x, float y) -> std::unique_ptr<Entity> {
            sentFlies.push_back({facing, x, y, flyScene->camera.position.x});
            return std::make_unique<wtest::ProbeActor>(x, y);
        });
    MapText map = flatStage();
    // The first area has no timespan and so uses the default. The second, beginning at x = 600,
    // sets 1 s and names no side, for which the flies must face left.
    map.triggers.push_back({"Flies", "right", 0, 0, 600, 224, {}});
    map.triggers.push_back({"Flies", "", 600, 0, 300, 224, {{"timespan", "1.0"}}});
    auto scene = playFlat("flies", map);
    flyScene = scene.get();
    placeHero(*scene, 100.0f, 192.0f, 100.0f, 192.0f);
    // 245 steps are 4.08 s: enough for the second fly, far too short for a third at about 8 s.
    step(*scene, 245); // the default timespan is 4 s: flies at the start and about 4 s later
    ASSERT_EQ(sentFlies.size(), 2u);
    EXPECT_EQ(sentFlies[0].facing, Facing::Right);
    // A fly facing right enters from the left, 200 + 16 = 216 px from the camera's x; one facing
    // left mirrors this below.
    EXPECT_FLOAT_EQ(sentFlies[0].x, sentFlies[0].cameraX - 200.0f - 16.0f);
    EXPECT_FLOAT_EQ(sentFlies[0].y, 192.0f - 16.0f);
    EXPECT_EQ(countEntities<wtest::ProbeActor>(*scene), 2);

    sentFlies.clear();
    placeHero(*scene, 700.0f, 192.0f, 700.0f, 192.0f);
    // Clears what is left of the 4 s wait from the first area, which would outlast the 65 steps
    // (1.08 s) measured here.
    scene->flyCooldown = 0.0;
    step(*scene, 65);
    ASSERT_EQ(sentFlies.size(), 2u);
    EXPECT_EQ(sentFlies[0].facing, Facing::Left);
    EXPECT_FLOAT_EQ(sentFlies[0].x, sentFlies[0].cameraX + 200.0f + 16.0f);

    // Without a fly maker nothing is sent, and nothing breaks.
    GameplayScene::flyMaker() = nullptr;
    scene->flyCooldown = 0.0;
    step(*scene, 2);
    EXPECT_TRUE(logged("no fly to send"));
    flyScene = nullptr;
}

// Walks the hero into one area after another, the position before always lying left of the area so
// that he enters it. A trigger acts if its priority is not below the current one, and then its
// priority becomes the current one.
TEST_F(StepTest, MusicTriggersFollowPriority) {
    game->audio->init();
    MapText map = flatStage();
    map.triggers.push_back({"Music", "boss", 100, 0, 50, 224, {{"priority", "1"}}});
    map.triggers.push_back({"Music", "sewer", 200, 0, 50, 224, {}});
    map.triggers.push_back({"Music", "stop", 300, 0, 50, 224, {{"priority", "2"}}});
    map.triggers.push_back({"Music", "missing_track", 400, 0, 50, 224, {{"priority", "5"}}});
    map.triggers.push_back(
        {"Music", "rooftop", 500, 0, 100, 224, {{"style", "\"fade_in\""}, {"priority", "5"}}});
    auto scene = playFlat("music", map);

    placeHero(*scene, 110.0f, 192.0f, 90.0f, 192.0f);
    step(*scene);
    ASSERT_NE(scene->music, nullptr);
    EXPECT_EQ(scene->music->sound, scene->musicTracks["boss"]);
    EXPECT_EQ(scene->musicPriority, 1);
    // Held for comparison: the same instance after the next trigger shows that the track was
    // neither replaced nor restarted.
    SoundInstance* boss = scene->music.get();

    placeHero(*scene, 210.0f, 192.0f, 190.0f, 192.0f); // lower priority: ignored
    step(*scene);
    EXPECT_EQ(scene->music.get(), boss);

    placeHero(*scene, 310.0f, 192.0f, 290.0f, 192.0f); // "stop" with a higher priority
    step(*scene);
    EXPECT_EQ(scene->musicPriority, 2);
    // The playing state is checked only where the audio engine could be started; the priority
    // above must change either way.
    if (game->audio->engine) {
        EXPECT_NE(scene->music->state, SoundInstance::Playing);
    }

    // A track whose file is missing was preloaded as an empty sound: it plays nothing.
    placeHero(*scene, 410.0f, 192.0f, 390.0f, 192.0f);
    step(*scene);
    EXPECT_EQ(scene->musicTracks.count("missing_track"), 1u); // preloaded (an empty sound)
    EXPECT_EQ(scene->musicPriority, 5);

    // Fading in: silent at the left edge, full at the right.
    placeHero(*scene, 500.0f, 192.0f, 490.0f, 192.0f);
    step(*scene);
    ASSERT_NE(scene->music, nullptr);
    // The priority is already 5 from the missing track and this trigger has 5 too, so an equal
    // priority is enough to take over.
    EXPECT_EQ(scene->music->sound, scene->musicTracks["rooftop"]);
    EXPECT_FLOAT_EQ(scene->music->volume, 0.0f);
    placeHero(*scene, 550.0f, 192.0f, 500.0f, 192.0f);
    step(*scene);
    // x = 550 is halfway through the area from 500 to 600, and the volume is 0.25, the square of
    // 0.5, so the fade is not linear.
    EXPECT_FLOAT_EQ(scene->music->volume, 0.25f);
}

TEST_F(StepTest, CoverTriggerBlowsItsLayerAwayOnce) {
    MapText map = flatStage();
    map.triggers.push_back({"Entities", "cover", 100, 100, 40, 92, {}});
    // Lies over the same area, so one step meets both triggers. The exact particle count below
    // shows that a layer name not found in the map adds nothing.
    map.triggers.push_back({"NoSuchLayer", "cover", 100, 100, 40, 92, {}});
    auto scene = playFlat("cover", map);
    Tilemap::Layer* layer = scene->tilemap->findLayer("Entities");
    ASSERT_NE(layer, nullptr);
    placeHero(*scene, 110.0f, 192.0f, 90.0f, 192.0f);
    step(*scene);
    EXPECT_FALSE(layer->visible);
    EXPECT_EQ(scene->particles.particles.size(), 40u);
    // Leaving and coming back is a second entry, which must not blow the hidden layer away again.
    placeHero(*scene, 90.0f, 192.0f, 90.0f, 192.0f);
    step(*scene);
    placeHero(*scene, 110.0f, 192.0f, 90.0f, 192.0f);
    const std::size_t before = scene->particles.particles.size();
    step(*scene);
    // Older particles may run out during the step, so the count may fall, but it must not grow.
    EXPECT_LE(scene->particles.particles.size(), before);
}

// Holds Up for 3 s, lets go, then holds for 3.52 s. The first hold must not be enough and must not
// count toward the second; the second takes the collectible and marks it in the run.
TEST_F(StepTest, CollectibleIsTakenOnceByHoldingUp) {
    const std::string name = "AbcdefghijKlmnopqrstUvw";
    MapText map = flatStage();
    map.triggers.push_back({name, "trA", 100, 144, 32, 48, {}});
    auto scene = playFlat("collect", map);
    // Selects which stage byte is written, hence the index 2 in the checks below.
    game->runState->nextStage = 2;
    placeHero(*scene, 110.0f, 192.0f, 110.0f, 192.0f);

    holdUp(true);
    step(*scene, 60 * 3);
    // Zero still means not taken after 180 steps of holding.
    EXPECT_EQ(game->runState->stageBytes[2], 0);
    EXPECT_GT(scene->particles.particles.size(), 0u); // stars rise while holding
    holdUp(false);
    step(*scene); // letting go starts over
    EXPECT_EQ(scene->collectHoldTime, 0.0);

    holdUp(true);
    step(*scene, 60 * 3 + 31);
    EXPECT_EQ(game->runState->stageBytes[2], gameplay::collectibleByte(name, 2));
    EXPECT_EQ(countEntities<PlayerFlashBeam>(*scene), 1);

    // Taken: no more stars, no second beam.
    scene->particles.particles.clear();
    step(*scene, 60);
    EXPECT_EQ(scene->particles.particles.size(), 0u);
    // The first beam may have ended within these 60 steps, so none or one is right; two would mean
    // the collectible was taken twice.
    EXPECT_LE(countEntities<PlayerFlashBeam>(*scene), 1);
    holdUp(false);
}

// The areas end at y = 192, the floor line. One pixel above it the hold must not even begin to
// count; on it, 13 steps (0.22 s) are enough to change the look.
TEST_F(StepTest, SkinNeedsAHoldOnTheFloorLine) {
    MapText map = flatStage();
    map.triggers.push_back({"Modern", "Skin", 100, 160, 32, 32, {}});
    map.triggers.push_back({"Classic", "Skin", 200, 160, 32, 32, {}});
    auto scene = playFlat("skin", map);
    // A starting look that differs from the expected 0, so that the change can be seen.
    scene->player->skin = 2;
    holdUp(true);
    placeHero(*scene, 110.0f, 191.0f, 110.0f, 191.0f); // above the floor line
    step(*scene, 20);
    EXPECT_EQ(scene->skinHoldTime, 0.0);
    placeHero(*scene, 110.0f, 192.0f, 110.0f, 192.0f);
    step(*scene, 13);
    EXPECT_EQ(scene->player->skin, 0);

    // The classic look needs both unlocks.
    placeHero(*scene, 210.0f, 192.0f, 210.0f, 192.0f);
    // Longer than the 13 steps that were enough above, so the unchanged look cannot be blamed on
    // too short a hold.
    step(*scene, 20);
    EXPECT_EQ(scene->player->skin, 0);
    holdUp(false);
}

// Two overlapping victory areas are entered in the same step, then entered again. Both ways of
// triggering twice must still leave a single loading scene on the stack.
TEST_F(StepTest, VictoryCompletesTheGameOnce) {
    MapText map = flatStage();
    map.triggers.push_back({"Victory", "", 100, 0, 32, 192, {}});
    map.triggers.push_back({"Victory", "", 100, 0, 40, 192, {}});
    auto scene = playFlat("victory", map);
    // A save has to exist first, or its absence after the victory would prove nothing.
    ASSERT_TRUE(game->runState->save());
    placeHero(*scene, 110.0f, 192.0f, 90.0f, 192.0f);
    step(*scene);
    EXPECT_EQ(countOnStack<LoadingScene>(), 1);
    EXPECT_TRUE(Settings::instance()->progress.has(ProgressFlag::MusicTest));
    EXPECT_FALSE(RunState::saveExists());
    placeHero(*scene, 90.0f, 192.0f, 90.0f, 192.0f);
    step(*scene);
    placeHero(*scene, 110.0f, 192.0f, 90.0f, 192.0f);
    step(*scene);
    EXPECT_EQ(countOnStack<LoadingScene>(), 1);
}

// Records presses the way the input poll does (newest at historyIndex + 1).
void pressAll(PlayerInput& player, std::initializer_list<InputAction> actions) {
    for (InputAction a : actions) {
        // The double remainder keeps the slot in 0 to 9 for a negative index as well: -1 gives 9,
        // where a plain % would give -1 and write outside the history.
        player.history[((player.historyIndex % 10) + 10) % 10] = actionMask(a);
        // Adding 9 modulo 10 steps back by one, so the ring fills downward. From index 0 the first
        // press goes to slot 0 and leaves 9, the next goes to slot 9 and leaves 8; the newest is
        // again at index + 1. More than ten presses would overwrite the oldest.
        player.historyIndex = static_cast<std::int8_t>((player.historyIndex + 9) % 10);
    }
}

// The arcade cabinet's hidden codes only count inside the "Code" area and only once the game has
// been finished; each unlock is stored in the progress record.
TEST_F(StepTest, CodeAreaUnlocksBySequenceOnlyAfterTheGameIsFinished) {
    enum Sequence { None, Classic, Hidden };
    // One row: the conditions, the presses, and the two unlocks expected after a single step.
    struct Case {
        const char* name;
        bool finished;
        bool inside;
        Sequence sequence;
        bool classic;
        bool stageSelect;
    };
    const Case cases[] = {
        {"classic code, finished, inside", true, true, Classic, true, false},
        {"hidden sequence, finished, inside", true, true, Hidden, false, true},
        {"no code", true, true, None, false, false},
        {"classic code before the game is finished", false, true, Classic, false, false},
        {"hidden sequence before the game is finished", false, true, Hidden, false, false},
        {"classic code outside the area", true, false, Classic, false, false},
        {"hidden sequence outside the area", true, false, Hidden, false, false},
    };
    MapText map = flatStage();
    map.triggers.push_back({"Code", "", 100, 144, 48, 48, {}});
    auto scene = playFlat("code", map);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings& settings = *Settings::instance();
        // All rows share one scene and one settings object, so an unlock from the row before must
        // be removed or it would count as this row's result.
        settings.progress.clear();
        if (c.finished)
            settings.progress.set(ProgressFlag::GameCompleted);
        PlayerInput& input = Input::instance().players[currentPlayer];
        // Empties the press history too; otherwise a code entered in an earlier row could still be
        // found in it.
        input = PlayerInput{};
        if (c.sequence == Classic)
            pressAll(input, {InputAction::Left, InputAction::Left, InputAction::Right,
                             InputAction::Right, InputAction::Down, InputAction::Up,
                             InputAction::Shoot, InputAction::Attack, InputAction::Jump});
        else if (c.sequence == Hidden)
            pressAll(input,
                     {InputAction::Down, InputAction::Left, InputAction::Up, InputAction::Right,
                      InputAction::Jump, InputAction::Jump, InputAction::Attack, InputAction::Shoot,
                      InputAction::Down, InputAction::Attack});
        // The area spans x 100 to 148, so 120 is inside and 300 well outside.
        const float x = c.inside ? 120.0f : 300.0f;
        placeHero(*scene, x, 192.0f, x, 192.0f);
        step(*scene);
        EXPECT_EQ(settings.progress.has(ProgressFlag::ClassicSkin), c.classic);
        EXPECT_EQ(settings.progress.has(ProgressFlag::StageSelect), c.stageSelect);
        if (c.classic || c.stageSelect) {
            // Stored, not only set: the record read back holds it.
            settings.progress.clear();
            settings.loadProgress();
            EXPECT_EQ(settings.progress.has(ProgressFlag::ClassicSkin), c.classic);
            EXPECT_EQ(settings.progress.has(ProgressFlag::StageSelect), c.stageSelect);
        }
    }
    // The input is shared with later tests, which must not start with a code in the history.
    Input::instance().players[currentPlayer] = PlayerInput{};
}

// The play scene's choice of camera mode from where the hero stands against the view centre:
// a dead zone of 32 px, pixel steps beyond it, the spring for larger jumps, and constant-speed
// travel while a boss pins the camera.
TEST_F(StepTest, CameraModeFollowsTheHerosDistanceFromTheCentre) {
    struct Case {
        const char* name;
        float heroX, heroY;
        float cameraY;
        bool pinX;
        int mode;
        float targetX;   // the target's x after the step
        float positionX; // NaN: not checked (the spring moves it)
    };
    const float any = std::numeric_limits<float>::quiet_NaN();
    // The view centre starts at x = 480. A hero at 490 is within the 32 px; at 520 or 440 he is 40
    // px away and the camera stops 16 px short of him (520 - 16 = 504, 440 + 16 = 456); at 600 the
    // target is his own x. Height counts too: a camera at y = 40 is 72 px from its target of 112.
    const Case cases[] = {
        {"inside the dead zone", 490.0f, 192.0f, 112.0f, false, Camera::Spring, 123.0f, any},
        {"out of the dead zone to the right", 520.0f, 192.0f, 112.0f, false, Camera::SpringAlt,
         504.0f, 504.0f},
        {"out of the dead zone to the left", 440.0f, 192.0f, 112.0f, false, Camera::SpringAlt,
         456.0f, 456.0f},
        {"far to the right", 600.0f, 192.0f, 112.0f, false, Camera::SpringSnap, 600.0f, any},
        {"far below the view centre", 480.0f, 192.0f, 40.0f, false, Camera::SpringSnap, 480.0f,
         any},
        {"pinned by a boss", 600.0f, 192.0f, 112.0f, true, Camera::Travel, 300.0f, any},
    };
    auto scene = playFlat("camera", flatStage());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->cameraPinnedX = c.pinX;
        scene->cameraPinX = 300.0f;
        scene->camera.mode = Camera::Spring;
        scene->camera.position = {480.0f, c.cameraY, 0.0f};
        // Left over from the row before, a spring velocity would shift the position in this one.
        scene->camera.velocity = glm::vec3(0.0f);
        // No rule yields 123, so finding it after the step shows that the dead zone left the
        // target's x alone.
        scene->camera.target = {123.0f, c.cameraY, 0.0f};
        // The camera's height follows the last ground, not the hero's current y: 192 - 24 = 168,
        // which is clamped to 112, the middle of the 224 px high map.
        scene->player->lastGroundY = 192.0f;
        placeHero(*scene, c.heroX, c.heroY, c.heroX, c.heroY);
        step(*scene);
        EXPECT_EQ(scene->camera.mode, c.mode);
        EXPECT_FLOAT_EQ(scene->camera.target.x, c.targetX);
        EXPECT_FLOAT_EQ(scene->camera.target.y, 112.0f); // 24 px above the ground, clamped
        if (!std::isnan(c.positionX)) {
            EXPECT_FLOAT_EQ(scene->camera.position.x, c.positionX);
        }
    }
    // Unpinned, travel hands back to the spring, which settles on whole pixels.
    scene->cameraPinnedX = false;
    // Goes on from the last row, with the hero at 600 and the camera still far to his left, so the
    // pinned row has to stay last in the table.
    step(*scene);
    EXPECT_EQ(scene->camera.mode, Camera::SpringSnap);
    EXPECT_FLOAT_EQ(scene->camera.target.x, 600.0f);
    // Ten seconds, ample time for the spring to come to rest and the mode to fall back.
    step(*scene, 600);
    EXPECT_EQ(scene->camera.mode, Camera::Spring);
    EXPECT_EQ(scene->camera.position.x, std::round(scene->camera.position.x));
}

// An actor wakes once its x is no more than 232 px ahead of the camera's target and sleeps again
// once it is more than 264 px behind. For the probe at 700 the waking point is a target x of 468,
// for the one at 300 the sleeping point is 564.
TEST_F(StepTest, ActorsWakeWhenTheirSpawnLineComesIntoView) {
    auto scene = playFlat("window", flatStage());
    auto* near = scene->spawn<TimedProbe>(300.0f, 192.0f);
    auto* ahead = scene->spawn<TimedProbe>(700.0f, 192.0f);
    for (TimedProbe* probe : {near, ahead}) {
        probe->active = false;
        scene->mapActors.push_back(probe);
    }
    // The camera snaps to the hero as it moves right, a few pixels per step.
    float x = scene->player->x;
    // The limit of 200 steps (800 px) ends the loop even if the probe never wakes; the check after
    // it then reports that.
    for (int i = 0; i < 200 && !ahead->active; ++i) {
        x += 4.0f;
        placeHero(*scene, x, 192.0f, x - 4.0f, 192.0f);
        step(*scene);
        if (!ahead->active) {
            // Checked in each step it stays asleep, so that waking too late fails as well as
            // waking too early.
            EXPECT_LT(scene->camera.target.x + 232.0f, 700.0f);
        }
    }
    EXPECT_TRUE(ahead->active);
    EXPECT_GE(scene->camera.target.x + 232.0f, 700.0f);
    // Far behind the camera an active actor goes to sleep.
    while (scene->camera.target.x - 264.0f <= 300.0f && x < 900.0f) {
        x += 4.0f;
        placeHero(*scene, x, 192.0f, x - 4.0f, 192.0f);
        step(*scene);
    }
    // Woken by hand because it may have gone to sleep on the way; the sleep seen next is then the
    // work of this one step.
    near->active = true;
    step(*scene);
    EXPECT_FALSE(near->active);
}

} // namespace
