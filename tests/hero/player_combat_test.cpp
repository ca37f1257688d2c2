// Taking a hit (the push, the invulnerability, death by the play scene's rule) and the gun: the
// pull, ammunition, the 20-bullet pool, bullets in flight and their hits.
#include "tests/hero/player_fixture.h"

#include <cmath>

namespace {

using htest::HeroTest;
using htest::kStep;
using htest::TargetFoe;

// Places the hero at (100, 100) with the camera on the same point, in an open grid. Expected
// positions in the tests are worked out from there.
class CombatTest : public HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        // Sixteen by eight open cells of 16 px, so no wall stops a push or a bullet until a test
        // lays its own grid.
        setGrid({"................", "................", "................", "................",
                 "................", "................", "................", "................"});
        play->camera.position = {100.0f, 100.0f, 0.0f};
        hero = makePlayer(100, 100);
        showOnHero(*hero, "HeroTest/Body"); // body top 34 px above the feet
    }

    // Pulls the trigger with the cooldown already run out.
    bool pull() {
        // Without this a second pull in a row would be refused, since each shot or empty click
        // starts the cooldown again.
        hero->gunCooldown = 0.0;
        return hero->fireGun();
    }

    // Sets both halves of the rule: a run in mode 2 and the options themselves. The options have
    // no effect on their own.
    void assist(bool infiniteAmmo, bool invincible) {
        game->runState = std::make_unique<RunState>();
        game->runState->mode = 2;
        Settings::instance()->assist_infinite_ammo = infiniteAmmo;
        Settings::instance()->assist_invincibility = invincible;
    }

    Player* hero = nullptr;
};

TEST_F(CombatTest, HurtPushesAwayFromTheSourceAndReturnsHurt) {
    struct Case {
        const char* what;
        float fromX, fromY;
        float velocityX;
    };
    // The direction is taken from the point 16 px above the feet (y 84).
    const float push = htest::kTuning.hurt.pushShare * htest::kTuning.knockback.speed;
    // Only the sideways part depends on the source. From (90, 94) the line to (100, 84) rises at
    // 45 degrees, so the push is multiplied by cos(pi / 4). From straight above nothing is left of
    // it.
    const Case cases[] = {
        {"straight above", 100.0f, 50.0f, 0.0f},
        {"level, to the left", 80.0f, 84.0f, push},
        {"level, to the right", 130.0f, 84.0f, -push},
        {"below on the left, at 45 degrees", 90.0f, 94.0f, push * std::cos(0.7853982f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the time left by the previous case, so that the value checked below was set by
        // this hit.
        hero->hurtTimer = 0.0;
        // Each case costs one pip, so the starting health has to outlast the four hits. A hit on
        // the last pip would return Dying instead of Hurt.
        const int health = play->health;
        State* next = hero->hurt(c.fromX, c.fromY);
        EXPECT_EQ(next, hero->state(Player::Hurt));
        EXPECT_NEAR(hero->velocityX, c.velocityX, 1e-4);
        // The upward speed is the full knockback in each case, whatever the direction of the
        // source.
        EXPECT_EQ(hero->velocityY, -htest::kTuning.knockback.speed);
        EXPECT_EQ(hero->hurtTimer, htest::kTuning.hurt.shield);
        EXPECT_EQ(hero->hurtDuration, htest::kTuning.hurt.shield);
        EXPECT_EQ(play->health, health - 1);
    }
    // A longer running invulnerability is kept.
    hero->hurtTimer = 2.0;
    hero->hurtDuration = 2.0;
    // Holds as long as the tuned shield is shorter than the 2 seconds already running.
    hero->hurt(80.0f, 84.0f);
    EXPECT_EQ(hero->hurtTimer, 2.0);
    EXPECT_EQ(hero->hurtDuration, 2.0);
    // The state change is the caller's.
    EXPECT_EQ(hero->currentState, nullptr);
}

TEST_F(CombatTest, HurtPushIsKeptOutOfWalls) {
    setGrid({"..#.............", "..#.............", "..#.............", "..#............."});
    hero->x = 50.0f; // left edge at 45: inside the wall
    hero->y = 40.0f;
    hero->hurt(70.0f, 24.0f); // from the right: pushed left, into the wall
    // The wall column covers 32 to 48 and the hero reaches 5 px to the left of x, so the nearest
    // free place is 48 + 5 = 53.
    EXPECT_EQ(hero->x, 53.0f);
    EXPECT_EQ(hero->velocityX, 0.0f);
    // The wall takes the sideways speed but leaves the upward one.
    EXPECT_EQ(hero->velocityY, -htest::kTuning.knockback.speed);
}

TEST_F(HeroTest, HitsStopTheSwingSound) {
    // Audio is switched on before the player is made. CombatTest would not allow that order, as
    // its SetUp makes the hero before the test body runs.
    enableAudio();
    Player* hero = makePlayer(100, 100);
    ASSERT_NE(hero->attackSound, nullptr);
    ASSERT_NE(hero->engineSound, nullptr);
    EXPECT_EQ(hero->attackSound->sound->name, "audio/attack2.wav");
    EXPECT_EQ(hero->engineSound->sound->name, "audio/engine_loop.wav");
    // A sound that cannot play would make the checks for Stopped below meaningless.
    ASSERT_TRUE(hero->attackSound->sound->playable());

    hero->attackSound->play(false);
    ASSERT_EQ(hero->attackSound->state, SoundInstance::Playing);
    hero->hurt(80.0f, 84.0f);
    EXPECT_EQ(hero->attackSound->state, SoundInstance::Stopped);

    // A stun touch stops it too.
    showOnHero(*hero, "HeroTest/Body");
    // The shot lies on the hero's own position, so the next update finds the touch. The swing has
    // to be started again, because the hit above stopped it.
    makeShot(100, 100, "HeroTest/Stun");
    hero->attackSound->play(false);
    hero->update(kStep);
    EXPECT_TRUE(hero->inState(Player::JuggleStun));
    EXPECT_EQ(hero->attackSound->state, SoundInstance::Stopped);
}

TEST_F(CombatTest, DeathIsThePlaySceneDecisionAndChangesNothingElse) {
    struct Case {
        const char* what;
        int mode; // -1: no run
        bool invincible;
        int health;
        int expected;
        int healthAfter;
    };
    // In hardcore a hit kills without taking a pip, so health stays 1. Invincibility keeps the pip
    // too but still returns Hurt. Otherwise one pip goes, and the hero dies when none is left.
    const Case cases[] = {
        {"last pip", -1, false, 1, Player::Dying, 0},
        {"hardcore", 1, false, 1, Player::Dying, 1},
        {"assist invincibility", 2, true, 1, Player::Hurt, 1},
        {"assist without invincibility", 2, false, 1, Player::Dying, 0},
        {"normal", 0, false, 5, Player::Hurt, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game->runState.reset();
        // Mode -1 leaves the run state null, so the rule must also work without a run.
        if (c.mode >= 0) {
            game->runState = std::make_unique<RunState>();
            game->runState->mode = c.mode;
        }
        Settings::instance()->assist_invincibility = c.invincible;
        play->health = c.health;
        hero->hurtTimer = 0.0;
        // Marker values that a push would overwrite, so that a death which touched the speed would
        // show.
        hero->velocityX = 7.0f;
        hero->velocityY = 8.0f;
        State* next = hero->hurt(80.0f, 84.0f);
        // Turns the returned state back into its number, which lets the table name states by their
        // enum values.
        EXPECT_EQ(hero->stateIndex(next), c.expected);
        EXPECT_EQ(play->health, c.healthAfter);
        // A deadly hit gives neither push nor invulnerability; those belong to a hit that is
        // survived.
        if (c.expected == Player::Dying) {
            EXPECT_EQ(hero->velocityX, 7.0f);
            EXPECT_EQ(hero->velocityY, 8.0f);
            EXPECT_EQ(hero->hurtTimer, 0.0);
        }
    }
}

TEST_F(CombatTest, GunFiresFromTheBodyHeightAndCoolsDown) {
    play->ammo = 1;
    ASSERT_TRUE(hero->fireGun());
    EXPECT_EQ(play->ammo, 0);
    EXPECT_EQ(hero->gunCooldown, htest::kTuning.gun.reloadTime);
    ASSERT_EQ(hero->liveBullets, 1);
    // Live bullets fill the front of the pool, so the first shot is in slot 0.
    const PlayerBullet& bullet = hero->bullets[0];
    EXPECT_TRUE(bullet.sprite->enabled);
    // The bullet starts 16 px ahead of the hero: 100 + 16.
    EXPECT_EQ(bullet.sprite->x, 116.0f);
    // Three pixels below the top of the body: 100 - 34 + 3 = 69.
    EXPECT_EQ(bullet.sprite->y, 100.0f - 34.0f + 3.0f);
    EXPECT_EQ(bullet.velocityX, htest::kTuning.gun.bulletSpeed);
    EXPECT_EQ(bullet.velocityY, 0.0f);
    // The pooled sprite was just enabled, so the scene's active list must now include it.
    const auto& active = play->getActiveComponents<Sprite>();
    EXPECT_NE(std::find(active.begin(), active.end(), bullet.sprite), active.end());

    // Within the cooldown nothing happens at all.
    hero->gunCooldown = 0.1;
    EXPECT_FALSE(hero->fireGun());
    // A pull refused by the cooldown must not restart it, or a held trigger would keep the gun
    // from ever being ready.
    EXPECT_EQ(hero->gunCooldown, 0.1);
    EXPECT_EQ(hero->liveBullets, 1);

    // Empty: a click, and the cooldown starts again.
    hero->gunCooldown = 0.0;
    EXPECT_FALSE(hero->fireGun());
    EXPECT_EQ(hero->gunCooldown, htest::kTuning.gun.reloadTime);
    EXPECT_EQ(play->ammo, 0);
    EXPECT_EQ(hero->liveBullets, 1);
}

TEST_F(CombatTest, GunFollowsTheFacingAndTheCurrentFrame) {
    hero->facing = Facing::Left;
    showOnHero(*hero, "HeroTest/NoBody");
    hero->sprite->frameAdvanced = false;
    // The shown frame has no body, so its top counts as 0 and the shot starts at 100 + 0 + 3 =
    // 103. Using the cached -34 would give 69.
    hero->hitRect[1] = -34.0f; // stale: the pull reads the frame itself
    ASSERT_TRUE(pull());
    EXPECT_EQ(hero->bullets[0].sprite->x, 84.0f);
    EXPECT_EQ(hero->bullets[0].sprite->y, 103.0f);
    EXPECT_EQ(hero->bullets[0].velocityX, -htest::kTuning.gun.bulletSpeed);
}

TEST_F(CombatTest, PoolOfTwentyLimitsEvenInfiniteAmmunition) {
    assist(true, false);
    play->ammo = 6;
    // No update runs between the pulls, so no bullet flies off and frees its slot.
    for (int i = 0; i < Player::MaxBullets; ++i)
        ASSERT_TRUE(pull()) << i;
    EXPECT_EQ(play->ammo, 6) << "infinite ammunition takes nothing";
    EXPECT_FALSE(pull());
    EXPECT_EQ(hero->liveBullets, Player::MaxBullets);

    // Without assist the limit is tested before the ammunition is taken.
    game->runState.reset();
    play->ammo = 3;
    EXPECT_FALSE(pull());
    EXPECT_EQ(play->ammo, 3);
}

TEST_F(CombatTest, InfiniteAmmunitionNeedsAssistMode) {
    // Set directly and not through assist(), so there is no mode 2 run to go with it and the shot
    // is paid for: 2 - 1 = 1.
    Settings::instance()->assist_infinite_ammo = true;
    play->ammo = 2;
    EXPECT_TRUE(pull());
    EXPECT_EQ(play->ammo, 1) << "the option alone does not make the gun infinite";
}

TEST_F(CombatTest, BulletsFlyAndRetireOffViewOrInWalls) {
    play->ammo = 6;
    ASSERT_TRUE(pull());
    Sprite* shot = hero->bullets[0].sprite;
    hero->update(kStep);
    EXPECT_FLOAT_EQ(shot->x, 116.0f + htest::kTuning.gun.bulletSpeed * static_cast<float>(kStep));
    EXPECT_EQ(hero->liveBullets, 1);

    // 200 px from the camera is still in view, 201 px is not.
    struct Case {
        float dx, dy;
        bool retired;
    };
    // The view reaches 200 px sideways and 112 px up and down from the camera, with the limit
    // itself still inside.
    for (const Case& c : {Case{200, 0, false}, Case{201, 0, true}, Case{-201, 0, true},
                          Case{0, 112, false}, Case{0, -113, true}}) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        // Empties the pool by hand, both the count and the sprites, so that the next pull uses
        // slot 0 whatever the case before left behind.
        hero->liveBullets = 0;
        for (PlayerBullet& b : hero->bullets)
            b.sprite->enabled = false;
        play->ammo = 6;
        ASSERT_TRUE(pull());
        PlayerBullet& bullet = hero->bullets[0];
        // Stopped, so that the step tests exactly the place set below.
        bullet.velocityX = 0.0f;
        bullet.sprite->x = play->camera.position.x + c.dx;
        bullet.sprite->y = play->camera.position.y + c.dy;
        hero->update(kStep);
        EXPECT_EQ(hero->liveBullets, c.retired ? 0 : 1);
        // The reference still names the same bullet after it retires: with one live bullet there
        // is no other slot to trade places with.
        EXPECT_EQ(bullet.sprite->enabled, !c.retired);
    }

    // Into a wall.
    setGrid({"................", "................", "................", "................",
             "........#.......", "........#.......", "........#.......", "................"});
    hero->liveBullets = 0;
    play->ammo = 6;
    // The shot leaves at y 69, which is in row 4 (64 to 80), the first row with a wall cell.
    ASSERT_TRUE(pull());
    hero->bullets[0].sprite->x = 127.0f; // the wall column starts at 128
    hero->update(kStep);
    EXPECT_EQ(hero->liveBullets, 0) << "PlayerTuning::gun.bulletSpeed: a bullet must not fly "
                                       "through a wall one tile thick in a "
                                       "step";
}

TEST_F(CombatTest, RetiredSlotsArePackedFromTheBack) {
    play->ammo = 6;
    Sprite* sprites[3];
    for (Sprite*& s : sprites) {
        ASSERT_TRUE(pull());
        // A new shot takes the slot just behind the live ones, so it is found at liveBullets - 1.
        s = hero->bullets[static_cast<std::size_t>(hero->liveBullets - 1)].sprite;
    }
    sprites[0]->y = 500.0f; // the first shot leaves the view
    hero->update(kStep);
    ASSERT_EQ(hero->liveBullets, 2);
    // The retired slot 0 trades places with the last live slot 2, so 0, 1, 2 becomes 2, 1, 0.
    // Firing order is not kept, and the retired sprite waits behind the live ones for a later
    // shot.
    EXPECT_EQ(hero->bullets[0].sprite, sprites[2]);
    EXPECT_EQ(hero->bullets[1].sprite, sprites[1]);
    EXPECT_EQ(hero->bullets[2].sprite, sprites[0]);
    EXPECT_FALSE(sprites[0]->enabled);
}

TEST_F(CombatTest, OneBulletPerFoeSpritePerStep) {
    play->ammo = 6;
    TargetFoe* foe = makeFoe(150, 80, "HeroTest/Target"); // box x 142..158, y 64..80
    ASSERT_TRUE(pull());
    ASSERT_TRUE(pull());
    Sprite* first = hero->bullets[0].sprite;
    // The foe is handed the bullet's velocity, so different speeds tell which bullet struck. They
    // are small enough to leave both bullets inside the box after a step.
    for (PlayerBullet& b : hero->bullets) {
        b.velocityX = 0.0f;
        b.velocityY = 5.0f;
    }
    hero->bullets[1].velocityX = 3.0f;
    first->x = 150.0f;
    first->y = 70.0f;
    hero->bullets[1].sprite->x = 145.0f;
    hero->bullets[1].sprite->y = 72.0f;
    hero->update(kStep);
    EXPECT_EQ(foe->hurtCalls, 1);
    EXPECT_EQ(foe->lastKind, 4);
    EXPECT_EQ(foe->lastX, 3.0f) << "the last live slot is tested first";
    EXPECT_EQ(foe->lastY, 5.0f);
    // The bullet from slot 1 is spent. The other one overlaps the same foe but has to wait for the
    // next step, where it strikes in turn.
    ASSERT_EQ(hero->liveBullets, 1);
    EXPECT_EQ(hero->bullets[0].sprite, first);
    hero->update(kStep);
    EXPECT_EQ(foe->hurtCalls, 2);
    EXPECT_EQ(hero->liveBullets, 0);
}

TEST_F(CombatTest, BulletsAreSpentOnAnyResultAndMissEdgesAndNonActors) {
    play->ammo = 6;
    makeShot(150, 80, "HeroTest/Target"); // not an actor: bullets pass through
    TargetFoe* foe = makeFoe(150, 80, "HeroTest/Target");
    // The foe turns the hit down, which is the answer most likely to be mistaken for a miss.
    foe->answer = HurtResult::Ignored;
    foe->hurtTimer = 1.0; // blinking foes are still struck
    ASSERT_TRUE(pull());
    PlayerBullet& bullet = hero->bullets[0];
    bullet.velocityX = 0.0f;
    bullet.sprite->x = 160.0f; // square 158..162 only touches the box edge at 158
    bullet.sprite->y = 70.0f;
    hero->update(kStep);
    EXPECT_EQ(foe->hurtCalls, 0);
    EXPECT_EQ(hero->liveBullets, 1);

    // Now the square covers 157.5 to 161.5 and overlaps the box by half a pixel, which is enough
    // for a hit.
    bullet.sprite->x = 159.5f;
    hero->update(kStep);
    EXPECT_EQ(foe->hurtCalls, 1);
    EXPECT_EQ(hero->liveBullets, 0) << "an ignored hit still spends the bullet";

    // The answer is the foe's to give, but acting on it is left to the hero's update: Killed must
    // end with the foe marked as killed.
    foe->answer = HurtResult::Killed;
    ASSERT_TRUE(pull());
    hero->bullets[0].velocityX = 0.0f;
    hero->bullets[0].sprite->x = 150.0f;
    hero->bullets[0].sprite->y = 70.0f;
    hero->update(kStep);
    EXPECT_TRUE(foe->killed);
}

} // namespace
