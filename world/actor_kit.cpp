/*
 * Gives stage actors short calls that find the entity's stage through stageOf and pass the request
 * on to it. The stage lookup is tested for null first, so an entity outside a stage gets a null, a
 * fallback or no effect. The random helpers keep no state but the seed the caller holds.
 */
#include "world/actor_kit.h"

#include "engine/sound.h"
#include "world/prop_support.h"
#include "world/stage.h"

namespace actorkit {

Stage* stage(const Entity& entity) {
    return stageOf(entity);
}

Player* hero(const Entity& entity) {
    Stage* play = stage(entity);
    return play ? play->hero() : nullptr;
}

bool heroPosition(const Entity& entity, float& x, float& y) {
    Stage* play = stage(entity);
    const Actor* body = play ? play->heroBody() : nullptr;
    // Both outputs are written or neither; heroX and heroY rely on this to return their preset
    // fallback.
    if (!body)
        return false;
    x = body->x;
    y = body->y;
    return true;
}

float heroX(const Entity& entity, float fallback) {
    float x = fallback, y = 0.0f;
    heroPosition(entity, x, y);
    return x;
}

float heroY(const Entity& entity, float fallback) {
    float x = 0.0f, y = fallback;
    heroPosition(entity, x, y);
    return y;
}

void playSound(const Entity& entity, const std::string& name, const SoundCue& cue) {
    if (Stage* play = stage(entity))
        play->playSound(name, cue);
}

void playBlip(const Entity& entity) {
    playSound(entity, "sound002", SoundCue{.jitter = true});
}

std::unique_ptr<SoundInstance> soundVoice(const Entity& entity, const std::string& name) {
    Stage* play = stage(entity);
    return play ? play->soundVoice(name) : nullptr;
}

qel::ContentHandle<qel::Atlas> atlas() {
    return props::spriteAtlas();
}

bool solidAt(const Entity& entity, float x, float y) {
    return props::solidAt(entity, x, y);
}

float tileHeight(const Entity& entity) {
    Stage* play = stage(entity);
    const Tilemap* map = play ? play->map() : nullptr;
    // A tile height of zero or less also gives 16, so the result can serve as a divisor.
    return map && map->tileheight > 0 ? static_cast<float>(map->tileheight) : 16.0f;
}

ParticleSystem* particles(const Entity& entity) {
    Stage* play = stage(entity);
    return play ? &play->particleSystem() : nullptr;
}

ParticleEmitter emitter(const Entity& entity, const std::string& animation, int shape) {
    return ParticleEmitter(particles(entity), animation, shape);
}

void shield(Actor& actor, double seconds) {
    // With 0.5 s left, a shield of 2 s sets both fields to 2; with 3 s left neither changes.
    if (actor.hurtTimer <= seconds) {
        actor.hurtDuration = seconds;
        actor.hurtTimer = seconds;
    }
}

void giveUp(Entity& entity) {
    props::giveUp(entity);
}

// A seed of 0 stays 0 for good, so start from another value; 1 gives 270369.
std::uint32_t nextRandom(std::uint32_t& seed) {
    std::uint32_t s = seed;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    seed = s;
    return s;
}

// The largest draw gives exactly 1.0, so an index scaled from it needs a cap.
double nextUnit(std::uint32_t& seed) {
    return static_cast<double>(nextRandom(seed)) / 4294967295.0;
}

} // namespace actorkit
