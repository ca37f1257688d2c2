// Carrying a stage from checkpoint to checkpoint and out again: checkpoint look-up, checkpoint
// music, respawn after a death, the stage end with its save, and the completion of the game.
#include "play/gameplay_scene.h"

#include "engine/log.h"
#include "game/progress.h"
#include "game/qorva.h"
#include "game/run_state.h"
#include "game/screens.h"
#include "game/settings.h"
#include "game/view.h"
#include "hero/player.h"
#include "play/gameplay_rules.h"
#include "world/props.h"

#include <memory>
#include <vector>

namespace {

// Every scene of the stack leaves, and a loading scene brings up the given ones (first at the
// bottom) once the stack is empty.
void replaceStack(qel::SceneManager& stack, std::vector<std::shared_ptr<qel::Scene>> next) {
    for (const std::shared_ptr<qel::Scene>& scene : stack.scenes)
        scene->exiting = true;
    stack.pushScene(screens().loading(next));
}

} // namespace

Tilemap::MapObject* GameplayScene::findCheckpointTrigger(std::int32_t index) {
    Tilemap* map = tilemap.get();
    Tilemap::Layer* layer = map ? map->findLayer("Triggers") : nullptr;
    if (!layer)
        return nullptr;
    for (Tilemap::MapObject& object : layer->objects)
        if (object.type == "Checkpoint" && object.getInt("index", 0) == index)
            return &object;
    return nullptr;
}

void GameplayScene::playCheckpointMusic(std::int32_t index) {
    const Tilemap::MapObject* trigger = findCheckpointTrigger(index);
    stopMusic();
    if (!trigger)
        return;
    const std::string track = trigger->getString("music", "");
    if (track.empty())
        return;
    musicPriority = trigger->getInt("priority", 0);
    // Every checkpoint track is preloaded at load; one that is not is skipped rather than
    // entered as an empty track.
    auto found = musicTracks.find(track);
    if (found == musicTracks.end() || !found->second)
        return;
    music = found->second->createInstance(AudioBus::Music);
    music->setVolume(1.0f);
    music->play(true);
}

void GameplayScene::activateCheckpointGraphic(std::int32_t index) {
    const Tilemap::MapObject* trigger = findCheckpointTrigger(index);
    if (!trigger || !trigger->getBool("show_graphic", true))
        return;
    auto found = checkpoints.find(index);
    if (found != checkpoints.end() && found->second)
        found->second->activate();
}

void GameplayScene::forcePlayerState(State* target) {
    if (!player || !target)
        return;
    player->previousState = player->currentState;
    if (player->currentState && player->currentState->onExit)
        player->currentState->onExit();
    player->currentState = target;
    player->stateTime = 0.0;
    if (target->onEnter)
        target->onEnter();
}

void GameplayScene::respawnAtCheckpoint() {
    tutorialShown = false;
    if (Tilemap* map = tilemap.get())
        spawnMapEntities(*map);

    const Tilemap::MapObject* trigger = findCheckpointTrigger(checkpointIndex);
    if (!trigger)
        Log::instance()->write("GameplayScene: no checkpoint %d to respawn at\n", checkpointIndex);
    // A checkpoint inside the arena of a boss beaten in this visit has no fight to shut in.
    const bool afterFight =
        trigger && inBeatenArena(static_cast<float>(trigger->x + trigger->width / 2),
                                 static_cast<float>(trigger->y + trigger->height));
    setArenaLock(trigger && trigger->getBool("lock", false) && !afterFight, true);

    for (const std::unique_ptr<Sprite>& pip : healthPips)
        pip->play("Hud/Health/Full", 0.0);
    health = maxHealth;
    ammo = maxAmmo;

    if (player) {
        if (trigger) {
            player->facing = trigger->getInt("direction", 1) == 1 ? Facing::Right : Facing::Left;
            player->x = static_cast<float>(trigger->x + trigger->width / 2);
            player->y = static_cast<float>(trigger->y + trigger->height);
        }
        player->velocityX = 0.0f;
        player->velocityY = 0.0f;
        player->gravity = 0.0f;
        forcePlayerState(player->state(Player::Idle));
        player->setAnimation("Idle", false);
    }

    // The fight's track stopped with the boss; it does not start again over the empty arena.
    if (afterFight)
        stopMusic();
    else
        playCheckpointMusic(checkpointIndex);
    activateCheckpointGraphic(checkpointIndex);

    // A boss that held the camera is gone with the old actors; the view follows the hero again.
    cameraPinnedX = false;
    cameraPinnedY = false;
    if (Tilemap* map = tilemap.get()) {
        const float hx = player ? player->x : camera.target.x;
        const float hy = player ? player->y : camera.target.y + 24.0f;
        map->clampCamera(kViewHeight, camera.target, hx, hy - 24.0f, kViewWidth);
        camera.position = camera.target;
    }

    const float tx = camera.target.x;
    const float ty = camera.target.y;
    for (Actor* actor : mapActors) {
        actor->killed = false;
        if (actor->spawnX >= tx - 216.0f && actor->spawnX <= tx + 216.0f &&
            actor->spawnY >= ty - 128.0f && actor->spawnY <= ty + 128.0f)
            actor->activate();
    }
}

void GameplayScene::finishStage() {
    // The stage hands over once; a second call in the same step would queue a second loading.
    if (qel::Scene::exiting)
        return;
    const std::int32_t stageIndex = exitTrigger ? exitTrigger->getInt("stage_index", 0) : 0;
    const std::int32_t next = stageIndex + 1;
    RunState* run = gameInstance ? gameInstance->runState.get() : nullptr;
    if (run) {
        run->nextStage = static_cast<std::uint32_t>(next);
        run->saveInBackground();
    }
    const std::int32_t skin = player ? player->skin : Settings::instance()->skin;
    auto interstitial = preparedInterstitial && preparedStage == next && preparedSkin == skin
                            ? std::move(preparedInterstitial)
                            : screens().interstitial(next, skin);
    qel::SceneManager* stack = manager        ? manager
                               : gameInstance ? &gameInstance->sceneManager
                                              : nullptr;
    if (stack)
        replaceStack(*stack, {interstitial});
}

void GameplayScene::completeGame() {
    if (qel::Scene::exiting)
        return;
    Settings* settings = Settings::instance();
    ProgressRecord& progress = settings->progress;
    const RunState* run = gameInstance ? gameInstance->runState.get() : nullptr;

    bool unlockedNow = false;
    if (!progress.has(ProgressFlag::GameCompleted) && run &&
        gameplay::completionDigestMatches(run->stageBytes)) {
        progress.set(ProgressFlag::GameCompleted);
        unlockedNow = true;
    }

    qel::SceneManager* stack = manager        ? manager
                               : gameInstance ? &gameInstance->sceneManager
                                              : nullptr;
    if (progress.has(ProgressFlag::MusicTest)) {
        auto credits = screens().credits();
        auto postCredits = screens().ending();
        auto recap = screens().recap();
        if (stack)
            replaceStack(*stack, {recap, postCredits, credits});
        if (unlockedNow)
            settings->saveProgressInBackground();
    } else {
        progress.set(ProgressFlag::MusicTest);
        auto credits = screens().credits();
        auto alert = screens().alert("MUSICTEST_UNLOCK");
        auto postCredits = screens().ending();
        auto recap = screens().recap();
        if (stack)
            replaceStack(*stack, {recap, postCredits, alert, credits});
        settings->saveProgressInBackground();
    }
    RunState::deleteSaveInBackground();
}

void GameplayScene::refreshHudLabels() {
    if (!gameInstance)
        return;
    healthLabel = gameInstance->text("GAMEPLAY_HEALTH");
    gunLabel = gameInstance->text("GAMEPLAY_GUN");
    infiniteAmmoLabel = gameInstance->text("GAMEPLAY_GUN_INFINITE");
    gunLabelWidth = 0.0f;
    if (const qel::Font* font = gameInstance->textFont())
        gunLabelWidth = static_cast<float>(
            font->measureString(gunLabel.data(), static_cast<std::uint32_t>(gunLabel.size()))
                .width);
}
