#include "bosses/meteor_chunk.h"

#include "tests/bosses/boss_arena_fixture.h"
#include "tests/bosses/meteor_chunk_record.h"
#include "tests/support/member_list.h"
#include "tests/support/record_refusal.h"
#include "world/component.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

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

TEST(MeteorChunkRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(
        recordcheck::secondRecord<MeteorChunkTuning>(meteorchunk::listMembers),
        [](const MeteorChunkTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<MeteorChunkTuning>(meteorchunk::listMembers, 5.0 * arena::kStep);
}

// A chunk's fall and spin against its record (the members named in each row), and against the
// fight: a chunk the hero sees falling, not one that drops like a stone; on the shipped record and
// on the second one, as a thrower hands it over.
TEST_F(MeteorChunkTest, FallsAndSpinsByItsRecord) {
    struct Row {
        const char* members;
        std::function<void(const MeteorChunkTuning&, MeteorChunk&)> check;
    };
    const Row rows[] = {
        {"gravity: its fall",
         [](const MeteorChunkTuning& t, MeteorChunk& chunk) {
             EXPECT_NEAR(chunk.y - 40.0f, 0.5f * t.gravity * 0.25f, 0.01f * t.gravity);
             EXPECT_NEAR(chunk.vy, 0.5f * t.gravity, 0.01f * t.gravity);
             EXPECT_LE(t.gravity, 600.0f);
         }},
        {"spinSpeed: its spin, degrees a second turned the way it flies",
         [](const MeteorChunkTuning& t, MeteorChunk& chunk) {
             EXPECT_NEAR(std::fabs(chunk.sprite->rotation),
                         0.5f * t.spinSpeed * std::numbers::pi_v<float> / 180.0f,
                         0.0002f * t.spinSpeed);
             EXPECT_LE(t.spinSpeed, 1200.0f);
         }},
    };
    const MeteorChunkTuning second =
        recordcheck::secondRecord<MeteorChunkTuning>(meteorchunk::listMembers);
    std::vector<std::string> labels;
    for (const Row& row : rows)
        labels.emplace_back(row.members);
    recordcheck::expectRowsNameEveryMember<MeteorChunkTuning>(meteorchunk::listMembers, labels);
    for (const MeteorChunkTuning& t : {MeteorChunkTuning{}, second}) {
        SCOPED_TRACE(t.gravity == MeteorChunkTuning{}.gravity ? "the shipped record"
                                                              : "the second record");
        for (const Row& row : rows) {
            SCOPED_TRACE(row.members);
            clearActors();
            MeteorChunk* chunk = play->spawn<MeteorChunk>(320.0f, 40.0f, 1.0f, 0.0f, t);
            run(0.5);
            row.check(t, *chunk);
        }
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
