// Stage end and completion (save file, progress flags, the scenes queued), the services actors
// call (health, ammunition, music, arena lock, overlay), and a frame of drawing in every phase.
#include "frontend/alert_scene.h"
#include "frontend/credits_scene.h"
#include "frontend/ending_scene.h"
#include "frontend/interstitial_scene.h"
#include "frontend/loading_scene.h"
#include "frontend/recap_scene.h"
#include "game/progress.h"
#include "play/gameplay_rules.h"
#include "tests/playscene/playscene_support.h"
#include "world/props.h"

#include <GL/glew.h>

#include <typeinfo>

namespace {

using ptest::MapText;

// Each test drives a GameplayScene from outside. It starts a stage, sets scene members, the run
// state or the settings by hand, calls one service or steps frames, and then reads the members and
// the scene stack. Steps are sixtieths of a second, so times below are written as step counts.
// Settings, input and the run state outlive a scene, which is why tests that play more than one
// scene clear the stack and set this state again between them.
class ServicesTest : public ptest::PlaySceneTest {
protected:
    // The map has to be stored under its name first, because play() then loads the stage by that
    // name.
    std::shared_ptr<GameplayScene> playFlat(const std::string& name, MapText map) {
        putMap(name, map);
        auto scene = play(name);
        holdHero(*scene);
        return scene;
    }
    // With 16-pixel tiles the ground row 12 has its top at y = 12 * 16 = 192, the height at which
    // checkpoint 1 is placed.
    static MapText flatStage() {
        MapText map(60, 14);
        map.ground(12);
        map.triggers.push_back(ptest::checkpointAt(1, 40, 192));
        return map;
    }
    // The stack keeps ownership, so the pointer is good only while that scene stays on it. It is
    // null when nothing has been queued for loading yet.
    LoadingScene* loading() const {
        for (const auto& scene : game->sceneManager.scenes)
            if (auto* l = dynamic_cast<LoadingScene*>(scene.get()))
                return l;
        return nullptr;
    }
    // The classes of the loading scene's queue, first to last.
    std::vector<std::string> queued() const {
        // The scene is dereferenced so that typeid gives its dynamic class. The text of name()
        // differs between compilers, so expectations must be built from typeid too, not from
        // literals. An empty result can mean an empty queue or no loading scene at all.
        std::vector<std::string> names;
        if (LoadingScene* l = loading())
            for (const auto& scene : l->queue)
                names.push_back(typeid(*scene).name());
        return names;
    }
};

TEST_F(ServicesTest, ReachingTheExitEndsTheStageAndSavesTheNextOne) {
    MapText map = flatStage();
    map.triggers.push_back({"Exit", "", 300, 0, 32, 192, {{"stage_index", "2"}}});
    auto scene = playFlat("exit", map);
    scene->player->skin = 1;
    placeHero(*scene, 310.0f, 192.0f, 305.0f, 192.0f);
    step(*scene);
    // The exit only flags the end here; the save follows during the later steps. exitX is the
    // right edge of the trigger, 300 + 32 = 332.
    ASSERT_TRUE(scene->exiting);
    EXPECT_FLOAT_EQ(scene->player->exitX, 332.0f);
    EXPECT_FALSE(RunState::saveExists());

    // 421 steps are just over seven seconds, enough for the exit sequence to finish and hand over.
    // A stage_index of 2 then gives 3 as the next stage, in the file, in the running state and in
    // the queued scene.
    step(*scene, 7 * 60 + 1);
    const auto saved = RunState::load();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->nextStage, 3u);
    EXPECT_EQ(game->runState->nextStage, 3u);
    // Everything under the loading scene must be on its way out, or the finished stage would stay
    // on the stack beside the next one.
    for (const auto& s : game->sceneManager.scenes) {
        if (!dynamic_cast<LoadingScene*>(s.get())) {
            EXPECT_TRUE(s->exiting);
        }
    }
    ASSERT_NE(loading(), nullptr);
    ASSERT_EQ(loading()->queue.size(), 1u);
    auto* next = dynamic_cast<InterstitialScene*>(loading()->queue[0].get());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->nextStageIndex, 3);
    EXPECT_EQ(next->skin, 1);
}

TEST_F(ServicesTest, CompletionSetsFlagsQueuesTheClosingScenesAndDeletesTheSave) {
    const std::array<std::uint8_t, 7> taken = {'a', 's', 'o', 'o', 'e', 't', 's'};
    ASSERT_TRUE(gameplay::completionDigestMatches(taken));
    struct Case {
        bool musicTestBefore;
        bool allCollected;
        bool expectG;
        bool expectAlert;
        bool expectProgressWritten;
    };
    // GameCompleted depends on the collectibles alone, the alert on MusicTest being new, and the
    // write on either flag being new. In the third row both are unchanged, so nothing is written;
    // in the fourth only GameCompleted is new, so there is a write but no alert.
    const Case cases[] = {
        {false, false, false, true, true},
        {false, true, true, true, true},
        {true, false, false, false, false},
        {true, true, true, false, true},
    };
    const std::string alert = typeid(AlertScene).name();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.musicTestBefore << c.allCollected);
        resetSettings();
        // The file of the previous case must go, or the check for a written record would pass on
        // old content.
        std::filesystem::remove(writeDir() / "misc");
        if (c.musicTestBefore)
            Settings::instance()->progress.set(ProgressFlag::MusicTest);
        game->runState = std::make_unique<RunState>();
        if (c.allCollected)
            game->runState->stageBytes = taken;
        // A save has to exist beforehand, otherwise its absence after completion would prove
        // nothing.
        ASSERT_TRUE(game->runState->save());
        auto scene = play("loading");

        scene->completeGame();
        const ProgressRecord& progress = Settings::instance()->progress;
        EXPECT_EQ(progress.has(ProgressFlag::GameCompleted), c.expectG);
        EXPECT_TRUE(progress.has(ProgressFlag::MusicTest));
        EXPECT_FALSE(RunState::saveExists());
        EXPECT_EQ(!getFile("misc").empty(), c.expectProgressWritten);
        std::vector<std::string> expected = {typeid(RecapScene).name(),
                                             typeid(PostCreditsScene).name()};
        if (c.expectAlert)
            expected.push_back(alert);
        expected.push_back(typeid(CreditsScene).name());
        EXPECT_EQ(queued(), expected);
        // The qualified name reads the base class's flag, the one the scene stack goes by, not the
        // stage's own exiting.
        EXPECT_TRUE(scene->qel::Scene::exiting);

        // Once handed over, nothing completes twice.
        scene->completeGame();
        EXPECT_EQ(countOnStack<LoadingScene>(), 1);
        game->sceneManager.clear();
    }
}

TEST_F(ServicesTest, HurtByModeAndDamage) {
    auto scene = play("loading");
    GameplayScene& s = *scene;

    // Three points off a health of 2 leave -1, as health is not clamped at zero. Only pips 1 and 0
    // were full, so only they shake, and the return value of true reports the fatal hit.
    s.damagePerHit = 3;
    s.health = 2;
    EXPECT_TRUE(s.hurtPlayer());
    EXPECT_EQ(s.health, -1);
    EXPECT_EQ(s.healthPips[1]->name, "Hud/Health/Shake");
    EXPECT_EQ(s.healthPips[0]->name, "Hud/Health/Shake");
    EXPECT_EQ(s.healthPips[2]->name, "Hud/Health/Full");
    EXPECT_TRUE(s.hurtPlayer()); // nothing left to shake, nothing read below pip 0
    EXPECT_EQ(s.health, -4);

    s.health = 12;
    s.damagePerHit = 1;
    EXPECT_FALSE(s.hurtPlayer());
    EXPECT_EQ(s.health, 11);

    // The mode is changed on a running scene and the next hit already obeys it. Invincibility
    // leaves health at 11; with it off, the same call takes one point.
    game->runState->mode = 2;
    Settings::instance()->assist_invincibility = true;
    EXPECT_FALSE(s.hurtPlayer());
    EXPECT_EQ(s.health, 11);
    Settings::instance()->assist_invincibility = false;
    EXPECT_FALSE(s.hurtPlayer());
    EXPECT_EQ(s.health, 10);
    game->sceneManager.clear();

    // In mode 1 a single hit is fatal although health still reads 1, so callers must go by the
    // return value and not by health.
    game->runState->mode = 1;
    auto hardcore = play("loading");
    EXPECT_TRUE(hardcore->hurtPlayer());
    EXPECT_EQ(hardcore->health, 1);
    EXPECT_EQ(hardcore->healthPips[0]->name, "Hud/Health/Shake");
}

TEST_F(ServicesTest, HealingFillsPipsOneAfterAnotherUpToTheTop) {
    auto scene = play("loading");
    GameplayScene& s = *scene;
    // Only one pip is missing, so 11 + 3 stops at 12 and pip 11 fills at once, with no delay.
    s.health = 11;
    s.healPlayer(3);
    EXPECT_EQ(s.health, 12);
    EXPECT_EQ(s.healthPips[11]->name, "Hud/Health/Fill");
    EXPECT_DOUBLE_EQ(s.healthPips[11]->frameTime, 0.0);

    // Pips 2, 3 and 4 fill in turn. The negative frameTime holds back the third of them, which
    // fits a delay of 0.2 s per pip.
    s.health = 2;
    s.healPlayer(3);
    EXPECT_EQ(s.health, 5);
    EXPECT_EQ(s.healthPips[2]->name, "Hud/Health/Fill");
    EXPECT_NEAR(s.healthPips[4]->frameTime, -0.4, 1e-9); // started 0.4 s late

    // Healing counts from the negative value: -2 + 3 = 1, where clamping to zero first would give
    // 3.
    s.health = -2; // after an oversized hit
    s.healPlayer(3);
    EXPECT_EQ(s.health, 1);

    s.ammo = 0;
    s.refillAmmo();
    EXPECT_EQ(s.ammo, 6);
}

TEST_F(ServicesTest, MusicServiceBuildsPathsAndPriorityOnlyRises) {
    auto scene = play("loading");
    scene->playMusic("boss", 3);
    ASSERT_NE(scene->music, nullptr);
    EXPECT_EQ(scene->music->sound->name, "music/boss.wav");
    EXPECT_EQ(scene->musicPriority, 3);
    // A lower priority does not refuse the track, it just fails to lower the stored value.
    // Stopping the music keeps that value as well.
    scene->playMusic("music/credits.wav", 1);
    EXPECT_EQ(scene->music->sound->name, "music/credits.wav");
    EXPECT_EQ(scene->musicPriority, 3);
    scene->stopMusic();
    EXPECT_EQ(scene->music, nullptr);
    EXPECT_EQ(scene->musicPriority, 3);
}

TEST_F(ServicesTest, CheckpointMusicRestartsItsTrackOrFallsSilent) {
    MapText map = flatStage();
    // Property values are written into the map text as they stand, so a string carries its own
    // quotes and a number does not.
    map.triggers.push_back(
        ptest::checkpointAt(2, 200, 192, {{"music", "\"sewer\""}, {"priority", "4"}}));
    auto scene = playFlat("cpmusic", map);
    scene->playCheckpointMusic(2);
    ASSERT_NE(scene->music, nullptr);
    EXPECT_EQ(scene->music->sound, scene->musicTracks.at("sewer"));
    EXPECT_EQ(scene->musicPriority, 4);
    // Checkpoint 1 names no track, so the music stops. Index 9 belongs to no checkpoint and must
    // neither fail nor start anything.
    scene->playCheckpointMusic(1);
    EXPECT_EQ(scene->music, nullptr);
    scene->playCheckpointMusic(9);
    EXPECT_EQ(scene->music, nullptr);
}

TEST_F(ServicesTest, ArenaLockAnimatesDoorsOnlyOnChangeUnlessForced) {
    auto scene = play("factory");
    ASSERT_EQ(scene->doors.size(), 2u);
    auto doorAnimation = [&](std::size_t i) { return scene->doors[i]->sprite->name; };
    scene->setArenaLock(true, false);
    EXPECT_EQ(doorAnimation(0), "Door/Red/Left/Closing");
    EXPECT_EQ(doorAnimation(1), "Door/Red/Right/Closing");
    // Playing another animation by hand serves as a marker: if the repeated lock did restart the
    // door, Open would be replaced by Closing.
    scene->doors[0]->playAnimation("Open");
    scene->setArenaLock(true, false); // already locked: nothing
    EXPECT_EQ(doorAnimation(0), "Door/Red/Left/Open");
    scene->setArenaLock(true, true);
    EXPECT_EQ(doorAnimation(0), "Door/Red/Left/Closing");
    scene->setArenaLock(false, false);
    EXPECT_FALSE(scene->arenaLocked);
    EXPECT_EQ(doorAnimation(1), "Door/Red/Right/Opening");
    scene->doors[1]->playAnimation("Open");
    scene->setArenaLock(false, false);
    EXPECT_EQ(doorAnimation(1), "Door/Red/Right/Open");
    scene->setArenaLock(false, true);
    EXPECT_EQ(doorAnimation(1), "Door/Red/Right/Opening");
}

TEST_F(ServicesTest, OverlayPictureComesAndGoes) {
    auto scene = play("loading");
    scene->showOverlayImage(0xFFFFFFFFu, "explosion", 1.0, -1.0);
    ASSERT_TRUE(scene->overlayTexture);
    EXPECT_EQ(scene->overlayTexture.entry()->path, "images/explosion.png");
    holdHero(*scene);
    step(*scene, 30);
    EXPECT_NEAR(scene->overlayElapsed, 0.5, 1e-9);
    EXPECT_GT(scene->overlayDuration, 0.0);
    // 61 steps in all pass the one-second duration with a step to spare for rounding. The duration
    // is then reset to exactly zero, which marks the overlay as over.
    step(*scene, 31);
    EXPECT_EQ(scene->overlayDuration, 0.0);
    scene->showOverlayImage(0xFF000000u, "", 0.0, 0.0);
    EXPECT_TRUE(scene->overlayTexture.empty());
}

TEST_F(ServicesTest, FramesDrawInEveryPhaseWithoutGlErrors) {
    qel::gfx::RenderTarget2D target(400, 224);
    ASSERT_TRUE(target.complete());
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, 400, 224);
    Settings::instance()->show_timer = 1;
    Settings::instance()->health_numbers = false;
    auto scene = play("intro");
    holdHero(*scene);
    scene->tutorialText = game->text("TUTORIAL_JUMP");
    scene->tutorialSlide = 0.5;
    // glGetError reports one recorded error per call, so errors left from loading are drained
    // first; otherwise the first phase would be blamed for them.
    while (glGetError() != GL_NO_ERROR) {
    }
    struct Phase {
        double introTime;
        bool exiting, endingFade, numbers, infinite;
        int transition;
        double overlay;
        bool controller;
    };
    const Phase phases[] = {
        {0.6, false, false, false, false, -1, 0.0, false},
        {2.0, true, false, true, false, 0, 0.0, false},
        {4.5, false, true, false, true, 1, 0.5, true},
        {6.0, false, false, false, false, 0, 0.0, false},
    };
    // The members are set directly instead of stepping the scene, so each phase is drawn at once
    // and in combinations chosen to cover the drawing branches.
    for (const Phase& p : phases) {
        scene->introTime = p.introTime;
        scene->exiting = p.exiting;
        scene->endingFade = p.endingFade;
        scene->sequenceTime = 6.5;
        scene->transitionState = p.transition;
        scene->overlayDuration = p.overlay;
        Settings::instance()->health_numbers = p.numbers;
        game->runState->mode = p.infinite ? 2 : 0;
        Settings::instance()->assist_infinite_ammo = p.infinite;
        // The tutorial only asks whether a controller is assigned; it never talks to it.
        Input::instance().players[currentPlayer].controller =
            p.controller ? reinterpret_cast<SDL_GameController*>(&target) : nullptr;
        scene->draw(ptest::kStep);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << p.introTime;
    }
    Input::instance().players[currentPlayer].controller = nullptr;
    // A missing animation shows up in the log and not as a GL error, so the checks in the loop
    // would not notice it.
    EXPECT_FALSE(logged("Could not find animation Hud/Ammo/Full"));
    // The last frame (after the title card) shows the stage over the background colour.
    const qtest::Image image = qtest::readTarget(target);
    // The pixels are read while the target is still bound, and the default framebuffer is restored
    // before the target is destroyed.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_LT(image.count(0xFF181414u), image.width * image.height);
}

} // namespace
