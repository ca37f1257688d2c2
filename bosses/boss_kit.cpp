#include "bosses/boss_kit.h"

#include "engine/audio.h"
#include "engine/sound.h"
#include "game/qorva.h"
#include "hero/player.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/gameplay_scene.h"
#include "world/prop_support.h"
#include "world/tilemap.h"

namespace bosskit {

GameplayScene* playScene(const Entity& entity) {
    return gameplaySceneOf(entity);
}

Player* hero(const Entity& entity) {
    GameplayScene* scene = playScene(entity);
    return scene ? scene->player : nullptr;
}

bool heroPosition(const Entity& entity, float& x, float& y) {
    const Player* player = hero(entity);
    if (!player)
        return false;
    x = player->x;
    y = player->y;
    return true;
}

bool heroIsDown(const Entity& entity) {
    const Player* player = hero(entity);
    return player && (player->inState(Player::Dying) || player->inState(Player::Respawning));
}

void forceHero(const Entity& entity, int stateId) {
    if (Player* player = hero(entity))
        player->setState(player->state(stateId));
}

qel::ContentHandle<qel::Atlas> atlas() {
    return props::spriteAtlas();
}

void playSound(const std::string& name, float volume) {
    if (gameInstance)
        gameInstance->playSound(name, AudioBus::Effects, volume);
}

void playMenuSound() {
    if (gameInstance)
        gameInstance->playHitSound();
}

std::unique_ptr<SoundInstance> makeInstance(const std::string& path) {
    if (!gameInstance || !gameInstance->audio)
        return nullptr;
    return gameInstance->audio->getSound(path)->createInstance(AudioBus::Effects);
}

void stopInstance(SoundInstance* instance) {
    if (instance && instance->state != SoundInstance::Stopped)
        instance->stop();
}

bool solidAt(const Entity& entity, float x, float y) {
    return props::solidAt(entity, x, y);
}

float tileHeight(const Entity& entity) {
    GameplayScene* scene = playScene(entity);
    const Tilemap* map = scene ? scene->tilemap.get() : nullptr;
    return map && map->tileheight > 0 ? static_cast<float>(map->tileheight) : 16.0f;
}

ParticleEmitter emitter(const Entity& entity, const std::string& animation, int shape) {
    GameplayScene* scene = playScene(entity);
    return ParticleEmitter(scene ? &scene->particles : nullptr, animation, shape);
}

void setLayerVisible(const Entity& entity, const char* layerName, bool visible) {
    GameplayScene* scene = playScene(entity);
    Tilemap* map = scene ? scene->tilemap.get() : nullptr;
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

void deactivate(Entity& entity) {
    props::deactivate(entity);
}

void clearSprite(Sprite* sprite) {
    if (sprite)
        sprite->play("", 0.0);
}

bool animationHandedOver(const Sprite* sprite) {
    return sprite && sprite->followUpStarted;
}

bool animationGone(const Sprite* sprite) {
    return !sprite || sprite->animation == nullptr;
}

void stopStageClock(const Entity& entity, std::size_t stageIndex) {
    GameplayScene* play = playScene(entity);
    if (!play)
        return;
    play->speedrunRunning = false;
    if (gameInstance && gameInstance->runState &&
        stageIndex < gameInstance->runState->stageTimes.size())
        gameInstance->runState->stageTimes[stageIndex] = play->speedrunTime;
}

std::uint32_t nextRandom(std::uint32_t& seed) {
    std::uint32_t s = seed;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    seed = s;
    return s;
}

double nextUnit(std::uint32_t& seed) {
    return static_cast<double>(nextRandom(seed)) / 4294967295.0;
}

} // namespace bosskit
