#include "enemies/foe_kit.h"

#include "game/qorva.h"
#include "hero/player.h"
#include "world/gameplay_scene.h"
#include "world/prop_support.h"

namespace foekit {

qel::ContentHandle<qel::Atlas> atlas() {
    return props::spriteAtlas();
}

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

std::int32_t tileAt(const Entity& entity, float x, float y) {
    GameplayScene* scene = playScene(entity);
    return scene ? scene->getCollisionTile(x, y) : 0;
}

bool solidAt(const Entity& entity, float x, float y) {
    return props::solidAt(entity, x, y);
}

float tileWidth(const Entity& entity) {
    GameplayScene* scene = playScene(entity);
    const Tilemap* map = scene ? scene->tilemap.get() : nullptr;
    return map && map->tilewidth > 0 ? static_cast<float>(map->tilewidth) : 16.0f;
}

float tileHeight(const Entity& entity) {
    GameplayScene* scene = playScene(entity);
    const Tilemap* map = scene ? scene->tilemap.get() : nullptr;
    return map && map->tileheight > 0 ? static_cast<float>(map->tileheight) : 16.0f;
}

void emitExplosion(const Entity& entity, float x, float y) {
    if (GameplayScene* scene = playScene(entity))
        scene->explosionEmitter.emit(x, y, 0.0f);
}

void emitGroundFlash(const Entity& entity, float x, float y) {
    if (GameplayScene* scene = playScene(entity))
        scene->groundFlashEmitter.emit(x, y, 0.0f);
}

void playSound(const std::string& name) {
    props::playEffect(name);
}

void playSoundPitched(const std::string& name, float pitch) {
    if (gameInstance)
        gameInstance->playSoundPitched(name, pitch);
}

void playDeathBlip() {
    if (gameInstance)
        gameInstance->playHitSound();
}

void switchOff(Entity& entity) {
    props::deactivate(entity);
}

void giveUp(Entity& entity) {
    props::giveUp(entity);
}

std::uint32_t nextRandom(std::uint32_t& seed) {
    std::uint32_t s = seed;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    seed = s;
    return s;
}

double unit(std::uint32_t value) {
    return static_cast<double>(value) / 4294967295.0;
}

} // namespace foekit
