// The stage that the hero, props, foes and bosses see (world/stage.h): health, ammunition, music,
// the arena lock, switches, the overlay picture, the ending curtain; and the world shader of the
// drawing pass.
#include "play/gameplay_scene.h"

#include "engine/asset_path.h"
#include "engine/audio.h"
#include "engine/sound.h"
#include "game/qorva.h"
#include "game/run_rules.h"
#include "game/settings.h"
#include "hero/hero_figures.h"
#include "hero/player.h"
#include "play/gameplay_rules.h"
#include "world/props.h"

#include <algorithm>

// Changes scene state on request and leaves whatever takes time to the fixed step. A death wipe,
// an overlay or the ending is started here by setting a state and zeroing its clock, and update()
// then carries it forward. The health counter and its row of pips move together, and one music
// instance is shared with the map's music triggers through music and musicPriority. Sound and
// music requests do nothing audible when there is no game instance or audio system.
bool GameplayScene::hurtPlayer() {
    const RunRules rules = currentRunRules();
    // One-hit death is tested before invincibility, so it wins when both rules are on. It reports
    // death without lowering health.
    if (rules.oneHitDeath) {
        if (!healthPips.empty())
            healthPips[0]->play("Hud/Health/Shake", 0.0);
        return true;
    }
    if (rules.invincible)
        return false;
    // Each point lost shakes the pip it empties: health 3 with 2 damage shakes pips 2 and 1 and
    // leaves 1. Health may end below 0; the before > 0 test keeps a negative value from being cast
    // to a huge index.
    for (int i = 0; i < damagePerHit; ++i) {
        const int before = health--;
        if (before > 0 && static_cast<std::size_t>(health) < healthPips.size())
            healthPips[static_cast<std::size_t>(health)]->play("Hud/Health/Shake", 0.0);
    }
    return health < 1;
}

void GameplayScene::healPlayer(std::int32_t amount) {
    playSound("pickup1", {});
    // Pips are filled from the old health, so health itself must change after the loop. With
    // health 2 and amount 2, pips 2 and 3 play with 0.0 and 0.2, then health becomes 4 if
    // maxHealth allows it.
    for (int i = 0; i < amount; ++i) {
        const int pip = health + i;
        if (pip >= maxHealth)
            break;
        // A health below 0 (a hit larger than what was left) has no pip to fill there.
        if (pip < 0 || static_cast<std::size_t>(pip) >= healthPips.size())
            continue;
        healthPips[static_cast<std::size_t>(pip)]->play("Hud/Health/Fill", i * 0.2);
    }
    health = std::min(maxHealth, health + amount);
}

void GameplayScene::refillAmmo() {
    playSound("pickup2", {});
    ammo = maxAmmo;
}

bool GameplayScene::spendAmmo() {
    if (ammo <= 0)
        return false;
    --ammo;
    return true;
}

Actor* GameplayScene::heroBody() const {
    return player;
}

void GameplayScene::startDeathWipe() {
    stopMusic();
    // With the priority back at 0, a music trigger of priority 0 or more can take over after the
    // respawn.
    musicPriority = 0;
    transitionState = 1;
    transitionElapsed = 0.0;
}

// bikeDummy is a plain pointer that updateExit hands to the hero, so it must be cleared before the
// bike it points to goes away.
void GameplayScene::forgetBike(const Entity& bike) {
    if (bikeDummy == &bike)
        bikeDummy = nullptr;
}

void GameplayScene::setSwitch(int index, bool on) {
    if (index >= 0 && index < 3)
        switchOn[index] = on;
}

void GameplayScene::playSound(const std::string& name, const SoundCue& cue) {
    AudioSystem* audio = gameInstance ? gameInstance->audio.get() : nullptr;
    if (!audio)
        return;
    // With jitter set, the cue's own pitch is ignored.
    gameInstance->playSound(name, cue.bus, cue.volume,
                            cue.jitter ? audio->nextJitterPitch() : cue.pitch);
}

std::unique_ptr<SoundInstance> GameplayScene::soundVoice(const std::string& name) {
    AudioSystem* audio = gameInstance ? gameInstance->audio.get() : nullptr;
    if (!audio)
        return nullptr;
    return audio->getSound(assetPath(AssetKind::Sound, name))->createInstance(AudioBus::Effects);
}

void GameplayScene::playMusic(const std::string& name, std::int32_t priority) {
    stopMusic();
    if (gameInstance && gameInstance->audio) {
        Sound* sound = gameInstance->audio->getSound(assetPath(AssetKind::Music, name));
        music = sound->createInstance(AudioBus::Music);
        music->play(true);
    }
    // The priority is raised but not lowered here: a call with 2 while it stands at 5 still
    // changes the track and leaves 5.
    if (priority > musicPriority)
        musicPriority = priority;
}

// musicTrigger starts tracks found in this map and no others, so a track named by a trigger must
// be loaded here first.
void GameplayScene::preloadMusic(const std::string& name) {
    if (!name.empty() && !musicTracks.count(name) && gameInstance && gameInstance->audio)
        musicTracks[name] = gameInstance->audio->getSound(assetPath(AssetKind::Music, name));
}

void GameplayScene::stopMusic() {
    if (!music)
        return;
    if (music->state == SoundInstance::Playing)
        music->stop();
    music.reset();
}

// Asking for the state the arena is already in does nothing unless force is set, so sounds and
// door animations are not repeated.
void GameplayScene::setArenaLock(bool lock, bool force) {
    if (lock) {
        if (arenaLocked && !force)
            return;
        arenaLocked = true;
        // A lock set while the stage is still loading closes the doors without the sound.
        if (loaded)
            playSound("lock", {});
        for (Door* door : doors)
            door->playAnimation("Closing");
    } else {
        if (!arenaLocked && !force)
            return;
        playSound("unlock", {});
        arenaLocked = false;
        for (Door* door : doors)
            door->playAnimation("Opening");
    }
}

void GameplayScene::showOverlayImage(std::uint32_t colour, const std::string& name, double duration,
                                     double direction) {
    overlayElapsed = 0.0;
    overlayColour = colour;
    overlayDuration = duration;
    overlayDirection = direction;
    // An empty name drops the picture but keeps the colour, duration and direction set above.
    if (name.empty()) {
        overlayTexture.release();
        return;
    }
    if (gameInstance)
        overlayTexture = gameInstance->content.get<qel::gfx::Texture2D>(
            assetPath(AssetKind::Overlay, name), [](qel::gfx::Texture2D&) {});
}

void GameplayScene::startEndingFade(const std::string& image) {
    endingFade = true;
    // update() counts this clock up and completes the game once it passes 14 seconds.
    sequenceTime = 0.0;
    if (gameInstance)
        overlayTexture = gameInstance->content.get<qel::gfx::Texture2D>(
            assetPath(AssetKind::Overlay, image), [](qel::gfx::Texture2D&) {});
}

void GameplayScene::applyWorldShader() {
    applyCameraShader(worldShader.get(), camera);
}
