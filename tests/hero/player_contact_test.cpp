// What touches the hero: damage, stun, knockback and pickups found by box names, and what the
// hero's bat, kick and bullets do to foes.
#include "tests/hero/player_fixture.h"

#include "world/pickup.h"

#include <cmath>
#include <vector>

namespace {

using htest::HeroTest;
using htest::kStep;
using htest::TargetFoe;

// The hero stands at (100, 100) with its body -6..6 x -34..0; nothing solid around.
class ContactTest : public HeroTest {
protected:
    // GoogleTest builds a new fixture and calls SetUp for each test, so health, foes and timers
    // changed by one test do not reach the next. Loops inside a test have to tidy up for
    // themselves.
    void SetUp() override {
        HeroTest::SetUp();
        setGrid({"................", "................", "................", "................",
                 "................", "................", "................", "................"});
        hero = makePlayer(100, 100);
        // The contact checks need a body box on the shown frame; without one the hero touches
        // nothing. At (100, 100) this box covers x 94..106 and y 66..100, the numbers the foe
        // positions below are chosen against.
        showOnHero(*hero, "HeroTest/Body");
    }
    // Back to standing at (100, 100), stateless, still and vulnerable.
    void resetHero() {
        // Written directly and not through setState, so no exit function runs and a state that may
        // not be interrupted cannot refuse. Health, ammo, facing and the foes already placed are
        // left alone; callers that loop restore what they need.
        hero->currentState = nullptr;
        hero->hurtTimer = 0.0;
        hero->x = 100.0f;
        hero->y = 100.0f;
        hero->velocityX = hero->velocityY = hero->gravity = 0.0f;
        showOnHero(*hero, "HeroTest/Body");
    }
    Player* hero = nullptr;
};

// A shot is a bare sprite with no TargetFoe behind it, so there is no acceptHit to ask and the
// touch alone costs one pip, 12 to 11.
TEST_F(ContactTest, FoeShotDamagesWithoutBeingAsked) {
    makeShot(100, 100, "HeroTest/Hurt");
    hero->update(kStep);
    EXPECT_EQ(play->health, 11);
    EXPECT_TRUE(hero->inState(Player::Hurt));
    // The contact raises the timer to the full shield and the same update already counts one step
    // off it, while hurtDuration keeps the full length.
    EXPECT_NEAR(hero->hurtTimer, htest::kTuning.hurt.shield - kStep, 1e-9);
    EXPECT_EQ(hero->hurtDuration, htest::kTuning.hurt.shield);
}

// The foe's own timer and hittable flag are looked at before acceptHit. A blinking or unhittable
// foe is therefore dismissed with no call, while a refusing foe is asked once and the hero stays
// unhurt.
TEST_F(ContactTest, FoeBodyAsksAcceptHitAndRespectsItsOwnTimerAndFlag) {
    struct Case {
        const char* what;
        bool accepts;
        double foeTimer;
        bool hittable;
        bool damaged;
        // Expected acceptHit calls in the step; 0 means the foe was ruled out before the question.
        int asked;
    };
    const Case cases[] = {
        {"accepted", true, 0.0, true, true, 1},
        {"refused by acceptHit", false, 0.0, true, false, 1},
        {"foe blinking", true, 0.5, true, false, 0},
        {"foe not hittable", true, 0.0, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play->health = 12;
        resetHero();
        TargetFoe* foe = makeFoe(100, 100, "HeroTest/Hurt");
        foe->accepts = c.accepts;
        foe->hurtTimer = c.foeTimer;
        foe->hittable = c.hittable;
        hero->update(kStep);
        EXPECT_EQ(play->health, c.damaged ? 11 : 12);
        EXPECT_EQ(foe->acceptCalls, c.asked);
        EXPECT_EQ(hero->inState(Player::Hurt), c.damaged);
        // Without this the foe would still stand on the hero in the next row: the accepting foe of
        // the first row would take a pip during "refused by acceptHit" and spoil its expected 12.
        // The caches must be marked because the flag is written directly.
        foe->active = false;
        play->markCachesDirty(*foe);
    }
}

TEST_F(ContactTest, NothingTouchesAHeroWithoutABodyBox) {
    showOnHero(*hero, "HeroTest/NoBody");
    // A frame without the body box leaves the hit rectangle all zero, and the update then skips
    // damage, stun and pickups alike, though all three lie exactly at the hero's position.
    for (float v : hero->hitRect)
        EXPECT_EQ(v, 0.0f);
    makeShot(100, 100, "HeroTest/Hurt");
    makeShot(100, 100, "HeroTest/Stun");
    Pickup* ammo = play->spawn<Pickup>(100.0f, 100.0f, Pickup::Ammo);
    // Emptied first, because collecting fills the ammo to its maximum; with a full load a wrongly
    // taken pickup would not show here.
    play->ammo = 0;
    hero->update(kStep);
    EXPECT_EQ(play->health, 12);
    EXPECT_EQ(play->ammo, 0);
    EXPECT_FALSE(ammo->killed);
    EXPECT_EQ(hero->currentState, nullptr);
}

// Two shells that reach the hero in the same step and stay on him as he is thrown: the first
// raises the hurt shield, and every touch after it is passed over until the shield runs out, so
// they take one pip per shield and never two at once.
TEST_F(ContactTest, ShotsThatStayOnTheHeroTakeOnePipPerHurtShield) {
    Sprite* shots[] = {makeShot(100, 100, "HeroTest/Hurt"), makeShot(100, 100, "HeroTest/Hurt")};
    // Rounded and not cut off: the quotient of two floating-point times can land just below a
    // whole number, and a plain cast would then lose a step.
    const int shieldSteps = static_cast<int>(std::lround(htest::kTuning.hurt.shield / kStep));
    std::vector<int> hits;
    int health = play->health;
    // Two and a half shields long, which leaves room for hits at the start, after one shield and
    // after two, but ends well before a fourth could fall due.
    for (int i = 0; i < 2 * shieldSteps + shieldSteps / 2; ++i) {
        for (Sprite* shot : shots) {
            // Both shells follow the hero, since the throw would otherwise carry him off them and
            // the later hits would be missing for want of contact, not because of the shield.
            shot->x = hero->x;
            shot->y = hero->y;
        }
        hero->update(kStep);
        if (play->health < health) {
            // A drop of 2 here would mean that both shells counted in one step, the second
            // ignoring the shield the first had just raised.
            EXPECT_EQ(health - play->health, 1) << "step " << i;
            hits.push_back(i);
            health = play->health;
        }
    }
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0], 0);
    // One step of slack, because the timer is counted down in floating point and may reach zero a
    // step to either side of the rounded count.
    for (std::size_t k = 1; k < hits.size(); ++k)
        EXPECT_NEAR(hits[k] - hits[k - 1], shieldSteps, 1) << "pip " << k + 1;
}

// The two kinds of contact treat the timer differently: damage needs it to have run out, the stun
// does not look at it before striking.
TEST_F(ContactTest, InvulnerablePassesOverDamageButNotTheStun) {
    hero->hurtTimer = 1.0;
    makeShot(100, 100, "HeroTest/Hurt");
    hero->update(kStep);
    EXPECT_EQ(play->health, 12);

    makeShot(100, 100, "HeroTest/Stun");
    // Set back to 1.0 because the first update took a step off it. The damaging shot is still in
    // place too, so the timer also has to keep that one out while the stun is tried.
    hero->hurtTimer = 1.0;
    hero->update(kStep);
    EXPECT_TRUE(hero->inState(Player::JuggleStun));
    // The stun raises the timer to its own shield only if that is longer than what is left, so the
    // 1.0 stays and loses just this step.
    EXPECT_NEAR(hero->hurtTimer, 1.0 - kStep, 1e-9) << "a longer timer is not lowered";
    EXPECT_EQ(play->health, 12) << "the stun does no damage";
    EXPECT_EQ(hero->velocityX, 0.0f);
}

TEST_F(ContactTest, StunHopsTheHeroOnceAndIsIgnoredDuringTheStun) {
    makeShot(100, 100, "HeroTest/Stun");
    // Some speed to lose, so that the zero below shows the stun stopping the hero and not merely a
    // hero who was standing still.
    hero->velocityX = 40.0f;
    hero->update(kStep);
    ASSERT_TRUE(hero->inState(Player::JuggleStun));
    EXPECT_EQ(hero->velocityX, 0.0f);
    // The hop at the contact, then one step of the stun's gravity.
    EXPECT_NEAR(hero->velocityY,
                -htest::kTuning.stun.hopSpeed + hero->gravity * static_cast<float>(kStep), 1e-3);
    EXPECT_NEAR(hero->hurtTimer, htest::kTuning.stun.shield - kStep, 1e-9);
    EXPECT_EQ(hero->hurtDuration, htest::kTuning.stun.shield);

    // The stun shot still lies where it was. If a second touch entered the state again, its time
    // would start over and could not exceed the value saved here.
    const double stateTime = hero->stateTime;
    hero->update(kStep);
    EXPECT_TRUE(hero->inState(Player::JuggleStun));
    EXPECT_GT(hero->stateTime, stateTime) << "not re-entered";
}

TEST_F(ContactTest, KnockbackThrowsAwayFromTheFoeWithHitStop) {
    struct Case {
        float foeX;
        float velocityX;
    };
    // At exactly the foe's x the hero is thrown to the left.
    const float push = htest::kTuning.knockback.pushSpeed;
    // The hero stands at x 100. A foe at 95 is on his left and throws him right, one at 105 throws
    // him left, and equal x falls to the left as well.
    for (const Case& c : {Case{100.0f, -push}, Case{95.0f, push}, Case{105.0f, -push}}) {
        SCOPED_TRACE(c.foeX);
        resetHero();
        play->health = 12;
        // Both hit-stop values go back to rest for each row; otherwise the stop left by the first
        // row would satisfy the checks of the later ones.
        play->hitStopTime = 0.0;
        play->hitStopScale = 1.0;
        Sprite* shot = makeShot(c.foeX, 100, "HeroTest/Knock");
        hero->update(kStep);
        EXPECT_TRUE(hero->inState(Player::KnockbackStun));
        EXPECT_EQ(hero->velocityX, c.velocityX);
        EXPECT_EQ(play->health, 11);
        // Compared exactly: the hero's update starts the hit stop but does not count it down,
        // unlike the hurt timer below, which has already lost a step.
        EXPECT_EQ(play->hitStopTime, htest::kTuning.knockback.hitStop);
        EXPECT_EQ(play->hitStopScale, 0.0);
        EXPECT_NEAR(hero->hurtTimer, htest::kTuning.hurt.shield - kStep, 1e-9);
        // The shot is a plain sprite, so it is taken out by its enabled flag and the cache of that
        // one type. Left in, the shot at 100 would still push the hero left in the row that
        // expects him to go right.
        shot->enabled = false;
        play->markCacheDirty(Sprite::TypeId);
    }
}

// The same shot and the same remaining 0.5 seconds give opposite results, so it is the JuggleStun
// state alone that lets the knockback through the shield.
TEST_F(ContactTest, KnockbackIsPassedOverWhileInvulnerableUnlessJuggled) {
    makeShot(100, 100, "HeroTest/Knock");
    hero->hurtTimer = 0.5;
    hero->update(kStep);
    EXPECT_EQ(play->health, 12);
    EXPECT_EQ(hero->currentState, nullptr);

    hero->setState(hero->state(Player::JuggleStun));
    // Set after the state, so that the hero is surely shielded for 0.5 seconds whatever entering
    // the stun did to the timer.
    hero->hurtTimer = 0.5;
    hero->update(kStep);
    EXPECT_EQ(play->health, 11);
    EXPECT_TRUE(hero->inState(Player::KnockbackStun));
}

// The knockback takes one pip like other damage. With 1 left that reaches 0, and dying takes the
// place of both the throw and its hit stop.
TEST_F(ContactTest, FatalKnockbackGoesToDying) {
    play->health = 1;
    makeShot(100, 100, "HeroTest/Knock");
    hero->update(kStep);
    EXPECT_TRUE(hero->inState(Player::Dying));
    EXPECT_EQ(play->hitStopTime, 0.0);
}

TEST_F(ContactTest, SegmentBoxesHurtThroughTheFoesTransform) {
    // A level segment 20 px either side of the foe, 10 px above it.
    TargetFoe* foe = makeFoe(130, 90, "HeroTest/SegmentHurt"); // reaches x 110..150 at y 80
    hero->update(kStep);
    // The body's right edge is at 100 + 6 = 106 and the segment starts at 130 - 20 = 110.
    EXPECT_EQ(play->health, 12) << "the segment ends 4 px right of the body";
    foe->x = 120.0f; // now x 100..140: crosses the body at y 80
    hero->update(kStep);
    EXPECT_EQ(play->health, 11);
    // segmentStart is a member of the hero and outlives the check. A parent left on it would
    // dangle once the foe is gone.
    EXPECT_EQ(hero->segmentStart.parent, nullptr) << "no pointer to the foe is kept";
}

// Creation order stands for scan order here. A pickup does not end the scan, so pickup and damage
// both happen in one step; damage does end it, so what comes later is left lying.
TEST_F(ContactTest, PickupCollectedOnlyWhenItComesBeforeTheDamage) {
    play->ammo = 0;
    Pickup* first = play->spawn<Pickup>(100.0f, 100.0f, Pickup::Ammo);
    makeShot(100, 100, "HeroTest/Hurt");
    hero->update(kStep);
    EXPECT_TRUE(first->killed);
    EXPECT_EQ(play->ammo, play->maxAmmo);
    EXPECT_EQ(play->health, 11);

    // Damage first: the scan ends before the pickup.
    resetHero();
    // The first pickup filled the ammo, so it has to be emptied again for the last check to mean
    // anything.
    play->ammo = 0;
    makeShot(100, 100, "HeroTest/Hurt");
    Pickup* second = play->spawn<Pickup>(100.0f, 100.0f, Pickup::Ammo);
    hero->update(kStep);
    EXPECT_FALSE(second->killed);
    EXPECT_EQ(play->ammo, 0);
}

TEST_F(ContactTest, NoContactsWhileDying) {
    hero->setState(hero->state(Player::Dying));
    // Cleared after entering the state, so that it is Dying itself which blocks the contacts and
    // not a shield that is still running.
    hero->hurtTimer = 0.0;
    makeShot(100, 100, "HeroTest/Hurt");
    makeShot(100, 100, "HeroTest/Stun");
    hero->update(kStep);
    EXPECT_TRUE(hero->inState(Player::Dying));
    EXPECT_EQ(play->health, 12);
}

// --- Hits dealt ---------------------------------------------------------------------------------

TEST_F(ContactTest, SwingStrikesEachFoeOnceWithTheOverlapCentre) {
    showOnHero(*hero, "HeroTest/Swing");                         // attack box x 106..130, y 68..86
    TargetFoe* rect = makeFoe(120, 90, "HeroTest/TwoTargets");   // boxes x 112..128, y 74..90
    TargetFoe* point = makeFoe(110, 88, "HeroTest/PointTarget"); // point (110, 80)
    TargetFoe* circle = makeFoe(135, 90, "HeroTest/CircleTarget"); // centre (135, 82), r 6
    TargetFoe* far = makeFoe(200, 90, "HeroTest/Target");
    hero->update(kStep);

    // This foe has two target boxes under the bat; the search stops at the first that is hit, so
    // one call arrives and not two.
    EXPECT_EQ(rect->hurtCalls, 1) << "one hit per foe sprite";
    EXPECT_EQ(rect->lastBox, "EnemyHit");
    // Kind 2 is what the bat passes on; the kick further down passes 3.
    EXPECT_EQ(rect->lastKind, 2);
    // The attack box (106..130, 68..86) and the target (112..128, 74..90) share x 112..128 and y
    // 74..86, so the middle is (120, 80). The target's own middle would be y 82.
    EXPECT_FLOAT_EQ(rect->lastX, (112.0f + 128.0f) / 2);
    EXPECT_FLOAT_EQ(rect->lastY, (74.0f + 86.0f) / 2);
    EXPECT_EQ(rect->lastSprite, rect->sprite);

    EXPECT_EQ(point->hurtCalls, 1);
    EXPECT_EQ(point->lastKind, 2);
    EXPECT_EQ(point->lastX, 110.0f);
    EXPECT_EQ(point->lastY, 80.0f);

    // The centre lies 5 px right of the attack box, whose edge is at 130, but the radius of 6
    // reaches back to 129. The reported point is the centre even though it is outside the box.
    EXPECT_EQ(circle->hurtCalls, 1);
    EXPECT_EQ(circle->lastKind, 2);
    EXPECT_EQ(circle->lastX, 135.0f);
    EXPECT_EQ(circle->lastY, 82.0f);

    EXPECT_EQ(far->hurtCalls, 0);
}

TEST_F(ContactTest, SparksFollowTheResultAndTheBoxType) {
    struct Case {
        const char* animation;
        HurtResult answer;
        bool sparks;
    };
    // Rectangles spark for Hurt and Killed but not for Blocked. A point sparks for Blocked too,
    // and a circle gives nothing even when the foe is killed.
    const Case cases[] = {
        {"HeroTest/Target", HurtResult::Ignored, false},
        {"HeroTest/Target", HurtResult::Blocked, false},
        {"HeroTest/Target", HurtResult::Hurt, true},
        {"HeroTest/Target", HurtResult::Killed, true},
        {"HeroTest/PointTarget", HurtResult::Ignored, false},
        {"HeroTest/PointTarget", HurtResult::Blocked, true},
        {"HeroTest/PointTarget", HurtResult::Killed, true},
        {"HeroTest/CircleTarget", HurtResult::Killed, false},
    };
    showOnHero(*hero, "HeroTest/Swing");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.animation << " " << static_cast<int>(c.answer));
        // Particles of earlier rows may still be alive, so each row looks for growth and not for a
        // fixed number.
        const std::size_t before = particleCount();
        TargetFoe* foe = makeFoe(118, 88, c.animation);
        foe->answer = c.answer;
        hero->update(kStep);
        // Asserted first: a swing that missed would also give no sparks and would pass the rows
        // that expect none for the wrong reason.
        ASSERT_EQ(foe->hurtCalls, 1);
        EXPECT_EQ(particleCount() > before, c.sparks);
        EXPECT_EQ(foe->killed, c.answer == HurtResult::Killed);
        // A struck foe left in place would be hit again by the next row's swing, and its sparks
        // would be counted for the wrong foe.
        foe->active = false;
        play->markCachesDirty(*foe);
    }
    // A foe that comes back when killed is not marked.
    TargetFoe* phoenix = makeFoe(118, 88, "HeroTest/Target");
    phoenix->answer = HurtResult::Killed;
    phoenix->respawnsWhenKilled = true;
    hero->update(kStep);
    EXPECT_FALSE(phoenix->killed);
}

TEST_F(ContactTest, OnlyTheFirstAttackBoxOfAFrameStrikes) {
    showOnHero(*hero, "HeroTest/SwingTwice");
    // The zero calls below show that the search for an attack box stops at the first one on the
    // frame, even when that one hits nothing.
    TargetFoe* foe = makeFoe(100, 90, "HeroTest/Target"); // under the second box only
    hero->update(kStep);
    EXPECT_EQ(foe->hurtCalls, 0);
}

TEST_F(ContactTest, KickHitsAsKindThreeAndBouncesEvenWhenBlocked) {
    hero->setState(hero->state(Player::AttackKick));
    // Shown after setState, because entering the kick may choose its own animation and would
    // replace a frame set earlier.
    showOnHero(*hero, "HeroTest/Swing");
    TargetFoe* foe = makeFoe(118, 88, "HeroTest/Target");
    foe->answer = HurtResult::Blocked;
    const std::size_t before = particleCount();
    hero->update(kStep);
    EXPECT_EQ(foe->lastKind, 3);
    // Any contact the foe does not ignore ends the kick: the hero goes to the falling state with
    // the upward bounce speed, while the animation is the common jump.
    EXPECT_TRUE(hero->inState(Player::JumpDown));
    EXPECT_EQ(hero->animationName, "Jump");
    // -220 at the bounce, then one step of gravity.
    EXPECT_NEAR(hero->velocityY, -220.0f + hero->gravity * static_cast<float>(kStep), 1e-3);
    EXPECT_EQ(particleCount(), before) << "a blocked rectangle gives no sparks";

    // An ignored kick does not bounce.
    hero->setState(hero->state(Player::AttackKick));
    showOnHero(*hero, "HeroTest/Swing");
    // Only the answer differs from the first half, so staying in AttackKick comes from Ignored.
    foe->answer = HurtResult::Ignored;
    hero->update(kStep);
    EXPECT_TRUE(hero->inState(Player::AttackKick));
}

TEST_F(ContactTest, MuzzlePointsPuffSmokeAtTheHerosPosition) {
    showOnHero(*hero, "HeroTest/Muzzle");
    // Loading sets this emitter's chance to 0.8, which would make the test fail now and then; at 1
    // the puff is certain.
    hero->smokeEmitterC.chance = 1.0f;
    hero->update(kStep);
    ASSERT_EQ(particleCount(), 1u);
    // The puff appears 18 px right of and 23 px above the hero at (100, 100). The pixel of slack
    // allows for the emitter's own scatter.
    EXPECT_NEAR(play->particles.particles[0].x, 118.0f, 1.0f);
    EXPECT_NEAR(play->particles.particles[0].y, 77.0f, 1.0f);
}

} // namespace
