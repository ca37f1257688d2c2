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

} // namespace
