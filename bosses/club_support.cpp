/*
 * Free functions that answer a club fighter's questions about its surroundings and start its
 * sounds, shakes and bursts. They keep no state of their own: the scene helpers look the play
 * scene up again from the entity on each call, so nothing goes stale when the scene changes. The
 * lookup runs in a chain, with playScene feeding hero and particles, and those feeding the
 * position and smoke helpers. A null at the start of the chain ends as a fallback value, false, or
 * no effect.
 */
#include "bosses/club_support.h"

#include "engine/audio.h"
#include "engine/sound.h"
#include "game/qorva.h"
#include "hero/player.h"
#include "world/entity_scene.h"
#include "world/gameplay_scene.h"
#include "world/particles.h"
#include "world/prop_support.h"

#include <numbers>

namespace club {

GameplayScene* playScene(const Entity& entity) {
    return gameplaySceneOf(entity);
}

Player* hero(const Entity& entity) {
    GameplayScene* scene = playScene(entity);
    return scene ? scene->player : nullptr;
}

// A caller that passes its own x as the fallback gets a distance of 0 when there is no hero.
float heroX(const Entity& entity, float fallback) {
    const Player* player = hero(entity);
    return player ? player->x : fallback;
}

float heroY(const Entity& entity, float fallback) {
    const Player* player = hero(entity);
    return player ? player->y : fallback;
}

// A missing hero gives false, so "not down" does not prove that there is a hero.
bool heroDown(const Entity& entity) {
    const Player* player = hero(entity);
    return player && (player->inState(Player::Dying) || player->inState(Player::Respawning));
}

qel::ContentHandle<qel::Atlas> spriteAtlas() {
    return props::spriteAtlas();
}

bool solidAt(const Entity& entity, float x, float y) {
    GameplayScene* scene = playScene(entity);
    if (!scene)
        return false;
    return scene->isSolidTile(scene->getCollisionTile(x, y), true);
}

float tileHeight(const Entity& entity) {
    GameplayScene* scene = playScene(entity);
    const Tilemap* map = scene ? scene->tilemap.get() : nullptr;
    // A map with a tile height of 0 also gives 16, so the result can be used as a divisor.
    return map && map->tileheight > 0 ? static_cast<float>(map->tileheight) : 16.0f;
}

void playSound(const std::string& name, int bus) {
    if (gameInstance)
        gameInstance->playSound(name, bus, 1.0f);
}

void playMenuSound() {
    if (gameInstance)
        gameInstance->playHitSound();
}

// The caller owns the instance and has to allow for null; stopInstance accepts that null.
std::unique_ptr<SoundInstance> makeInstance(const std::string& path) {
    if (!gameInstance || !gameInstance->audio)
        return nullptr;
    return gameInstance->audio->getSound(path)->createInstance(AudioBus::Effects);
}

void stopInstance(SoundInstance* instance) {
    if (instance && instance->state != SoundInstance::Stopped)
        instance->stop();
}

void giveUp(Entity& entity) {
    props::giveUp(entity);
}

void switchOff(Entity& entity) {
    props::deactivate(entity);
}

// The pointer is compared by address and read only after a match in the scene's list, so one kept
// to an entity already destroyed may be passed.
bool stillInScene(const Entity& owner, const Entity* entity) {
    if (!owner.scene || !entity)
        return false;
    for (const auto& owned : owner.scene->entities)
        if (owned.get() == entity)
            return !entity->pendingRemoval;
    return false;
}

void shake(const Entity& entity, double seconds, double speed, double amplitude) {
    if (GameplayScene* scene = playScene(entity))
        scene->camera.startShake(seconds, speed, amplitude);
}

ParticleSystem* particles(const Entity& entity) {
    GameplayScene* scene = playScene(entity);
    return scene ? &scene->particles : nullptr;
}

namespace {

// With y pointing down, a direction of -pi/2 is straight up. The emitter is returned by value, so
// laserSmoke can alter its copy without changing smokePuff.
ParticleEmitter puffEmitter(ParticleSystem* system) {
    ParticleEmitter e(system, "Particles/Smoke", ParticleEmitter::Circle);
    e.directionMode = 1;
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

void laserSmoke(const Entity& entity, float x, float y) {
    ParticleSystem* system = particles(entity);
    if (!system)
        return;
    ParticleEmitter e = puffEmitter(system);
    // Both settings have to be changed before emit, which uses them.
    e.chance = 0.2f;
    e.particleDepth = 41;
    e.emit(x, y, 0.0f);
}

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
    // The 1.5 s delay and the 0.5 s spread end together with the flashes, at 2.0 s.
    medium.delay = 1.5f;
    medium.delayStep = 0.5f;
    medium.options |= ParticleEmitter::AnimateOption;
    medium.emit(x, y, 0.0f);
}

} // namespace club
