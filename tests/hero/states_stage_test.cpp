// The hero's scripted states: the five stage entries with the stage clock, the parked bike and the
// window glass; the walking and riding exits; kneeling; and petting the dog.
#include "tests/hero/states_support.h"

#include "hero/hero_figures.h"
#include "hero/pettable.h"

#include <string>
#include <vector>

namespace {

using stest::kFloorY;
using stest::StatesTest;

// A friendly creature with a pet zone and its two states.
class PetDogActor : public Actor, public Pettable {
public:
    PetDogActor(float x, float y) : Actor(x, y) {
        rest.name = "Rest";
        petted.name = "Petted";
    }
    // Starts the creature in its rest state, which the petting test checks right after spawning.
    // The picture named here is the one the fixture's SetUp adds to the atlas, and it carries the
    // pet zone.
    void init() override {
        sprite =
            scene->addSprite(this, gameInstance->content.get<qel::Atlas>("sprites/sprites.atlas"),
                             static_cast<Actor*>(this), "StatesTest/Dog", 0);
        setState(&rest);
    }
    // Both getters hand out the addresses of this actor's own members, so tests can compare
    // currentState with them directly, and the pointers are good only as long as the actor.
    State* restState() override { return &rest; }
    State* pettedState() override { return &petted; }

    Sprite* sprite = nullptr;
    State rest;
    State petted;
};

// Bikes marked for removal are still counted; they drop out of the result only after
// purgeRemoved().
std::vector<BikeDummy*> bikesIn(EntityScene& scene) {
    std::vector<BikeDummy*> bikes;
    for (const auto& entity : scene.entities)
        if (auto* bike = dynamic_cast<BikeDummy*>(entity.get()))
            bikes.push_back(bike);
    return bikes;
}

TEST_F(StatesTest, StageEntriesEndInIdleAndStartTheClock) {
    struct Case {
        const char* what;
        int spawnMode;
        std::vector<std::string> path;
        int steps; // -1: not checked (set by an animation)
        bool bike;
    };
    // The run's step count is distance over speed at 60 steps a second, plus one: a speed of 150
    // px/s, say, would give 300 / 150 * 60 + 1 = 121.
    const Case cases[] = {
        {"stand", 0, {"Idle"}, 0, false},
        // The picture runs in from 300 px; it falls in for 2 s, then lands.
        {"run (entry.runSpeed)",
         1,
         {"RunSpawn", "Idle"},
         static_cast<int>(300.0f / htest::kTuning.entry.runSpeed * 60.0f) + 1,
         false},
        {"jump (entry.jumpLandTime)",
         2,
         {"JumpSpawn", "JumpSpawnLand", "Idle"},
         htest::stepsPast(2.0) + htest::stepsPast(htest::kTuning.entry.jumpLandTime),
         false},
        {"bike", 3, {"BikeSpawn", "Dismount", "Idle"}, -1, true},
        {"bike jump",
         4,
         {"BikeJumpSpawn", "BikeJumpSpawnAir", "BikeJumpSpawnLand", "Dismount", "Idle"},
         -1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play->speedrunRunning = false;
        // A leftover time that a started clock must reset to 0, while a plain stand leaves it at
        // 5.
        play->speedrunTime = 5.0;
        Player* hero = makePlayer(88.0f, kFloorY, 0, c.spawnMode);
        // Facing left beforehand shows that the run and jump entries turn the hero to the right.
        hero->facing = Facing::Left;
        hero->enterSpawnState();
        std::vector<std::string> path{stateName(*hero)};
        if (c.spawnMode != 0) {
            EXPECT_EQ(hero->facing, c.spawnMode <= 2 ? Facing::Right : Facing::Left);
            EXPECT_EQ(hero->mode, c.bike ? PlayerMode::Bike : PlayerMode::Bat);
            // Entries cannot be cut short.
            hero->enterIdle();
            EXPECT_EQ(stateName(*hero), path.front());
        }

        int steps = 0;
        std::size_t glass = 0;
        // Spawn mode 0 is in Idle already, so the loop is skipped and the step count stays 0. The
        // limit of 1200 steps, 20 s, lets a stuck entry fail on its path instead of hanging.
        while (!hero->inState(Player::Idle) && steps < 1200) {
            const bool wasWaiting = hero->inState(Player::BikeJumpSpawn);
            // Counted before the step so that only particles born in the step from BikeJumpSpawn
            // to BikeJumpSpawnAir are taken as glass.
            const std::size_t before = particleCount();
            step(*hero);
            ++steps;
            if (wasWaiting && hero->inState(Player::BikeJumpSpawnAir))
                glass = particleCount() - before;
            if (path.back() != stateName(*hero))
                path.push_back(stateName(*hero));
            // The step that reaches Idle is exempt, since that is where the clock starts.
            if (!hero->inState(Player::Idle)) {
                EXPECT_FALSE(play->speedrunRunning) << "at step " << steps;
            }
        }
        EXPECT_EQ(path, c.path);
        if (c.steps >= 0) {
            EXPECT_NEAR(steps, c.steps, 2);
        }
        EXPECT_EQ(play->speedrunRunning, c.spawnMode != 0);
        // Still exactly 0 after an entry, because the loop stops on the step that starts the
        // clock.
        EXPECT_EQ(play->speedrunTime, c.spawnMode != 0 ? 0.0 : 5.0);
        EXPECT_EQ(hero->sprite->x, 0.0f);
        EXPECT_EQ(hero->sprite->y, 0.0f);
        EXPECT_EQ(hero->mode, PlayerMode::Bat);
        EXPECT_EQ(hero->x, 88.0f);
        EXPECT_EQ(hero->y, kFloorY);
        // Three bursts of glass: 3 + 5 + 4 shards.
        EXPECT_EQ(glass, c.spawnMode == 4 ? 12u : 0u);

        const std::vector<BikeDummy*> bikes = bikesIn(*play);
        ASSERT_EQ(bikes.size(), c.bike ? 1u : 0u);
        if (c.bike) {
            EXPECT_EQ(bikes[0]->x, 88.0f);
            EXPECT_EQ(bikes[0]->y, kFloorY);
            EXPECT_EQ(bikes[0]->facing, hero->facing);
            ASSERT_NE(bikes[0]->sprite, nullptr);
            EXPECT_EQ(bikes[0]->sprite->name, BikeDummy::animationFor(hero->facing));
            // Without this the bike jump case would find the previous case's bike as well and
            // count two.
            bikes[0]->pendingRemoval = true;
            play->purgeRemoved();
        }
    }
}

TEST_F(StatesTest, EntryPicturesSlideInWhileTheHeroStaysPut) {
    Player* hero = makePlayer(88.0f, kFloorY, 0, Player::SpawnJump);
    hero->enterSpawnState();
    EXPECT_EQ(hero->sprite->x, -150.0f);
    EXPECT_EQ(hero->sprite->y, -100.0f);
    step(*hero, 60); // the first second: waiting up and to the left
    EXPECT_EQ(hero->sprite->x, -150.0f);
    EXPECT_EQ(hero->sprite->y, -100.0f);
    step(*hero, 30); // half way through the fall
    // After 90 steps, 1.5 s, the one-second fall is half done. Sideways the picture moves evenly,
    // -150 * 0.5 = -75; downward it follows the cube of the progress, 0.5^3 = 0.125, giving -87.5.
    EXPECT_NEAR(hero->sprite->x, -75.0f, 3.0f);
    EXPECT_NEAR(hero->sprite->y, 100.0f * 0.125f - 100.0f, 3.0f);

    Player* rider = makePlayer(88.0f, kFloorY, 0, Player::SpawnBike);
    rider->enterSpawnState();
    EXPECT_EQ(rider->animationName, "Ride");
    step(*rider, 60);
    EXPECT_NEAR(rider->sprite->x, -300.0f, 0.5f);
    step(*rider, 90); // 2.5 s: arrived
    EXPECT_NEAR(rider->sprite->x, 0.0f, 0.5f);
    step(*rider, 14); // the dismount starts and the picture is put back on the hero
    EXPECT_EQ(stateName(*rider), "Dismount");
    EXPECT_EQ(rider->sprite->x, 0.0f);
    EXPECT_EQ(rider->animationName, "Dismount");
}

TEST_F(StatesTest, WalkingExitStopsJustPastTheExit) {
    for (const float start : {50.0f, 150.0f}) {
        SCOPED_TRACE(start);
        Player* hero = standing(start);
        // Set before the state is forced, as entering ExitWalk already picks the facing from it.
        hero->exitX = 100.0f;
        hero->forceState(Player::ExitWalk);
        EXPECT_EQ(hero->facing, start < 100.0f ? Facing::Right : Facing::Left);
        EXPECT_EQ(hero->animationName, "Walk");
        hold(InputAction::Jump); // input is not read
        // 3 s for a walk of 50 px, so the hero has long stopped by the end and stays in ExitWalk.
        step(*hero, 180);
        releaseAll();
        EXPECT_EQ(stateName(*hero), "ExitWalk");
        EXPECT_EQ(hero->velocityX, 0.0f);
        if (start < 100.0f) {
            EXPECT_GT(hero->x, 100.0f);
            EXPECT_LT(hero->x, 101.0f);
        } else {
            EXPECT_LT(hero->x, 100.0f);
            EXPECT_GT(hero->x, 99.0f);
        }
    }
}

TEST_F(StatesTest, RidingExitMountsTheParkedBikeAndRidesAway) {
    BikeDummy* bike = play->spawn<BikeDummy>(150.0f, kFloorY, Facing::Right);
    // The bike is now known to both the scene and, through exitBike, the hero. Mounting has to
    // clear both pointers, because it also marks the bike for removal.
    play->bikeDummy = bike;
    Player* hero = standing(88.0f);
    hero->facing = Facing::Left;
    hero->exitBike = bike;
    hero->forceState(Player::ExitBike);
    EXPECT_EQ(hero->facing, Facing::Right);
    EXPECT_EQ(hero->velocityX, htest::kTuning.exit.walkSpeed);

    ASSERT_GT(stepUntilState(*hero, Player::ExitBikeMount, 120), 0);
    EXPECT_GE(hero->x, 150.0f);
    EXPECT_EQ(hero->velocityX, 0.0f);
    EXPECT_EQ(hero->mode, PlayerMode::Bike);
    EXPECT_EQ(hero->animationName, "Mount");
    EXPECT_EQ(hero->exitBike, nullptr);
    EXPECT_TRUE(bike->pendingRemoval);
    EXPECT_FALSE(bike->active);
    // The scene's pointer to the bike goes with it.
    EXPECT_EQ(play->bikeDummy, nullptr);
    play->purgeRemoved();
    EXPECT_TRUE(bikesIn(*play).empty());

    // About 0.8 s of mounting, then 2.2 s of starting up. A timeout returns -1, which is far
    // outside the tolerance and fails too.
    EXPECT_NEAR(stepUntilState(*hero, Player::ExitBikeStart, 120), 49, 1);
    EXPECT_NEAR(stepUntilState(*hero, Player::ExitBikeRide, 300), 133, 1);
    EXPECT_EQ(hero->animationName, "Ride");
    step(*hero, 60);
    EXPECT_EQ(stateName(*hero), "ExitBikeRide");
    EXPECT_NEAR(hero->sprite->x, 160.0f, 10.0f);
    EXPECT_GE(hero->x, 150.0f); // only the picture rides away

    // Without a parked bike the hero mounts where he stands.
    Player* lone = standing(40.0f);
    lone->forceState(Player::ExitBike);
    step(*lone);
    EXPECT_EQ(stateName(*lone), "ExitBikeMount");
}

TEST_F(StatesTest, KneelForcedInTheAirFallsFirst) {
    Player* hero = makePlayer(88.0f, 90.0f);
    hero->forceState(Player::JumpUp);
    hero->velocityY = -100.0f;
    // The argument is an x to turn away from: 100 lies to the right of the hero at 88, so he faces
    // left.
    hero->kneelFacing(100.0f);
    EXPECT_EQ(hero->facing, Facing::Left);
    EXPECT_EQ(stateName(*hero), "Kneel");
    EXPECT_EQ(hero->velocityY, 0.0f);
    EXPECT_EQ(hero->gravity, htest::kTuning.baseGravity);
    EXPECT_EQ(hero->animationName, "Jump");

    // The state is Kneel both in the fall and on the ground, so its name cannot tell when he
    // lands; gravity dropping to 0 does.
    ASSERT_GT(stepUntil(
                  *hero, [&] { return hero->gravity == 0.0f; }, 120),
              0);
    EXPECT_EQ(hero->y, kFloorY);
    EXPECT_EQ(hero->animationName, "Kneel");
    hold(InputAction::Right);
    step(*hero, 60);
    releaseAll();
    EXPECT_EQ(stateName(*hero), "Kneel");
    EXPECT_EQ(hero->x, 88.0f);

    hero->forceState(Player::KneelStand);
    EXPECT_EQ(hero->animationName, "KneelStand");
    EXPECT_NEAR(stepUntilState(*hero, Player::Idle, 60), 31, 1);
    EXPECT_EQ(hero->animationName, "Idle");

    // On the ground the hero kneels at once.
    Player* standingHero = standing();
    standingHero->kneelFacing(0.0f);
    EXPECT_EQ(standingHero->facing, Facing::Right);
    EXPECT_EQ(standingHero->animationName, "Kneel");
    EXPECT_EQ(standingHero->gravity, 0.0f);
}

TEST_F(StatesTest, PettingHealsAndAJumpEndsIt) {
    // The pet zone spans x 80 to 112 around the dog, so heroes at 88 and 110 are inside it and one
    // at 140 is outside.
    PetDogActor* dog = play->spawn<PetDogActor>(96.0f, kFloorY);
    ASSERT_EQ(dog->currentState, &dog->rest);
    play->health = 6;
    Player* hero = standing(88.0f);
    hero->facing = Facing::Left;
    hold(InputAction::Down);
    step(*hero);
    ASSERT_EQ(stateName(*hero), "PetDog");
    EXPECT_EQ(hero->petActor, dog);
    EXPECT_EQ(dog->currentState, &dog->petted);
    EXPECT_EQ(hero->facing, Facing::Right); // toward the dog
    EXPECT_EQ(hero->animationName, "PetStart");

    // One pip every pet.interval, over 2.5 s. Letting go of Down does not stop the petting.
    step(*hero, 75);
    release(InputAction::Down);
    step(*hero, 75);
    EXPECT_EQ(stateName(*hero), "PetDog");
    // Only whole intervals count, hence the cast: an interval of 1 s, say, would give 2 pips in
    // the 2.5 s and a health of 8.
    EXPECT_EQ(play->health, 6 + static_cast<int>(2.5 / htest::kTuning.pet.interval))
        << "pet.interval";

    hold(InputAction::Jump);
    step(*hero);
    EXPECT_EQ(stateName(*hero), "PetDogStop");
    EXPECT_TRUE(hero->jumpQueued);
    // The dog is released in the same step as the jump press, before the hero's own PetStop
    // animation has played out.
    EXPECT_EQ(dog->currentState, &dog->rest);
    EXPECT_EQ(hero->petActor, nullptr);
    EXPECT_EQ(hero->animationName, "PetStop");

    EXPECT_NEAR(stepUntilState(*hero, Player::Idle, 600),
                htest::stepsPast(htest::kTuning.pet.stopTime), 1)
        << "pet.stopTime";
    // The queued jump goes off as soon as Idle runs with Jump still held.
    step(*hero);
    EXPECT_EQ(stateName(*hero), "JumpUp");
    releaseAll();

    // Outside the zone Down crouches; on the far side the hero faces back toward the dog.
    Player* far = standing(140.0f);
    hold(InputAction::Down);
    step(*far);
    EXPECT_EQ(stateName(*far), "Crouch");
    // Clears the previous bits too, so the next hold of Down is a fresh press for the hero beyond
    // the dog.
    releaseAll();
    step(*far);
    Player* beyond = standing(110.0f);
    hold(InputAction::Down);
    step(*beyond);
    EXPECT_EQ(stateName(*beyond), "PetDog");
    EXPECT_EQ(beyond->facing, Facing::Left);
}

} // namespace
