// The moves and services every boss and its companions share: the arena taken from the map
// object, the jump arc, timed states, death bursts and the explosion loop, the fight's start and
// end with the hero, owned looping sounds, map layers and the stage-clock stop; and, from the kit
// below foes and bosses, the stage and hero reached from an entity, particles and the dice.
// Everything is harmless outside a stage or without a game object or audio system.
#pragma once

#include "engine/content.h"
#include "engine/gfx/atlas.h"
#include "map/tilemap.h"
#include "world/actor_kit.h"
#include "world/entity.h"
#include "world/particles.h"
#include "world/record_order.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ParticleSystem;
class Player;
class SoundInstance;
class Sprite;

namespace bosskit {

// What bosses share with the foes (world/actor_kit.h): the stage and its hero, the atlas, the
// solidity rule, the tile height, the particles, the shield, removal and the xorshift32 dice.
using actorkit::atlas;
using actorkit::emitter;
using actorkit::giveUp;
using actorkit::hero;
using actorkit::heroPosition;
using actorkit::heroX;
using actorkit::heroY;
using actorkit::nextRandom;
using actorkit::nextUnit;
using actorkit::particles;
using actorkit::playBlip;
using actorkit::playSound;
using actorkit::shield;
using actorkit::solidAt;
using actorkit::soundVoice;
using actorkit::stage;
using actorkit::tileHeight;

// The rectangle a boss fights in: its map object's bounds. Bosses take it as a base so that the
// four edges read as their own members.
struct Arena {
    Arena() = default;
    explicit Arena(const Tilemap::MapObject& object);

    // Whether the hero of the boss's play scene stands right of fromX and left of the right
    // edge, below the top and not below the bottom. False without a hero.
    bool heroInside(const Entity& boss, float fromX) const;
    // The same at any height.
    bool heroAcross(const Entity& boss, float fromX) const;

    float arenaLeft = 0.0f;
    float arenaTop = 0.0f;
    float arenaRight = 0.0f;
    float arenaBottom = 0.0f;
};

// One point of a jump from startY to targetY that peaks at apexY (y grows downward), at the share
// p in [0, 1] of its duration. Level ends give the symmetric arc with its top at p = 0.5. Other
// ends give the parabola through both with its vertex at apexY; an apex that admits no such
// parabola (the square root is guarded against a negative argument) gives the straight line.
struct ArcPoint {
    float y = 0.0f;
    float apexShare = 0.5f; // where the arc peaks, as a share of the duration
    bool straight = false;  // no parabola fits: y runs straight from start to target
};
ArcPoint jumpArc(float startY, float apexY, float targetY, float p);

// A jump of an actor from where it stood to a target over `duration` seconds: x runs straight
// across, y follows jumpArc through apexY.
struct Jump {
    float startX = 0.0f;
    float startY = 0.0f;
    float targetX = 0.0f;
    float targetY = 0.0f;
    float apexY = 0.0f;
    double time = 0.0;
    double duration = 0.0;
    bool apexReached = false;

    // Starts a jump of the entity from where it stands.
    void start(const Actor& from, float toX, float toY, float peakY, double seconds);
    // One step of dt that moves the entity along the jump: true on the step that lands it on the
    // target, false in the air and once it has landed. The first step past the apex
    // (kitTuning.jumpApexCall of the arc's peak share, or `straightApex` when no arc fits and the
    // jump runs straight) sets
    // apexReached and runs onApex.
    bool step(Actor& entity, double dt, float straightApex,
              const std::function<void()>& onApex = {});
};

// One step of free flight: x moves at velocityX, y by the step's mean fall speed under gravity,
// and velocityY gains the step's gravity.
void flightStep(Actor& entity, float velocityX, float& velocityY, float gravity, double dt);

// The fight begins: the hero stops walking and is locked in place, the arena locks and the boss
// music plays.
void startFight(const Entity& boss);

// Wires `self` as a timed state of the actor: it stays current while the actor's time in it is
// at most `seconds`, then runs `leave` (when given) and hands over to `next`.
void hold(Actor& actor, State& self, double seconds, State& next, std::function<void()> leave = {});

// The numbers the kit gives every boss that takes its blows through wound(): the hit sprite
// flashes for woundFlashTime s and a boss still standing is shielded for woundShieldTime s.
// A beaten boss's finale (finale()) stays dead finaleDeadTime s, then plays its outro for
// finaleOutroTime s before the hero gets up. A Jump calls its apex once it is jumpApexCall of the
// way to the arc's peak.
struct KitTuning {
    double woundFlashTime = 0.3;
    double woundShieldTime = 0.3;
    double finaleDeadTime = 0.25;
    double finaleOutroTime = 5.5;
    float jumpApexCall = 0.6f;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const KitTuning& t) {
    qel::require(0.0f < t.jumpApexCall && t.jumpApexCall <= 1.0f,
                 "a jump calls its apex on its way up");
    return true;
}
inline constexpr KitTuning kitTuning{};
static_assert(ordered(kitTuning));

// A blow that got through, after the boss has lost the hit point: the sprite flashes; a boss with
// hit points left sounds hurt and is shielded (kitTuning), a beaten one sounds its death. Returns
// whether it still stands.
bool wound(Actor& boss, Sprite* sprite, int hitPoints);

// Has the play scene decode a fight's own track when the boss is placed, not when the fight
// starts. ("boss" needs none: the game keeps it from start-up.)
void preloadMusic(const Entity& boss, const std::string& track);
// True when the hero is in its Dying or Respawning state (false without a hero).
bool heroIsDown(const Entity& entity);
// A forced change of the hero to one of its states (Player::StateId); nothing without a hero.
void forceHero(const Entity& entity, int stateId);

// A new sprite of the actor's scene from that atlas, following the actor at the given depth and
// showing nothing yet; null outside a scene.
Sprite* addSprite(Actor& actor, int depth);

// The explosion loop a boss owns for its death (stopped); null outside a stage or without audio.
std::unique_ptr<SoundInstance> makeExplosionLoop(const Entity& boss);
// Stops (and flushes) a playing or paused instance; nothing for null or stopped ones.
void stopInstance(SoundInstance* instance);

// Starts the camera's vertical shake; nothing outside a play scene.
void shake(const Entity& entity, double seconds, double speed, double amplitude);

// A beaten fighter's bursts on a ring of the given radii round a point: 40 flashes over 2 s and
// 8 medium explosions in the last half second.
void deathBurst(const Entity& entity, float x, float y, float radiusMin = 5.0f,
                float radiusMax = 24.0f);
// The start of a beaten fighter's death: its explosion loop (when it has one) plays on repeat and
// the death bursts go off round the point.
void explode(const Entity& entity, SoundInstance* loop, float x, float y, float radiusMin = 5.0f,
             float radiusMax = 24.0f);
// The end of it: the loop stops and the closing blast sounds.
void endExplosions(const Entity& boss, SoundInstance* loop);
// Wires the blue blast a big shot ends in: `blast` sounds and shows "Sniper/Blast" on the shot's
// sprite (the member itself, read when the states run), throwing blue sparks round the shot for
// `seconds`; then `collapse` shows the blast's collapse and takes the shot out of play once that
// has run out.
void blueBlast(Actor& shot, Sprite*& sprite, State& blast, double seconds, State& collapse);
// The puff of three smoke particles rising from a point (take-offs, landings).
void smokePuff(const Entity& entity, float x, float y);
// The big landing puff: sixteen smoke particles rising from a point at 50 px/s.
void landingSmoke(const Entity& entity, float x, float y);
// The smoke a sliding or skidding fighter leaves: one particle in four, thrown along the
// emission angle at 30 px/s (unbound outside a play scene: it emits nothing).
ParticleEmitter skidSmoke(const Entity& entity);
// The floor smoke of a laser: the puff's settings, one emission in five, drawn lower.
void laserSmoke(const Entity& entity, float x, float y);

// Shows or hides a map layer by name when the map has it.
void setLayerVisible(const Entity& entity, const char* layerName, bool visible);

// Takes the entity out of play: onRemove, switched off, marked for the scene's sweep. Entities
// already marked are left alone.
void remove(Entity& entity);
// True when the owner's scene still holds the entity and has not marked it for removal.
bool stillInScene(const Entity& owner, const Entity* entity);
// Switches the entity off; its components' caches go stale.
void deactivate(Entity& entity);

// Stops a sprite by hand: no animation, nothing drawn until it plays again.
void clearSprite(Sprite* sprite);
// True on the update in which the sprite's animation ended and handed over to its follow-up.
bool animationHandedOver(const Sprite* sprite);
// True when the sprite shows no animation any more (a non-looping one ran out, or none).
bool animationGone(const Sprite* sprite);

// Stops the stage music (a boss's death); nothing outside a play scene.
void stopMusic(const Entity& entity);
// Locks or frees the view on the arena (the hero cannot leave a locked one); nothing outside a
// play scene.
void lockArena(const Entity& entity, bool locked);
// The boss stays beaten until the stage is left: a respawn of the hero does not rebuild it.
// Nothing outside a play scene.
void keepBeaten(const Actor& boss);
// A beaten boss switched off for good: marked killed, never respawned at its spawn point, and
// kept beaten through the hero's respawns.
void retire(Actor& boss);
// The end of a fight that does not end the stage: the hero back to idle, the arena freed, the
// boss retired and its explosions over.
void standDown(Actor& boss, SoundInstance* explosionLoop);
// The end of a fight that ends the stage: unless the hero is down, it kneels facing the boss and
// the stage clock stops for the stage.
void heroKneels(const Actor& boss, std::size_t stageIndex);
// Wires the close of a fight that ends the stage, after the boss's dying state: `dead` clears the
// sprite, ends the explosions, runs `cleanUp` (the boss's own leftovers) and lets the hero kneel,
// and unless the hero is down (then the fight waits for his respawn) the boss is kept beaten;
// 0.25 s later `outro` (wired by outro below) follows. The sprite and the loop are the boss's
// members, read when the state runs.
void finale(Actor& boss, Sprite*& sprite, std::unique_ptr<SoundInstance>& explosionLoop,
            std::size_t stageIndex, State& dead, State& outro, std::function<void()> cleanUp = {});
// Wires `self` as the outro that follows: the stinger on entry unless the hero is down; once it
// has run for 5.5 s, the arena is freed, the hero stands up from its kneel and the boss switches
// off.
void outro(Actor& boss, State& self);

// A beaten boss stops the play scene's speed-run clock and stores its reading as the run's time
// of the given stage. Nothing happens outside a play scene; the time is kept only with a run.
void stopStageClock(const Entity& entity, std::size_t stageIndex);

} // namespace bosskit
