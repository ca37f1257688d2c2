// The summary of a finished run, over a dim copy of the title logo: the play mode, the seven
// stage times counting up, their total, the deaths and the collectibles found. Holding a
// confirm button for a second returns to the title.
#pragma once

#include "engine/content.h"
#include "engine/gfx/texture.h"
#include "engine/scene.h"

#include <array>
#include <cstdint>
#include <string>

struct RunState;

class RecapScene : public qel::Scene {
public:
    static constexpr std::size_t kStages = 7;
    // The count-up runs for this long from the first update.
    static constexpr double kCountUpTime = 3.0;

    // What the page shows of a run at a moment of the count-up.
    struct Summary {
        std::array<double, kStages> shownTimes{}; // 0 for a stage without a time
        double total = 0.0;
        std::int32_t completion = 0; // collectibles found among the stages done counting
        std::int32_t deaths = 0;
        bool continued = false;
    };

    RecapScene();
    ~RecapScene() override;

    // Hold to continue: back to the title.
    void handleInput(double dt) override;
    // Runs every step from the push, covered or not, so the count-up is done when it shows.
    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameSeconds) override;
    void load() override;

    // The share (0..1) of stage i's time shown at a moment: stage i starts at i/4 s and
    // reaches its full time 1.5 s later.
    static double countUpShare(double elapsed, std::size_t stage);
    // A time as "m:ss.hh" under an hour, else "h:mm:ss.h..": every part cut off, not rounded.
    // Times that are not finite or below 0 read as 0; absurdly long ones are capped.
    static std::string formatTime(double seconds);
    // The page's values for a run at a moment of the count-up.
    static Summary summarise(const RunState& run, double elapsed);

    double elapsed = 0.0;
    qel::ContentHandle<qel::gfx::Texture2D> logoImage;
    qel::ContentHandle<qel::gfx::Texture2D> subtitleImage;
    qel::ContentHandle<qel::gfx::Texture2D> buttonsImage;
    double holdTimer = 0.0;
    char text[50] = {};
};
