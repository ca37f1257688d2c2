// The credits: a roll of credit lines scrolls up the left half of the screen while the game's
// cast comes on group by group on the right half, each figure with its name under it. The
// credits music plays once. The scene leaves only when a confirm button is held for a second.
#pragma once

#include "engine/content.h"
#include "engine/gfx/atlas.h"
#include "engine/gfx/texture.h"
#include "engine/sound.h"
#include "world/entity_scene.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class Sprite;

class CreditsScene : public EntityScene {
public:
    // One figure of the cast parade: shown from appearTime for 8 s at screen point (x, y); the
    // second animation (if any) takes over 3 s after it appears.
    struct CastRecord {
        double appearTime;
        float x;
        float y;
        std::string_view name;
        std::string_view firstAnimation;
        std::string_view secondAnimation;
    };

    struct CastEntry {
        std::int32_t castIndex;
        Sprite* sprite;
    };

    static constexpr double kScrollSpeed = 20.0; // pixels per second
    static constexpr double kScrollStop = 4060.0;
    static constexpr double kClosingStart = 3940.0;
    static constexpr double kCastStay = 8.0;
    static constexpr std::size_t kClosingLine = 196;

    // The roll: empty records leave a one-line gap; the last is the closing line.
    static std::span<const std::string_view> creditLines();
    static std::span<const CastRecord> castRecords();
    // The roll's six shades, dark to white.
    static constexpr std::uint32_t kPalette[6] = {0xFF191414, 0xFF515151, 0xFF797979,
                                                  0xFFB2B2B2, 0xFFEBEBEB, 0xFFFFFFFF};

    // Gets the sprite atlas.
    CreditsScene();
    ~CreditsScene() override;

    // Hold to continue; stops the music when the hold completes.
    void handleInput(double dt) override;
    // Runs every step, focused or not: the roll, the clock and the cast.
    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameTime) override;
    // Starts the music and makes the cast sprites.
    void load() override;

    // The range of roll records [first, last) drawn at a scroll offset, and the screen y of one.
    static std::size_t firstVisibleLine(double scroll);
    static std::size_t lastVisibleLine(double scroll);
    static float lineY(std::size_t index, double scroll);
    // The shade of a roll line at screen y: dark at the top edge, white below 40 px.
    static std::uint32_t lineColour(float y);
    // The closing line's y once the scroll has passed kClosingStart.
    static float closingLineY(double scroll);
    // The colour of a cast figure and its name at a time: fading in over its first second and
    // out over its last (premultiplied white), else white.
    static std::uint32_t castColour(double appearTime, double elapsed);

    std::unique_ptr<SoundInstance> music;
    qel::ContentHandle<qel::gfx::Texture2D> buttonsImage;
    double scroll = 0.0;
    double elapsed = 0.0;
    double holdTimer = 0.0;
    qel::ContentHandle<qel::Atlas> atlas;
    std::vector<CastEntry> cast;
};
