// A whole run through the shipped stages on the real play scenes, the way the game chains them:
// each stage is brought up by the loading scene, its bosses are met in their arenas and beaten
// by hitting them through their own hurt operation (as the hero's hit detection does), and the
// hero then walks into the stage's exit; the between-stage screen leads on to the next stage.
// The run must end all seven stages, record a time for each, and reach the credits and the
// recap. A boss that the game cannot build makes the run fail with its name.
#include "frontend/credits_scene.h"
#include "frontend/interstitial_scene.h"
#include "frontend/loading_scene.h"
#include "frontend/recap_scene.h"
#include "game/run_state.h"
#include "tests/playscene/playscene_support.h"
#include "world/component.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kSecond = 60; // fixed steps

// Every boss of the game by the name maps place it under; the club DJ is beaten through the
// three fighters he sets loose, the scooter DJ only rides by.
const char* const kBossNames[] = {"ConstructionWorker",
                                  "RoofMidboss",
                                  "HoverBoss",
                                  "ClubBoss",
                                  "ClubDJ",
                                  "SewerBoss",
                                  "SplashBoss",
                                  "RefineryBot",
                                  "Hades",
                                  "FactoryBoss",
                                  "Hoplite",
                                  "Sniper",
                                  "BigBoss",
                                  "Pondrix"};
const char* const kClubFighters[] = {"Cogsmith", "OliviaNinjaJohn", "DefenderOneOhTwo"};

// The stages in the order of the run and the boss whose death ends each one.
struct StagePlan {
    const char* map;
    const char* lastBoss;
};
const StagePlan kRun[] = {{"intro", "ConstructionWorker"},
                          {"rooftop", "HoverBoss"},
                          {"club", "ClubBoss"},
                          {"sewer", "SewerBoss"},
                          {"factory", "FactoryBoss"},
                          {"mansion", "Sniper"},
                          {"office", "Pondrix"}};

std::string className(const Entity& entity) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(entity).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : typeid(entity).name();
    std::free(name);
    return out;
}

bool isBossName(const std::string& name) {
    return std::find_if(std::begin(kBossNames), std::end(kBossNames),
                        [&](const char* b) { return name == b; }) != std::end(kBossNames);
}

class FullRunTest : public ptest::PlaySceneTest {
protected:
    // One fixed step of the game with these actions held; loading scenes get their frame.
    void tick(std::uint64_t held = 0) {
        PlayerInput& input = Input::instance().players[currentPlayer];
        input.previous = input.current;
        input.current = held;
        game->update(ptest::kStep);
        for (const auto& scene : std::vector(game->sceneManager.scenes))
            if (dynamic_cast<LoadingScene*>(scene.get()))
                scene->draw(ptest::kStep);
        if (GameplayScene* play = stage()) {
            // The test beats the bosses; the foes around must not end the run first.
            play->health = play->maxHealth;
            ++stepsInStage;
        }
    }

    GameplayScene* stage() const {
        for (const auto& scene : game->sceneManager.scenes)
            if (auto* play = dynamic_cast<GameplayScene*>(scene.get()); play && !play->exiting)
                return play;
        return nullptr;
    }

    template <class Pred>
    bool runUntil(Pred done, int maxSteps, std::uint64_t held = 0) {
        for (int i = 0; i < maxSteps; ++i) {
            if (done())
                return true;
            tick(held);
        }
        return done();
    }

    // The first solid tile at or below (x, fromY): the hero stands on its top.
    static float floorBelow(GameplayScene& play, float x, float fromY) {
        const float th = static_cast<float>(play.tilemap->tileheight);
        for (float y = fromY; y < static_cast<float>(play.tilemap->height) * th; y += th)
            if (play.isSolidTile(play.getCollisionTile(x, y), true))
                return std::floor(y / th) * th;
        return fromY;
    }

    static void putHero(GameplayScene& play, float x, float y) {
        Player& hero = *play.player;
        hero.x = hero.prevX = x;
        hero.y = hero.prevY = y;
        hero.velocityX = hero.velocityY = 0.0f;
        hero.enterIdle();
    }

    static Actor* findActor(GameplayScene& play, const std::string& name) {
        for (const auto& entity : play.entities) {
            auto* actor = dynamic_cast<Actor*>(entity.get());
            if (actor && !entity->pendingRemoval && className(*entity) == name)
                return actor;
        }
        return nullptr;
    }

    // One blow as the hero's bat deals it: on a box of the kind his blows land on ("EnemyHit")
    // in the current frame of one of the actor's sprites, when the actor can be hit at all.
    static HurtResult strike(Actor& actor) {
        if (!actor.active || !actor.hittable || actor.hurtTimer > 0.0)
            return HurtResult::Ignored;
        for (Component* component : actor.components) {
            auto* struck = dynamic_cast<Sprite*>(component);
            if (!struck || !struck->enabled)
                continue;
            struck->refreshAnimation();
            const qel::Atlas::Frame* frame = struck->currentFrame();
            const qel::Atlas::Hitbox* box = nullptr;
            if (frame)
                for (const qel::Atlas::Hitbox& candidate : frame->hitboxes)
                    if (!box && candidate.hasName("EnemyHit"))
                        box = &candidate;
            if (!box)
                continue;
            const bool rect = box->type == qel::Atlas::Hitbox::Rectangle;
            const float hx = struck->getWorldX() +
                             (rect ? 0.5f * static_cast<float>(box->values[0] + box->values[2])
                                   : static_cast<float>(box->values[0]));
            const float hy = struck->getWorldY() +
                             (rect ? 0.5f * static_cast<float>(box->values[1] + box->values[3])
                                   : static_cast<float>(box->values[1]));
            const HurtResult r = actor.hurt(struck, *box, 2, hx, hy);
            if (r != HurtResult::Hurt && r != HurtResult::Killed)
                continue;
            if (r == HurtResult::Killed && !actor.respawnsWhenKilled)
                actor.killed = true;
            return r;
        }
        return HurtResult::Ignored;
    }

    // Strikes the actor whenever it can be hit, and the companions a boss sets loose (a wave it
    // hides behind) as they come. A boss may have more than one life (a part, then the body),
    // so it counts as beaten once a blow has killed and, for a while after, no blow lands.
    bool beat(GameplayScene& play, Actor& actor, const std::string& label) {
        bool killedOnce = false;
        int quiet = 0;
        for (int i = 0; i < 300 * kSecond; ++i) {
            const HurtResult r = strike(actor);
            killedOnce = killedOnce || r == HurtResult::Killed;
            const bool landed = r == HurtResult::Hurt || r == HurtResult::Killed;
            std::vector<Actor*> loose;
            for (const auto& entity : play.entities)
                if (auto* other = dynamic_cast<Actor*>(entity.get());
                    other && other != &actor && !entity->pendingRemoval && isActorReleased(*other))
                    loose.push_back(other);
            for (Actor* other : loose)
                strike(*other);
            if (killedOnce && (quiet = landed ? 0 : quiet + 1) > 10 * kSecond)
                return true;
            tick();
            if (stage() != &play) {
                if (killedOnce)
                    return true;
                ADD_FAILURE() << label << ": the stage ended while the boss was alive";
                return false;
            }
        }
        ADD_FAILURE() << label << (killedOnce ? " kept taking hits" : " never died");
        return false;
    }

    // Brings the hero into the boss's arena and beats the boss (or the club DJ's fighters).
    void fight(GameplayScene& play, const Tilemap::MapObject& object,
               const std::string& stageName) {
        const std::string label = stageName + "/" + object.name;
        ASSERT_TRUE(EntityFactory::registry().count(object.name))
            << label << ": the game has no " << object.name << " to place";
        Actor* boss = findActor(play, object.name);
        ASSERT_NE(boss, nullptr) << label << ": the map placed no " << object.name;

        // The hero walks in from the arena's left edge (some bosses wait for him to cross it)
        // until the arena shuts or he is far enough in for those that wait for a deep step, and
        // short of the right edge for those that wait before it. Where that walk does not bring
        // him in (an arena walled on the left, one he falls into, a gap on the way) he is put in
        // at that depth, unless he already stands inside.
        const float left = static_cast<float>(object.x);
        const float right = left + static_cast<float>(object.width);
        const float deep = left + 0.85f * static_cast<float>(object.width);
        const float middle =
            static_cast<float>(object.y) + 0.5f * static_cast<float>(object.height);
        Player& hero = *play.player;
        const bool inside = hero.x > left && hero.x < right && hero.y > object.y &&
                            hero.y <= object.y + object.height;
        const float doorY = floorBelow(play, left - 32.0f, middle);
        if (inside) {
            tick();
        } else if (!play.isSolidTile(play.getCollisionTile(left - 32.0f, doorY - 8.0f), true) &&
                   !play.isSolidTile(play.getCollisionTile(left - 32.0f, doorY - 24.0f), true)) {
            putHero(play, left - 32.0f, doorY);
            runUntil([&] { return hero.x >= deep || play.arenaLocked; }, 6 * kSecond,
                     actionMask(InputAction::Right));
        }
        const bool in = hero.x > left && hero.x < right && hero.y > object.y &&
                        hero.y <= object.y + object.height;
        if (!inside && !play.arenaLocked && !in) {
            putHero(play, deep, floorBelow(play, deep, middle));
            tick();
        }

        if (object.name == "ClubDJ") {
            ASSERT_TRUE(runUntil([&] { return play.arenaLocked; }, 10 * kSecond)) << label;
            for (const char* fighter : kClubFighters) {
                Actor* foe = nullptr;
                ASSERT_TRUE(runUntil([&] { return (foe = findActor(play, fighter)) != nullptr; },
                                     10 * kSecond))
                    << label << ": no " << fighter;
                ASSERT_TRUE(beat(play, *foe, label + "/" + fighter));
            }
        } else {
            ASSERT_TRUE(beat(play, *boss, label));
        }
    }

    int stepsInStage = 0;
};

TEST_F(FullRunTest, EveryStageEndsWithItsTimeAndTheRunReachesTheCreditsAndTheRecap) {
    RunState& run = *game->runState;
    run.mode = 0;
    switchToScene(game->sceneManager, makeStageScene(kRun[0].map));

    for (std::uint32_t s = 0; s < RunState::stageCount; ++s) {
        const std::string name = kRun[s].map;
        SCOPED_TRACE(name);
        ASSERT_TRUE(
            runUntil([&] { return stage() && stage()->player && stage()->loaded; }, 20 * kSecond))
            << name << " never came up";
        GameplayScene& play = *stage();
        ASSERT_EQ(play.mapName, "maps/" + name + ".lua");
        stepsInStage = 0;
        runUntil([] { return false; }, 3 * kSecond); // the hero's entry

        // The bosses in the order the stage meets them (left to right, upper before lower), the
        // one that ends the stage last.
        std::vector<Tilemap::MapObject> bosses;
        for (const Tilemap::MapObject& object : play.tilemap->findLayer("Entities")->objects)
            if (object.type == "Enemy" && isBossName(object.name))
                bosses.push_back(object);
        const std::string last = kRun[s].lastBoss;
        std::stable_sort(bosses.begin(), bosses.end(), [&](const auto& a, const auto& b) {
            if ((a.name == last) != (b.name == last))
                return b.name == last;
            return a.x != b.x ? a.x < b.x : a.y < b.y;
        });
        ASSERT_TRUE(std::any_of(bosses.begin(), bosses.end(),
                                [&](const auto& b) { return b.name == last; }))
            << name << " places no " << kRun[s].lastBoss;

        for (const Tilemap::MapObject& object : bosses) {
            fight(play, object, name);
            if (HasFatalFailure())
                return;
            // A mid-boss opens its arena (or, in the office, its floor) on its own time.
            if (object.name != last)
                runUntil([] { return false; }, 12 * kSecond);
        }

        // The last boss stops the stage clock.
        ASSERT_TRUE(runUntil([&] { return run.stageTimes[s] > 0.0; }, 30 * kSecond))
            << name << ": beating " << kRun[s].lastBoss << " recorded no stage time";
        EXPECT_FALSE(play.speedrunRunning) << name;

        if (s + 1 < RunState::stageCount) {
            // The arena opens, and the hero walks into the exit.
            ASSERT_TRUE(runUntil([&] { return !play.arenaLocked; }, 15 * kSecond))
                << name << ": the arena stayed locked after " << kRun[s].lastBoss;
            ASSERT_NE(play.exitTrigger, nullptr) << name << " has no exit";
            const Tilemap::MapObject& exit = *play.exitTrigger;
            const float x = static_cast<float>(exit.x) - 40.0f;
            putHero(play, x, floorBelow(play, x, static_cast<float>(exit.y + exit.height - 32)));
            ASSERT_TRUE(runUntil([&] { return play.exiting; }, 10 * kSecond,
                                 actionMask(InputAction::Right)))
                << name << ": the hero never reached the exit";
            ASSERT_TRUE(runUntil([&] { return countOnStack<InterstitialScene>() == 1 && !stage(); },
                                 20 * kSecond))
                << name << " never handed over to the next stage";
            EXPECT_EQ(run.nextStage, s + 1) << name;
            // Any key on the between-stage screen starts the next stage.
            runUntil([] { return false; }, kSecond);
            tick(actionMask(InputAction::MenuAccept));
        } else {
            // The last boss's curtain ends the game.
            ASSERT_TRUE(runUntil([&] { return countOnStack<CreditsScene>() == 1; }, 60 * kSecond))
                << "the run never reached the credits";
            EXPECT_EQ(countOnStack<RecapScene>(), 1) << "the recap does not follow the credits";
        }
    }

    for (std::uint32_t s = 0; s < RunState::stageCount; ++s)
        EXPECT_GT(run.stageTimes[s], 0.0) << "stage " << kRun[s].map << " has no time";
}

// A boss beaten in a stage visit stays beaten when the hero dies before leaving the stage: the
// respawn rebuilds the map's actors without it, its arena stays open and the camera free, and a
// new visit to the stage meets it again. Each case starts at the last checkpoint before the
// arena, beats the boss as the full run does, lets the fight close, kills the hero and waits for
// the respawn.
enum class AfterFight {
    WalkOn,      // a mid-boss: the hero crosses its arena again and nothing shuts
    WalkToExit,  // the stage's last boss: the hero walks from the respawn point into the exit
    FloorBroken, // the office's first boss: the hero fell into the next arena, whose lock holds
};

struct BeatenCase {
    const char* map;
    const char* boss;
    AfterFight after;
    bool putsOutFire; // its defeat puts the harm tiles out for the rest of the stage
};

class BeatenBossTest : public FullRunTest, public ::testing::WithParamInterface<BeatenCase> {
protected:
    // The index of the boss's object in the "Entities" layer (the layer's size when absent).
    static std::size_t bossIndex(GameplayScene& play, const std::string& name) {
        const auto& objects = play.tilemap->findLayer("Entities")->objects;
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (objects[i].type == "Enemy" && objects[i].name == name)
                return i;
        return objects.size();
    }

    // The index of the checkpoint nearest to the arena on its left.
    static int checkpointBefore(GameplayScene& play, const Tilemap::MapObject& arena) {
        int best = 1;
        int bestX = -1;
        for (const Tilemap::MapObject& t : play.tilemap->findLayer("Triggers")->objects)
            if (t.type == "Checkpoint" && t.x < arena.x && t.x > bestX) {
                bestX = t.x;
                best = t.getInt("index", 1);
            }
        return best;
    }

    bool anyFighterLeft(GameplayScene& play) {
        return std::any_of(std::begin(kClubFighters), std::end(kClubFighters),
                           [&](const char* f) { return findActor(play, f) != nullptr; });
    }

    // Holds Right, and hops when a step or a crate stops the hero.
    template <class Pred>
    bool walkRightUntil(Pred done, int maxSteps) {
        const Player& hero = *stage()->player;
        int stuck = 0;
        int hop = 0;
        for (int i = 0; i < maxSteps; ++i) {
            if (done())
                return true;
            const float before = hero.x;
            if (stuck > 5 && hop == 0)
                hop = 15;
            tick(actionMask(InputAction::Right) | (hop > 0 ? actionMask(InputAction::Jump) : 0));
            hop = std::max(hop - 1, 0);
            stuck = hero.x - before < 0.5f ? stuck + 1 : 0;
        }
        return done();
    }
};

TEST_P(BeatenBossTest, StaysBeatenThroughTheHerosDeathAndRespawn) {
    const BeatenCase c = GetParam();
    const std::string label = std::string(c.map) + "/" + c.boss;
    int startAt = 1;
    Tilemap::MapObject arena;
    std::size_t index = 0;
    {
        auto first = play(c.map);
        index = bossIndex(*first, c.boss);
        ASSERT_LT(index, first->tilemap->findLayer("Entities")->objects.size()) << label;
        arena = first->tilemap->findLayer("Entities")->objects[index];
        startAt = checkpointBefore(*first, arena);
        game->sceneManager.clear();
    }
    play(c.map, startAt);
    ASSERT_TRUE(runUntil([&] { return stage() && stage()->player; }, 5 * kSecond)) << label;
    GameplayScene& play = *stage();
    runUntil([] { return false; }, 3 * kSecond); // the hero's entry

    fight(play, arena, c.map);
    if (HasFatalFailure())
        return;
    // The fight closes: the boss is kept beaten and, where the hero stays, the arena opens.
    ASSERT_TRUE(runUntil(
        [&] {
            return play.beatenAt(index) &&
                   (c.after == AfterFight::FloorBroken || !play.arenaLocked);
        },
        30 * kSecond))
        << label << ": the fight never closed";
    runUntil([] { return false; }, 2 * kSecond);

    Player& hero = *play.player;
    hero.forceState(Player::Dying);
    ASSERT_TRUE(hero.inState(Player::Dying)) << label;
    ASSERT_TRUE(runUntil([&] { return play.transitionState == 1; }, 6 * kSecond)) << label;
    ASSERT_TRUE(runUntil([&] { return play.transitionState == -1; }, 2 * kSecond))
        << label << ": no respawn";

    EXPECT_EQ(findActor(play, c.boss), nullptr) << label << " came back with the respawn";
    EXPECT_TRUE(play.beatenAt(index)) << label;
    EXPECT_FALSE(play.cameraPinnedX) << label;
    EXPECT_FALSE(play.cameraPinnedY) << label;
    if (c.putsOutFire) {
        EXPECT_FALSE(play.harmTilesActive) << label;
    }

    switch (c.after) {
    case AfterFight::WalkOn: {
        EXPECT_FALSE(play.arenaLocked) << label;
        const float left = static_cast<float>(arena.x);
        putHero(play, left - 32.0f,
                floorBelow(play, left - 32.0f, static_cast<float>(arena.y + arena.height / 2)));
        walkRightUntil([] { return false; }, 4 * kSecond);
        EXPECT_FALSE(play.arenaLocked) << label << " shut its arena again";
        break;
    }
    case AfterFight::WalkToExit:
        EXPECT_FALSE(play.arenaLocked) << label;
        ASSERT_NE(play.exitTrigger, nullptr) << label;
        ASSERT_TRUE(walkRightUntil([&] { return play.exiting; }, 40 * kSecond))
            << label << ": the hero never reached the exit; he stopped at x " << hero.x;
        break;
    case AfterFight::FloorBroken:
        // The floor he broke stays open, and the boss below is met as before.
        EXPECT_FALSE(play.switchOn[0]) << label;
        EXPECT_FALSE(play.tilemap->findLayer("False Floor")->visible) << label;
        EXPECT_NE(findActor(play, "Pondrix"), nullptr) << label;
        break;
    }
    EXPECT_EQ(findActor(play, c.boss), nullptr) << label;
    if (std::string(c.boss) == "ClubDJ") {
        EXPECT_FALSE(anyFighterLeft(play)) << label;
    }

    // A new visit to the stage meets the boss again.
    game->sceneManager.clear();
    auto again = this->play(c.map, startAt);
    EXPECT_NE(findActor(*again, c.boss), nullptr) << label;
    EXPECT_FALSE(again->beatenAt(index)) << label;
    EXPECT_TRUE(again->harmTilesActive) << label;
}

const BeatenCase kBeatenCases[] = {
    {"intro", "ConstructionWorker", AfterFight::WalkToExit, false},
    {"rooftop", "RoofMidboss", AfterFight::WalkOn, false},
    {"rooftop", "HoverBoss", AfterFight::WalkToExit, true},
    {"club", "ClubDJ", AfterFight::WalkOn, false},
    {"club", "ClubBoss", AfterFight::WalkToExit, false},
    {"sewer", "SplashBoss", AfterFight::WalkOn, false},
    {"sewer", "SewerBoss", AfterFight::WalkToExit, false},
    {"factory", "RefineryBot", AfterFight::WalkOn, false},
    {"factory", "Hades", AfterFight::WalkOn, false},
    {"factory", "FactoryBoss", AfterFight::WalkToExit, true},
    {"mansion", "Hoplite", AfterFight::WalkOn, false},
    {"mansion", "Sniper", AfterFight::WalkToExit, false},
    {"office", "BigBoss", AfterFight::FloorBroken, false},
};

INSTANTIATE_TEST_SUITE_P(EveryBossButTheLast, BeatenBossTest, ::testing::ValuesIn(kBeatenCases),
                         [](const ::testing::TestParamInfo<BeatenCase>& info) {
                             return std::string(info.param.map) + "_" + info.param.boss;
                         });

} // namespace
