// One fixed step of a stage: game speed and hit-stop, the entities, the stage clock, the camera,
// falls out of the map, the stage exit, the map triggers, the activation window around the
// camera and the timed sequences (stage end, ending, death wipe, overlay, HUD pips, particles).
#include "play/gameplay_scene.h"

#include "engine/geometry.h"
#include "engine/input.h"
#include "engine/log.h"
#include "game/progress.h"
#include "game/qorva.h"
#include "game/run_rules.h"
#include "game/settings.h"
#include "game/view.h"
#include "hero/hero_figures.h"
#include "hero/player.h"
#include "play/gameplay_rules.h"
#include "world/code_cabinet.h"
#include "world/projectile.h"
#include "world/props.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

bool hasFlag(ProgressFlag flag) {
    return Settings::instance()->progress.has(flag);
}

// Reads the held state, not a fresh press, so it stays true on each step while Up is down; the
// hold timers below depend on that.
bool upHeld() {
    return (Input::instance().players[currentPlayer].current & actionMask(InputAction::Up)) != 0;
}

// Turns position and size into two corners: an object at (32, 48) sized 16 by 32 is tested from
// (32, 48) to (48, 80).
bool pointInside(const Tilemap::MapObject& object, float px, float py) {
    return pointInRect({px, py}, {static_cast<float>(object.x), static_cast<float>(object.y)},
                       {static_cast<float>(object.x + object.width),
                        static_cast<float>(object.y + object.height)});
}

} // namespace

// Two clocks run through the step. step is scaled by the run rules and by hit-stop and drives the
// world, camera, wipes and particles; dt is unscaled and drives the speedrun clock, hold timers,
// tutorial panel and HUD pips. Entities move first, so the camera, fall, exit and trigger checks
// see the hero's new position.
void GameplayScene::update(double dt, bool otherHasFocus, bool covered) {
    (void)covered;
    // Without window focus nothing advances, the speedrun clock included.
    if (gameInstance && !gameInstance->hasFocus)
        return;

    if (gameInstance && gameInstance->l10n &&
        static_cast<std::int32_t>(gameInstance->l10n->currentLanguage) != languageIndex) {
        languageIndex = static_cast<std::int32_t>(gameInstance->l10n->currentLanguage);
        refreshHudLabels();
    }

    double step = currentRunRules().worldStep(dt);

    // Hit-stop counts down by the step before it is slowed, otherwise it would stretch its own
    // length. With a step of 0.016 and a scale of 0.25, the timer loses 0.016 while the world
    // moves 0.004.
    if (!otherHasFocus && hitStopTime > 0.0) {
        hitStopTime -= step;
        step *= hitStopScale;
        EntityScene::update(step, false, false);
    } else {
        EntityScene::update(step, otherHasFocus, false);
        // When something else has focus, the entity scene is told so and the rest of the stage
        // waits: clocks, camera, triggers and wipes.
        if (otherHasFocus)
            return;
    }

    if (speedrunRunning)
        speedrunTime += dt;

    // The old target is kept because updateActivationWindow wakes actors by how far the target
    // moved in this step.
    const float previousX = camera.target.x;
    const float previousY = camera.target.y;
    updateCamera();
    camera.update(step);

    updateFallOut();
    if (Tilemap* map = tilemap.get())
        map->update(step);
    updateExit();
    updateTriggers(step, dt);

    // The panel slides between 0 and 1 at 4 per second, so a full slide takes a quarter of a
    // second; a change of mind midway turns back from where it is.
    if (tutorialShown)
        tutorialSlide = std::min(tutorialSlide + 4.0 * dt, 1.0);
    else
        tutorialSlide = std::max(tutorialSlide - 4.0 * dt, 0.0);

    updateActivationWindow(previousX, previousY);
    flyCooldown = std::max(flyCooldown - step, 0.0);

    // The stage end and the ending fade share sequenceTime, with limits of 7 and 14 seconds.
    if (exiting) {
        sequenceTime += step;
        if (sequenceTime > 7.0)
            finishStage();
    }
    if (endingFade) {
        sequenceTime += step;
        if (sequenceTime > 14.0)
            completeGame();
    }
    introTime += dt;
    updateWipes(step);

    // A duration of 0 means no overlay is being timed, so expiry is recorded by zeroing it.
    if (overlayDuration > 0.0) {
        overlayElapsed += step;
        if (overlayElapsed > overlayDuration)
            overlayDuration = 0.0;
    }
    for (const std::unique_ptr<Sprite>& pip : healthPips)
        pip->update(dt);
    updateParticles(step);
}

// Works out a desired point from the hero, lets a shut arena or the pins override it, then hands
// it to the camera according to its mode. Only the target and mode change, except in the last
// branch, which also moves the camera's position.
void GameplayScene::updateCamera() {
    Tilemap* map = tilemap.get();
    if (!player || !map)
        return;
    const float hx = player->x;
    const float hy = player->y;
    const float ground = player->lastGroundY;
    // The view height follows the last ground, not the hero, so ordinary jumps don't bob the
    // camera. With ground at 400, a hero from 288 up to just under 456 keeps 400; beyond that band
    // his own y is used.
    float reference = ground;
    if (hy >= ground + 56.0f || hy < ground - 112.0f)
        reference = hy;

    glm::vec3 desired{0.0f};
    map->clampCamera(kViewHeight, desired, hx, reference - 24.0f, kViewWidth);
    float arenaX = 0.0f;
    // Either pin takes precedence over arena framing. Only x is replaced here, so the height still
    // follows the hero.
    if (!cameraPinnedX && !cameraPinnedY && lockedArenaCentre(hx, arenaX)) {
        // A shut arena is framed whole, both doors and the fight, wherever the hero goes in it.
        desired.x = arenaX;
        camera.target = desired;
        camera.mode = Camera::SpringSnap;
        return;
    }
    // A pin replaces its axis after clampCamera has run, so the pinned value is used exactly as
    // given; the other axis keeps following the hero.
    if (cameraPinnedX) {
        camera.mode = Camera::Travel;
        desired.x = cameraPinX;
    }
    if (cameraPinnedY) {
        camera.mode = Camera::Travel;
        desired.y = cameraPinY;
    }

    switch (camera.mode) {
    case Camera::SpringSnap:
        camera.target = desired;
        break;
    case Camera::Travel:
        camera.target = desired;
        // Once both pins are gone, Travel lasts one more call, which already aims at the hero, and
        // then gives way to SpringSnap.
        if (!cameraPinnedX && !cameraPinnedY)
            camera.mode = Camera::SpringSnap;
        break;
    default: {
        const float cx = camera.position.x;
        const float cy = camera.position.y;
        // A hero more than half a view below the camera, or more than 64 pixels to either side, is
        // too far for the gentle modes, so the camera switches to snapping.
        if (hy - cy > kViewHalfHeight || std::fabs(hx - cx) > 64.0f) {
            camera.mode = Camera::SpringSnap;
            camera.target = desired;
        } else if (cx - 16.0f < hx && hx < cx + 16.0f) {
            // Within 16 pixels of the camera's centre the target's x is left alone, so small steps
            // don't scroll the view; only the height is followed.
            camera.mode = Camera::Spring;
            camera.target.y = desired.y;
        } else {
            camera.target = desired;
            camera.mode = Camera::SpringAlt;
            // Outside the dead zone the camera is dragged 16 pixels behind the hero. With cx 100,
            // hx 120 and desired.x 120, v is 104. If desired.x is only 102, the smaller value
            // wins, so the drag doesn't carry the view past the desired point.
            const float v = hx > cx ? std::min(std::roundf(hx - 16.0f), desired.x)
                                    : std::max(std::roundf(hx + 16.0f), desired.x);
            camera.position.x = v;
            camera.target.x = v;
        }
        break;
    }
    }
}

// Finds the nearest left-facing door at or left of the hero and the nearest other door at or right
// of him. Returns false, leaving centreX untouched, if the arena is open, a side has no door or
// the pair is wider than the view.
bool GameplayScene::lockedArenaCentre(float heroX, float& centreX) const {
    if (!arenaLocked)
        return false;
    const Door* left = nullptr;
    const Door* right = nullptr;
    for (const Door* door : doors) {
        if (door->facing == Facing::Left) {
            if (door->x <= heroX && (!left || door->x > left->x))
                left = door;
        } else if (door->x >= heroX && (!right || door->x < right->x)) {
            right = door;
        }
    }
    // A door is 16 pixels wide, centred on its x.
    constexpr float HalfDoor = 8.0f;
    // The distance runs between door centres, so half a door is added at each end: doors at 100
    // and 300 need 216 pixels of view and give a centre of 200.
    if (!left || !right || right->x - left->x + 2.0f * HalfDoor > kViewWidth)
        return false;
    centreX = (left->x + right->x) * 0.5f;
    return true;
}

void GameplayScene::updateFallOut() {
    Tilemap* map = tilemap.get();
    // A wipe already closing ends the check, so one fall counts as one death although the hero
    // stays below the map for many steps.
    if (!player || !map || transitionState == 1)
        return;
    // The limit lies one tile below the map's bottom edge: 20 rows of 16 pixels give 336, and the
    // hero must be past it.
    if (player->y <= static_cast<float>((map->height + 1) * map->tileheight))
        return;
    removeAll<Bullet>();
    stopMusic();
    musicPriority = 0;
    transitionState = 1;
    transitionElapsed = 0.0;
    if (gameInstance && gameInstance->runState)
        ++gameInstance->runState->deaths;
}

void GameplayScene::updateExit() {
    if (!exitTrigger || exiting || !player)
        return;
    // Being inside the exit is not enough: it waits until the hero's gravity is exactly 0. After
    // that, exiting keeps the exit state from being set again on later steps.
    if (!pointInside(*exitTrigger, player->x, player->y) || player->gravity != 0.0f)
        return;
    exiting = true;
    if (exitTrigger->type == "bike") {
        player->exitBike = bikeDummy;
        player->setState(player->state(Player::ExitBike));
    } else {
        player->exitX = static_cast<float>(exitTrigger->x + exitTrigger->width);
        player->setState(player->state(Player::ExitWalk));
    }
}

// Each trigger takes the first branch that matches its type or name, so the order of the tests
// matters. Entering means inside now but not at the hero's previous position; such actions run
// once per visit, while those tested on inside alone run on each step.
void GameplayScene::updateTriggers(double step, double dt) {
    (void)step;
    Tilemap* map = tilemap.get();
    Tilemap::Layer* layer = map ? map->findLayer("Triggers") : nullptr;
    if (!layer || !player)
        return;
    const float px = player->x;
    const float py = player->y;
    for (const Tilemap::MapObject& trigger : layer->objects) {
        const bool inside = pointInside(trigger, px, py);
        const bool wasInside = pointInside(trigger, player->prevX, player->prevY);
        const bool entering = inside && !wasInside;

        if (trigger.type == "cover") {
            if (entering)
                coverTrigger(trigger);
        } else if (trigger.name == "Code") {
            if (inside && hasFlag(ProgressFlag::GameCompleted))
                codeTrigger();
        } else if (trigger.type == "Skin") {
            if (inside)
                skinTrigger(trigger, dt);
        } else if (trigger.type == "trA") {
            collectibleTrigger(trigger, inside, dt);
        } else if (trigger.name == "Music") {
            // A true result ends the pass for this step, so triggers placed later in the layer are
            // not looked at. The layer's order therefore decides what still works inside a music
            // zone.
            if (musicTrigger(trigger, inside, wasInside))
                return;
        } else if (trigger.name == "Checkpoint") {
            // Only a higher index counts, so walking back over an earlier checkpoint changes
            // nothing and standing in the current one does not repeat it.
            if (inside && trigger.getInt("index", 0) > checkpointIndex)
                checkpointTrigger(trigger);
        } else if (trigger.name == "Tutorial") {
            if (entering) {
                tutorialShown = true;
                tutorialText = gameInstance ? gameInstance->text(trigger.type) : std::string_view{};
            } else if (!inside && wasInside) {
                tutorialShown = false;
            }
        } else if (trigger.name == "Flies") {
            if (inside && flyCooldown <= 0.0)
                flyTrigger(trigger);
        } else if (trigger.name == "Victory") {
            if (entering)
                completeGame();
        }
    }
}

void GameplayScene::coverTrigger(const Tilemap::MapObject& trigger) {
    Tilemap* map = tilemap.get();
    Tilemap::Layer* cover = map ? map->findLayer(trigger.name) : nullptr;
    // The layer's visibility doubles as the record that this cover has been blown away, so a
    // second visit sets off nothing.
    if (!cover || !cover->visible)
        return;
    playSound("explosion-medium", {});
    cover->visible = false;

    const float x = static_cast<float>(trigger.x);
    const float y = static_cast<float>(trigger.y);
    ParticleEmitter explosions(&particles, "Particles/Explosions/Medium", ParticleEmitter::Box);
    explosions.endX = static_cast<float>(trigger.width);
    explosions.endY = static_cast<float>(trigger.height);
    explosions.delay = 0.1f;
    explosions.delayStep = 0.2f;
    explosions.count = 15;
    explosions.options |= ParticleEmitter::AnimateOption | ParticleEmitter::RandomRotation;
    explosions.emit(x, y, 0.0f);

    ParticleEmitter flashes(&particles, "Particles/Explosions/Flash", ParticleEmitter::Box);
    flashes.endX = static_cast<float>(trigger.width);
    flashes.endY = static_cast<float>(trigger.height);
    flashes.delayStep = 0.3f;
    flashes.count = 25;
    flashes.options |= ParticleEmitter::AnimateOption | ParticleEmitter::RandomRotation;
    flashes.emit(x, y, 0.0f);
}

// Runs on each step the hero stands in the trigger. The progress flags make each unlock happen
// once; without them the sound and the save would repeat while the input still matched.
void GameplayScene::codeTrigger() {
    Settings* settings = Settings::instance();
    if (!hasFlag(ProgressFlag::ClassicSkin) && matchesClassicCode()) {
        playSound("stinger", {});
        settings->progress.set(ProgressFlag::ClassicSkin);
        settings->saveProgressInBackground();
    }
    if (!hasFlag(ProgressFlag::StageSelect) &&
        gameplay::hiddenSequenceMatches(Input::instance().players[currentPlayer])) {
        playSound("pickup2", {});
        settings->progress.set(ProgressFlag::StageSelect);
        settings->saveProgressInBackground();
    }
}

void GameplayScene::skinTrigger(const Tilemap::MapObject& trigger, double dt) {
    // The hero's y must equal the trigger's bottom edge exactly, so a hold in mid-air doesn't
    // count. Releasing Up or leaving that height starts the hold again from zero.
    if (!upHeld() || player->y != static_cast<float>(trigger.y + trigger.height)) {
        skinHoldTime = 0.0;
        return;
    }
    skinHoldTime += dt;
    if (skinHoldTime <= 0.2)
        return;
    if (trigger.name == "Modern") {
        player->setSkin(0);
    } else if (trigger.name == "Classic") {
        if (hasFlag(ProgressFlag::GameCompleted) && hasFlag(ProgressFlag::ClassicSkin))
            player->setSkin(1);
    }
    // "Western" has no unlock in play yet: the hold changes nothing.
}

void GameplayScene::collectibleTrigger(const Tilemap::MapObject& trigger, bool inside, double dt) {
    if (!inside)
        return;
    if (!upHeld()) {
        collectHoldTime = 0.0;
        starBurstTimer = 0.0;
        return;
    }
    RunState* run = gameInstance ? gameInstance->runState.get() : nullptr;
    // Without a run, or past the last stage, there is no byte to fill.
    if (!run || run->nextStage >= RunState::stageCount)
        return;
    // A reference into the run's own array: the value written below is the record itself, and
    // nonzero means this stage's collectible is taken.
    std::uint8_t& byte = run->stageBytes[run->nextStage];

    starBurstTimer -= dt;
    if (byte == 0 && starBurstTimer <= 0.0) {
        // Star bursts come faster as Up is held. The gap is 0.3 seconds up to a hold of 0.5, then
        // shrinks along a cubic curve: at 2.0, t is 0.5 and the gap is 0.125 * 0.3 = 0.0375; at
        // 3.5 it reaches 0, just as the collectible is due.
        const double t = std::clamp((collectHoldTime - 0.5) / 3.0, 0.0, 1.0);
        const double u = t - 1.0;
        starBurstTimer = (1.0 - (u * u * u + 1.0)) * 0.3;
        ParticleEmitter stars(&particles, "Particles/Star", ParticleEmitter::Line);
        stars.endX = static_cast<float>(trigger.width);
        stars.endY = 0.0f;
        stars.directionMode = ParticleEmitter::AsGiven;
        stars.direction = -std::numbers::pi_v<float> / 2.0f;
        stars.directionSpread = 0.0f;
        stars.speed = 140.0f;
        stars.speedSpread = 60.0f;
        stars.count = 2;
        stars.particleDepth = 50;
        stars.options |= ParticleEmitter::AnimateOption | ParticleEmitter::RandomRotation;
        stars.emit(static_cast<float>(trigger.x), static_cast<float>(trigger.y + trigger.height),
                   0.0f);
    }

    collectHoldTime += dt;
    if (collectHoldTime > 3.5 && byte == 0) {
        // A zero from collectibleByte leaves the stage unclaimed, with no sound or beam. A nonzero
        // value stops both the stars and a second award.
        byte = gameplay::collectibleByte(trigger.name, run->nextStage);
        if (byte == 0)
            return;
        playSound("zap", {});
        auto beam =
            std::make_unique<PlayerFlashBeam>(static_cast<float>(trigger.x + trigger.width / 2),
                                              static_cast<float>(trigger.y + trigger.height));
        // The scene pointer is set before init, and add comes last because it takes the ownership
        // away from beam.
        beam->scene = this;
        beam->init();
        add(std::move(beam));
    }
}

// Handles entering, standing in and leaving one music zone. It returns true whenever the hero is
// inside, which stops updateTriggers from reaching later triggers, and false otherwise.
bool GameplayScene::musicTrigger(const Tilemap::MapObject& trigger, bool inside, bool wasInside) {
    const std::string style = trigger.getString("style", "");
    const int priority = trigger.getInt("priority", 0);

    if (inside) {
        // A zone weaker than the current priority changes nothing, yet still ends the trigger
        // pass.
        if (priority < musicPriority)
            return true;
        // The fight track does not start again at the arena of a boss already beaten: whatever
        // plays goes on.
        if (!wasInside && trigger.type == "boss" &&
            overlapsBeatenArena(static_cast<float>(trigger.x), static_cast<float>(trigger.y),
                                static_cast<float>(trigger.width),
                                static_cast<float>(trigger.height)))
            return true;
        if (!wasInside) {
            auto found = musicTracks.find(trigger.type);
            Sound* track = found != musicTracks.end() ? found->second : nullptr;
            // When the zone's track is already the current one, only the priority changes, so the
            // music doesn't restart.
            if (music && track && music->sound == track) {
                musicPriority = priority;
                return true;
            }
            // A fade_out zone leaves the old music running on entry, since the fade needs
            // something to lower.
            if (style != "fade_out" && music && music->state == SoundInstance::Playing)
                music->stop();
            if (!trigger.type.empty() && trigger.type != "stop") {
                // A track that was not preloaded is skipped: nothing empty is made and played.
                if (track) {
                    music = track->createInstance(AudioBus::Music);
                    // The volume is zeroed before playing, so a fade_in doesn't begin with a burst
                    // at full volume.
                    if (style == "fade_in")
                        music->setVolume(0.0f);
                    music->play(true);
                }
            }
            musicPriority = priority;
        } else if (music && trigger.width > 0) {
            const float along =
                (player->x - static_cast<float>(trigger.x)) / static_cast<float>(trigger.width);
            // A value of -1 marks a style without a fade, which leaves the volume alone. Otherwise
            // the hero's place across the zone sets it, squared: halfway gives 0.5 * 0.5 = 0.25
            // for either style.
            float volume = -1.0f;
            if (style == "fade_in")
                volume = std::clamp(along, 0.0f, 1.0f);
            else if (style == "fade_out")
                volume = std::clamp(1.0f - along, 0.0f, 1.0f);
            if (volume >= 0.0f && music->volume != volume * volume)
                music->setVolume(volume * volume);
        }
        return true;
    }

    // Leaving a fade_out zone stops the music unless the hero is at or left of its left edge, so
    // turning back the way he came keeps it playing.
    if (wasInside && priority >= musicPriority && style == "fade_out" &&
        player->x > static_cast<float>(trigger.x) && music &&
        music->state == SoundInstance::Playing)
        music->stop();
    return false;
}

void GameplayScene::checkpointTrigger(const Tilemap::MapObject& trigger) {
    const int index = trigger.getInt("index", 0);
    // A checkpoint without a lock property opens an arena that was shut, so the next checkpoint
    // can serve as its release.
    setArenaLock(trigger.getBool("lock", false), false);
    checkpointIndex = index;
    if (gameInstance && gameInstance->runState)
        gameInstance->runState->saveInBackground();
    // All posts are switched off before the new one is activated, so at most one is left lit. With
    // show_graphic false, none is.
    for (const auto& [postIndex, post] : checkpoints)
        if (post && post->sprite)
            post->sprite->play("Payphone/Off", 0.0);
    if (trigger.getBool("show_graphic", true)) {
        playSound("checkpoint", {});
        auto found = checkpoints.find(index);
        if (found != checkpoints.end() && found->second)
            found->second->activate();
    }
}

void GameplayScene::flyTrigger(const Tilemap::MapObject& trigger) {
    // The cooldown is set before the fly is made, so a failed attempt also waits its full timespan
    // instead of retrying on the next step.
    flyCooldown = trigger.getFloat("timespan", 4.0f);
    const Tilemap* map = tilemap.get();
    const float tileW = map ? static_cast<float>(map->tilewidth) : 0.0f;
    const float tileH = map ? static_cast<float>(map->tileheight) : 0.0f;
    const bool fromLeft = trigger.type == "right";
    const Facing facing = fromLeft ? Facing::Right : Facing::Left;
    // The fly starts one tile outside the view, on the side opposite to its heading, and one tile
    // above the hero's y.
    const float x = fromLeft ? camera.position.x - kViewHalfWidth - tileW
                             : camera.position.x + kViewHalfWidth + tileW;
    const float y = player->y - tileH;
    FlyMaker maker = flyMaker();
    if (!maker) {
        // The flag is static, so the message is logged once per program run, not once per stage.
        static bool reported = false;
        if (!reported) {
            reported = true;
            Log::instance()->write("GameplayScene: no fly to send\n");
        }
        return;
    }
    std::unique_ptr<Entity> fly = maker(facing, x, y);
    if (!fly)
        return;
    fly->scene = this;
    fly->init();
    add(std::move(fly));
}

// Sleeping actors wake when their spawn point falls in the strip the camera target has just
// uncovered, not merely when it is in view. If the target moves from 500 to 504, spawn points with
// x from 732 to 736 wake, provided they are within 128 of its height. A still camera wakes nobody.
void GameplayScene::updateActivationWindow(float px, float py) {
    const float cx = camera.target.x;
    const float cy = camera.target.y;
    for (Actor* actor : mapActors) {
        if (actor->active) {
            // Actors sleep by their current position, at 264 pixels sideways, while they wake at
            // 232. The 32-pixel gap keeps one at the edge from flickering between the two.
            if (actor->x < cx - 264.0f || actor->x > cx + 264.0f || actor->y < cy - 208.0f ||
                actor->y > cy + 208.0f)
                actor->deactivate();
            continue;
        }
        const float sx = actor->spawnX;
        const float sy = actor->spawnY;
        bool wake = false;
        if (px > cx)
            wake = cx - 232.0f <= sx && sx <= px - 232.0f && cy - 128.0f <= sy && sy <= cy + 128.0f;
        if (!wake && cx > px)
            wake = px + 232.0f <= sx && sx <= cx + 232.0f && cy - 128.0f <= sy && sy <= cy + 128.0f;
        if (!wake && py > cy)
            wake = cy - 160.0f <= sy && sy <= py - 160.0f && cx - 216.0f <= sx && sx <= cx + 216.0f;
        if (!wake && cy > py)
            wake = py + 144.0f <= sy && sy <= cy + 144.0f && cx - 216.0f <= sx && sx <= cx + 216.0f;
        if (wake)
            actor->activate();
    }
}

// State 1 closes the wipe, -1 opens it and 0 is idle. The same clock runs up to transitionDuration
// and then back to 0.
void GameplayScene::updateWipes(double step) {
    if (transitionState > 0) {
        transitionElapsed += step;
        if (transitionElapsed > transitionDuration) {
            transitionElapsed = transitionDuration;
            transitionState = -1;
            // The respawn happens at the turn, when the wipe is fully closed. The state is already
            // -1 by then, so the next step starts opening.
            respawnAtCheckpoint();
        }
    } else if (transitionState < 0) {
        transitionElapsed -= step;
        if (transitionElapsed < 0.0) {
            transitionElapsed = 0.0;
            transitionState = 0;
        }
    }
}
