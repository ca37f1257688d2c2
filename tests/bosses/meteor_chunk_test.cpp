#include "bosses/meteor_chunk.h"

#include "tests/bosses/boss_arena_fixture.h"
#include "tests/support/record_refusal.h"
#include "world/component.h"

#include <cmath>
#include <numbers>

namespace {

using arena::kFloor;

class MeteorChunkTest : public arena::BossArenaTest {};

TEST_F(MeteorChunkTest, StillChunkFallsStraightDownSpinningBackwardsUntilTheFloor) {
    MeteorChunk* chunk = play->spawn<MeteorChunk>(320.0f, 100.0f, 1.0f, 0.0f);
    EXPECT_EQ(chunk->sprite->name, "Particles/Meteor");
    step();
    EXPECT_FLOAT_EQ(chunk->x, 320.0f);
    EXPECT_GT(chunk->y, 100.0f);
    EXPECT_LT(chunk->sprite->rotation, 0.0f);
    ASSERT_TRUE(runUntil([&] { return !inScene(chunk); }, 2.0));
}

TEST_F(MeteorChunkTest, ChunkInsideASolidTileIsGoneAfterOneStep) {
    MeteorChunk* chunk = play->spawn<MeteorChunk>(320.0f, kFloor + 8.0f, -1.0f, 200.0f);
    step();
    EXPECT_FALSE(inScene(chunk));
}

TEST_F(MeteorChunkTest, AnyHitShattersIt) {
    MeteorChunk* chunk = play->spawn<MeteorChunk>(320.0f, 100.0f, -1.0f, 200.0f);
    EXPECT_EQ(chunk->hurt(chunk->sprite, box(), 4, 0.0f, 0.0f), HurtResult::Killed);
    EXPECT_TRUE(chunk->pendingRemoval);
    step();
    EXPECT_FALSE(inScene(chunk));
}

// A chunk's fall and spin against its record (the members in the message), and against the
// fight: a chunk the hero sees falling, not one that drops like a stone; on the shipped record and
// on one a thrower hands over, its members apart from the shipped ones.
TEST_F(MeteorChunkTest, FallsAndSpinsByItsRecord) {
    MeteorChunkTuning thrown;
    thrown.gravity = 280.0f;
    thrown.spinSpeed = 590.0f;
    for (const MeteorChunkTuning& t : {MeteorChunkTuning{}, thrown}) {
        SCOPED_TRACE(testing::Message()
                     << "gravity " << t.gravity << ", spinSpeed " << t.spinSpeed);
        clearActors();
        MeteorChunk* chunk = play->spawn<MeteorChunk>(320.0f, 40.0f, 1.0f, 0.0f, t);
        EXPECT_EQ(chunk->tuning().gravity, t.gravity);
        run(0.5);
        EXPECT_NEAR(chunk->y - 40.0f, 0.5f * t.gravity * 0.25f, 0.01f * t.gravity) << "gravity";
        EXPECT_NEAR(chunk->vy, 0.5f * t.gravity, 0.01f * t.gravity) << "gravity";
        // Degrees a second, turned the way it flies.
        EXPECT_NEAR(std::fabs(chunk->sprite->rotation),
                    0.5f * t.spinSpeed * std::numbers::pi_v<float> / 180.0f, 0.0002f * t.spinSpeed)
            << "spinSpeed";
        EXPECT_LE(t.gravity, 600.0f) << "gravity";
        EXPECT_LE(t.spinSpeed, 1200.0f) << "spinSpeed";
    }
}

// A record is refused, naming why, when a chunk thrown up would never come down to break.
TEST(MeteorChunkRecord, TheOrderingsRefuseAChunkThatNeverComesDown) {
    struct Case {
        void (*change)(MeteorChunkTuning&);
        const char* reason;
    };
    const Case cases[] = {
        {[](MeteorChunkTuning& r) { r.gravity = 0.0f; },
         "a chunk thrown up falls back to the ground it breaks on, whatever its speed"},
        {[](MeteorChunkTuning& r) { r.gravity = -300.0f; },
         "a chunk thrown up falls back to the ground it breaks on, whatever its speed"},
    };
    for (const Case& c : cases) {
        MeteorChunkTuning r;
        c.change(r);
        EXPECT_EQ(recordcheck::refusal(r, [](const MeteorChunkTuning& o) { return ordered(o); }),
                  c.reason);
    }
}

} // namespace
