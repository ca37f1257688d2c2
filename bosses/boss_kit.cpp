/*
 * Supplies the steps boss fights share: arena tests, fight start, jump arcs, wound and explosion
 * effects, and the ending. Most helpers look up the hero, stage or particle system from the entity
 * passed in and do nothing when it is absent, so bosses can call them without checking first. Jump
 * keeps one flight's progress between steps and takes its height from jumpArc. hold, blueBlast,
 * finale and outro instead fill in State callbacks that run later and hold references to their
 * arguments, so those objects must outlive the states. A finished fight goes through finale and
 * outro to retire, or through standDown, which skips the closing states.
 */
#include "bosses/boss_kit.h"

#include "engine/audio.h"
#include "engine/sound.h"
#include "game/qorva.h"
#include "hero/player.h"
#include "map/tilemap.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/prop_support.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bosskit {

Arena::Arena(const Tilemap::MapObject& object)
    : arenaLeft(static_cast<float>(object.x)), arenaTop(static_cast<float>(object.y)),
      arenaRight(static_cast<float>(object.x + object.width)),
      arenaBottom(static_cast<float>(object.y + object.height)) {}

// fromX stands in for the left edge, so a caller can ask for the hero to be well inside. The
// bottom edge counts as inside because a hero standing on the floor may be exactly at arenaBottom;
// the other edges do not.
bool Arena::heroInside(const Entity& boss, float fromX) const {
    float hx = 0.0f, hy = 0.0f;
    return heroPosition(boss, hx, hy) && hx > fromX && hx < arenaRight && hy > arenaTop &&
           hy <= arenaBottom;
}

// Like heroInside but at any height, so a hero above or below the arena counts too.
bool Arena::heroAcross(const Entity& boss, float fromX) const {
    float hx = 0.0f, hy = 0.0f;
    return heroPosition(boss, hx, hy) && hx > fromX && hx < arenaRight;
}

void preloadMusic(const Entity& boss, const std::string& track) {
    if (Stage* play = stage(boss))
        play->preloadMusic(track);
}

void startFight(const Entity& boss) {
    if (Player* player = hero(boss)) {
        player->walkTargetX = 0.0f;
        player->setState(player->state(Player::Locked));
    }
    if (Stage* play = stage(boss)) {
        play->setArenaLock(true, false);
        play->playMusic("boss", -1);
    }
}

// Gives the height at share p of a jump, from 0 at the start to 1 at the target, on a parabola
// through startY, apexY and targetY. y grows downward, so an apex above both ends makes h1 and h2
// positive.
ArcPoint jumpArc(float startY, float apexY, float targetY, float p) {
    ArcPoint point;
    const float h1 = startY - apexY;
    const float h2 = targetY - apexY;
    // Level ends put the apex halfway: from 100 with an apex of 60, p 0.25 gives 70 and p 0.5
    // gives 60. The second test catches heights that differ so little that h1 and h2 round to the
    // same value, which would make a zero and the division below fail.
    if (startY == targetY || h1 == h2) {
        point.y = startY + 4.0f * p * (p - 1.0f) * h1;
        return point;
    }
    // The smaller root of a u^2 - 2 h1 u + h1 = 0 with a = h1 - h2. An apex below an end makes
    // the argument negative; it is taken as zero rather than producing NaN.
    const float a = h1 - h2;
    const float root = std::sqrt(std::max(0.0f, 4.0f * h1 * h1 - 4.0f * a * h1));
    // The share of the flight at which the apex is reached. From 100 over 60 to 150, h1 is 40, h2
    // is 90 and a is -50; the root is 120 and the share (80 - 120) / -100 = 0.4. At p 1 the
    // parabola then gives 40 / 0.16 * 0.36 + 60 = 150, the target.
    const float share = (2.0f * h1 - root) / (2.0f * a);
    // A start already at the apex gives a share of zero, which would be divided by below. Such a
    // flight becomes a straight line, and the flag tells Jump::step that there is no apex share to
    // use.
    if (!std::isfinite(share) || share <= 0.0f) {
        point.y = (1.0f - p) * startY + p * targetY;
        point.straight = true;
        return point;
    }
    point.y = h1 / (share * share) * (p - share) * (p - share) + apexY;
    point.apexShare = share;
    return point;
}

// Moves by the average of the old and new vertical speed, which is exact under constant gravity
// whatever the step length. From rest with a gravity of 100 and a dt of 0.1, y gains 0.5 and
// velocityY becomes 10.
void flightStep(Actor& entity, float velocityX, float& velocityY, float gravity, double dt) {
    const auto f = static_cast<float>(dt);
    entity.x += velocityX * f;
    const float g = gravity * f;
    entity.y += (velocityY + g * 0.5f) * f;
    velocityY += g;
}

// The arc begins wherever the actor is now, so place him before calling this. Clearing time and
// apexReached lets one Jump be used again for the next flight.
void Jump::start(const Actor& from, float toX, float toY, float peakY, double seconds) {
    startX = from.x;
    startY = from.y;
    targetX = toX;
    targetY = toY;
    apexY = peakY;
    time = 0.0;
    duration = seconds;
    apexReached = false;
}

// Returns true on the step that lands and false on later ones, so a caller has to act on that one
// result. The position comes from the elapsed share of the flight, not from the last position, so
// anything else that moves the actor meanwhile is overwritten.
bool Jump::step(Actor& entity, double dt, float straightApex, const std::function<void()>& onApex) {
    // Landed already; a jump of no time lands on its first step.
    if (time >= duration && time > 0.0)
        return false;
    time += dt;
    if (time >= duration) {
        // The exact target is set so that a step running past the end cannot overshoot it. Landing
        // returns before the apex test, so a jump that skips its apex in one long step does not
        // call onApex.
        entity.x = targetX;
        entity.y = targetY;
        return true;
    }
    const auto p = static_cast<float>(time / duration);
    entity.x = (1.0f - p) * startX + p * targetX;
    const ArcPoint arc = jumpArc(startY, apexY, targetY, p);
    entity.y = arc.y;
    // jumpApexCall scales the moment of the call: at 0.8 and an apex share of 0.4, onApex runs
    // once 0.32 of the flight has passed.
    const float apexShare = arc.straight ? straightApex : kitTuning.jumpApexCall * arc.apexShare;
    if (!apexReached && p > apexShare) {
        apexReached = true;
        if (onApex)
            onApex();
    }
    return false;
}

// Replaces self's update with a plain wait and leaves its onEnter alone. leave may be empty;
// otherwise it runs on the step that moves on to next.
void hold(Actor& actor, State& self, double seconds, State& next, std::function<void()> leave) {
    self.update = [&actor, &self, seconds, &next, leave = std::move(leave)](double) -> State* {
        if (actor.stateTime <= seconds)
            return &self;
        if (leave)
            leave();
        return &next;
    };
}

// Expects the hit points left after the hit. The sprite flashes either way, but the shield goes to
// a survivor; false tells the caller that the boss is beaten.
bool wound(Actor& boss, Sprite* sprite, int hitPoints) {
    if (sprite)
        sprite->flashTimer = kitTuning.woundFlashTime;
    if (hitPoints > 0) {
        playSound(boss, "enemy-hurt01");
        shield(boss, kitTuning.woundShieldTime);
        return true;
    }
    playSound(boss, "boss-death");
    return false;
}

// A missing hero counts as not down.
bool heroIsDown(const Entity& entity) {
    const Player* player = hero(entity);
    return player && (player->inState(Player::Dying) || player->inState(Player::Respawning));
}

void forceHero(const Entity& entity, int stateId) {
    if (Player* player = hero(entity))
        player->setState(player->state(stateId));
}

Sprite* addSprite(Actor& actor, int depth) {
    if (!actor.scene)
        return nullptr;
    return actor.scene->addSprite(&actor, atlas(), &actor, "", depth);
}

std::unique_ptr<SoundInstance> makeExplosionLoop(const Entity& boss) {
    return soundVoice(boss, "explosion-loop");
}

void stopInstance(SoundInstance* instance) {
    if (instance && instance->state != SoundInstance::Stopped)
        instance->stop();
}

void shake(const Entity& entity, double seconds, double speed, double amplitude) {
    if (Stage* scene = stage(entity))
        scene->shakeCamera(seconds, speed, amplitude);
}

// Both emitters use the same radii, so the flashes and the explosions cover the same ring around
// the point.
void deathBurst(const Entity& entity, float x, float y, float radiusMin, float radiusMax) {
    ParticleSystem* system = particles(entity);
    if (!system)
        return;
    ParticleEmitter flash(system, "Particles/Explosions/Flash", ParticleEmitter::Circle);
    flash.radiusMin = radiusMin;
    flash.radiusMax = radiusMax;
    flash.count = 40;
    flash.delayStep = 2.0f;
    flash.options |= ParticleEmitter::AnimateOption;
    flash.emit(x, y, 0.0f);

    ParticleEmitter medium(system, "Particles/Explosions/Medium", ParticleEmitter::Circle);
    medium.radiusMin = radiusMin;
    medium.radiusMax = radiusMax;
    medium.count = 8;
    medium.delay = 1.5f;
    medium.delayStep = 0.5f;
    medium.options |= ParticleEmitter::AnimateOption;
    medium.emit(x, y, 0.0f);
}

// The loop starts even when there is no particle system to show the burst. endExplosions is its
// counterpart and stops it.
void explode(const Entity& entity, SoundInstance* loop, float x, float y, float radiusMin,
             float radiusMax) {
    if (loop)
        loop->play(true);
    deathBurst(entity, x, y, radiusMin, radiusMax);
}

void endExplosions(const Entity& boss, SoundInstance* loop) {
    stopInstance(loop);
    playSound(boss, "explosion-end");
}

// sprite is a reference to the caller's pointer, so the callbacks see whatever it points to when
// they run, even if it is set after this call.
void blueBlast(Actor& shot, Sprite*& sprite, State& blast, double seconds, State& collapse) {
    blast.onEnter = [&shot, &sprite] {
        playSound(shot, "explosion-large");
        if (sprite)
            sprite->play("Sniper/Blast", 0.0);
    };
    blast.update = [&shot, &blast, seconds, &collapse](double) -> State* {
        ParticleEmitter sparks =
            emitter(shot, "Particles/Explosions/Blue", ParticleEmitter::Circle);
        sparks.chance = 0.4f;
        sparks.radiusMin = 8.0f;
        sparks.radiusMax = 32.0f;
        sparks.particleDepth = 3;
        sparks.options |= ParticleEmitter::AnimateOption | ParticleEmitter::RandomRotation;
        sparks.emit(shot.x, shot.y, 0.0f);
        return shot.stateTime > seconds ? &collapse : &blast;
    };
    collapse.onEnter = [&sprite] {
        if (sprite)
            sprite->play("Sniper/BlastCollapse", 0.0);
    };
    // A missing sprite counts as gone, so the shot is removed at once instead of waiting for an
    // animation. The state keeps returning itself, and remove ignores repeated calls.
    collapse.update = [&shot, &sprite, &collapse](double) -> State* {
        if (animationGone(sprite))
            remove(shot);
        return &collapse;
    };
}

namespace {

// Common settings for the smoke helpers, which change what they need before emitting. The
// direction of minus a quarter turn is straight up, as y grows downward.
ParticleEmitter puffEmitter(ParticleSystem* system) {
    ParticleEmitter e(system, "Particles/Smoke", ParticleEmitter::Circle);
    e.directionMode = ParticleEmitter::AsGiven;
    e.direction = -std::numbers::pi_v<float> / 2.0f;
    e.directionSpread = std::numbers::pi_v<float> / 3.0f;
    e.speed = 30.0f;
    e.speedSpread = 10.0f;
    e.count = 3;
    e.delayStep = 0.1f;
    e.particleDepth = 51;
    e.options |= ParticleEmitter::AnimateOption | ParticleEmitter::RandomRotation;
    return e;
}

} // namespace

void smokePuff(const Entity& entity, float x, float y) {
    if (ParticleSystem* system = particles(entity))
        puffEmitter(system).emit(x, y, 0.0f);
}

void landingSmoke(const Entity& entity, float x, float y) {
    ParticleSystem* system = particles(entity);
    if (!system)
        return;
    ParticleEmitter e = puffEmitter(system);
    e.count = 16;
    e.speed = 50.0f;
    e.speedSpread = 15.0f;
    e.emit(x, y, 0.0f);
}
// Hands back the emitter without emitting, so the caller decides when and where the smoke appears.
ParticleEmitter skidSmoke(const Entity& entity) {
    ParticleEmitter e = emitter(entity, "Particles/Smoke", ParticleEmitter::Circle);
    e.chance = 0.25f;
    e.directionMode = ParticleEmitter::TurnedByAngle;
    e.direction = 0.0f;
    e.directionSpread = std::numbers::pi_v<float> / 3.0f;
    e.speed = 30.0f;
    e.speedSpread = 10.0f;
    e.delayStep = 0.1f;
    e.options |= ParticleEmitter::AnimateOption | ParticleEmitter::RandomRotation;
    return e;
}
void laserSmoke(const Entity& entity, float x, float y) {
    ParticleSystem* system = particles(entity);
    if (!system)
        return;
    ParticleEmitter e = puffEmitter(system);
    e.chance = 0.2f;
    e.particleDepth = 41;
    e.emit(x, y, 0.0f);
}

// A layer name that is not in the map is passed over silently, so a misspelt one shows up only as
// a layer that does not change.
void setLayerVisible(const Entity& entity, const char* layerName, bool visible) {
    Stage* scene = stage(entity);
    Tilemap* map = scene ? scene->map() : nullptr;
    if (!map)
        return;
    if (Tilemap::Layer* layer = map->findLayer(layerName))
        layer->visible = visible;
}

void remove(Entity& entity) {
    if (entity.pendingRemoval)
        return;
    props::giveUp(entity);
}

// The pointer is compared by address and read only once it is found in the owner's scene, so one
// left over from a destroyed entity is not followed. An entity waiting for removal counts as gone.
bool stillInScene(const Entity& owner, const Entity* entity) {
    if (!owner.scene || !entity)
        return false;
    for (const auto& owned : owner.scene->entities)
        if (owned.get() == entity)
            return !entity->pendingRemoval;
    return false;
}

void deactivate(Entity& entity) {
    props::deactivate(entity);
}

void clearSprite(Sprite* sprite) {
    if (sprite)
        sprite->play("", 0.0);
}

// False without a sprite, the opposite of animationGone. A state that waits on this needs a time
// limit as well, or it would not end.
bool animationHandedOver(const Sprite* sprite) {
    return sprite && sprite->followUpStarted;
}

bool animationGone(const Sprite* sprite) {
    return !sprite || sprite->animation == nullptr;
}

void stopMusic(const Entity& entity) {
    if (Stage* play = stage(entity))
        play->stopMusic();
}

void lockArena(const Entity& entity, bool locked) {
    if (Stage* play = stage(entity))
        play->setArenaLock(locked, false);
}

void keepBeaten(const Actor& boss) {
    if (Stage* play = stage(boss))
        play->keepBeaten(boss);
}

void retire(Actor& boss) {
    // The play scene wakes actors whose respawn flag is set when the hero comes back into range,
    // and a respawn rebuilds the map's actors; either would start the fight (and kneel the hero)
    // once more.
    boss.killed = true;
    boss.respawnsAtSpawn = false;
    keepBeaten(boss);
    deactivate(boss);
}

// Ends the fight without the kneeling and the closing wait: the hero goes idle, the arena opens
// and the boss is retired. The loop may be null.
void standDown(Actor& boss, SoundInstance* explosionLoop) {
    if (Player* player = hero(boss))
        player->enterIdle();
    lockArena(boss, false);
    retire(boss);
    endExplosions(boss, explosionLoop);
}

// A hero who is dying or respawning neither kneels nor stops the clock, so no stage time is
// written for him.
void heroKneels(const Actor& boss, std::size_t stageIndex) {
    if (heroIsDown(boss))
        return;
    if (Player* player = hero(boss))
        player->kneelFacing(boss.x);
    stopStageClock(boss, stageIndex);
}

// Wires dead to run the closing steps on entry, wait finaleDeadTime and go on to outroState. The
// loop is looked up when dead is entered, so it can be created after this call; cleanUp may be
// empty.
void finale(Actor& boss, Sprite*& sprite, std::unique_ptr<SoundInstance>& explosionLoop,
            std::size_t stageIndex, State& dead, State& outroState, std::function<void()> cleanUp) {
    dead.onEnter = [&boss, &sprite, &explosionLoop, stageIndex, cleanUp = std::move(cleanUp)] {
        clearSprite(sprite);
        endExplosions(boss, explosionLoop.get());
        if (cleanUp)
            cleanUp();
        // For a hero still standing the win is kept right away; retire calls keepBeaten again at
        // the end of the outro.
        if (!heroIsDown(boss))
            keepBeaten(boss);
        heroKneels(boss, stageIndex);
    };
    dead.update = [&boss, &dead, &outroState](double) -> State* {
        return boss.stateTime > kitTuning.finaleDeadTime ? &outroState : &dead;
    };
    outro(boss, outroState);
}

void outro(Actor& boss, State& self) {
    self.onEnter = [&boss] {
        if (!heroIsDown(boss))
            playSound(boss, "stinger");
    };
    self.update = [&boss, &self](double) -> State* {
        // The state returns itself from here on, so without the active test the unlocking, the
        // forced stand and the retiring would repeat on each further update. retire ends by
        // deactivating the boss.
        if (boss.stateTime > kitTuning.finaleOutroTime && boss.active) {
            lockArena(boss, false);
            forceHero(boss, Player::KneelStand);
            retire(boss);
        }
        return &self;
    };
}

void stopStageClock(const Entity& entity, std::size_t stageIndex) {
    Stage* play = stage(entity);
    if (!play)
        return;
    // The clock stops even when there is nowhere to put the reading. An index beyond stageTimes
    // drops the time instead of growing the list.
    const double reading = play->stopStageClock();
    if (gameInstance && gameInstance->runState &&
        stageIndex < gameInstance->runState->stageTimes.size())
        gameInstance->runState->stageTimes[stageIndex] = reading;
}

} // namespace bosskit
