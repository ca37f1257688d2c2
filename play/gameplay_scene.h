// The scene in which one stage is played. It loads the stage map, builds the map's actors and the
// hero, runs the fixed step (game speed, hit-stop, camera, triggers, timers, wipes), answers the
// collision query of every mover, carries the stage from checkpoint to checkpoint and out again,
// and draws the world and the HUD. It is the Stage of its actors: the hero, props, foes and bosses
// see only that interface (world/stage.h), never the fields below, which are the scene's own
// record of the stage.
#pragma once

#include "engine/content.h"
#include "engine/gfx/atlas.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/texture.h"
#include "engine/sound.h"
#include "game/run_rules.h"
#include "map/tilemap.h"
#include "world/camera.h"
#include "world/component.h"
#include "world/particles.h"
#include "world/stage.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class BikeDummy;
class Checkpoint;
class Door;
class Player;

class GameplayScene : public Stage {
public:
    static constexpr int GunCapacity = 6;

    // mapName: "intro", "maps/intro" and "intro.lua" all name "maps/intro.lua".
    GameplayScene(std::int32_t checkpointIndex, std::string_view mapName);
    ~GameplayScene() override;

    // Reads the stage map (building its actors and the hero at checkpointIndex), preloads the
    // stage music and places the camera on the hero.
    void load() override;
    // The hero starts its entry (each time the scene becomes fully shown).
    void onShown() override;
    // Pause pushes the pause menu.
    void handleInput(double dt) override;
    // One fixed step of the stage.
    void update(double dt, bool otherHasFocus, bool covered) override;
    // World, HUD, wipes and title card into the game's render target.
    void draw(double frameTime) override;

    // Discards every non-persistent entity and builds the map's doors, foes, pickups, checkpoint
    // posts and exit bike afresh, all but the bosses beaten in this visit.
    void spawnMapEntities(Tilemap& map);
    // A map actor that something took out of play (a boss clearing the saw blades of its room)
    // leaves the range logic's list before it is deleted.
    void forgetEntity(Entity& entity) override;
    // Moves the camera target after the hero (dead zone, ground reference, pins).
    void updateCamera();
    // One step of the particles, bouncing on the "Collision" layer.
    void updateParticles(double dt);
    // While the arena is shut: the view centre that holds both of the hero's arena doors in
    // sight, when they fit in one view.
    bool lockedArenaCentre(float heroX, float& centreX) const;

    // --- Collision layer -----------------------------------------------------------------------
    // The tile type of the "Collision" layer at a world point; 0 outside the map, on empty cells
    // and without the layer.
    std::int32_t getCollisionTile(float x, float y) override;
    // Whether a tile type blocks movers now; includeGate also tests Gate.
    bool isSolidTile(std::int32_t type, bool includeGate) const override;

    // --- Checkpoints, respawn, stage end and completion ---------------------------------------
    // The "Triggers" object of type "Checkpoint" with that "index"; null when none.
    Tilemap::MapObject* findCheckpointTrigger(std::int32_t index);
    // Restarts the checkpoint's track (or only stops the music when it has none).
    void playCheckpointMusic(std::int32_t index);
    // Lights the payphone of that checkpoint when it shows one.
    void activateCheckpointGraphic(std::int32_t index);
    // After the death wipe: actors rebuilt, the hero back at the current checkpoint with full
    // health and ammunition.
    void respawnAtCheckpoint();
    // Saves the run pointing at the next stage and hands over to the between-stage scene.
    void finishStage();
    // The end of the last stage: unlocks, closing scenes, the save file deleted.
    void completeGame();
    // Re-reads the HUD texts in the current language.
    void refreshHudLabels();

    // --- Bosses beaten in this visit ------------------------------------------------------------
    // Keeps a boss the map placed beaten until the stage is left: respawns do not rebuild it, and
    // a checkpoint inside its arena neither shuts the arena nor restarts its track. Actors that
    // the map did not place are ignored.
    void keepBeaten(const Entity& boss) override;
    // Whether the object at that index of the "Entities" layer is a boss beaten in this visit.
    bool beatenAt(std::size_t index) const { return beatenBosses.count(index) != 0; }
    // Whether a point lies in the rectangle (edges included) of a boss beaten in this visit.
    bool inBeatenArena(float x, float y);
    // Whether a rectangle touches the arena of a boss beaten in this visit.
    bool overlapsBeatenArena(float x, float y, float width, float height);
    // The harm tiles go out until the stage is left, respawns included (a beaten boss's fire).
    void putOutHarmTiles() override;

    // --- The stage its actors see (world/stage.h) ----------------------------------------------
    Player* hero() const override { return player; }
    Actor* heroBody() const override;
    bool hurtPlayer() override;
    void healPlayer(std::int32_t amount) override;
    void refillAmmo() override;
    bool spendAmmo() override;
    void startDeathWipe() override;
    void forgetBike(const Entity& bike) override;
    glm::vec2 viewCentre() const override { return {camera.position.x, camera.position.y}; }
    void shakeCamera(double seconds, double speed, double amplitude) override {
        camera.startShake(seconds, speed, amplitude);
    }
    void setCameraShake(const Camera::Shake& shake) override { camera.shake = shake; }
    void pinCameraX(float x) override {
        cameraPinX = x;
        cameraPinnedX = true;
    }
    void unpinCameraX() override { cameraPinnedX = false; }
    Tilemap* map() const override { return tilemap.get(); }
    bool harmTilesHurt() const override { return harmTilesActive; }
    void setSwitch(int index, bool on) override;
    ParticleSystem& particleSystem() override { return particles; }
    void emitExplosion(float x, float y) override { explosionEmitter.emit(x, y, 0.0f); }
    void emitGroundFlash(float x, float y) override { groundFlashEmitter.emit(x, y, 0.0f); }
    // Starts a looping track ("boss" -> "music/boss.wav"); priority only ever rises here.
    void playMusic(const std::string& name, std::int32_t priority) override;
    // Decodes a track now (kept until the scene ends), so the step that first plays it does not
    // wait for the disk. Bosses call it for their fight music when they are placed.
    void preloadMusic(const std::string& name) override;
    void stopMusic() override;
    void restartCheckpointMusic() override { playCheckpointMusic(checkpointIndex); }
    void playSound(const std::string& name, const SoundCue& cue) override;
    std::unique_ptr<SoundInstance> soundVoice(const std::string& name) override;
    // Shuts (lock) or opens the arena's doors; force repeats the sounds and animations even when
    // the state does not change.
    void setArenaLock(bool lock, bool force) override;
    void hitStop(double seconds, double scale) override {
        hitStopTime = seconds;
        hitStopScale = scale;
    }
    float worldDrift() const override { return worldDriftX; }
    void setWorldDrift(float pxPerSecond) override { worldDriftX = pxPerSecond; }
    double stageClock() const override { return speedrunTime; }
    void startStageClock() override {
        speedrunRunning = true;
        speedrunTime = 0.0;
    }
    double stopStageClock() override {
        speedrunRunning = false;
        return speedrunTime;
    }
    // A full-screen picture ("explosion" -> "images/explosion.png") that dithers in (direction
    // above 0) or out over duration seconds; an empty name lets go of the picture.
    void showOverlayImage(std::uint32_t colour, const std::string& name, double duration,
                          double direction) override;
    void hideHud() override { hudVisible = false; }
    void startEndingFade(const std::string& image) override;
    // Effect of the world drawing pass: the world shader with the camera's matrix.
    void applyWorldShader();

    // --- Fields (the stage's shared record) ---------------------------------------------------
    ParticleSystem particles;
    ParticleEmitter explosionEmitter;
    ParticleEmitter groundFlashEmitter;
    qel::ContentHandle<qel::gfx::Shader> worldShader;
    qel::ContentHandle<qel::gfx::Shader> ditherShader;
    qel::ContentHandle<qel::gfx::Texture2D> exitWipeTexture;
    qel::ContentHandle<qel::gfx::Texture2D> deathWipeTexture;
    Camera camera;
    float cameraPinX = 0.0f;
    bool cameraPinnedX = false; // bosses pin the camera target's x to cameraPinX
    float cameraPinY = 0.0f;
    bool cameraPinnedY = false;
    std::string mapName; // "maps/<stage>.lua"
    qel::ContentHandle<qel::Atlas> atlas;
    qel::ContentHandle<Tilemap> tilemap;
    qel::ContentHandle<qel::gfx::Texture2D> buttonsTexture;
    double introTime = 0.0; // seconds since the stage started
    qel::ContentHandle<qel::gfx::Texture2D> titlesTexture;
    qel::ContentHandle<qel::gfx::Texture2D> stageIntroTexture;
    qel::ContentHandle<qel::gfx::Texture2D> tutorialBackground;
    Player* player = nullptr; // owned by the entity list
    std::int32_t checkpointIndex = 1;
    std::int32_t transitionState = -1; // death wipe: 0 none, 1 covering, -1 uncovering
    double transitionElapsed = 0.5;
    double transitionDuration = 0.5;
    std::uint32_t overlayColour = 0xFFFFFFFFu;
    double overlayElapsed = 0.0;
    double overlayDuration = 0.0; // the overlay is drawn while above 0
    double overlayDirection = 0.0;
    qel::ContentHandle<qel::gfx::Texture2D> overlayTexture;
    char textBuffer[50] = {};
    bool speedrunRunning = false; // the hero's entry states start the clock, bosses stop it
    double speedrunTime = 0.0;
    std::vector<Actor*> mapActors; // not owning
    std::vector<Door*> doors;
    std::map<std::int32_t, Checkpoint*> checkpoints;
    bool harmTilesActive = true; // Harmful tiles hurt the hero while set
    bool harmTilesOut = false;   // put out for the visit: respawns leave harmTilesActive clear
    // Indices in the "Entities" layer of the bosses beaten in this visit.
    std::set<std::size_t> beatenBosses;
    float worldDriftX = 0.0f; // px/s the hero's position step adds
    double flyCooldown = 0.0;
    std::int32_t languageIndex = 0;
    bool hudVisible = true;
    std::int32_t health = kNormalMaxHealth;
    std::int32_t maxHealth = kNormalMaxHealth;
    std::int32_t ammo = GunCapacity;
    std::int32_t maxAmmo = GunCapacity;
    std::int32_t damagePerHit = 1;
    // Free-standing HUD sprites owned by the scene; pip i stands for health value i + 1.
    std::vector<std::unique_ptr<Sprite>> healthPips;
    bool tutorialShown = false;
    double tutorialSlide = 0.0; // 0..1
    std::string_view tutorialText;
    std::string_view healthLabel;
    std::string_view gunLabel;
    std::string_view infiniteAmmoLabel;
    float gunLabelWidth = 0.0f;
    double skinHoldTime = 0.0;
    double collectHoldTime = 0.0;
    double starBurstTimer = 0.0;
    bool exiting = false;    // the hero reached the stage exit
    bool endingFade = false; // set by the final boss
    double sequenceTime = 0.0;
    Tilemap::MapObject* exitTrigger = nullptr;
    // The between-stage scene for the exit, made with the stage (for that stage and skin).
    std::shared_ptr<qel::Scene> preparedInterstitial;
    std::int32_t preparedStage = 0;
    std::int32_t preparedSkin = 0;
    BikeDummy* bikeDummy = nullptr;
    std::int32_t musicPriority = 0;
    std::unique_ptr<SoundInstance> music;
    std::map<std::string, Sound*> musicTracks; // preloaded by track name
    bool arenaLocked = false;                  // ArenaWall is solid while set
    bool switchOn[3] = {true, false, false};   // the switch walls, FirstSwitchWall on
    double hitStopTime = 0.0;
    double hitStopScale = 0.0;

private:
    void prepareInterstitial();
    // The steps of update, in their order.
    void updateFallOut();
    void updateExit();
    void updateTriggers(double step, double dt);
    void updateActivationWindow(float previousX, float previousY);
    void updateWipes(double step);
    // Trigger rows that need more than a line.
    void coverTrigger(const Tilemap::MapObject& trigger);
    void codeTrigger();
    void skinTrigger(const Tilemap::MapObject& trigger, double dt);
    void collectibleTrigger(const Tilemap::MapObject& trigger, bool inside, double dt);
    // True when the trigger loop must end for this step.
    bool musicTrigger(const Tilemap::MapObject& trigger, bool inside, bool wasInside);
    void checkpointTrigger(const Tilemap::MapObject& trigger);
    void flyTrigger(const Tilemap::MapObject& trigger);
    // Drawing.
    void drawHud();
    void drawTutorial();
    void drawFullScreenPasses();
    void drawTitleCard();
    void ditherPass(const qel::gfx::Texture2D* texture, std::uint32_t tint, float threshold);
    // Ends the hero's current state and enters the target unconditionally.
    void forcePlayerState(State* target);

    // The map's load callback was ours: its captured scene pointer must not outlive us.
    bool ownsMapCallback_ = false;
    // The "Entities" object each live map actor was built from (by index), for keepBeaten.
    std::map<const Entity*, std::size_t> mapObjectIndex_;
};
