// The play scene's construction, loading, spawning of the map's actors and the hero, the pause
// key and the particle step over the collision layer.
#include "play/gameplay_scene.h"

#include "engine/asset_path.h"
#include "engine/audio.h"
#include "engine/input.h"
#include "engine/log.h"
#include "game/qorva.h"
#include "game/qorva_logic.h"
#include "game/run_rules.h"
#include "game/screens.h"
#include "game/settings.h"
#include "game/view.h"
#include "hero/hero_figures.h"
#include "hero/player.h"
#include "play/gameplay_rules.h"
#include "world/entity_factory.h"
#include "world/props.h"

#include <GL/glew.h>

#include <random>
#include <utility>

namespace {

// A content callback that sets both filters of a texture.
std::function<void(qel::gfx::Texture2D&)> filtered(GLenum filter) {
    return [filter](qel::gfx::Texture2D& texture) { texture.setFilter(filter, filter); };
}

// The hero's entry mode from a checkpoint's "spawn" word.
int spawnModeOf(const std::string& word) {
    if (word == "bike")
        return Player::SpawnBike;
    if (word == "run")
        return Player::SpawnRun;
    if (word == "jump")
        return Player::SpawnJump;
    if (word == "bikejump")
        return Player::SpawnBikeJump;
    return Player::SpawnStand;
}

// Hands an entity the scene builds to the scene: scene set, init, appended.
template <class T>
T* adopt(GameplayScene& scene, std::unique_ptr<T> entity) {
    // The raw pointer stays valid after the move, because only ownership passes to the scene and
    // the entity stays where it is. The scene pointer is set before init so that init can reach
    // the stage.
    T* raw = entity.get();
    raw->scene = &scene;
    raw->init();
    scene.add(std::move(entity));
    return raw;
}

} // namespace

// Collects the assets and starting values but builds no map; load does that. Without a game
// instance no content is fetched and the handles stay empty.
GameplayScene::GameplayScene(std::int32_t checkpointIndex, std::string_view name)
    : checkpointIndex(checkpointIndex) {
    qel::ContentManager* content = gameInstance ? &gameInstance->content : nullptr;

    if (content)
        particles.atlas = content->get<qel::Atlas>("sprites/sprites.atlas");
    std::random_device seed;
    particles.random.seed(seed());
    particles.particles.reserve(500);

    explosionEmitter =
        ParticleEmitter(&particles, "Particles/Explosions/Medium", ParticleEmitter::Circle);
    explosionEmitter.particleDepth = 60;
    explosionEmitter.options |= ParticleEmitter::AnimateOption | ParticleEmitter::RandomRotation;
    groundFlashEmitter =
        ParticleEmitter(&particles, "Particles/Explosions/GroundFlash", ParticleEmitter::Circle);
    groundFlashEmitter.particleDepth = 60;
    groundFlashEmitter.options |= ParticleEmitter::AnimateOption;
    cameraPinnedX = false;
    cameraPinnedY = false;

    mapName = assetPath(AssetKind::Map, name);

    if (content) {
        atlas = content->get<qel::Atlas>("sprites/sprites.atlas");
        worldShader = content->get<qel::gfx::Shader>("shaders/basic.glsl");
        ditherShader = content->get<qel::gfx::Shader>("shaders/dither.glsl");
        exitWipeTexture =
            content->get<qel::gfx::Texture2D>("images/alternate-stripes.png", filtered(GL_LINEAR));
        deathWipeTexture =
            content->get<qel::gfx::Texture2D>("images/offset-stripes.png", filtered(GL_LINEAR));
        buttonsTexture =
            content->get<qel::gfx::Texture2D>("images/buttons.png", filtered(GL_NEAREST));
        std::string code;
        if (gameInstance->l10n)
            code = gameInstance->l10n->currentLanguageName();
        titlesTexture =
            content->get<qel::gfx::Texture2D>("font/titles_" + code + ".png", filtered(GL_NEAREST));
        stageIntroTexture =
            content->get<qel::gfx::Texture2D>("images/stage-intro.png", filtered(GL_LINEAR));
        tutorialBackground =
            content->get<qel::gfx::Texture2D>("images/tutbg.png", filtered(GL_NEAREST));
    }

    maxAmmo = ammo = GunCapacity;
    maxHealth = health = currentRunRules().maxHealth;

    // Pips are 7 pixels apart from x 16, so a maximum of 3 puts them at 16, 23 and 30.
    for (int i = 0; i < maxHealth; ++i) {
        auto pip = std::make_unique<Sprite>();
        pip->setAtlas(atlas, nullptr, "Hud/Health/Full", 0);
        pip->x = static_cast<float>(16 + 7 * i);
        pip->y = 12.0f;
        healthPips.push_back(std::move(pip));
    }

    Log::instance()->write("GameplayScene created\n");
}

GameplayScene::~GameplayScene() {
    // Stops the playing voice before its track is unloaded below.
    stopMusic();
    // By path, not through the kept pointers: another scene may have unloaded a shared track.
    if (gameInstance && gameInstance->audio) {
        for (const auto& entry : musicTracks)
            gameInstance->audio->unloadSound(assetPath(AssetKind::Music, entry.first));
    }
    musicTracks.clear();
    healthPips.clear();
    checkpoints.clear();
    doors.clear();
    mapActors.clear();
    // The map entry may outlive this scene in the cache; its callback must not reach us.
    if (ownsMapCallback_ && tilemap.entry())
        tilemap.entry()->onReload = nullptr;
}

// The order matters. The map's callback builds the actors, the exit and the posts; the trigger
// pass then adds the hero; only after that can the start post be lit and the between-stage scene
// be prepared with the hero's skin.
void GameplayScene::load() {
    refreshHudLabels();
    if (!gameInstance) {
        Log::instance()->write("GameplayScene initialized\n");
        return;
    }

    tilemap = gameInstance->content.get<Tilemap>(mapName, [this](Tilemap& map) {
        // Set inside the callback, so it stays false when this scene's callback did not run, and
        // the destructor then leaves the cached map's callback alone.
        ownsMapCallback_ = true;
        // A map read again may order its objects differently: every boss is back.
        beatenBosses.clear();
        // Cleared before spawnMapEntities, which derives harmTilesActive from it; the other order
        // would leave the tiles out after a reload.
        harmTilesOut = false;
        spawnMapEntities(map);
    });
    // Comes after the map and the constructor's assets are held, so that what this stage shares
    // with the last one counts as used.
    gameInstance->content.purgeUnused();
    // Sounds of checkpoints, deaths, hits and unlocks are decoded now, not on the step that first
    // plays them.
    if (gameInstance->audio)
        for (const char* effect :
             {"checkpoint", "death-scream3", "hurt1", "zap", "lock", "unlock", "pickup1", "pickup2",
              "stinger", "explosion-medium", "explosion-small"})
            gameInstance->audio->getSound(assetPath(AssetKind::Sound, effect));

    Tilemap* map = tilemap.get();
    if (!map) {
        // A stage without its map is an empty black screen with no way out.
        gameInstance->abortWithError("The stage map \"" + mapName + "\" is missing or damaged.");
        return;
    }
    Tilemap::Layer* triggers = map->findLayer("Triggers");
    if (triggers) {
        for (const Tilemap::MapObject& object : triggers->objects) {
            // The type of a Music trigger is the track's name, except for stop, which is a command
            // with nothing to decode.
            if (object.name == "Music" && object.type != "stop")
                preloadMusic(object.type);

            if (object.type != "Checkpoint")
                continue;
            const int index = object.getInt("index", -1);
            preloadMusic(object.getString("music", ""));

            // Only the first trigger of the index brings the hero: a map that repeats an index
            // must not make a second hero.
            if (index != checkpointIndex || player)
                continue;
            auto hero = std::make_unique<Player>(object, Settings::instance()->skin,
                                                 spawnModeOf(object.getString("spawn", "stand")));
            player = adopt(*this, std::move(hero));
            // The camera aims 24 pixels above the hero, kept within the map. Position is then set
            // to the target, so the stage opens on the hero instead of scrolling there.
            map->clampCamera(kViewHeight, camera.target, player->x, player->y - 24.0f, kViewWidth);
            camera.position = camera.target;
        }
    }
    if (!player) {
        // Without a hero the stage is as empty as without its map: nothing leads on from it.
        gameInstance->abortWithError("The stage map \"" + mapName + "\" has no checkpoint " +
                                     std::to_string(checkpointIndex) + " to start at.");
    }

    activateCheckpointGraphic(checkpointIndex);
    prepareInterstitial();
    Log::instance()->write("GameplayScene initialized\n");
}

// The between-stage scene reads its shaders, pictures, map and music when it is made: made here,
// that work is done with the stage's loading and not on the step that ends the stage.
void GameplayScene::prepareInterstitial() {
    // The old scene is let go first, so a stage without an exit ends up with none.
    preparedInterstitial.reset();
    if (!exitTrigger || !gameInstance)
        return;
    // An exit with stage_index 2 prepares stage 3; one without the property prepares stage 1.
    preparedStage = exitTrigger->getInt("stage_index", 0) + 1;
    preparedSkin = player ? player->skin : Settings::instance()->skin;
    preparedInterstitial = screens().interstitial(preparedStage, preparedSkin);
    if (gameInstance->audio)
        gameInstance->audio->getSound(screens().interstitialMusic(preparedStage));
}

void GameplayScene::onShown() {
    if (player)
        player->enterSpawnState();
}

void GameplayScene::handleInput(double dt) {
    (void)dt;
    if (!Input::instance().justPressed(currentPlayer, InputAction::Pause))
        return;
    qel::SceneManager* stack = manager;
    if (!stack && gameInstance)
        stack = &gameInstance->sceneManager;
    if (stack)
        stack->pushScene(screens().pause(this));
}

// Runs when the map is read and again when the stage is rebuilt, so it starts by dropping what the
// last round left. The exit, bike, door, post and actor pointers do not own their entities and are
// cleared before purgeRemoved, or they would dangle. Doors, foes and pickups come from the
// Entities layer, then the exit and posts from Triggers.
void GameplayScene::spawnMapEntities(Tilemap& map) {
    particles.particles.clear();
    exitTrigger = nullptr;
    bikeDummy = nullptr;
    doors.clear();
    harmTilesActive = !harmTilesOut;
    checkpoints.clear();
    mapActors.clear();
    mapObjectIndex_.clear();

    // Entities are marked here and removed together by purgeRemoved, so the list does not change
    // under the loop. Skipping those already pending keeps onRemove from running twice for one
    // entity.
    for (const std::unique_ptr<Entity>& entity : entities) {
        if (entity->persistent || entity->pendingRemoval)
            continue;
        entity->onRemove();
        if (entity->active) {
            entity->active = false;
            markCachesDirty(*entity);
        }
        entity->pendingRemoval = true;
    }
    purgeRemoved();

    if (Tilemap::Layer* layer = map.findLayer("Entities")) {
        auto& registry = EntityFactory::registry();
        for (std::size_t index = 0; index < layer->objects.size(); ++index) {
            const Tilemap::MapObject& object = layer->objects[index];
            // A boss beaten in this visit stays beaten when the hero respawns.
            if (beatenAt(index))
                continue;
            if (object.type == "Door") {
                Door* door = adopt(*this, std::make_unique<Door>(object));
                doors.push_back(door);
                mapActors.push_back(door);
                continue;
            }
            // An enemy picks its factory by object name, while pickups share one factory that
            // reads the object itself. Objects of other types are passed over.
            std::string factoryName;
            if (object.type == "Enemy")
                factoryName = object.name;
            else if (object.type == "Pickup")
                factoryName = "Pickup";
            else
                continue;
            // Looked up without inserting: an unknown name must not leave a null factory.
            auto found = registry.find(factoryName);
            if (found == registry.end() || !found->second) {
                Log::instance()->write("GameplayScene: no factory for %s\n", factoryName.c_str());
                continue;
            }
            std::unique_ptr<Entity> entity = found->second->create(object);
            if (!entity)
                continue;
            if (Actor* actor = dynamic_cast<Actor*>(entity.get()))
                mapActors.push_back(actor);
            // Links the entity to its place in the layer while the pointer is still at hand;
            // keepBeaten later turns a boss back into this index. Doors and posts get no entry.
            mapObjectIndex_[entity.get()] = index;
            entity->scene = this;
            entity->init();
            entity->reset();
            add(std::move(entity));
        }
    }

    if (Tilemap::Layer* layer = map.findLayer("Triggers")) {
        for (Tilemap::MapObject& object : layer->objects) {
            if (object.name == "Exit") {
                // Points into the map's own object list, so it holds only while that list is
                // unchanged; a map read again sets it afresh here.
                exitTrigger = &object;
                // The dummy bike gets the trigger's bottom right corner: an exit at x 100 with
                // width 50 puts it at x 150.
                if (object.type == "bike")
                    bikeDummy = adopt(*this, std::make_unique<BikeDummy>(
                                                 static_cast<float>(object.x + object.width),
                                                 static_cast<float>(object.y + object.height),
                                                 Facing::Right));
            } else if (object.name == "Checkpoint") {
                if (!object.getBool("show_graphic", true))
                    continue;
                const int index = object.getInt("index", 1);
                Checkpoint* post = adopt(*this, std::make_unique<Checkpoint>(object));
                post->deactivateOffscreen = false;
                mapActors.push_back(post);
                // When an index repeats, the later post takes the entry, while the earlier one
                // stays in the scene and in mapActors.
                checkpoints[index] = post;
            }
        }
    }

    damagePerHit = map.getInt("damage", 1);
    camera.shake.timeLeft = 0.0;
}

// The index map is keyed by address, and a later entity may be given the same address. A stale
// entry would then tie it to the wrong map object.
void GameplayScene::forgetEntity(Entity& entity) {
    mapObjectIndex_.erase(&entity);
    if (auto* actor = dynamic_cast<Actor*>(&entity))
        std::erase(mapActors, actor);
}

// The layer index is stored, not the pointer, because the entity is gone after a respawn while the
// index still names the same object. Call it before forgetEntity, which erases the entry it looks
// up.
void GameplayScene::keepBeaten(const Entity& boss) {
    const auto found = mapObjectIndex_.find(&boss);
    if (found != mapObjectIndex_.end())
        beatenBosses.insert(found->second);
}

bool GameplayScene::inBeatenArena(float x, float y) {
    // A rectangle without size is a point, so both tests share the same edge rule.
    return overlapsBeatenArena(x, y, 0.0f, 0.0f);
}

bool GameplayScene::overlapsBeatenArena(float x, float y, float width, float height) {
    Tilemap* map = tilemap.get();
    const Tilemap::Layer* layer = map ? map->findLayer("Entities") : nullptr;
    if (!layer)
        return false;
    for (std::size_t index : beatenBosses) {
        if (index >= layer->objects.size())
            continue;
        const Tilemap::MapObject& arena = layer->objects[index];
        // The boss's map object is its arena, and touching edges count: with an arena starting at
        // x 100, a rectangle at 80 touches it with width 20 but not with 19.
        if (x + width >= static_cast<float>(arena.x) &&
            x <= static_cast<float>(arena.x + arena.width) &&
            y + height >= static_cast<float>(arena.y) &&
            y <= static_cast<float>(arena.y + arena.height))
            return true;
    }
    return false;
}

// Two flags are needed: the first stops the harm now, the second makes spawnMapEntities leave it
// off when the actors are rebuilt.
void GameplayScene::putOutHarmTiles() {
    harmTilesActive = false;
    harmTilesOut = true;
}

void GameplayScene::updateParticles(double dt) {
    const Tilemap* map = tilemap.get();
    // Without a map the particles still move and age, with no collision to bounce on.
    if (!map) {
        particles.update(nullptr, dt);
        return;
    }
    ParticleCollision collision;
    // Particles ask the same tile query as the movers. The collision record is a local, so it must
    // not be kept beyond the update call.
    collision.tileAt = [this](float x, float y) { return getCollisionTile(x, y); };
    collision.tileWidth = static_cast<float>(map->tilewidth);
    collision.tileHeight = static_cast<float>(map->tileheight);
    particles.update(&collision, dt);
}
