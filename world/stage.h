// What an actor (the hero, a foe, a boss, a prop or a shot) may ask of the stage it stands in, and
// do to it: the hero and its health bar, the camera, the collision layer, the particles, the arena
// lock, the music, hit-stop, the stage clock and a few screen effects. The play scene implements
// it; actors reach it from their entity with stageOf and never see the scene's own record.
#pragma once

#include "engine/audio.h"
#include "map/tilemap.h"
#include "world/camera.h"
#include "world/entity.h"
#include "world/entity_scene.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <string>

class ParticleSystem;
class Player;
class SoundInstance;

// How a sound effect plays: volume, pitch in octaves (jitter: a small random pitch the audio system
// draws instead, the impact blip's) and the bus.
struct SoundCue {
    float volume = 1.0f;
    float pitch = 0.0f;
    bool jitter = false;
    int bus = AudioBus::Effects;
};

class Stage : public EntityScene {
public:
    // Builds the small flying foe that a "Flies" trigger sends in (facing, x, y). The foe code
    // installs it at static initialisation; while none is installed the trigger sends nothing.
    using FlyMaker = std::unique_ptr<Entity> (*)(Facing facing, float x, float y);
    static FlyMaker& flyMaker();

    // --- The hero ---------------------------------------------------------------------------
    // The hero, or null before the stage has built it.
    virtual Player* hero() const = 0;
    // The same hero seen as any actor (position, facing), for those that need no more.
    virtual Actor* heroBody() const = 0;
    // Takes a hit off the health bar; true when it is fatal.
    virtual bool hurtPlayer() = 0;
    virtual void healPlayer(std::int32_t amount) = 0;
    virtual void refillAmmo() = 0;
    // Takes one round off the gun; false (and nothing taken) when it is empty.
    virtual bool spendAmmo() = 0;
    // The hero's death has played out: the music stops and the death wipe starts covering.
    virtual void startDeathWipe() = 0;
    // The exit bike is going away; the stage stops pointing at it.
    virtual void forgetBike(const Entity& bike) = 0;

    // --- Camera -----------------------------------------------------------------------------
    // The view centre in world pixels.
    virtual glm::vec2 viewCentre() const = 0;
    // Starts a vertical shake of the given length.
    virtual void shakeCamera(double seconds, double speed, double amplitude) = 0;
    // Sets the whole shake at once (a time left of 0 stops it).
    virtual void setCameraShake(const Camera::Shake& shake) = 0;
    // Bosses pin the camera target's x to a point of their arena, and let it go.
    virtual void pinCameraX(float x) = 0;
    virtual void unpinCameraX() = 0;

    // --- Map and collision layer -------------------------------------------------------------
    // The stage map; null without one.
    virtual Tilemap* map() const = 0;
    // The tile type of the "Collision" layer at a world point; 0 outside the map, on empty cells
    // and without the layer.
    virtual std::int32_t getCollisionTile(float x, float y) = 0;
    // Whether a tile type blocks movers now; includeGate also tests the gate type.
    virtual bool isSolidTile(std::int32_t type, bool includeGate) const = 0;
    // Whether the harm tiles hurt the hero now.
    virtual bool harmTilesHurt() const = 0;
    // The harm tiles go out until the stage is left, respawns included (a beaten boss's fire).
    virtual void putOutHarmTiles() = 0;
    // Turns one of the three switch tile types (0, 1, 2) solid or clear.
    virtual void setSwitch(int index, bool on) = 0;

    // --- Particles --------------------------------------------------------------------------
    virtual ParticleSystem& particleSystem() = 0;
    // One burst of the stage's shared death emitters at a point, angle 0.
    virtual void emitExplosion(float x, float y) = 0;
    virtual void emitGroundFlash(float x, float y) = 0;

    // --- Fights -----------------------------------------------------------------------------
    // Shuts (lock) or opens the arena's doors; force repeats the sounds and animations even when
    // the state does not change.
    virtual void setArenaLock(bool lock, bool force) = 0;
    // Keeps a boss the map placed beaten until the stage is left.
    virtual void keepBeaten(const Entity& boss) = 0;

    // --- Music and sound ----------------------------------------------------------------------
    // Starts a looping track ("boss" -> "music/boss.wav"); priority only ever rises here.
    virtual void playMusic(const std::string& name, std::int32_t priority) = 0;
    // Decodes a track now, so the step that first plays it does not wait for the disk.
    virtual void preloadMusic(const std::string& name) = 0;
    virtual void stopMusic() = 0;
    // Restarts the track of the current checkpoint.
    virtual void restartCheckpointMusic() = 0;
    // A sound effect by short name ("zap" -> "audio/zap.wav"); nothing without the game's audio.
    // Actors play every sound through this call (actorkit::playSound reaches it from an entity).
    virtual void playSound(const std::string& name, const SoundCue& cue) = 0;
    // A stopped voice of a sound by short name, on the effects bus, for an actor that starts,
    // loops and stops it itself (an engine's hum, a laser); null without the game's audio.
    virtual std::unique_ptr<SoundInstance> soundVoice(const std::string& name) = 0;

    // --- Time -------------------------------------------------------------------------------
    // Slows the stage to scale (0 freezes it) for the given seconds.
    virtual void hitStop(double seconds, double scale) = 0;
    // Px/s the hero's position step adds (a moving floor).
    virtual float worldDrift() const = 0;
    virtual void setWorldDrift(float pxPerSecond) = 0;
    // The speed-run clock: seconds since the hero's entry started it.
    virtual double stageClock() const = 0;
    virtual void startStageClock() = 0;
    // Stops the clock and returns its reading.
    virtual double stopStageClock() = 0;

    // --- Screen -----------------------------------------------------------------------------
    // A full-screen picture ("explosion" -> "images/explosion.png") that dithers in (direction
    // above 0) or out over duration seconds; an empty name lets go of the picture.
    virtual void showOverlayImage(std::uint32_t colour, const std::string& name, double duration,
                                  double direction) = 0;
    virtual void hideHud() = 0;
    // The final curtain: the picture (as in showOverlayImage) closes over the stage and the game
    // ends.
    virtual void startEndingFade(const std::string& image) = 0;
};

// The stage that owns an entity, or null (entities of other scenes, no scene).
Stage* stageOf(const Entity& entity);
