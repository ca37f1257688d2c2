// The hero's construction, loading, animation paths, skins and the operations other code uses to
// put it into a state; and that every animation the hero plays is in the generated atlas.
#include "tests/hero/player_fixture.h"

#include "engine/file_io.h"

#include <cmath>
#include <set>

namespace {

using htest::HeroTest;

// The hero's origin is between his feet, so x is the object's middle and y its lower edge: 100 +
// 33 / 2 = 116 with whole numbers, where a floating-point half would give 116.5, and 50 + 32 = 82.
TEST_F(HeroTest, ConstructionStandsOnTheSpawnObjectsBottomCentre) {
    Tilemap::MapObject spawn;
    spawn.x = 100;
    spawn.y = 50;
    spawn.width = 33; // odd: the half is rounded down before the conversion
    spawn.height = 32;
    // Built directly and not loaded, so these values come from the constructor alone. The last two
    // arguments are the skin and the spawn mode.
    Player hero(spawn, 2, 3);
    EXPECT_EQ(hero.x, 116.0f);
    EXPECT_EQ(hero.y, 82.0f);
    EXPECT_EQ(hero.facing, Facing::Right);
    EXPECT_TRUE(hero.persistent);
    EXPECT_EQ(hero.currentState, nullptr);
    EXPECT_EQ(hero.skin, 2);
    EXPECT_EQ(hero.spawnMode, 3);
    EXPECT_EQ(hero.mode, PlayerMode::Bat);
    EXPECT_EQ(hero.liveBullets, 0);
}

TEST_F(HeroTest, StateTableHasTheNamesFlagsAndFunctionsInOrder) {
    Player* hero = makePlayer(50, 50);
    // name, enter, update, exit, interruptible
    struct Row {
        const char* name;
        // The first three say whether the state has that function at all, not what it does. The
        // last says whether another state may take over: Dying has 0 here, and the tests below see
        // it refuse Idle and Kneel.
        bool enter, update, exit, interruptible;
    };
    // The rows follow the order of the state constants, as row i is compared with state(i). Too
    // many rows do not compile, and a missing one leaves a null name at the end that fails the
    // name check. A new state therefore needs its row at the matching place.
    const Row rows[Player::StateCount] = {
        {"RunSpawn", 1, 1, 0, 0},
        {"JumpSpawn", 1, 1, 0, 0},
        {"JumpSpawnLand", 0, 1, 0, 0},
        {"BikeSpawn", 1, 1, 1, 0},
        {"Dismount", 1, 1, 1, 0},
        {"BikeJumpSpawn", 1, 1, 0, 0},
        {"BikeJumpSpawnAir", 1, 1, 0, 1},
        {"BikeJumpSpawnLand", 1, 1, 1, 0},
        {"Idle", 1, 1, 0, 1},
        {"Locked", 1, 1, 0, 1},
        {"Crouch", 1, 1, 0, 1},
        {"Look", 1, 1, 0, 1},
        {"Walking", 1, 1, 0, 1},
        {"Dash", 1, 1, 0, 1},
        {"JumpUp", 1, 1, 0, 1},
        {"JumpUpGun", 0, 1, 0, 1},
        {"JumpDown", 1, 1, 0, 1},
        {"JumpDownGun", 1, 1, 0, 1},
        {"Land", 1, 1, 0, 1},
        {"Hurt", 1, 1, 0, 1},
        {"JuggleStun", 1, 1, 0, 1},
        {"KnockbackStun", 1, 1, 0, 1},
        {"Knockback", 1, 1, 0, 1},
        {"AttackBatGround", 1, 1, 0, 1},
        {"AttackBatAir", 1, 1, 0, 1},
        {"AttackBatCrouch", 1, 1, 0, 1},
        {"AttackKick", 1, 1, 0, 1},
        {"AttackGun", 1, 1, 0, 1},
        {"AttackGunCrouch", 1, 1, 0, 1},
        {"PetDog", 1, 1, 1, 1},
        {"PetDogStop", 1, 1, 0, 1},
        {"ExitWalk", 1, 1, 0, 1},
        {"ExitBike", 1, 1, 0, 1},
        {"ExitBikeMount", 1, 1, 0, 1},
        {"ExitBikeStart", 1, 1, 0, 1},
        {"ExitBikeRide", 1, 1, 0, 1},
        {"Kneel", 1, 1, 0, 1},
        {"KneelStand", 1, 1, 0, 1},
        {"Collapsing", 1, 1, 0, 1},
        {"Dying", 1, 1, 0, 0},
        {"Respawning", 0, 0, 0, 0},
    };
    for (int i = 0; i < Player::StateCount; ++i) {
        SCOPED_TRACE(rows[i].name);
        const State* s = hero->state(i);
        // Stops the test here, since the lines after it read through the pointer.
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->name, rows[i].name);
        EXPECT_EQ(static_cast<bool>(s->onEnter), rows[i].enter);
        EXPECT_EQ(static_cast<bool>(s->update), rows[i].update);
        EXPECT_EQ(static_cast<bool>(s->onExit), rows[i].exit);
        EXPECT_EQ(s->interruptible, rows[i].interruptible);
        // Going from index to state and back must give the same number; other tests rely on
        // stateIndex to name the current state.
        EXPECT_EQ(hero->stateIndex(s), i);
    }
    // Indices just outside the table give null and do not read past it, and a hero without a state
    // has index -1.
    EXPECT_EQ(hero->state(-1), nullptr);
    EXPECT_EQ(hero->state(Player::StateCount), nullptr);
    EXPECT_EQ(hero->stateIndex(nullptr), -1);
}

TEST_F(HeroTest, LoadMakesTheSpriteTheBulletPoolAndTheEmitters) {
    Player* hero = makePlayer(50, 50, 1);
    ASSERT_NE(hero->sprite, nullptr);
    EXPECT_EQ(hero->sprite->name, "Zarnok/Classic/Bat/Right/Idle");
    EXPECT_NE(hero->sprite->animation, nullptr);
    EXPECT_EQ(hero->sprite->depth, 100);
    // Having the hero as parent makes the picture follow him. The cast puts both sides of the
    // comparison in the same pointer type, Transform.
    EXPECT_EQ(hero->sprite->parent, static_cast<Transform*>(hero));
    EXPECT_EQ(hero->sprite->owner, hero);

    // Collects the pointers to show that each bullet has a sprite of its own; if two shared one,
    // the set would end up smaller than 20.
    std::set<Sprite*> distinct;
    for (const PlayerBullet& bullet : hero->bullets) {
        ASSERT_NE(bullet.sprite, nullptr);
        // A pooled bullet waits switched off, which also keeps it out of the active sprites
        // counted below.
        EXPECT_FALSE(bullet.sprite->enabled);
        EXPECT_EQ(bullet.sprite->name, "Bullets/Player");
        // Without a parent a bullet in flight is not dragged along when the hero moves.
        EXPECT_EQ(bullet.sprite->parent, nullptr);
        distinct.insert(bullet.sprite);
    }
    EXPECT_EQ(distinct.size(), 20u);
    // Only the hero's own sprite counts as active.
    const auto& active = play->getActiveComponents<Sprite>();
    // Exactly one entry: the hero's sprite is registered, and not twice.
    EXPECT_EQ(std::count(active.begin(), active.end(), hero->sprite), 1);
    for (const PlayerBullet& bullet : hero->bullets)
        EXPECT_EQ(std::count(active.begin(), active.end(), bullet.sprite), 0);

    struct Case {
        // A reference, so the table looks at the hero's own emitters and copies none of them.
        const ParticleEmitter& emitter;
        const char* animation;
        std::uint32_t options;
        int depth;
    };
    const Case cases[] = {
        {hero->smokeEmitterA, "Particles/Smoke", 20, 51},
        {hero->smokeEmitterB, "Particles/Smoke", 20, 51},
        {hero->smokeEmitterC, "Particles/Smoke", 20, 51},
        {hero->hitSparkEmitter, "Particles/HitSpark", 4, 0},
        {hero->splashEmitter, "Particles/Splash", 4, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animation);
        // The emitters hold no particles of their own; they all feed the one system in play, which
        // is why the contact tests can count sparks and smoke there.
        EXPECT_EQ(c.emitter.system, &play->particles);
        EXPECT_EQ(c.emitter.animation, c.animation);
        EXPECT_EQ(c.emitter.shape, ParticleEmitter::Circle);
        EXPECT_EQ(c.emitter.options, c.options);
        EXPECT_EQ(c.emitter.particleDepth, c.depth);
    }
    EXPECT_EQ(hero->smokeEmitterA.count, 3);
    EXPECT_EQ(hero->smokeEmitterA.directionMode, ParticleEmitter::AsGiven);
    // Minus a quarter turn in radians, -pi/2. The spread further down is pi/3, or 60 degrees.
    EXPECT_FLOAT_EQ(hero->smokeEmitterA.direction, -1.5707964f);
    EXPECT_FLOAT_EQ(hero->smokeEmitterB.chance, 0.25f);
    EXPECT_FLOAT_EQ(hero->smokeEmitterC.chance, 0.8f);
    EXPECT_FLOAT_EQ(hero->smokeEmitterC.dragX, 0.9f);
    EXPECT_FLOAT_EQ(hero->smokeEmitterC.directionSpread, 1.0471976f);
}

// The path is put together as Zarnok, skin folder, mode, facing and name. Skins 0, 1 and 2 stand
// for Modern, Classic and Western.
TEST_F(HeroTest, AnimationPathsComeFromSkinModeFacingAndName) {
    Player* hero = makePlayer(50, 50);
    struct Case {
        int skin;
        PlayerMode mode;
        Facing facing;
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {1, PlayerMode::Gun, Facing::Left, "Walk", "Zarnok/Classic/Gun/Left/Walk"},
        {2, PlayerMode::Bike, Facing::Right, "Ride", "Zarnok/Western/Bike/Right/Ride"},
        {0, PlayerMode::Bat, Facing::Right, "Idle", "Zarnok/Modern/Bat/Right/Idle"},
        {0, PlayerMode::Hide, Facing::None, "Idle", "Zarnok/Modern/Hide/None/Idle"},
        {2, PlayerMode::Bat, Facing::Left, "CrouchFire", "Zarnok/Western/Bat/Left/CrouchFire"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        hero->skin = c.skin;
        hero->mode = c.mode;
        hero->facing = c.facing;
        // The fields are written first because setAnimation reads them at the time of the call;
        // changing the skin or facing later does not by itself change the picture.
        hero->setAnimation(c.name, false);
        EXPECT_EQ(hero->animationName, c.name);
        EXPECT_EQ(hero->animationPath, c.path);
        // The path can also be asked for without playing anything, and both ways must agree.
        EXPECT_EQ(hero->composeAnimationPath(c.name), c.path);
    }
    // The sprite plays what exists; a missing path is logged and leaves it without animation.
    hero->skin = 2;
    // Facing is put back to Right as well, since the last row of the table left it at Left and the
    // expected paths below contain Right.
    hero->mode = PlayerMode::Bike;
    hero->facing = Facing::Right;
    hero->setAnimation("Ride", false);
    EXPECT_EQ(hero->sprite->name, "Zarnok/Western/Bike/Right/Ride");
    EXPECT_NE(hero->sprite->animation, nullptr);
    hero->mode = PlayerMode::Hide;
    hero->setAnimation("NoSuchPose", false);
    // The old picture is dropped and not kept, so a wrong name shows as a missing hero as well as
    // in the log.
    EXPECT_EQ(hero->sprite->animation, nullptr);
    EXPECT_TRUE(
        qtest::logContains("Error: Could not find animation Zarnok/Western/Hide/Right/NoSuchPose"));

    // Passing its own remembered name is harmless.
    hero->mode = PlayerMode::Bat;
    // The argument refers to the very string that setAnimation overwrites. The name must come
    // through unharmed, and it is still the missing one, so names are remembered even when nothing
    // was found.
    hero->setAnimation(hero->animationName, false);
    EXPECT_EQ(hero->animationName, "NoSuchPose");
}

TEST_F(HeroTest, SwapKeepsTheFramePlayRestarts) {
    Player* hero = makePlayer(50, 50);
    hero->setAnimation("Walk", false);
    // 0.075 s at 30 frames a second is 2.25 frames, so frame 2 is showing with some margin on both
    // sides.
    hero->sprite->update(0.075); // Walk runs at 30 frames a second
    ASSERT_EQ(hero->sprite->frameIndex, 2);
    // With true the new animation goes on at the current frame, which suits a change of picture in
    // mid-movement; with false it starts again at 0.
    hero->setAnimation("Idle", true);
    EXPECT_EQ(hero->sprite->name, "Zarnok/Modern/Bat/Right/Idle");
    EXPECT_EQ(hero->sprite->frameIndex, 2);
    hero->setAnimation("Walk", false);
    EXPECT_EQ(hero->sprite->frameIndex, 0);
}

// Every animation the hero's code plays, by mode folder, must be in the atlas for all skins and
// both sides, with the boxes the hero's code reads.
TEST_F(HeroTest, EveryHeroAnimationIsInTheAtlasWithItsBoxes) {
    // An animation newly played by the hero's code belongs in the list of its mode. The lists hold
    // 25 + 6 + 2 = 33 names, checked for both sides of every skin.
    const std::vector<std::string> bat = {
        "Idle",       "Walk",          "Jump",           "Look",         "Crouch",
        "Crouching",  "Attack",        "JumpAttack",     "CrouchAttack", "KickStart",
        "Fire",       "Misfire",       "WalkGunHolster", "JumpFire",     "JumpMisfire",
        "CrouchFire", "CrouchMisfire", "Hurt",           "Collapse",     "CollapseHold",
        "Dying",      "Kneel",         "KneelStand",     "PetStart",     "PetStop"};
    const std::vector<std::string> bike = {"Ride", "Jump", "Land", "Dismount", "Mount", "Idle"};
    const std::vector<std::string> gun = {"Idle", "Shoot"};
    // These must carry a striking box, but on any frame, because a swing may begin before the bat
    // is out.
    const std::set<std::string> attacks = {"Attack", "JumpAttack", "CrouchAttack", "KickStart"};
    // These need the muzzle on their first frame, where the check below looks for it.
    const std::set<std::string> shots = {"Fire", "WalkGunHolster", "JumpFire", "CrouchFire"};

    // Whether any frame of the animation has a box of that name and kind.
    auto hasBox = [](const qel::Atlas::Animation& a, const char* name, int kind) {
        // An empty animation has no frames to search and gives false.
        for (const qel::Atlas::Frame& f : a.frames)
            if (f.findHitbox(name, kind))
                return true;
        return false;
    };

    for (const char* skin : Player::SkinFolders)
        for (const char* side : {"Left", "Right"}) {
            // The ASSERTs inside return from this lambda and not from the test. A missing
            // animation ends the check of its folder, and the loops go on with the next folder,
            // side and skin.
            auto check = [&](const char* mode, const std::vector<std::string>& names) {
                for (const std::string& name : names) {
                    const std::string path =
                        std::string("Zarnok/") + skin + "/" + mode + "/" + side + "/" + name;
                    SCOPED_TRACE(path);
                    const qel::Atlas::Animation* a = atlas->getAnimation(path);
                    ASSERT_NE(a, nullptr);
                    // Must come before the checks that read frames[0].
                    ASSERT_FALSE(a->frames.empty());
                    // Never left without a picture: looping, held, or handing over.
                    EXPECT_TRUE(a->loop || a->mode == 1 || !a->next.empty());
                    // Dying is left out because a dying hero takes no contacts and so needs no
                    // body box. The other names need it from the first frame, or he could not be
                    // touched there.
                    if (std::string(mode) == "Bat" && name != "Dying") {
                        EXPECT_NE(a->frames[0].findHitbox("PlayerHit", 1), nullptr);
                    }
                    if (std::string(mode) == "Bat" && attacks.count(name)) {
                        EXPECT_TRUE(hasBox(*a, "Hurt", 1));
                    }
                    if (shots.count(name)) {
                        // The box name carries the side, for example MuzzleSmokeLeft in the Left
                        // folder, so a mirrored copy needs its box renamed too.
                        const std::string muzzle = std::string("MuzzleSmoke") + side;
                        EXPECT_NE(a->frames[0].findHitbox(muzzle.c_str(), 0), nullptr);
                    }
                }
            };
            check("Bat", bat);
            check("Bike", bike);
            check("Gun", gun);
        }
    // The dismount's end is told by the looped event.
    EXPECT_TRUE(atlas->getAnimation("Zarnok/Modern/Bike/Right/Dismount")->loop);
    // The kick's follow-up keeps the foot out.
    const qel::Atlas::Animation* kick = atlas->getAnimation("Zarnok/Western/Bat/Left/Kick");
    ASSERT_NE(kick, nullptr);
    // On the first frame already, so that there is no gap in the strike when KickStart hands over.
    EXPECT_NE(kick->frames[0].findHitbox("Hurt", 1), nullptr);
    EXPECT_NE(atlas->getAnimation("FlashBeam/Flash"), nullptr);
    EXPECT_NE(atlas->getAnimation("Bullets/Player"), nullptr);
    for (const char* puff : {"Particles/Smoke", "Particles/HitSpark", "Particles/Splash"})
        EXPECT_NE(atlas->getAnimation(puff), nullptr) << puff;

    // Left copies mirror the body box about the pivot.
    const auto* right = atlas->getAnimation("Zarnok/Modern/Bat/Right/Attack");
    const auto* left = atlas->getAnimation("Zarnok/Modern/Bat/Left/Attack");
    // Frame 1 is taken because the bat is already out there in both copies; the assertions below
    // guard that before the values are read.
    const auto* rightHurt = right->frames[1].findHitbox("Hurt", 1);
    const auto* leftHurt = left->frames[1].findHitbox("Hurt", 1);
    ASSERT_NE(rightHurt, nullptr);
    ASSERT_NE(leftHurt, nullptr);
    // Mirroring swaps the edges as well as their signs: a box from 6 to 30 on the right becomes
    // -30 to -6 on the left. Negating alone would leave the larger value first.
    EXPECT_EQ(leftHurt->values[0], -rightHurt->values[2]);
    EXPECT_EQ(leftHurt->values[2], -rightHurt->values[0]);
}

TEST_F(HeroTest, SetSkinSavesShowsAndStandsOnlyForANewSkin) {
    Player* hero = makePlayer(50, 50, 0);
    hero->setState(hero->state(Player::Walking));
    // The stored setting starts at the hero's own skin, so the later 2 can only come from setSkin.
    Settings::instance()->skin = 0;

    // Choosing the skin already worn returns early: no options file is written and the walk is not
    // interrupted.
    hero->setSkin(0);
    EXPECT_TRUE(getFile("options").empty()) << "the same skin saves nothing";
    EXPECT_TRUE(hero->inState(Player::Walking));

    hero->setSkin(2);
    EXPECT_EQ(hero->skin, 2);
    EXPECT_EQ(Settings::instance()->skin, 2);
    EXPECT_FALSE(getFile("options").empty());
    // A real change puts the hero back to standing, and the sprite shows the new folder at once.
    EXPECT_TRUE(hero->inState(Player::Idle));
    EXPECT_EQ(hero->sprite->name, "Zarnok/Western/Bat/Right/Idle");
}

TEST_F(HeroTest, EnterIdleClearsTheWalkTargetEvenWhenRefused) {
    Player* hero = makePlayer(50, 50);
    // Any value but 0 would do; 0 is what stands for no target.
    hero->walkTargetX = 80.0f;
    hero->setState(hero->state(Player::Walking));
    hero->enterIdle();
    EXPECT_TRUE(hero->inState(Player::Idle));
    EXPECT_EQ(hero->walkTargetX, 0.0f);

    hero->setState(hero->state(Player::Dying));
    ASSERT_TRUE(hero->inState(Player::Dying));
    hero->walkTargetX = 80.0f;
    // Dying refuses the change of state, yet the target is cleared regardless. Otherwise an old
    // target could steer the hero once he can walk again.
    hero->enterIdle();
    EXPECT_TRUE(hero->inState(Player::Dying));
    EXPECT_EQ(hero->walkTargetX, 0.0f);
}

TEST_F(HeroTest, KneelFacingTurnsAwayFromThePointEvenWhenRefused) {
    Player* hero = makePlayer(50, 50);
    struct Case {
        float from;
        Facing expected;
    };
    // The hero is at x 50. A point at 49 is on his left, so he turns right; one at 51 turns him
    // left, and the same x counts as left.
    for (const Case& c :
         {Case{50.0f, Facing::Left}, Case{49.0f, Facing::Right}, Case{51.0f, Facing::Left}}) {
        // Neither side, so the result cannot be left over from the row before.
        hero->facing = Facing::None;
        hero->kneelFacing(c.from);
        EXPECT_EQ(hero->facing, c.expected) << c.from;
        EXPECT_TRUE(hero->inState(Player::Kneel));
    }
    hero->setState(hero->state(Player::Dying));
    // The point is far to the left, so he turns right, although Dying keeps him from kneeling: the
    // turn does not depend on the state being accepted.
    hero->kneelFacing(0.0f);
    EXPECT_EQ(hero->facing, Facing::Right);
    EXPECT_TRUE(hero->inState(Player::Dying));
}

// Mode 0 and values outside 1..4, negative ones included, fall back to Idle, so an unknown spawn
// mode still gives a hero that can be played.
TEST_F(HeroTest, EnterSpawnStateStartsTheEntryOfTheMode) {
    const std::pair<int, int> cases[] = {
        {0, Player::Idle},      {1, Player::RunSpawn},      {2, Player::JumpSpawn},
        {3, Player::BikeSpawn}, {4, Player::BikeJumpSpawn}, {7, Player::Idle},
        {-1, Player::Idle},
    };
    for (const auto& [mode, expected] : cases) {
        // A new hero for every row, because entry states such as RunSpawn are not interruptible
        // and would refuse the state the next row asks for.
        Player* hero = makePlayer(50, 50, 0, mode);
        hero->enterSpawnState();
        EXPECT_EQ(hero->stateIndex(hero->currentState), expected) << "mode " << mode;
    }
}

} // namespace
