// The generated test stage drawn through the camera into a 400 x 224 target, read back.
#include "engine/content.h"
#include "engine/gfx/sprite_batch.h"
#include "engine/gfx/texture.h"
#include "engine/log.h"
#include "map/tilemap.h"
#include "tests/support/gl_fixture.h"
#include "world/camera.h"

#include <filesystem>
#include <memory>

namespace {

using qel::gfx::RenderTarget2D;
using qel::gfx::SpriteBatch;

constexpr std::uint32_t Red = 0xFFFF0000;
constexpr std::uint32_t Green = 0xFF00FF00;
constexpr std::uint32_t Blue = 0xFF0000FF;
constexpr std::uint32_t Yellow = 0xFFFFFF00;
constexpr std::uint32_t SkyTop = 0xFF203060;

class MapDraw : public qtest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        Log::instance()->echo = false;
        target = std::make_unique<RenderTarget2D>(400, 224);
        batch = std::make_unique<SpriteBatch>();
        manager = std::make_unique<qel::ContentManager>();
        map = manager->get<Tilemap>("maps/teststage.lua");
        ASSERT_TRUE(map) << "the test stage did not load";
    }

    void TearDown() override {
        map.release();
        manager.reset();
        batch.reset();
        target.reset();
        GlTest::TearDown();
    }

    qtest::Image frame(float cx, float cy, SpriteBatch::SortMode sort = SpriteBatch::None) {
        return frameOf(*map, cx, cy, sort);
    }

    qtest::Image frameOf(Tilemap& m, float cx, float cy,
                         SpriteBatch::SortMode sort = SpriteBatch::None) {
        Camera camera;
        camera.mode = Camera::Travel;
        camera.position = camera.target = glm::vec3(cx, cy, 0.0f);
        camera.update(0.0);
        glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
        glViewport(0, 0, 400, 224);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        batch->begin(sort);
        batch->setTransform(camera.projection * camera.view);
        m.draw(*batch, camera.position);
        batch->end();
        glDisable(GL_BLEND);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return qtest::readTarget(*target);
    }

    std::unique_ptr<RenderTarget2D> target;
    std::unique_ptr<SpriteBatch> batch;
    std::unique_ptr<qel::ContentManager> manager;
    qel::ContentHandle<Tilemap> map;
};

// Screen x of the left edge of a cell of a layer that moves with the world, camera at cx.
int screenX(int column, float cx) {
    return 16 * column - static_cast<int>(cx) + 200;
}
int screenY(int row, float cy) {
    return 16 * row - static_cast<int>(cy) + 112;
}

TEST_F(MapDraw, LayersInNameOrderWithParallax) {
    for (const float cx : {250.0f, 314.0f, 282.0f}) {
        const float cy = 160.0f;
        const qtest::Image image = frame(cx, cy);
        // Main's red tile covers Foreground's green one: "Main" sorts after "Foreground", though
        // the file lists it first.
        EXPECT_EQ(image.argb(screenX(20, cx) + 8, screenY(8, cy) + 8), Red) << cx;
        // Background moves at half speed about the map centre (384, 160).
        const int px = static_cast<int>(std::floor((cx - 384.0f) * 0.5f));
        const int blueX = 16 * 30 + px - static_cast<int>(cx) + 200;
        const int blueY = 16 * 4 - static_cast<int>(cy) + 112;
        EXPECT_EQ(image.argb(blueX + 1, blueY + 1), Blue) << cx;
        EXPECT_EQ(image.argb(blueX + 14, blueY + 14), Blue) << cx;
        EXPECT_NE(image.argb(blueX + 17, blueY + 1), Blue) << cx;
        // The backdrop stays fixed to the camera, its top row at the top of the screen.
        EXPECT_EQ(image.argb(200, 0), SkyTop) << cx;
    }
}

TEST_F(MapDraw, TileFlipsMirrorTheQuadMarker) {
    const float cx = 250.0f, cy = 160.0f;
    const qtest::Image image = frame(cx, cy);
    struct Case {
        int column;
        std::uint32_t topLeft, topRight, bottomLeft, bottomRight;
    };
    for (const Case& c : {Case{4, Red, Green, Blue, Yellow}, Case{6, Green, Red, Yellow, Blue},
                          Case{8, Blue, Yellow, Red, Green}, Case{10, Yellow, Blue, Green, Red}}) {
        const int x = screenX(c.column, cx);
        const int y = screenY(10, cy);
        EXPECT_EQ(image.argb(x + 3, y + 3), c.topLeft) << c.column;
        EXPECT_EQ(image.argb(x + 12, y + 3), c.topRight) << c.column;
        EXPECT_EQ(image.argb(x + 3, y + 12), c.bottomLeft) << c.column;
        EXPECT_EQ(image.argb(x + 12, y + 12), c.bottomRight) << c.column;
    }
}

TEST_F(MapDraw, HiddenAndCollisionLayersAreNotDrawn) {
    const float cx = 250.0f, cy = 160.0f;
    const qtest::Image before = frame(cx, cy);

    // Hiding Main shows the green tile below it.
    map->findLayer("Main")->visible = false;
    EXPECT_EQ(frame(cx, cy).argb(screenX(20, cx) + 8, screenY(8, cy) + 8), Green);
    map->findLayer("Main")->visible = true;

    // The collision layer draws nothing under its own name, but would under another.
    Tilemap::Layer collision = *map->findLayer("Collision");
    map->layers.erase("Collision");
    EXPECT_EQ(frame(cx, cy).rgba, before.rgba);
    map->layers.emplace("collision", collision);
    EXPECT_NE(frame(cx, cy).rgba, before.rgba);
    map->layers.erase("collision");
    map->layers.emplace("Collision", collision);

    // The "Hidden" layer is invisible in the file; shown, it paints white over the blue tile.
    map->findLayer("Hidden")->visible = true;
    map->findLayer("Hidden")->properties["parallax_x"].text = "0.5";
    map->findLayer("Hidden")->properties["parallax_y"].text = "0.5";
    const qtest::Image shown = frame(cx, cy);
    EXPECT_NE(shown.rgba, before.rgba);
}

TEST_F(MapDraw, AnimatedWaterChangesWithTheMapClock) {
    const float cx = 250.0f, cy = 160.0f;
    const int x = screenX(12, cx), y = screenY(16, cy);
    auto block = [&](const qtest::Image& image) {
        std::vector<std::uint32_t> pixels;
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i)
                pixels.push_back(image.argb(x + i, y + j));
        return pixels;
    };
    const auto first = block(frame(cx, cy));
    map->update(0.1);
    EXPECT_EQ(block(frame(cx, cy)), first);
    map->update(0.06);
    const auto second = block(frame(cx, cy));
    EXPECT_NE(second, first);
    for (int i = 0; i < 3; ++i)
        map->update(0.15);
    EXPECT_EQ(block(frame(cx, cy)), first); // four frames later: the first again
}

TEST_F(MapDraw, TilesetsWithoutUsablePicturesDrawNothing) {
    std::filesystem::create_directories(writeDir() / "maps");
    // A picture narrower than one tile, and a tileset without any picture.
    std::vector<std::uint32_t> pixels(8 * 16, Red);
    putFile("maps/narrow.png", qtest::encodePng(8, 16, pixels));
    putFile("maps/odd.lua",
            "return { width = 4, height = 1, tilewidth = 16, tileheight = 16,\n"
            "  tilesets = { { name = \"n\", firstgid = 1, image = \"narrow.png\" },\n"
            "               { name = \"none\", firstgid = 3 } },\n"
            // gids 1, 3, 0x7FFFFFFF (an id past every picture), and a short row
            "  layers = { { name = \"T\", data = \"AQAAAAMAAAD///9/\" } } }\n");
    auto odd = manager->get<Tilemap>("maps/odd.lua");
    ASSERT_TRUE(odd);
    ASSERT_TRUE(odd->tilesets[0].texture);
    EXPECT_EQ(odd->tilesets[0].texture->width, 8);
    const qtest::Image image = frameOf(*odd, 32.0f, 8.0f);
    EXPECT_EQ(image.count(0xFF000000u), 400 * 224);
}

TEST_F(MapDraw, DepthSortDrawsTheBackdropFirst) {
    // Sorted by depth the backdrop (100) still goes under everything and Main (0) over
    // Foreground (-5) is reversed: lower depth draws later.
    const float cx = 250.0f, cy = 160.0f;
    const qtest::Image image = frame(cx, cy, SpriteBatch::DepthDescending);
    EXPECT_EQ(image.argb(screenX(20, cx) + 8, screenY(8, cy) + 8), Green);
    EXPECT_EQ(image.argb(200, 0), SkyTop);
}

} // namespace
