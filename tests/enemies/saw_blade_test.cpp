// The saw blade: its start from the map, crawling round a block's edges, the thrown arc with its
// bounces and ceiling stop, and the blocked hits. The checks that read its record run on the
// shipped record and on its second record (tests/enemies/saw_blade_record.h).
#include "enemies/saw_blade.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/enemies/saw_blade_record.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

class SawBladeTest : public ftest::FoeTest {
protected:
    SawBlade* makeBlade(float x, float y, std::optional<std::string> direction,
                        std::optional<std::string> v = std::nullopt,
                        const SawBladeTuning& record = {}) {
        Tilemap::MapObject o =
            object("SawBlade", "Enemy", static_cast<int>(x), static_cast<int>(y));
        if (direction)
            o.properties["direction"].text = *direction;
        if (v)
            o.properties["v"].text = *v;
        SawBlade* blade = testsupport::spawnWithRecord<SawBlade>(*scene, o, record);
        EXPECT_NE(blade, nullptr);
        return blade;
    }
};

// The checks that read the record, on the shipped one and on the second, each named by the
// members it reads (held to the list of members below).
const char* const kPlacedRow = "placedRollSpeed: a placed blade's facing and speed";
const char* const kThrownRow = "rollSpeed, throwSpeedY, throwGravity, airBrake, maxFallSpeed, "
                               "bounce, settleSpeed: a thrown blade's arc, bounces and roll";
const char* const kCeilingRow =
    "rollSpeed, throwSpeedY, throwGravity, maxFallSpeed: a thrown blade meets a ceiling";
const char* const kHitRow = "hitShield: blows on a blade";

class SawBladeRecords : public SawBladeTest, public testing::WithParamInterface<bool> {
protected:
    SawBladeTuning record() const {
        return GetParam() ? sawblade::distinctTuning() : SawBladeTuning{};
    }
};

TEST(SawBladeRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(sawblade::distinctTuning(),
                               [](const SawBladeTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<SawBladeTuning>(sawblade::listMembers, 5.0 * ftest::kStep);
    recordcheck::expectRowsNameEveryMember<SawBladeTuning>(
        sawblade::listMembers, {kPlacedRow, kThrownRow, kCeilingRow, kHitRow});
}

TEST_P(SawBladeRecords, MapObjectSetsFacingAndSpeedAndRollsAtOnce) {
    struct Case {
        std::optional<std::string> direction;
        std::optional<std::string> v;
        Facing facing;
        float velocityX;
        const char* animation;
    };
    SCOPED_TRACE(kPlacedRow);
    const SawBladeTuning tn = record();
    const float placed = tn.placedRollSpeed;
    const Case cases[] = {
        {std::nullopt, std::nullopt, Facing::Left, -placed, "NinjaBoss/Left/Sawblade"},
        {"left", std::nullopt, Facing::Left, -placed, "NinjaBoss/Left/Sawblade"},
        {"right", std::nullopt, Facing::Right, placed, "NinjaBoss/Right/Sawblade"},
        {"Left", std::nullopt, Facing::Right, placed, "NinjaBoss/Right/Sawblade"},
        {"right", "-30", Facing::Right, -30.0f, "NinjaBoss/Right/Sawblade"},
        {"left", "80", Facing::Left, -80.0f, "NinjaBoss/Left/Sawblade"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction.value_or("(absent)") + " v " + c.v.value_or("(absent)"));
        SawBlade* blade = makeBlade(200.0f, 400.0f, c.direction, c.v, tn);
        ASSERT_NE(blade, nullptr);
        EXPECT_EQ(blade->facing, c.facing);
        EXPECT_FLOAT_EQ(blade->velocityX, c.velocityX);
        EXPECT_EQ(blade->velocityY, 0.0f);
        EXPECT_FALSE(blade->deactivateOffscreen);
        EXPECT_EQ(blade->currentState, &blade->rolling);
        EXPECT_TRUE(playing(blade->sprite, c.animation));
        EXPECT_EQ(blade->sprite->depth, 105);
    }
}

TEST_F(SawBladeTest, RightBladeClimbsABlockCrossesItsTopAndComesDownToTheFloor) {
    floorAt(400.0f, 0.0f, 900.0f);
    wallAt(256.0f, 320.0f, 399.0f); // one column, x 256..271, y 320..399
    SawBlade* blade = makeBlade(200.0f, 400.0f, "right", "100");
    ASSERT_NE(blade, nullptr);

    // The edges it follows, each with its snapped coordinate.
    struct Leg {
        float vx, vy, x, y; // at the step that turned onto the leg
    };
    std::vector<Leg> legs;
    float lastVx = blade->velocityX, lastVy = blade->velocityY;
    for (int i = 0; i < 600 && legs.size() < 4; ++i) {
        step(ftest::kStep);
        if (blade->velocityX != lastVx || blade->velocityY != lastVy) {
            legs.push_back({blade->velocityX, blade->velocityY, blade->x, blade->y});
            lastVx = blade->velocityX;
            lastVy = blade->velocityY;
        }
    }
    ASSERT_EQ(legs.size(), 4u);
    // Up the block's left face, x on the face.
    EXPECT_EQ(legs[0].vx, 0.0f);
    EXPECT_FLOAT_EQ(legs[0].vy, -100.0f);
    EXPECT_FLOAT_EQ(legs[0].x, 256.0f);
    // Round the top corner, y on the top.
    EXPECT_FLOAT_EQ(legs[1].vx, 100.0f);
    EXPECT_FLOAT_EQ(legs[1].y, 320.0f);
    // Over the far corner and down, x on the right face.
    EXPECT_FLOAT_EQ(legs[2].vy, 100.0f);
    EXPECT_FLOAT_EQ(legs[2].x, 272.0f);
    // Back onto the floor, y on its top.
    EXPECT_FLOAT_EQ(legs[3].vx, 100.0f);
    EXPECT_FLOAT_EQ(legs[3].y, 400.0f);
    EXPECT_TRUE(inScene(blade));
}

TEST_F(SawBladeTest, LeftBladeRollsOffTheFloorsEndAndUnderIt) {
    floorAt(400.0f, 96.0f, 900.0f); // one row of cells, y 400..415, from x 96
    SawBlade* blade = makeBlade(200.0f, 400.0f, std::nullopt, "100");
    ASSERT_NE(blade, nullptr);
    ASSERT_FLOAT_EQ(blade->velocityX, -100.0f);
    for (int i = 0; i < 120 && blade->velocityY == 0.0f; ++i)
        step(ftest::kStep);
    // Round the outer corner: down the floor's left face, x snapped to it.
    EXPECT_EQ(blade->velocityX, 0.0f);
    EXPECT_FLOAT_EQ(blade->velocityY, 100.0f);
    EXPECT_FLOAT_EQ(blade->x, 96.0f);
    for (int i = 0; i < 120 && blade->velocityX == 0.0f; ++i)
        step(ftest::kStep);
    // And round the lower corner: along the underside.
    EXPECT_FLOAT_EQ(blade->velocityX, 100.0f);
    EXPECT_EQ(blade->velocityY, 0.0f);
    EXPECT_FLOAT_EQ(blade->y, 416.0f);
}

TEST_F(SawBladeTest, ZeroSpeedTakesTheBladeOutAtItsFirstUpdate) {
    floorAt(400.0f, 0.0f, 900.0f);
    SawBlade* blade = makeBlade(200.0f, 400.0f, "right", "0");
    ASSERT_NE(blade, nullptr);
    blade->update(ftest::kStep);
    EXPECT_TRUE(blade->pendingRemoval);
    EXPECT_FALSE(blade->active);
}

TEST_P(SawBladeRecords, ThrownBladeArcsBouncesAndRollsAtExactlyItsSpeed) {
    SCOPED_TRACE(kThrownRow);
    floorAt(400.0f, 0.0f, 900.0f);
    SawBlade* blade =
        scene->spawn<SawBlade>(static_cast<int>(Facing::Right), 200.0f, 380.0f, record());
    const SawBladeTuning& tn = blade->tuning();
    ASSERT_EQ(blade->currentState, &blade->rolling);
    blade->release(0.0);
    EXPECT_EQ(blade->currentState, &blade->airborne);
    EXPECT_FLOAT_EQ(blade->velocityX, tn.rollSpeed) << "rollSpeed";
    EXPECT_FLOAT_EQ(blade->velocityY, -tn.throwSpeedY) << "throwSpeedY";
    EXPECT_FLOAT_EQ(blade->gravity, tn.throwGravity) << "throwGravity";

    const auto f = static_cast<float>(ftest::kStep);
    step(ftest::kStep);
    EXPECT_FLOAT_EQ(blade->velocityX, tn.rollSpeed * (1.0f - f * tn.airBrake)) << "airBrake";
    int bounces = 0;
    float before = blade->velocityY;
    for (int i = 0; i < 1200 && blade->currentState == &blade->airborne; ++i) {
        step(ftest::kStep);
        // The speed it met the floor with on this step, if it did.
        const float landing = std::min(tn.throwGravity * f + before, tn.maxFallSpeed);
        if (before > 0.0f && blade->velocityY < 0.0f) {
            ++bounces;
            EXPECT_FLOAT_EQ(blade->y, 400.0f) << "snapped to the floor's top";
            EXPECT_FLOAT_EQ(blade->velocityY, -landing * tn.bounce) << "bounce";
            EXPECT_GE(landing, tn.settleSpeed) << "settleSpeed";
        } else if (blade->currentState == &blade->rolling) {
            EXPECT_LT(landing, tn.settleSpeed) << "settleSpeed";
        }
        before = blade->velocityY;
    }
    EXPECT_GE(bounces, 1);
    EXPECT_TRUE(heard("land2"));
    ASSERT_EQ(blade->currentState, &blade->rolling);
    EXPECT_FLOAT_EQ(blade->velocityX, tn.rollSpeed) << "rollSpeed";
    EXPECT_EQ(blade->velocityY, 0.0f);
    EXPECT_EQ(blade->gravity, 0.0f);
    EXPECT_FLOAT_EQ(blade->y, 400.0f);
}

TEST_P(SawBladeRecords, ThrownBladeRisingIntoACeilingStopsBelowItAndFalls) {
    SCOPED_TRACE(kCeilingRow);
    floorAt(320.0f, 0.0f, 900.0f); // the ceiling's cells: y 320..335
    const SawBladeTuning tn = record();
    const auto f = static_cast<float>(ftest::kStep);
    // Placed from its throw: its first step (throwSpeedY less a little gravity) ends below the
    // ceiling, its second in it.
    SawBlade* blade = scene->spawn<SawBlade>(static_cast<int>(Facing::Left), 200.0f,
                                             336.0f + 1.5f * tn.throwSpeedY * f, tn);
    blade->release(0.0);
    EXPECT_FLOAT_EQ(blade->velocityX, -tn.rollSpeed);
    step(ftest::kStep);
    ASSERT_GT(blade->y, 336.0f) << "throwSpeedY, throwGravity";
    step(ftest::kStep); // into the cell
    EXPECT_EQ(blade->currentState, &blade->airborne);
    EXPECT_EQ(blade->velocityY, 0.0f) << "throwSpeedY, throwGravity";
    EXPECT_FLOAT_EQ(blade->y, 336.0f);
    EXPECT_TRUE(heard("land2"));
    // It falls again, gaining throwGravity's speed each step up to maxFallSpeed.
    float before = blade->velocityY;
    for (int i = 0; i < 180 && blade->y < 760.0f; ++i) {
        step(ftest::kStep);
        ASSERT_FLOAT_EQ(blade->velocityY, std::min(before + tn.throwGravity * f, tn.maxFallSpeed))
            << "throwGravity, maxFallSpeed";
        before = blade->velocityY;
    }
    EXPECT_GT(blade->velocityY, 0.0f) << "falls again";
}

TEST_P(SawBladeRecords, HitsAreBlockedAndOnlyOneInAFlashSounds) {
    SCOPED_TRACE(kHitRow);
    SawBlade* blade = makeBlade(200.0f, 400.0f, "right", std::nullopt, record());
    ASSERT_NE(blade, nullptr);
    forgetSounds();
    EXPECT_EQ(strike(*blade), HurtResult::Blocked);
    EXPECT_TRUE(heard("shield1"));
    const double flash = blade->tuning().hitShield;
    EXPECT_DOUBLE_EQ(blade->hurtTimer, flash) << "hitShield";
    EXPECT_DOUBLE_EQ(blade->sprite->flashTimer, flash) << "hitShield";

    forgetSounds();
    blade->update(flash / 2.0);
    EXPECT_EQ(strike(*blade), HurtResult::Blocked);
    EXPECT_FALSE(heard("shield1")) << "within the flash";

    blade->update(flash * 0.75);
    EXPECT_EQ(strike(*blade), HurtResult::Blocked);
    EXPECT_TRUE(heard("shield1"));
}

TEST_F(SawBladeTest, FactoryIsRegisteredUnderItsClassName) {
    const auto& registry = EntityFactory::registry();
    ASSERT_EQ(registry.count("SawBlade"), 1u);
    auto made = registry.at("SawBlade")->create(object("SawBlade", "Enemy", 10, 20));
    auto* blade = dynamic_cast<SawBlade*>(made.get());
    ASSERT_NE(blade, nullptr);
    EXPECT_EQ(blade->x, 10.0f);
    EXPECT_EQ(blade->y, 20.0f);
}

INSTANTIATE_TEST_SUITE_P(ShippedAndDistinct, SawBladeRecords, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "DistinctRecord" : "ShippedRecord";
                         });

} // namespace
