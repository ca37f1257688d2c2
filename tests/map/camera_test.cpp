/*
 * Drives a camera in fixed time steps and checks how it reaches its target, which matrices it
 * yields and how a shake offsets its view, then checks how a map confines the view and advances
 * its clock. The tests share no fixture: each builds its own camera or map, sets public fields or
 * parses a short map text, calls update() or clampCamera() and reads the results back. Matrices
 * are read after an update because a new camera holds identity ones. Some tables of cases are
 * sequences run on one map, so there the order of the rows matters.
 */
#include "map/tilemap.h"
#include "world/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// Sixty updates a second; the step counts expected below depend on it.
constexpr double kStep = 1.0 / 60.0;

// ---------------------------------------------------------------------------------------------
// Following

TEST(Camera, StartsAtRestWithIdentityMatrices) {
    // The identity matrices last only until the first update(), which fills in the real ones.
    const Camera camera;
    EXPECT_EQ(camera.view, glm::mat4(1.0f));
    EXPECT_EQ(camera.projection, glm::mat4(1.0f));
    EXPECT_EQ(camera.mode, Camera::Spring);
    EXPECT_FLOAT_EQ(camera.stiffness, 300.0f);
    EXPECT_FLOAT_EQ(camera.damping, 55.0f);
    EXPECT_FLOAT_EQ(camera.mass, 0.55f);
}

TEST(Camera, SpringSettlesWithinAPixelWithoutSnapping) {
    for (const int mode : {Camera::Spring, Camera::SpringAlt}) {
        Camera camera;
        camera.mode = mode;
        camera.target = glm::vec3(100.3f, -40.6f, 0.0f);
        int steps = 0;
        // The bound of 600 steps, ten seconds, turns a spring that never arrives into a failure
        // instead of an endless loop.
        while (glm::length(camera.target - camera.position) > 1.0f && steps < 600) {
            camera.update(kStep);
            ++steps;
        }
        ASSERT_LT(steps, 600) << "mode " << mode;
        const glm::vec3 settled = camera.position;
        // Once within a pixel the spring must stop dead: half a second of further updates may not
        // move it, and previousPosition must have caught up with position.
        for (int i = 0; i < 30; ++i)
            camera.update(kStep);
        EXPECT_EQ(camera.position, settled) << "mode " << mode;
        EXPECT_EQ(camera.mode, mode);
        EXPECT_NE(camera.position, glm::vec3(100.0f, -41.0f, 0.0f)); // not snapped
        EXPECT_EQ(camera.previousPosition, settled);
    }
}

TEST(Camera, SnapModeRoundsTheTargetAndFallsBackToSpring) {
    Camera camera;
    camera.mode = Camera::SpringSnap;
    camera.target = glm::vec3(100.3f, -40.6f, 0.0f);
    // The loop ends when update() itself changes the mode, which is how the camera shows that the
    // snap is done. The target rounds to the nearest whole pixel on each axis: 100.3 to 100 and
    // -40.6 to -41.
    for (int i = 0; i < 600 && camera.mode == Camera::SpringSnap; ++i)
        camera.update(kStep);
    EXPECT_EQ(camera.mode, Camera::Spring);
    EXPECT_EQ(camera.position, glm::vec3(100.0f, -41.0f, 0.0f));
}

TEST(Camera, TravelModeMovesAtConstantSpeed) {
    struct Case {
        glm::vec3 target;
        int steps; // updates until the camera sits on the target
    };
    // At 50 pixels a second one step covers 50 / 60 = 0.83 pixels, so 100 pixels take 120 steps
    // and 50 take 60. The diagonal of (0.5, 0.5) is 0.71 pixels long, less than one step, so the
    // first update arrives.
    for (const Case& c : {Case{{100.0f, 0.0f, 0.0f}, 120}, Case{{0.0f, -50.0f, 0.0f}, 60},
                          Case{{0.5f, 0.5f, 0.0f}, 1}}) {
        Camera camera;
        camera.mode = Camera::Travel;
        camera.target = c.target;
        for (int i = 1; i < c.steps; ++i) {
            camera.update(kStep);
            EXPECT_NE(camera.position, c.target) << "step " << i;
            EXPECT_NEAR(glm::length(camera.velocity), 50.0f, 1e-3f);
        }
        // The last step must land exactly on the target without overshooting, and clear the
        // velocity. Unlike SpringSnap, this mode stays set after arrival.
        camera.update(kStep);
        EXPECT_EQ(camera.position, c.target);
        EXPECT_EQ(camera.velocity, glm::vec3(0.0f));
        EXPECT_EQ(camera.mode, Camera::Travel);
    }
}

// ---------------------------------------------------------------------------------------------
// Matrices and shake

TEST(Camera, ViewUsesTheFlooredPositionAndProjectionCentresTheView) {
    struct Case {
        float x, y;
        float viewX, viewY;
    };
    // The view is the negated floor of the position, also below zero: -0.5 floors to -1 and gives
    // 1, where truncation would give 0.
    for (const Case& c : {Case{10.7f, 3.2f, -10.0f, -3.0f}, Case{-0.5f, -7.9f, 1.0f, 8.0f},
                          Case{200.0f, 112.0f, -200.0f, -112.0f}}) {
        Camera camera;
        camera.mode = Camera::Travel;
        // Starting on the target keeps update() from moving the camera, so it only computes the
        // matrices.
        camera.position = camera.target = glm::vec3(c.x, c.y, 0.0f);
        camera.update(kStep);
        EXPECT_FLOAT_EQ(camera.view[3][0], c.viewX);
        EXPECT_FLOAT_EQ(camera.view[3][1], c.viewY);
        // The camera's point lands at the centre; x grows right, y grows down.
        const glm::vec4 centre =
            camera.projection * camera.view * glm::vec4(std::floor(c.x), std::floor(c.y), 0, 1);
        EXPECT_NEAR(centre.x, 0.0f, 1e-6f);
        EXPECT_NEAR(centre.y, 0.0f, 1e-6f);
        // Half of the 400 x 224 view to the right and down is the bottom right corner, which is
        // (1, -1) in clip space.
        const glm::vec4 corner = camera.projection * camera.view *
                                 glm::vec4(std::floor(c.x) + 200, std::floor(c.y) + 112, 0, 1);
        EXPECT_NEAR(corner.x, 1.0f, 1e-6f);
        EXPECT_NEAR(corner.y, -1.0f, 1e-6f);
    }
    Camera camera;
    camera.update(kStep);
    // These are 2 / 400 for the width and -2 / 224 for the height, negative because y grows down.
    // The two depth entries map a near plane of 0 and a far plane of 1.
    EXPECT_FLOAT_EQ(camera.projection[0][0], 0.005f);
    EXPECT_FLOAT_EQ(camera.projection[1][1], -2.0f / 224.0f);
    EXPECT_FLOAT_EQ(camera.projection[2][2], -2.0f);
    EXPECT_FLOAT_EQ(camera.projection[3][2], -1.0f);
    EXPECT_FLOAT_EQ(camera.projection[3][3], 1.0f);
}

// What a player sees of a shake: the view jumps up and down by whole pixels, never further than
// the amplitude, never sideways, for as long as the shake was asked to last, and then rests
// where the camera is. The same shake always looks the same.
TEST(Camera, ShakeMovesTheViewVerticallyByWholePixels) {
    struct Case {
        double seconds, speed, amplitude;
        bool bothWays; // long enough to swing both above and below the rest position
    };
    for (const Case& c :
         {Case{0.4, 10.0, 3.0, true}, Case{0.1, 1.0, 2.0, false}, Case{3.0, 20.0, 2.0, true}}) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s, amplitude " << c.amplitude);
        auto run = [&c] {
            Camera camera;
            // At rest the view is at (-50, -20), so adding 20 to its y leaves the shake's offset
            // alone.
            camera.position = camera.target = glm::vec3(50.5f, 20.0f, 0.0f);
            camera.startShake(c.seconds, c.speed, c.amplitude);
            EXPECT_EQ(camera.shake.duration, c.seconds);
            std::vector<float> offsets;
            while (camera.shake.timeLeft > 0.0 && offsets.size() < 1000) {
                camera.update(kStep);
                offsets.push_back(camera.view[3][1] + 20.0f);
                EXPECT_FLOAT_EQ(camera.view[3][0], -50.0f);
            }
            camera.update(kStep);
            EXPECT_FLOAT_EQ(camera.view[3][1], -20.0f); // over: back at rest
            return offsets;
        };
        const std::vector<float> offsets = run();
        // About 24, 6 and 180 updates for the three rows; one more or less is allowed for rounding
        // in the countdown.
        EXPECT_NEAR(static_cast<double>(offsets.size()), c.seconds / kStep, 1.0);
        std::set<float> distinct;
        bool up = false;
        bool down = false;
        for (float offset : offsets) {
            EXPECT_EQ(offset, std::floor(offset));
            EXPECT_LE(std::fabs(offset), c.amplitude);
            distinct.insert(offset);
            // A smaller view y moves the picture up, since y grows down.
            up = up || offset < 0.0f;
            down = down || offset > 0.0f;
        }
        EXPECT_GE(distinct.size(), 2u); // it does move
        if (c.bothWays) {
            EXPECT_TRUE(up);
            EXPECT_TRUE(down);
        }
        // A second camera given the same shake must repeat every offset exactly, so the shake may
        // not depend on a random source or on state kept between cameras.
        EXPECT_EQ(run(), offsets);
    }
}

// ---------------------------------------------------------------------------------------------
// Camera areas of a map

std::string areaMap(const std::string& areas) {
    // The map measures 1600 x 640 pixels; an empty argument leaves it without layers.
    return "return { width = 100, height = 40, tilewidth = 16, tileheight = 16,\n"
           "  layers = {\n" +
           areas + "  } }\n";
}

TEST(CameraAreas, ClampToTheAreaHoldingTheTarget) {
    Tilemap map;
    ASSERT_TRUE(map.parse(areaMap(
        "    { name = \"Camera\", type = \"objectgroup\", objects = {\n"
        "      { shape = \"point\", x = 0, y = 0 },\n"
        "      { x = 0, y = 0, width = 800, height = 224 },\n"
        "      { x = 800, y = 0, width = 300, height = 448 },\n"
        "      { shape = \"ellipse\", x = 1100, y = 0, width = 400, height = 400 } } }\n")));
    struct Case {
        float x, y;
        bool inside;
        float cx, cy;
    };
    // The rows run in order on one map, which remembers the last area that held a target: (1200,
    // 300) uses the second area because (900, 300) chose it, and (2000, 600) the first because of
    // (100, 10). The upper limit is applied last. In the 300 pixel wide area the lower limit is
    // 800 + 200 + 1 = 1001 and the upper 1100 - 200 = 900, so x becomes 900.
    const Case cases[] = {
        {400, 100, true, 400, 112},   // the area is as high as the view: the min wins in y
        {50, 50, true, 201, 112},     // near the left edge: left + half + 1
        {790, 200, true, 600, 112},   // near the right edge: right - half
        {900, 300, true, 900, 300},   // narrower than the view: the min wins
        {1200, 300, false, 900, 300}, // outside every rectangle: the last area, no inset
        {-50, -50, false, 900, 112},  // still the last area
        {100, 10, true, 201, 112},
        {2000, 600, false, 600, 112}, // back to the first area's bounds
    };
    for (const Case& c : cases) {
        glm::vec3 centre(0.0f);
        EXPECT_EQ(map.clampCamera(224.0f, centre, c.x, c.y, 400.0f), c.inside) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(centre.x, c.cx) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(centre.y, c.cy) << c.x << "," << c.y;
        EXPECT_EQ(centre.z, 0.0f);
    }
}

TEST(CameraAreas, MapWithoutAreasKeepsTheViewOnTheMap) {
    Tilemap map;
    ASSERT_TRUE(map.parse(areaMap("")));
    struct Case {
        float x, y, cx, cy;
    };
    // Half a view from each edge leaves 200 to 1400 in x and 112 to 528 in y, without the extra
    // pixel used inside an area.
    for (const Case& c :
         {Case{800, 300, 800, 300}, Case{0, 0, 200, 112}, Case{5000, 5000, 1400, 528}}) {
        glm::vec3 centre(0.0f);
        EXPECT_FALSE(map.clampCamera(224.0f, centre, c.x, c.y, 400.0f));
        EXPECT_FLOAT_EQ(centre.x, c.cx);
        EXPECT_FLOAT_EQ(centre.y, c.cy);
    }
    EXPECT_EQ(map.cameraRight, 0.0f); // nothing stored
}

// ---------------------------------------------------------------------------------------------
// Map clock and tile animations

TEST(TileAnimations, AdvanceAtMostOneFramePerUpdate) {
    Tilemap map;
    ASSERT_TRUE(map.parse(
        "return { width = 1, height = 1, tilewidth = 16, tileheight = 16, tilesets = { {\n"
        "  firstgid = 1, tiles = {\n"
        "    { id = 0, animation = { { tileid = 0, duration = 100 }, { tileid = 1, duration = 100 "
        "},\n"
        "                            { tileid = 2, duration = 300 } } },\n"
        "    { id = 5 } } } } }\n"));
    // Animations are keyed by the tile's id within its tileset, not by its gid. A tile without an
    // animation has an entry too, with no frames, and update() must leave it at frame 0.
    auto& anim = map.tilesets[0].tileAnimations.at(0);
    EXPECT_TRUE(map.tilesets[0].tileAnimations.at(5).frames.empty());
    struct Step {
        double dt;
        int frame;
    };
    // Frames last 0.1, 0.1, 0.3 s.
    for (const Step& s : {Step{0.05, 0}, Step{0.05, 1}, Step{0.5, 2}, Step{0.0, 0}, Step{0.25, 1},
                          Step{0.0, 2}, Step{0.0, 2}}) {
        // Time beyond a frame's end is carried over, one frame per call. After dt 0.5, frame 1
        // uses 0.1 and 0.4 remains; the next call, with dt 0, spends 0.3 on frame 2 and wraps to
        // frame 0 with 0.1 left. Adding 0.25 gives 0.35, enough for frame 1 and then frame 2,
        // where the remaining 0.15 is too short to go on.
        map.update(s.dt);
        EXPECT_EQ(anim.currentFrame, s.frame) << "after dt " << s.dt;
    }
    EXPECT_NEAR(map.time, 0.85, 1e-12);
    EXPECT_EQ(map.tilesets[0].tileAnimations.at(5).currentFrame, 0);
}

} // namespace
