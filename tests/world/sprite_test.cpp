// Sprite playback from the generated atlas: frame timing, looping, follow-ups, start delays,
// relative names, missing animations, swaps, hitboxes and the hurt flash.
#include "tests/world/world_support.h"
#include "world/component.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Expected frames and times in the tests are worked out by hand from the shapes noted here, so a
// new frame count or duration in the atlas changes the arithmetic below. SetUp asserts the shapes
// that the tests lean on hardest.
constexpr const char* kStar = "Particles/Star";                // 4 frames, 10 fps, looping
constexpr const char* kMedium = "Particles/Explosions/Medium"; // 4 frames, 10 fps, plays once
constexpr const char* kRunnerHurt = "Runner/Right/Hurt";       // 1 frame, then "./Run"
constexpr const char* kPane = "Particles/Glass/PaneA";         // 6 frames, frame set by owner
constexpr const char* kBarrel = "Roller/Right/Barrel";         // 2 frames, 10 fps, looping

// Each test gets its own fixture, and so its own sprite and atlas handle; a test may change the
// atlas entry's stamp without the next test noticing.
class SpriteTest : public wtest::AtlasTest {
protected:
    void SetUp() override {
        // Has to come first: it loads the atlas that animation() reads. A fatal failure during
        // SetUp makes gtest skip the test body, so a reshaped animation is reported here and not
        // as a puzzling timing mismatch.
        wtest::AtlasTest::SetUp();
        // The timings below rely on these shapes of the generated animations.
        ASSERT_EQ(animation(kStar).frames.size(), 4u);
        ASSERT_TRUE(animation(kStar).loop);
        ASSERT_FLOAT_EQ(animation(kStar).frameDuration, 0.1f);
        ASSERT_EQ(animation(kMedium).frames.size(), 4u);
        ASSERT_FALSE(animation(kMedium).loop);
        ASSERT_TRUE(animation(kMedium).next.empty());
        ASSERT_EQ(animation(kRunnerHurt).next, "./Run");
        ASSERT_EQ(animation(kPane).frames.size(), 6u);
        ASSERT_EQ(animation(kPane).mode, 2);
        ASSERT_EQ(animation(kBarrel).frames.size(), 2u);
        ASSERT_FLOAT_EQ(animation(kBarrel).frameDuration, 0.1f);
    }

    // Restarts the shared sprite on the named animation, with no owner, and returns it so that a
    // test can chain a second play; the later call then decides the name, frame and delay.
    Sprite& make(const std::string& name) {
        sprite.setAtlas(atlas, nullptr, name, 0);
        return sprite;
    }

    // Matches a substring of any line logged since SetUp, so messages from loading the atlas can't
    // satisfy it.
    bool logged(const std::string& text) const {
        for (const std::string& line : newLogLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    Sprite sprite;
};

TEST_F(SpriteTest, FreshSpriteHasNothingAndSetAtlasPlaysFromTheStart) {
    Sprite fresh;
    EXPECT_TRUE(fresh.finished);
    EXPECT_EQ(fresh.animation, nullptr);
    EXPECT_EQ(fresh.getTypeId(), 1);
    EXPECT_EQ(fresh.getTypeName(), "Sprite");
    EXPECT_EQ(fresh.getTypeIds(), (std::vector<int>{0, 1}));

    // Read before make() because the entry is already referenced by the fixture's handle; the
    // sprite must add exactly one reference of its own.
    const std::int32_t countBefore = atlas.entry()->referenceCount;
    make(kStar);
    EXPECT_EQ(atlas.entry()->referenceCount, countBefore + 1);
    EXPECT_EQ(sprite.animation, &animation(kStar));
    EXPECT_EQ(sprite.name, kStar);
    EXPECT_FALSE(sprite.finished);
    // Starting an animation counts as a frame advance, even before the first update.
    EXPECT_TRUE(sprite.frameAdvanced);
    EXPECT_EQ(sprite.frameIndex, 0);
    EXPECT_EQ(sprite.frameTime, 0.0);
}

TEST_F(SpriteTest, LargeStepWrapsALoopingAnimation) {
    make(kStar).playAtFrame(kStar, 2);
    // From frame 2, 0.35 s covers three frames of 0.1 s: 2 to 3, 3 to 0 (the loop), 0 to 1, with
    // 0.05 s left over.
    sprite.update(0.35);
    EXPECT_EQ(sprite.frameIndex, 1);
    EXPECT_TRUE(sprite.looped);
    EXPECT_TRUE(sprite.frameAdvanced);
    EXPECT_NEAR(sprite.frameTime, 0.05, 1e-6);
    EXPECT_FALSE(sprite.finished);

    // Events last one update.
    sprite.update(0.01);
    EXPECT_FALSE(sprite.looped);
    EXPECT_FALSE(sprite.frameAdvanced);
}

TEST_F(SpriteTest, StartDelayHoldsTheFirstFrameForDelayPlusOneDuration) {
    make(kStar).play(kStar, 0.5);
    // The delay is stored as negative frame time. Adding 0.59 gives 0.09, still short of 0.1;
    // another 0.02 gives 0.11 and the frame turns.
    EXPECT_DOUBLE_EQ(sprite.frameTime, -0.5);
    sprite.update(0.59);
    EXPECT_EQ(sprite.frameIndex, 0);
    EXPECT_FALSE(sprite.frameAdvanced);
    sprite.update(0.02);
    EXPECT_EQ(sprite.frameIndex, 1);
    EXPECT_TRUE(sprite.frameAdvanced);
}

TEST_F(SpriteTest, PlayRestartsEvenTheSameAnimation) {
    make(kStar);
    // Two frames pass and 0.05 s remains, so both the index and the time have something to reset.
    sprite.update(0.25);
    ASSERT_EQ(sprite.frameIndex, 2);
    sprite.play(kStar, 0.0);
    EXPECT_EQ(sprite.frameIndex, 0);
    EXPECT_EQ(sprite.frameTime, 0.0);
}

TEST_F(SpriteTest, FollowUpStartsAtItsFirstFrameAndDropsTheRestOfTheStep) {
    make(kRunnerHurt);
    // The single frame ends within this step. What is left of the 0.45 s is not carried into the
    // next animation, hence the frame time of exactly 0; "./Run" resolves beside
    // "Runner/Right/Hurt".
    sprite.update(0.45);
    EXPECT_TRUE(sprite.followUpStarted);
    EXPECT_EQ(sprite.name, "Runner/Right/Run");
    EXPECT_EQ(sprite.animation, &animation("Runner/Right/Run"));
    EXPECT_EQ(sprite.frameIndex, 0);
    EXPECT_EQ(sprite.frameTime, 0.0);
    EXPECT_FALSE(sprite.finished);
}

TEST_F(SpriteTest, AnimationWithoutFollowUpFinishesAndStopsDrawing) {
    make(kMedium);
    sprite.update(0.35);
    EXPECT_EQ(sprite.frameIndex, 3);
    EXPECT_FALSE(sprite.finished);
    // The last frame was 0.05 s in, so this step takes it to 0.15 s, past its end. Finishing
    // clears both the animation and the name.
    sprite.update(0.1);
    EXPECT_TRUE(sprite.finished);
    EXPECT_EQ(sprite.animation, nullptr);
    EXPECT_EQ(sprite.name, "");
    EXPECT_EQ(sprite.currentFrame(), nullptr);
    // Without an owner the sprite is not removed, even when asked to.
    Sprite loose;
    loose.removeWhenFinished = true;
    loose.setAtlas(atlas, nullptr, kMedium, 0);
    loose.update(1.0);
    EXPECT_TRUE(loose.finished);
    EXPECT_FALSE(loose.removed);
    EXPECT_TRUE(loose.enabled);
}

TEST_F(SpriteTest, NamesResolveAbsoluteRelativeAndEmpty) {
    struct Case {
        const char* current;
        const char* given;
        const char* resolved;
    };
    const Case cases[] = {
        {"Runner/Right/Run", "./Hurt", "Runner/Right/Hurt"},
        {"Runner/Right/Run", "Mine/Idle", "Mine/Idle"},
        {"Star", "./Particles/Star", "Particles/Star"}, // no '/' in the current name
        {"Runner/Right/Run", "./", "./"},               // nothing after "./": taken as is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Sprite s;
        s.setAtlas(atlas, nullptr, "", 0);
        // Relative names are resolved against this string, not against the animation playing, so
        // it can be set directly and need not exist in the atlas ("Star").
        s.name = c.current;
        s.play(c.given, 0.0);
        EXPECT_EQ(s.name, c.resolved);
    }

    // An empty name is a way to stop the sprite, not a failed lookup.
    make(kStar).play("", 0.0);
    EXPECT_TRUE(sprite.finished);
    EXPECT_EQ(sprite.animation, nullptr);
    EXPECT_EQ(sprite.name, "");
}

TEST_F(SpriteTest, MissingAnimationIsLoggedAndLeavesTheSpriteIdle) {
    make(kStar).play("Particles/NoSuchSprite", 0.0);
    EXPECT_TRUE(logged("Error: Could not find animation Particles/NoSuchSprite\n"));
    EXPECT_EQ(sprite.animation, nullptr);
    // The name is kept although the lookup failed, unlike after a normal finish, which empties it.
    EXPECT_EQ(sprite.name, "Particles/NoSuchSprite");
    sprite.update(1.0); // nothing to step
    EXPECT_EQ(sprite.frameIndex, 0);
    EXPECT_EQ(sprite.currentFrame(), nullptr);

    // A later play that succeeds brings it back.
    sprite.play(kStar, 0.0);
    EXPECT_NE(sprite.animation, nullptr);
}

TEST_F(SpriteTest, SwapKeepsThePositionAndPlayAtFrameWraps) {
    make(kStar);
    sprite.update(0.35); // frame 3, 0.05 into it
    ASSERT_EQ(sprite.frameIndex, 3);
    // The extra 0.1 s is added to the 0.05 s already spent in the frame. Wrapping the sum to one
    // frame's 0.1 s would give 0.05 instead of 0.15.
    sprite.swapAnimation(kBarrel, 0.1); // 2 frames of 0.1 s
    EXPECT_EQ(sprite.frameIndex, 1);
    EXPECT_NEAR(sprite.frameTime, 0.15, 1e-6); // within the whole 0.2 s, not one frame
    EXPECT_EQ(sprite.name, kBarrel);

    sprite.playAtFrame(kPane, 8);
    // 8 wraps over six frames: 8 mod 6 = 2.
    EXPECT_EQ(sprite.frameIndex, 2);
    EXPECT_EQ(sprite.frameTime, 0.0);
    sprite.update(5.0); // mode 2: the owner sets the frame
    EXPECT_EQ(sprite.frameIndex, 2);
    EXPECT_FALSE(sprite.finished);

    sprite.playAtFrame("Zarnok/Modern/Bat/Right/Jump", 0);
    ASSERT_EQ(sprite.animation->mode, 1);
    // Moved off the first frame by hand so that the update has something to put back.
    sprite.frameIndex = 3;
    sprite.update(1.0); // mode 1 holds the first frame
    EXPECT_EQ(sprite.frameIndex, 0);
}

TEST_F(SpriteTest, HitboxesByExactNameOfRectanglesOnly) {
    struct Case {
        const char* animation;
        const char* box;
        bool found;
        float rect[4];
    };
    const Case cases[] = {
        {"Runner/Right/Block", "EnemyBlock", true, {6, -30, 12, -6}},
        {"Runner/Left/Block", "EnemyBlock", true, {-12, -30, -6, -6}},
        {"Runner/Right/Block", "EnemyHit", true, {-7, -30, 7, 0}},
        {"Runner/Right/Block", "enemyblock", false, {0, 0, 0, 0}},
        {"Runner/Right/Block", "EnemyBloc", false, {0, 0, 0, 0}},
        {"Runner/Right/Block", "EnemyBlockX", false, {0, 0, 0, 0}},
        {"Mine/Idle", "EnemyHurt", false, {0, 0, 0, 0}}, // a circle only
        {"Mine/Idle", "EnemyHit", true, {-6, -10, 6, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.animation) + " " + c.box);
        make(c.animation);
        // Filled with 9s so that a miss shows getHitbox zeroing the output, not merely leaving it
        // alone.
        float rect[4] = {9, 9, 9, 9};
        EXPECT_EQ(sprite.getHitbox(c.box, rect), c.found);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rect[i], c.rect[i]) << i;
    }

    // Boxes follow the current frame.
    make("Runner/Right/Run");
    float first[4], second[4];
    ASSERT_TRUE(sprite.getHitbox("EnemyHit", first));
    sprite.update(0.15);
    ASSERT_TRUE(sprite.getHitbox("EnemyHit", second));
    // The step reaches a later frame of the run, whose box has its top one pixel higher (smaller y
    // is up).
    EXPECT_EQ(second[1], first[1] - 1.0f);

    // Nothing playing: nothing found.
    sprite.play("", 0.0);
    float none[4] = {1, 1, 1, 1};
    EXPECT_FALSE(sprite.getHitbox("EnemyHit", none));
    EXPECT_EQ(none[0], 0.0f);
}

TEST_F(SpriteTest, RefreshLooksUpAgainOnlyAfterAReload) {
    make(kStar);
    sprite.update(0.25);
    sprite.name = "Particles/Gone"; // as if the reloaded atlas lost it
    sprite.refreshAnimation();
    EXPECT_NE(sprite.animation, nullptr); // same stamp: nothing looked up

    // Imitates a reload by moving the entry's stamp; refreshAnimation compares it with the
    // sprite's atlasStamp.
    atlas.entry()->modificationTime += 10;
    sprite.refreshAnimation();
    EXPECT_EQ(sprite.animation, nullptr);
    EXPECT_TRUE(logged("Error: Could not find animation Particles/Gone"));
    // A failed lookup drops the animation but leaves the frame index, and the new stamp is still
    // recorded.
    EXPECT_EQ(sprite.frameIndex, 2);
    EXPECT_EQ(sprite.atlasStamp, atlas.entry()->modificationTime);
}

// The amount returns to 0 every 0.125 s, which makes eight swings a second, and peaks halfway at
// 0.0625 s. The 0.5 at a quarter of the swing pins the curve's shape as well as its ends.
TEST_F(SpriteTest, HurtFlashSwingsEightTimesASecond) {
    struct Case {
        double timer;
        float amount;
    };
    const Case cases[] = {
        {0.0, 0.0f}, {0.0625, 1.0f}, {0.125, 0.0f}, {0.03125, 0.5f}, {0.1875, 1.0f}};
    for (const Case& c : cases) {
        sprite.flashTimer = c.timer;
        EXPECT_NEAR(sprite.flashAmount(), c.amount, 1e-5) << c.timer;
    }
    sprite.flashTimer = 0.05;
    sprite.update(0.2);
    // The step is longer than the 0.05 s left, so the timer must stop at 0 and not go to -0.15.
    EXPECT_EQ(sprite.flashTimer, 0.0);
}

} // namespace
