// Particles: emission shapes and settings with a seeded engine, and the per-step motion, bouncing
// and ending of particles.
#include "tests/world/world_support.h"
#include "world/particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr const char* kStar = "Particles/Star";                // 4 frames of 0.1 s
constexpr const char* kMedium = "Particles/Explosions/Medium"; // 4 frames of 0.1 s

class ParticleTest : public wtest::AtlasTest {
protected:
    void SetUp() override {
        wtest::AtlasTest::SetUp();
        system.atlas = atlas;
        system.random.seed(1234u);
    }
    ParticleEmitter emitter(int shape, const std::string& name = kStar) {
        return ParticleEmitter(&system, name, shape);
    }

    ParticleSystem system;
};

bool sameParticles(const std::vector<Particle>& a, const std::vector<Particle>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].vx != b[i].vx || a[i].vy != b[i].vy ||
            a[i].rotation != b[i].rotation || a[i].age != b[i].age || a[i].frame != b[i].frame)
            return false;
    return true;
}

TEST_F(ParticleTest, DefaultsOfBothConstructors) {
    const ParticleEmitter plain;
    const ParticleEmitter made = emitter(ParticleEmitter::Line, "Particles/Smoke");
    EXPECT_EQ(plain.system, nullptr);
    EXPECT_EQ(plain.shape, ParticleEmitter::Circle);
    EXPECT_EQ(made.shape, ParticleEmitter::Line);
    EXPECT_EQ(made.animation, "Particles/Smoke");
    for (const ParticleEmitter* e : {&plain, &made}) {
        EXPECT_EQ(e->lifetime, 10.0f);
        EXPECT_EQ(e->chance, 1.0f);
        EXPECT_EQ(e->directionMode, ParticleEmitter::FromOutward);
        EXPECT_EQ(e->directionSpread, 3.14159274f);
        EXPECT_EQ(e->count, 1);
        EXPECT_EQ(e->frameMin, -1);
        EXPECT_EQ(e->frameMax, -1);
        EXPECT_EQ(e->dragX, 1.0f);
        EXPECT_EQ(e->options, 0u);
    }
}

TEST_F(ParticleTest, SameSeedSameBurstAcrossEveryShape) {
    ParticleSystem other;
    other.atlas = atlas;
    for (int shape : {0, 1, 3, 4}) {
        SCOPED_TRACE(shape);
        system.particles.clear();
        other.particles.clear();
        // Both engines are reseeded for each shape. SetUp seeds only the fixture's system, so
        // other would start from a different state without this.
        system.random.seed(99u);
        other.random.seed(99u);
        ParticleEmitter e = emitter(shape);
        e.count = 5;
        e.speed = 50.0f;
        e.speedSpread = 20.0f;
        e.radiusMin = 2.0f;
        e.radiusMax = 8.0f;
        e.endX = 30.0f;
        e.endY = 10.0f;
        e.amplitude = 6.0f;
        e.options = ParticleEmitter::RandomRotation;
        ParticleEmitter copy = e;
        copy.system = &other;
        e.emit(100.0f, 50.0f, 0.3f);
        copy.emit(100.0f, 50.0f, 0.3f);
        ASSERT_EQ(system.particles.size(), 5u);
        EXPECT_TRUE(sameParticles(system.particles, other.particles));
        for (const Particle& p : system.particles) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.vx) &&
                        std::isfinite(p.vy));
            EXPECT_GE(p.rotation, 0.0f);
            EXPECT_LT(p.rotation, 2.0f * kPi);
        }
    }
}

TEST_F(ParticleTest, CountShapeNoneAndUnknownShapes) {
    for (int shape : {0, 1, 2, 3, 4, 7}) {
        ParticleEmitter e = emitter(shape);
        e.count = 0;
        e.emit(0.0f, 0.0f, 0.0f);
    }
    EXPECT_TRUE(system.particles.empty());

    ParticleEmitter none = emitter(ParticleEmitter::None);
    none.count = 5;
    none.emit(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(system.particles.empty());

    // A shape number the emitter does not know gives one particle at the emission point: count 9,
    // speed 100 and frame 3 have no effect. The delay still holds and becomes an age of -0.25,
    // without a share of delayStep.
    for (int shape : {7, -1}) {
        system.particles.clear();
        ParticleEmitter odd = emitter(shape);
        odd.count = 9;
        odd.speed = 100.0f;
        odd.frame = 3;
        odd.delay = 0.25f;
        odd.delayStep = 1.0f;
        odd.emit(12.0f, 34.0f, 0.0f);
        ASSERT_EQ(system.particles.size(), 1u) << shape;
        const Particle& p = system.particles[0];
        EXPECT_EQ(p.x, 12.0f);
        EXPECT_EQ(p.y, 34.0f);
        EXPECT_EQ(p.vx, 0.0f);
        EXPECT_EQ(p.vy, 0.0f);
        EXPECT_EQ(p.frame, 0);
        EXPECT_EQ(p.age, -0.25f);
    }
}

TEST_F(ParticleTest, ChanceGatesWholeBurstsAndIsNotDrawnAtOne) {
    ParticleEmitter sure = emitter(7);
    // This copy keeps the engine's state from before the burst. Comparing two mt19937 objects
    // compares their whole state, so even one draw during emit would make them differ.
    std::mt19937 expected = system.random;
    sure.emit(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(system.random, expected); // no draw for the chance, none for the unknown shape

    ParticleEmitter half = emitter(7);
    half.chance = 0.5f;
    system.particles.clear();
    // The unknown shape yields one particle per burst, so the size counts the bursts let through.
    // Of 1000 at chance 0.5, 500 are expected with a standard deviation of about 16; the limits
    // lie 80 away, or about five deviations.
    for (int i = 0; i < 1000; ++i)
        half.emit(0.0f, 0.0f, 0.0f);
    EXPECT_GT(system.particles.size(), 420u);
    EXPECT_LT(system.particles.size(), 580u);

    ParticleEmitter never = emitter(7);
    never.chance = 0.0f;
    system.particles.clear();
    for (int i = 0; i < 100; ++i)
        never.emit(0.0f, 0.0f, 0.0f);
    EXPECT_LT(system.particles.size(), 2u);
}

TEST_F(ParticleTest, EvenCircleMakesARingSentOutward) {
    ParticleEmitter ring = emitter(ParticleEmitter::Circle);
    ring.options = ParticleEmitter::EvenSpacing;
    ring.radiusMin = ring.radiusMax = 10.0f;
    ring.count = 4;
    ring.directionMode = ParticleEmitter::StraightOut;
    ring.speed = 5.0f;
    // With both radii at 10 and even spacing, particle i sits at i quarter turns, going from +x to
    // +y. Particle 1 lands at (100, 210) and, with StraightOut, moves at (0, 5).
    ring.emit(100.0f, 200.0f, 0.0f);
    ASSERT_EQ(system.particles.size(), 4u);
    const float expected[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int i = 0; i < 4; ++i) {
        const Particle& p = system.particles[static_cast<std::size_t>(i)];
        EXPECT_NEAR(p.x, 100.0f + 10.0f * expected[i][0], 1e-4f) << i;
        EXPECT_NEAR(p.y, 200.0f + 10.0f * expected[i][1], 1e-4f) << i;
        EXPECT_NEAR(p.vx, 5.0f * expected[i][0], 1e-4f) << i;
        EXPECT_NEAR(p.vy, 5.0f * expected[i][1], 1e-4f) << i;
        EXPECT_EQ(p.rotation, 0.0f);
    }
}

TEST_F(ParticleTest, CircleOffsetAndDirectionFollowTheAngle) {
    struct Case {
        ParticleEmitter::DirectionMode directionMode;
        float vx, vy;
    };
    // direction 0 with no spread, angle a quarter turn, emission angle a = 0 (even, first).
    const Case cases[] = {{ParticleEmitter::TurnedByAngle, 0.0f, 7.0f},
                          {ParticleEmitter::AsGiven, 7.0f, 0.0f},
                          {ParticleEmitter::FromOutward, 7.0f, 0.0f}};
    // The angle passed to emit turns the offset in each mode: (10, 0) becomes (0, 10). The
    // velocity follows that quarter turn only in TurnedByAngle, giving (0, 7). FromOutward goes by
    // the particle's own angle on the circle, which is 0 for the first one, and so stays at (7,
    // 0).
    for (const Case& c : cases) {
        system.particles.clear();
        ParticleEmitter e = emitter(ParticleEmitter::Circle);
        e.options = ParticleEmitter::EvenSpacing;
        e.offsetX = 10.0f;
        e.directionSpread = 0.0f;
        e.directionMode = c.directionMode;
        e.speed = 7.0f;
        e.emit(0.0f, 0.0f, kPi / 2);
        ASSERT_EQ(system.particles.size(), 1u);
        const Particle& p = system.particles[0];
        EXPECT_NEAR(p.x, 0.0f, 1e-4f);
        EXPECT_NEAR(p.y, 10.0f, 1e-4f);
        EXPECT_NEAR(p.vx, c.vx, 1e-4f) << c.directionMode;
        EXPECT_NEAR(p.vy, c.vy, 1e-4f) << c.directionMode;
    }
}

TEST_F(ParticleTest, EvenLineSpreadsAlongAndSidewaysWithStaggeredDelays) {
    for (bool reverse : {false, true}) {
        system.particles.clear();
        ParticleEmitter line = emitter(ParticleEmitter::Line, kMedium);
        // Offset and end are both relative to the point given to emit, so the segment runs from y
        // 592 + 48 = 640 to 592 - 48 = 544.
        line.offsetY = 48.0f;
        line.endY = -48.0f;
        line.radiusMin = 3.0f;
        line.radiusMax = 6.0f;
        line.delayStep = 0.1f;
        line.count = 6;
        line.options = 0x15 | (reverse ? ParticleEmitter::ReverseDelay : 0u);
        line.emit(400.0f, 592.0f, 0.0f);
        ASSERT_EQ(system.particles.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            const Particle& p = system.particles[static_cast<std::size_t>(i)];
            // t is i divided by the count, not by count - 1, so the far end is not reached: the
            // last particle has t = 5/6 and y 640 - 80 = 560. Its delay is about 0.083 s, or 0.017
            // s when reversed, where the first one waits the full 0.1 s.
            const float t = static_cast<float>(i) / 6.0f;
            EXPECT_NEAR(p.y, 592.0f + 48.0f - 96.0f * t, 1e-3f);
            const float side = std::fabs(p.x - 400.0f);
            EXPECT_GE(side, 3.0f - 1e-4f);
            EXPECT_LE(side, 6.0f + 1e-4f);
            EXPECT_NEAR(p.age, -0.1f * (reverse ? 1.0f - t : t), 1e-6f);
            EXPECT_EQ(p.flags, Particle::Animate);
        }
    }
}

TEST_F(ParticleTest, LineSidewaysSpeedIsAcrossTheSegment) {
    ParticleEmitter line = emitter(ParticleEmitter::Line);
    line.endX = 30.0f;
    line.endY = 40.0f; // a slanted segment
    line.speed = 10.0f;
    line.count = 20;
    line.emit(0.0f, 0.0f, 0.0f);
    for (const Particle& p : system.particles) {
        // The dot product with the segment's direction (30, 40) is zero for a velocity across it,
        // such as (-8, 6): -240 + 240. The position check below is a cross product, zero for a
        // point on the segment's line, such as (15, 20): 600 - 600.
        EXPECT_NEAR(p.vx * 30.0f + p.vy * 40.0f, 0.0f, 1e-3f); // perpendicular
        EXPECT_NEAR(std::hypot(p.vx, p.vy), 10.0f, 1e-4f);
        EXPECT_NEAR(p.x * 40.0f - p.y * 30.0f, 0.0f, 1e-2f); // on the segment (no radius)
    }

    // A segment without length places and sends nothing sideways.
    system.particles.clear();
    // Start and end coincide, so there is no direction to be sideways to. The expected values are
    // exact: a radius of up to 5 and a speed of 10 still leave the particles at rest on the
    // emission point.
    ParticleEmitter dot = emitter(ParticleEmitter::Line);
    dot.radiusMax = 5.0f;
    dot.speed = 10.0f;
    dot.count = 3;
    dot.emit(7.0f, 8.0f, 0.0f);
    for (const Particle& p : system.particles) {
        EXPECT_EQ(p.x, 7.0f);
        EXPECT_EQ(p.y, 8.0f);
        EXPECT_EQ(p.vx, 0.0f);
        EXPECT_EQ(p.vy, 0.0f);
    }
}

TEST_F(ParticleTest, BoxFillsItsRectangleWithExactlyCountParticles) {
    ParticleEmitter box = emitter(ParticleEmitter::Box);
    box.endX = 64.0f;
    box.endY = 32.0f;
    box.count = 15;
    box.speed = 20.0f;
    box.directionMode = ParticleEmitter::TurnedByAngle; // ignored by boxes
    box.delay = 0.1f;
    box.delayStep = 0.2f;
    // The rectangle starts at the emission point and stays upright despite the angle of 1.0: x
    // runs from 100 to 164 and y from 50 to 82. Each delay is 0.1 s plus the share i / 15 of 0.2
    // s, so the last particle waits about 0.287 s.
    box.emit(100.0f, 50.0f, 1.0f);
    ASSERT_EQ(system.particles.size(), 15u);
    for (std::size_t i = 0; i < 15; ++i) {
        const Particle& p = system.particles[i];
        EXPECT_GE(p.x, 100.0f);
        EXPECT_LE(p.x, 164.0f);
        EXPECT_GE(p.y, 50.0f);
        EXPECT_LE(p.y, 82.0f);
        EXPECT_NEAR(std::hypot(p.vx, p.vy), 20.0f, 1e-3f);
        EXPECT_NEAR(p.age, -(0.1f + 0.2f * static_cast<float>(i) / 15.0f), 1e-6f);
    }
}

TEST_F(ParticleTest, WaveRunsEightyPixelsAndCopesWithOneParticle) {
    ParticleEmitter wave = emitter(ParticleEmitter::Wave);
    wave.count = 5;
    wave.amplitude = 0.0f;
    wave.delayStep = 1.0f;
    wave.options = ParticleEmitter::ReverseDelay; // never reverses a wave
    wave.emit(10.0f, 20.0f, 0.0f);
    ASSERT_EQ(system.particles.size(), 5u);
    const Particle& last = system.particles[4];
    EXPECT_NEAR(std::hypot(last.x - 10.0f, last.y - 20.0f), 80.0f, 1e-3f);
    // Waves share out the delay over count - 1 steps: with 5 particles the last has 4/4 and waits
    // the whole second. Lines and boxes divide by count and stop short of the full delayStep.
    EXPECT_NEAR(last.age, -1.0f, 1e-6f);
    EXPECT_EQ(system.particles[0].age, 0.0f);

    system.particles.clear();
    // With one particle count - 1 is 0, and a plain division would give 0 / 0, which is not a
    // number. The checks demand a finite position and no delay.
    wave.count = 1;
    wave.amplitude = 5.0f;
    wave.emit(10.0f, 20.0f, 0.0f);
    ASSERT_EQ(system.particles.size(), 1u);
    EXPECT_TRUE(std::isfinite(system.particles[0].x) && std::isfinite(system.particles[0].y));
    EXPECT_EQ(system.particles[0].age, 0.0f);
}

TEST_F(ParticleTest, FrameRangeGivesOneFrameToTheWholeBurstAndOptionsBecomeFlags) {
    std::set<int> seen;
    // The engine runs on from burst to burst, so the frame can vary between them, and both ends of
    // the range must turn up. With three equally likely frames, 40 bursts would miss one with a
    // chance of about 3 * (2/3)^40, under one in a million.
    for (int burst = 0; burst < 40; ++burst) {
        system.particles.clear();
        ParticleEmitter e = emitter(ParticleEmitter::Circle, "Particles/Glass/PaneA");
        e.frameMin = 2;
        e.frameMax = 4;
        e.count = 6;
        e.options = 128 | 64 | 8 | 32;
        e.particleDepth = 1006;
        e.emit(0.0f, 0.0f, 0.0f);
        for (const Particle& p : system.particles) {
            EXPECT_EQ(p.frame, system.particles[0].frame);
            EXPECT_EQ(p.flags, Particle::Gravity | Particle::Collide | Particle::LoopUntilLifetime |
                                   Particle::FaceVelocity);
            EXPECT_EQ(p.depth, 1006);
        }
        seen.insert(system.particles[0].frame);
    }
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));
}

// --- Motion -------------------------------------------------------------------------------------

// A map of 16-pixel tiles: index 1 left of x 16, in a wall from x 96 to 200, below y 64 and in a
// ceiling above y 16 left of x 64; index 2 in a column from x 200 to 216.
ParticleCollision testMap() {
    ParticleCollision map;
    map.tileWidth = 16.0f;
    map.tileHeight = 16.0f;
    map.tileAt = [](float x, float y) {
        // This test comes first, so the column keeps index 2 at any height: (210, 70) gives 2
        // although y is beyond 64. The arguments are positions in pixels, not tile numbers.
        if (x >= 200.0f && x < 216.0f)
            return 2;
        const bool solid =
            x < 16.0f || (x >= 96.0f && x < 200.0f) || y >= 64.0f || (y < 16.0f && x < 64.0f);
        return solid ? 1 : 0;
    };
    return map;
}

// Gravity and drag act once per update whatever its length; the move of an update already uses
// the speed they leave, and a particle that faces its velocity points where it goes.
TEST_F(ParticleTest, GravityAddsTwelvePerUpdateAndDragScalesSpeed) {
    for (double dt : {1.0 / 60.0, 1.0 / 30.0, 0.5}) {
        SCOPED_TRACE(dt);
        system.particles.clear();
        // The arguments to spawn begin with animation, position, velocity and the drag for x and
        // y; lifetime, flags and delay follow later. A lifetime of 100 s outlasts the longest run
        // here, 5 * 0.5 s.
        system.spawn(kStar, 0, 0, 0, 0, 1, 1, 0, 0, 100.0f, Particle::Gravity, 0, 0);
        system.spawn(kStar, 0, 0, 100, -40, 0.5f, 0.25f, 0, 0, 100.0f, 0, 0, 0);
        system.spawn(kStar, 0, 0, 100, -40, 0.5f, 0.25f, 0, 0, 100.0f, Particle::FaceVelocity, 0,
                     0);
        for (int i = 1; i <= 5; ++i) {
            // Copies, not references, because update changes the particles in place. In the first
            // update vx goes from 100 to 50 and vy from -40 to -10; with dt 0.5 the particle then
            // moves 25 in x, not 50.
            const Particle before = system.particles[1];
            const Particle facingBefore = system.particles[2];
            system.update(nullptr, dt);
            EXPECT_FLOAT_EQ(system.particles[0].vy, 12.0f * static_cast<float>(i));
            const Particle& slowed = system.particles[1];
            EXPECT_FLOAT_EQ(slowed.vx, before.vx * 0.5f);
            EXPECT_FLOAT_EQ(slowed.vy, before.vy * 0.25f);
            // The step covers the slowed speed, not the one it started with.
            EXPECT_NEAR(slowed.x - before.x, slowed.vx * static_cast<float>(dt), 1e-4f);
            EXPECT_NEAR(slowed.y - before.y, slowed.vy * static_cast<float>(dt), 1e-4f);
            const Particle& facing = system.particles[2];
            EXPECT_NEAR(facing.rotation,
                        std::atan2(facing.y - facingBefore.y, facing.x - facingBefore.x), 1e-4f);
        }
        // Without gravity nothing pulls it down: it keeps rising, only slower.
        EXPECT_LT(system.particles[1].vy, 0.0f);
    }
}

TEST_F(ParticleTest, DelayedParticleNeitherMovesNorAges) {
    system.spawn(kStar, 5, 5, 100, 0, 1, 1, 0, 0, 10.0f, Particle::Gravity, 0.5f, 0);
    // Nine steps reach 0.45 s of the 0.5 s delay, and three more reach 0.6 s. Checking after ten
    // would land on the boundary itself, where rounding decides the sign of the age.
    for (int i = 0; i < 9; ++i)
        system.update(nullptr, 0.05);
    EXPECT_EQ(system.particles[0].x, 5.0f);
    EXPECT_EQ(system.particles[0].vy, 0.0f);
    EXPECT_LT(system.particles[0].age, 0.0f);
    for (int i = 0; i < 3; ++i)
        system.update(nullptr, 0.05);
    EXPECT_GT(system.particles[0].x, 5.0f);
}

TEST_F(ParticleTest, CollidingParticlesBounceOffTileOneOnly) {
    const ParticleCollision map = testMap();
    struct Case {
        const char* what;
        float x, y, vx, vy;
        float ex, ey, evx, evy;
    };
    // With dt 1/30 the first case would reach y 60 + 10 = 70, inside the floor that starts at 64.
    // It is put back to 63, one pixel clear of the edge; vy 300 turns to -180 (times -0.6) and vx
    // 50 drops to 40 (times 0.8). A ceiling differs: vy becomes 0 and vx keeps 0.6, so 50 gives
    // 30.
    const Case cases[] = {
        {"falls onto the floor", 40, 60, 50, 300, 40 + 50.0f / 30, 63, 40, -180},
        {"runs into the wall", 90, 10, 300, 20, 95, 10 + 20.0f / 30, -180, 16},
        {"rises into the ceiling", 40, 20, 50, -300, 40 + 50.0f / 30, 17, 30, 0},
        {"runs into a wall on the left", 20, 30, -150, 0, 17, 30, 90, 0},
        {"passes tile index 2", 220, 30, -300, 0, 210, 30, -300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        system.particles.clear();
        system.spawn(kStar, c.x, c.y, c.vx, c.vy, 1, 1, 0, 0, 10.0f, Particle::Collide, 0, 0);
        system.update(&map, 1.0 / 30.0);
        const Particle& p = system.particles[0];
        EXPECT_NEAR(p.x, c.ex, 1e-3f);
        EXPECT_NEAR(p.y, c.ey, 1e-3f);
        EXPECT_NEAR(p.vx, c.evx, 1e-3f);
        EXPECT_NEAR(p.vy, c.evy, 1e-3f);
    }

    // Without a tile size, or without the Collide flag, nothing bounces.
    ParticleCollision flat = map;
    // A zero width is enough to switch bouncing off, even with the Collide flag set and a map
    // given. The particle then moves to 60 + 300 / 30 = 70, past the floor's edge at 64.
    flat.tileWidth = 0.0f;
    system.particles.clear();
    system.spawn(kStar, 40, 60, 0, 300, 1, 1, 0, 0, 10.0f, Particle::Collide, 0, 0);
    system.update(&flat, 1.0 / 30.0);
    EXPECT_EQ(system.particles[0].y, 70.0f);
    system.particles.clear();
    system.spawn(kStar, 40, 60, 0, 300, 1, 1, 0, 0, 10.0f, 0, 0, 0);
    system.update(&map, 1.0 / 30.0);
    EXPECT_EQ(system.particles[0].y, 70.0f);
}

TEST_F(ParticleTest, AnimatedParticlesEndWithTheirAnimationUnlessLooping) {
    // One particle for each way of ending: the first with its 0.4 s animation, the second at
    // lifetime 1.0 because it loops, the third at lifetime 0.5 because it lacks Animate. The
    // checks fall at 0.35, 0.45, 0.55 and 1.05 s, a step away from these ends, so rounding in the
    // summed steps cannot decide them.
    system.spawn(kMedium, 0, 0, 0, 0, 1, 1, 0, 0, 10.0f, Particle::Animate, 0, 0);
    system.spawn(kMedium, 0, 0, 0, 0, 1, 1, 0, 0, 1.0f,
                 Particle::Animate | Particle::LoopUntilLifetime, 0, 0);
    system.spawn(kMedium, 0, 0, 0, 0, 1, 1, 0, 0, 0.5f, 0, 0, 0);
    for (int i = 0; i < 7; ++i)
        system.update(nullptr, 0.05);
    EXPECT_EQ(system.particles.size(), 3u); // 0.35 s
    for (int i = 0; i < 2; ++i)
        system.update(nullptr, 0.05);
    ASSERT_EQ(system.particles.size(), 2u);        // 0.45 s: the animation ran out
    EXPECT_EQ(system.particles[0].lifetime, 1.0f); // order kept
    for (int i = 0; i < 2; ++i)
        system.update(nullptr, 0.05);
    ASSERT_EQ(system.particles.size(), 1u); // 0.55 s: lifetime 0.5 passed
    for (int i = 0; i < 10; ++i)
        system.update(nullptr, 0.05);
    EXPECT_TRUE(system.particles.empty()); // 1.05 s
}

TEST_F(ParticleTest, MissingAnimationIsLoggedAndTheParticleGoesAtOnce) {
    ParticleEmitter e = emitter(ParticleEmitter::Circle, "Particles/NoSuchThing");
    e.count = 2;
    e.emit(0.0f, 0.0f, 0.0f);
    // The particles are added even though the lookup failed, with a null animation. The first
    // update removes them: after 0.01 s the default lifetime of 10 s is far off, so the missing
    // animation is what ends them.
    ASSERT_EQ(system.particles.size(), 2u);
    EXPECT_EQ(system.particles[0].animation, nullptr);
    bool logged = false;
    for (const std::string& line : newLogLines())
        logged |= line == "Error: Could not find animation Particles/NoSuchThing\n";
    EXPECT_TRUE(logged);
    system.update(nullptr, 0.01);
    EXPECT_TRUE(system.particles.empty());
}

} // namespace
