// Loading a stage: the map name forms, the shipped stages, the hero at its checkpoint, the HUD
// pips by mode, and the actors built from the map by factory name (unknown names skipped).
#include "frontend/pause_scenes.h"
#include "hero/hero_figures.h"
#include "tests/playscene/playscene_support.h"
#include "world/props.h"

namespace {

using ptest::MapObjectText;
using ptest::MapProbe;
using ptest::MapText;

// Stands behind the name "PlaySceneProbe" and turns any object of that name into a MapProbe at the
// object's x and y. Tests then find map-built actors with a dynamic_cast and read how often the
// scene reset them.
class ProbeFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override {
        return std::make_unique<MapProbe>(object);
    }
};
// A registered name whose factory yields nothing. Loading has to pass over the null result just as
// it passes over a name with no factory at all.
class NullFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject&) const override { return nullptr; }
};
// The factories are defined ahead of the registrations that receive them: namespace-scope objects
// in one source file are initialised in order of definition.
const ProbeFactory probeFactory;
const NullFactory nullFactory;
EntityFactoryRegistration probeRegistration("PlaySceneProbe", probeFactory);
EntityFactoryRegistration nullRegistration("PlaySceneNull", nullFactory);

// The base fixture gives each test a new game, run and default settings, and its TearDown clears
// the scene stack, so a test may end with its last scene still pushed.
class LoadTest : public ptest::PlaySceneTest {};

TEST_F(LoadTest, EveryNameFormLoadsTheSameStage) {
    for (const char* name : {"intro", "maps/intro", "intro.lua"}) {
        SCOPED_TRACE(name);
        auto scene = play(name);
        EXPECT_EQ(scene->mapName, "maps/intro.lua");
        ASSERT_TRUE(scene->tilemap);
        EXPECT_NE(scene->player, nullptr);
        // Takes the stage off the stack before the next name is tried. The local shared_ptr still
        // holds the scene until the end of the iteration.
        game->sceneManager.clear();
    }
}

TEST_F(LoadTest, ShippedStagesLoadWithTheHeroAtTheirFirstCheckpoint) {
    const char* names[] = {"intro",   "rooftop", "club",    "sewer",    "factory",
                           "mansion", "office",  "loading", "loading2", "ending"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto scene = play(name);
        ASSERT_TRUE(scene->tilemap);
        ASSERT_NE(scene->player, nullptr);
        const Tilemap::MapObject* start = scene->findCheckpointTrigger(1);
        ASSERT_NE(start, nullptr);
        // The hero's position is the middle of its feet, so it lands on the trigger's bottom
        // centre. For a 16 x 48 trigger at (40, 144) that is (48, 192).
        EXPECT_FLOAT_EQ(scene->player->x, static_cast<float>(start->x + start->width / 2));
        EXPECT_FLOAT_EQ(scene->player->y, static_cast<float>(start->y + start->height));
        // The hero starts on solid ground, and the camera starts on the hero.
        EXPECT_TRUE(scene->isSolidTile(
            scene->getCollisionTile(scene->player->x, scene->player->y + 1.0f), true));
        EXPECT_EQ(scene->camera.position, scene->camera.target);
        EXPECT_EQ(countEntities<Player>(*scene), 1);
        game->sceneManager.clear();
    }
    // Searches every line logged since SetUp, so one match from any of the stages is enough here.
    EXPECT_TRUE(logged("GameplayScene initialized"));
}

TEST_F(LoadTest, FightTracksAreDecodedWhenTheStageLoadsNotWhenTheFightStarts) {
    const struct {
        const char* stage;
        std::vector<const char*> tracks;
    } cases[] = {{"club", {"club_inside"}}, {"office", {"final_1", "final_2"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        auto scene = play(c.stage);
        // No step has run since play() pushed the scene, so a track found here was put there by
        // loading alone.
        for (const char* track : c.tracks) {
            SCOPED_TRACE(track);
            // Asserted before the lookup below, because at() throws on a missing key.
            ASSERT_EQ(scene->musicTracks.count(track), 1u);
            EXPECT_TRUE(scene->musicTracks.at(track)->playable());
        }
        game->sceneManager.clear();
    }
}

TEST_F(LoadTest, StageEndsAndPropsOfTheShippedStages) {
    auto rooftop = play("rooftop");
    ASSERT_NE(rooftop->exitTrigger, nullptr);
    EXPECT_EQ(rooftop->exitTrigger->type, "bike");
    ASSERT_NE(rooftop->bikeDummy, nullptr);
    // The parked bike stands at the right edge of the exit trigger, its x plus its width.
    EXPECT_FLOAT_EQ(rooftop->bikeDummy->x,
                    static_cast<float>(rooftop->exitTrigger->x + rooftop->exitTrigger->width));
    game->sceneManager.clear();

    auto factory = play("factory");
    EXPECT_EQ(factory->doors.size(), 2u);
    EXPECT_EQ(factory->bikeDummy, nullptr);
    EXPECT_EQ(factory->damagePerHit, 2);
    game->sceneManager.clear();

    // A checkpoint without its payphone is still a place to start from.
    auto mansion = play("mansion", 2);
    // The scene's checkpoints container has no entry 2 although the hero starts there, so the
    // start position has to come from the map trigger and not from this container.
    EXPECT_EQ(mansion->checkpoints.count(2), 0u);
    EXPECT_EQ(mansion->checkpoints.count(1), 1u);
    ASSERT_NE(mansion->player, nullptr);
}

TEST_F(LoadTest, HealthPipsByMode) {
    auto normal = play("loading");
    ASSERT_EQ(normal->healthPips.size(), 12u);
    // Pips run in a row 7 apart from x 16: the first at 16, the second at 23, the twelfth at 16 +
    // 7 * 11 = 93.
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_FLOAT_EQ(normal->healthPips[i]->x, 16.0f + 7.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(normal->healthPips[i]->y, 12.0f);
    }
    EXPECT_EQ(normal->health, 12);
    game->sceneManager.clear();

    // The mode must be set before play(), since the pips are built while the stage loads. The run
    // state belongs to this test's game, so the change does not reach other tests.
    game->runState->mode = 1;
    auto hardcore = play("loading");
    ASSERT_EQ(hardcore->healthPips.size(), 1u);
    EXPECT_FLOAT_EQ(hardcore->healthPips[0]->x, 16.0f);
    EXPECT_EQ(hardcore->maxHealth, 1);
    EXPECT_EQ(hardcore->ammo, 6);
}

TEST_F(LoadTest, MapActorsComeFromTheRegistryAndUnknownNamesAreSkipped) {
    MapText map;
    // With 16-pixel tiles, row 12 puts the ground surface at y 192. That is why checkpoints get
    // 192 as their bottom and 32-high actors get y 160.
    map.ground(12);
    map.properties = {{"damage", "3"}};
    // Two of these five become actors, those at x 100 and x 300. The others drop out for an
    // unknown name, a factory that returns null, and a type other than "Enemy".
    map.entities = {
        {"PlaySceneProbe", "Enemy", 100, 160, 16, 32, {}},
        {"NoSuchFoe", "Enemy", 120, 160, 16, 32, {}},
        {"PlaySceneNull", "Enemy", 140, 160, 16, 32, {}},
        {"PlaySceneProbe", "Scenery", 160, 160, 16, 32, {}},
        {"PlaySceneProbe", "Enemy", 300, 160, 16, 32, {}},
    };
    // Track names come from two places: the type of a "Music" trigger and the "music" property of
    // a checkpoint. "stop" and the empty type name no track, which leaves "boss" and "sewer".
    // Property values are pasted into the Lua text as they are, so a string value carries its own
    // quotes.
    map.triggers = {ptest::checkpointAt(1, 40, 192),
                    {"Music", "stop", 0, 0, 10, 10, {}},
                    {"Music", "", 0, 0, 10, 10, {}},
                    {"Music", "boss", 0, 0, 10, 10, {}},
                    ptest::checkpointAt(2, 200, 192, {{"music", "\"sewer\""}})};
    putMap("spawns", map);
    auto scene = play("spawns");

    ASSERT_EQ(countEntities<MapProbe>(*scene), 2);
    EXPECT_TRUE(logged("no factory for NoSuchFoe"));
    // Looking up an unknown name must not leave an entry behind, as operator[] on a map would.
    EXPECT_EQ(EntityFactory::registry().count("NoSuchFoe"), 0u);
    // The probes and the two payphones are the map's actors; factories' actors are reset.
    EXPECT_EQ(scene->mapActors.size(), 4u);
    for (const auto& entity : scene->entities) {
        if (auto* probe = dynamic_cast<MapProbe*>(entity.get())) {
            // Exactly one reset per probe: loading must neither skip it nor repeat it.
            EXPECT_EQ(probe->resetCalls, 1);
        }
    }
    EXPECT_EQ(scene->checkpoints.size(), 2u);
    EXPECT_EQ(scene->damagePerHit, 3);
    // Only real tracks are preloaded.
    EXPECT_EQ(scene->musicTracks.size(), 2u);
    EXPECT_EQ(scene->musicTracks.count("boss"), 1u);
    EXPECT_EQ(scene->musicTracks.count("sewer"), 1u);
}

TEST_F(LoadTest, RespawnRebuildsMapActorsAndKeepsPersistentOnes) {
    MapText map;
    map.ground(12);
    map.entities = {{"PlaySceneProbe", "Enemy", 100, 160, 16, 32, {}}};
    map.triggers = {ptest::checkpointAt(1, 40, 192), {"Exit", "bike", 500, 0, 32, 192, {}}};
    putMap("respawn", map);
    auto scene = play("respawn");
    Player* hero = scene->player;
    ASSERT_NE(hero, nullptr);
    // This reference is read again after the respawn, which is valid only because the persistent
    // flag set below keeps the actor alive.
    auto& kept = *scene->spawn<wtest::ProbeActor>(10.0f, 10.0f);
    kept.persistent = true;
    scene->spawn<wtest::ProbeActor>(20.0f, 20.0f); // not persistent: goes

    scene->respawnAtCheckpoint();

    // The same object, not merely an equal one: the hero survives a respawn, so pointers to it
    // stay good, while map actors are replaced.
    EXPECT_EQ(scene->player, hero);
    EXPECT_EQ(countEntities<Player>(*scene), 1);
    EXPECT_EQ(countEntities<MapProbe>(*scene), 1);
    // The bike dummy is not among the two mapActors counted below, so it needs its own check that
    // a respawn neither loses nor doubles it.
    EXPECT_EQ(countEntities<BikeDummy>(*scene), 1);
    EXPECT_EQ(countEntities<wtest::ProbeActor>(*scene), 2); // the kept one and the new map probe
    EXPECT_EQ(kept.removeCalls, 0);
    EXPECT_EQ(scene->mapActors.size(), 2u); // the probe and the payphone, both new
    EXPECT_NE(scene->bikeDummy, nullptr);
}

TEST_F(LoadTest, RespawnLeavesOutTheBossesBeatenInThisVisit) {
    MapText map(60, 14);
    map.ground(12);
    // A "boss" whose rectangle is its arena, a foe past it, and a locked checkpoint with the
    // fight's track inside the arena.
    map.entities = {{"PlaySceneProbe", "Enemy", 160, 64, 320, 128, {}},
                    {"PlaySceneProbe", "Enemy", 600, 160, 16, 32, {}}};
    map.triggers = {ptest::checkpointAt(1, 40, 192),
                    ptest::checkpointAt(2, 200, 192, {{"lock", "true"}, {"music", "\"boss\""}})};
    putMap("beaten", map);
    auto scene = play("beaten");
    // Looks the probe up afresh on each call, because a respawn replaces map actors and an older
    // pointer would dangle. Actors marked for removal but not yet swept are passed over. Comparing
    // floats exactly works here, as the positions are whole numbers from the map.
    auto probeAt = [&](float x) -> MapProbe* {
        for (const auto& entity : scene->entities)
            if (auto* probe = dynamic_cast<MapProbe*>(entity.get());
                probe && !entity->pendingRemoval && probe->spawnX == x)
                return probe;
        return nullptr;
    };
    // Stands in for the hero having reached checkpoint 2. Its trigger at x 200 puts the hero at
    // 208, inside the arena that spans 160 to 480.
    scene->checkpointIndex = 2;

    // Not beaten: the respawn rebuilds the boss, shuts the arena and plays the fight's track.
    scene->respawnAtCheckpoint();
    ASSERT_NE(probeAt(160.0f), nullptr);
    EXPECT_TRUE(scene->arenaLocked);
    EXPECT_NE(scene->music, nullptr);

    // Only actors the map placed can be kept beaten.
    scene->keepBeaten(*scene->spawn<wtest::ProbeActor>(170.0f, 100.0f));
    EXPECT_TRUE(scene->beatenBosses.empty());

    scene->keepBeaten(*probeAt(160.0f));
    scene->putOutHarmTiles();
    // The index is the object's place in the map's entity list: 0 is the boss at 160, 1 the foe at
    // 600.
    EXPECT_TRUE(scene->beatenAt(0));
    EXPECT_FALSE(scene->beatenAt(1));
    // The second pass shows that a respawn does not use up the record of the beaten boss.
    for (int respawn = 0; respawn < 2; ++respawn) {
        SCOPED_TRACE(respawn);
        scene->respawnAtCheckpoint();
        EXPECT_EQ(probeAt(160.0f), nullptr);
        EXPECT_NE(probeAt(600.0f), nullptr);
        EXPECT_EQ(countEntities<MapProbe>(*scene), 1);
        EXPECT_FALSE(scene->arenaLocked);
        EXPECT_EQ(scene->music, nullptr);
        EXPECT_FALSE(scene->harmTilesActive);
        // Checkpoint 2 still places the hero, at 200 + 8; only its lock and its music are left
        // out.
        EXPECT_FLOAT_EQ(scene->player->x, 208.0f);
    }
    // The arena's edges count as inside; a step past them does not.
    EXPECT_TRUE(scene->inBeatenArena(160.0f, 64.0f));
    EXPECT_TRUE(scene->inBeatenArena(480.0f, 192.0f));
    EXPECT_FALSE(scene->inBeatenArena(481.0f, 192.0f));
    EXPECT_FALSE(scene->inBeatenArena(300.0f, 193.0f));

    // A locked checkpoint outside every beaten arena still shuts its arena.
    scene->beatenBosses = {1};
    scene->respawnAtCheckpoint();
    EXPECT_TRUE(scene->arenaLocked);
    EXPECT_NE(probeAt(160.0f), nullptr);

    // A new visit starts with every boss.
    game->sceneManager.clear();
    // Lets go of the test's own hold on the old scene as well. The probeAt lambda refers to this
    // pointer and must not be called from here on.
    scene.reset();
    auto again = play("beaten");
    EXPECT_TRUE(again->beatenBosses.empty());
    EXPECT_TRUE(again->harmTilesActive);
    EXPECT_EQ(countEntities<MapProbe>(*again), 2);
}

TEST_F(LoadTest, TheFightTrackDoesNotStartAgainAtABeatenArena) {
    game->audio->init();
    MapText map(60, 14);
    map.ground(12);
    // The arena spans 160..480; the fight track's trigger straddles its left edge, and the
    // stage's own track plays before it.
    map.entities = {{"PlaySceneProbe", "Enemy", 160, 64, 320, 128, {}}};
    map.triggers = {ptest::checkpointAt(1, 40, 192),
                    {"Music", "sewer", 60, 0, 20, 224, {}},
                    {"Music", "boss", 150, 0, 20, 224, {}}};
    putMap("beaten-music", map);
    auto scene = play("beaten-music");
    // An inactive hero is left out of the entity step, so the positions set by walkOver stay as
    // placed.
    holdHero(*scene);
    MapProbe* boss = nullptr;
    for (const auto& entity : scene->entities)
        if (auto* probe = dynamic_cast<MapProbe*>(entity.get()))
            boss = probe;
    ASSERT_NE(boss, nullptr);

    // Enters a trigger from the left in two steps. The first parks the hero 30 pixels short, at 40
    // or 130, outside both triggers, so the second is a fresh entry into 60..80 or 150..170.
    // Yields the sound now playing, or null when there is no music.
    const auto walkOver = [&](float x) {
        placeHero(*scene, x - 30.0f, 192.0f, x - 31.0f, 192.0f);
        step(*scene);
        placeHero(*scene, x, 192.0f, x - 30.0f, 192.0f);
        step(*scene);
        return scene->music ? scene->music->sound : nullptr;
    };
    EXPECT_EQ(walkOver(70.0f), scene->musicTracks["sewer"]);
    EXPECT_EQ(walkOver(160.0f), scene->musicTracks["boss"]);

    scene->keepBeaten(*boss);
    EXPECT_EQ(walkOver(70.0f), scene->musicTracks["sewer"]);
    // x 160 is the arena's left edge, which counts as inside, so the boss trigger is ignored and
    // the sewer track carries on.
    EXPECT_EQ(walkOver(160.0f), scene->musicTracks["sewer"]);
}

TEST_F(LoadTest, RespawnLetsGoOfTheCameraABossHeld) {
    MapText map(80, 14);
    map.ground(12);
    map.triggers = {ptest::checkpointAt(1, 40, 192)};
    putMap("pinned", map);
    auto scene = play("pinned");
    // Pins the camera by hand, far from where the hero will stand, so that a leftover pin shows
    // clearly in the target: 1000 against a limit of 300 across, 40 against 100 down.
    scene->cameraPinX = 1000.0f;
    scene->cameraPinY = 40.0f;
    scene->cameraPinnedX = scene->cameraPinnedY = true;

    scene->respawnAtCheckpoint();
    EXPECT_FALSE(scene->cameraPinnedX);
    EXPECT_FALSE(scene->cameraPinnedY);
    // Clearing the flags is not enough; these steps let the camera work out its target again.
    step(*scene, 5);
    // The hero stands at x 48: the view rests on the map's left end, not on the old pin.
    EXPECT_LT(scene->camera.target.x, 300.0f);
    EXPECT_GT(scene->camera.target.y, 100.0f);
}

TEST_F(LoadTest, MapWithoutItsCheckpointStopsTheGameAndStillSteps) {
    MapText map;
    map.ground(12);
    // The map has a checkpoint, but not number 1, which play() asks for by default.
    map.triggers = {ptest::checkpointAt(2, 40, 192)};
    putMap("nostart", map);
    auto scene = play("nostart");
    EXPECT_EQ(scene->player, nullptr);
    EXPECT_TRUE(logged("has no checkpoint 1"));
    // It stops the game with the message box a missing map gives.
    ASSERT_EQ(shownErrors.size(), 1u);
    const std::string& shown = shownErrors.front();
    EXPECT_NE(shown.find("The game cannot go on."), std::string::npos) << shown;
    EXPECT_NE(shown.find("The stage map \"maps/nostart.lua\" has no checkpoint 1 to start at."),
              std::string::npos)
        << shown;
    EXPECT_TRUE(game->quit);
    EXPECT_EQ(game->exitStatus, 1);
    // Stepping, respawning and being shown must all cope with a null player. There is nothing to
    // compare afterwards; getting through the calls is the test.
    step(*scene, 3);
    scene->respawnAtCheckpoint();
    scene->onShown();
}

TEST_F(LoadTest, RepeatedStartCheckpointMakesOneHero) {
    MapText map;
    map.ground(12);
    map.triggers = {ptest::checkpointAt(1, 40, 192), ptest::checkpointAt(1, 80, 192)};
    putMap("twice", map);
    auto scene = play("twice");
    EXPECT_EQ(countEntities<Player>(*scene), 1);
    ASSERT_NE(scene->player, nullptr);
    // The first trigger in map order wins: 40 + 8 = 48, where the second would give 88.
    EXPECT_FLOAT_EQ(scene->player->x, 48.0f);
}

TEST_F(LoadTest, PausePushesThePauseMenu) {
    auto scene = play("loading");
    PlayerInput& input = Input::instance().players[currentPlayer];
    // Pause is down now and was up in the previous state, which makes it a new press and not a
    // held button.
    input.current = actionMask(InputAction::Pause);
    input.previous = 0;
    scene->handleInput(ptest::kStep);
    EXPECT_EQ(countOnStack<PauseScene>(), 1);
}

} // namespace
