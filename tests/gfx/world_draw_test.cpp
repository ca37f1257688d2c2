// Sprites and particles queued into the game's sprite batch: the quads they hand over (size from
// the world scales, position, origin, colour, flash, depth, frame) and a real draw of a sprite.
#include "engine/gfx/atlas.h"
#include "engine/gfx/sprite_batch.h"
#include "engine/gfx/texture.h"
#include "game/qorva.h"
#include "tests/support/gl_fixture.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/particles.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using qel::gfx::SpriteBatch;

// A concrete Actor that adds nothing, since update just forwards to the base. The tests use it as
// a parent transform on the stack and as a sprite owner spawned into a scene.
class Still : public Actor {
public:
    using Actor::Actor;
    void update(double dt) override { Actor::update(dt); }
};

// Keeps the batch open from SetUp to TearDown, so that a test can read what a draw queued without
// sending it to the screen.
class WorldDrawTest : public qtest::GlTest {
protected:
    // The GL fixture comes first because the game, the batch and the atlas texture are built on
    // top of it. The atlas in turn is loaded through the game's content.
    void SetUp() override {
        GlTest::SetUp();
        game = std::make_unique<QORVA>(640, 360, false);
        game->spriteBatch = std::make_unique<SpriteBatch>();
        atlas = game->content.get<qel::Atlas>("sprites/sprites.atlas");
        ASSERT_TRUE(atlas);
        ASSERT_NE(atlas->texture.get(), nullptr);
        batch().begin(SpriteBatch::None);
    }
    void TearDown() override {
        // The batch may already be closed here: a failed assertion in SetUp returns before
        // begin(), and SpriteReachesTheRenderTarget ends the batch itself.
        if (game && game->spriteBatch && batch().begun)
            batch().end();
        // The handle goes before the game whose content handed it out, and both go before the GL
        // fixture is torn down.
        atlas.release();
        game.reset();
        GlTest::TearDown();
    }

    SpriteBatch& batch() { return *game->spriteBatch; }
    // Copies the first itemCount entries in queue order. Whatever lies beyond that count in the
    // array is not part of the current batch.
    std::vector<SpriteBatch::Item> queued() {
        return {batch().items.get(), batch().items.get() + batch().itemCount};
    }
    // The name must be an animation of the atlas, because the result is dereferenced directly. An
    // index past the last frame throws from at().
    const qel::Atlas::Frame& frameOf(const char* name, std::size_t index) {
        return atlas->getAnimation(name)->frames.at(index);
    }

    std::unique_ptr<QORVA> game;
    qel::ContentHandle<qel::Atlas> atlas;
};

TEST_F(WorldDrawTest, SpriteQuadFollowsItsWorldTransform) {
    const qel::Atlas::Frame& frame = frameOf("Particles/Star", 0);
    const float w = static_cast<float>(frame.x2 - frame.x1);
    const float h = static_cast<float>(frame.y2 - frame.y1);

    Still parent(100.0f, 50.0f);
    parent.scaleX = 2.0f;
    parent.scaleY = 3.0f;
    parent.color = 0x80FFFFFFu;
    Sprite sprite;
    sprite.setAtlas(atlas, nullptr, "Particles/Star", 12);
    sprite.scaleX = 2.0f;
    sprite.x = 10.0f;
    sprite.draw();
    sprite.parent = &parent;
    sprite.draw();
    // Without this flag the parent's scale no longer reaches the sprite's size, but it still
    // stretches the sprite's offset from the parent.
    sprite.flags &= ~Transform::InheritScale;
    sprite.draw();

    const auto items = queued();
    ASSERT_EQ(items.size(), 3u);
    struct Expect {
        float x, y, width, height;
        std::uint32_t color;
    };
    // One row per draw. Under the parent x is 100 + 2 * 10 = 120 and the width factor is 2 * 2 =
    // 4. In the last row the width factor falls back to 2 while x stays 120.
    const Expect expected[] = {
        {10.0f, 0.0f, 2 * w, h, 0xFFFFFFFFu},
        {120.0f, 50.0f, 4 * w, 3 * h, 0x80FFFFFFu},
        {120.0f, 50.0f, 2 * w, h, 0x80FFFFFFu},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(items[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(items[i].y, expected[i].y);
        EXPECT_FLOAT_EQ(items[i].width, expected[i].width);
        EXPECT_FLOAT_EQ(items[i].height, expected[i].height);
        EXPECT_EQ(items[i].color, expected[i].color);
        EXPECT_EQ(items[i].depth, 12.0f);
        EXPECT_EQ(items[i].texture, atlas->texture.get());
        EXPECT_EQ(items[i].tint, 0.0f);
    }
    // The origin is the frame's draw offset, scaled with the quad.
    EXPECT_FLOAT_EQ(items[1].originX, 4.0f * static_cast<float>(frame.offsetX));
    // The vertical factor is the sprite's own 1 times the parent's 3, the horizontal one 2 * 2,
    // just as for the size.
    EXPECT_FLOAT_EQ(items[1].originY, 3.0f * static_cast<float>(frame.offsetY));
}

TEST_F(WorldDrawTest, FlashTintsAndNothingIsQueuedWithoutAnAnimation) {
    Sprite sprite;
    sprite.setAtlas(atlas, nullptr, "Particles/Star", 0);
    sprite.flashTimer = 0.0625; // the top of a flash
    sprite.draw();
    sprite.play("", 0.0);
    sprite.draw();
    sprite.play("Particles/NoSuchThing", 0.0);
    sprite.draw();
    const auto items = queued();
    // Three draws leave one item: after a play() that finds no animation, draw() adds nothing and
    // does not fall back to the previous picture.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NEAR(items[0].tint, 1.0f, 1e-5f);
}

// Each sprite gets its own depth, which serves below as the mark of who was drawn.
TEST_F(WorldDrawTest, SceneDrawsOnlyEnabledVisibleSpritesOfActiveOwners) {
    EntityScene scene;
    Still* owner = scene.spawn<Still>(0.0f, 0.0f);
    Still* sleeper = scene.spawn<Still>(0.0f, 0.0f);
    Sprite* shown = scene.addSprite(owner, atlas, owner, "Particles/Star", 1);
    Sprite* hidden = scene.addSprite(owner, atlas, owner, "Particles/Star", 2);
    Sprite* off = scene.addSprite(owner, atlas, owner, "Particles/Star", 3);
    scene.addSprite(sleeper, atlas, sleeper, "Particles/Star", 4);
    // With no owner there is no active flag to hold this sprite back, so its own flags decide.
    Sprite* free =
        scene.addSprite(nullptr, atlas, static_cast<Transform*>(nullptr), "Particles/Star");
    free->depth = 5;
    hidden->visible = false;
    off->enabled = false;
    sleeper->active = false;
    scene.draw(0.0);
    const auto items = queued();
    // Depth 2 is invisible, 3 is disabled and 4 belongs to the inactive sleeper, which leaves 1
    // and 5.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].depth, 1.0f);
    EXPECT_EQ(items[1].depth, 5.0f);
    (void)shown;
}

TEST_F(WorldDrawTest, ParticlesDrawLastFirstSkippingDelayedOnes) {
    ParticleSystem system;
    system.atlas = atlas;
    // Animated: frame from the age; fixed: its own frame, wrapped by the frame count.
    system.spawn("Particles/Star", 1, 2, 0, 0, 1, 1, 0.5f, 7, 10, Particle::Animate, 0, 0).age =
        0.25f;
    // This one has age 0 and no Animate flag, so its picture comes from the frame number 6 alone.
    system.spawn("Particles/Star", 3, 4, 0, 0, 1, 1, 0, 8, 10, 0, 0, 6);
    system.spawn("Particles/Star", 5, 6, 0, 0, 1, 1, 0, 9, 10, 0, 0.5f, 0); // waiting
    system.spawn("Particles/Gone", 5, 6, 0, 0, 1, 1, 0, 9, 10, 0, 0, 0);    // no animation
    system.draw(batch());
    const auto items = queued();
    ASSERT_EQ(items.size(), 2u);
    // The particle of depth 8 was spawned after the one of depth 7 and is queued before it. The
    // two of depth 9 add nothing.
    EXPECT_EQ(items[0].depth, 8.0f);
    EXPECT_EQ(items[1].depth, 7.0f);
    EXPECT_EQ(items[1].rotation, 0.5f);
    EXPECT_EQ(items[1].color, 0xFFFFFFFFu);

    // Which frame each shows: compare with quads of frames 2 and 6 % 4 = 2.
    const qel::Atlas::Frame& frame2 = frameOf("Particles/Star", 2);
    // An item filled by the batch's own texture coordinate code, so the comparison does not depend
    // on how that code maps pixels.
    SpriteBatch::Item probe{};
    const qel::gfx::SourceRect rect{frame2.x1, frame2.y1, frame2.x2, frame2.y2};
    SpriteBatch::computeTexcoords(probe, atlas->texture->width, atlas->texture->height, &rect,
                                  frame2.extra);
    for (const auto& item : items) {
        EXPECT_EQ(item.texLeft, probe.texLeft);
        EXPECT_EQ(item.texTop, probe.texTop);
    }
}

TEST_F(WorldDrawTest, SpriteReachesTheRenderTarget) {
    // Closes the batch opened by SetUp, so that a new one can begin with the target bound and its
    // own transform.
    batch().end();
    qel::gfx::RenderTarget2D target(400, 224);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, 400, 224);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    batch().begin(SpriteBatch::None);
    // Bottom 224 and top 0 make y run downwards, one unit per pixel, so the sprite at (200, 100)
    // lands around that pixel of the target.
    batch().setTransform(glm::ortho(0.0f, 400.0f, 224.0f, 0.0f, -1.0f, 1.0f));
    Sprite sprite;
    sprite.setAtlas(atlas, nullptr, "Particles/Star", 0);
    sprite.x = 200.0f;
    sprite.y = 100.0f;
    sprite.draw();
    // The queued sprite has to be drawn while the target is still bound, so end() comes before the
    // framebuffer is released.
    batch().end();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    const qtest::Image image = qtest::readTarget(target);
    int lit = 0;
    // Counts the pixels near the sprite that differ from the clear colour.
    for (int y = 90; y < 110; ++y)
        for (int x = 190; x < 210; ++x)
            lit += image.argb(x, y) != 0xFF000000u;
    EXPECT_GT(lit, 0);
    // Nothing may be drawn outside the counted square: with 30 lit pixels, 89600 - 30 = 89570 must
    // still be black.
    EXPECT_EQ(image.count(0xFF000000u), 400 * 224 - lit);
}

} // namespace
