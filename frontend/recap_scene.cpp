/*
 * Shows the results of a finished run, with stage times that count up one after another in
 * overlapping stretches. update advances a clock that stops at kCountUpTime; draw passes it with
 * the run state to summarise, which scales each stored time and adds up the total, and formatTime
 * turns the results into text. The run state is only read, so each frame is computed afresh from
 * the clock. A held confirm ends the scene and returns to the title.
 */
#include "frontend/recap_scene.h"

#include "frontend/end_scene_support.h"
#include "frontend/stage_tables.h"
#include "game/qorva.h"
#include "game/run_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using qel::gfx::HorizontalAlign;
using qel::gfx::SpriteBatch;
using qel::gfx::VerticalAlign;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kYellow = 0xFFFFFF00;
constexpr std::uint32_t kLogoBlue = 0xFF305182;
constexpr std::uint32_t kGrey = 0xFF797979;
// Longer runs are shown as this many seconds (99999:59:59.99 at most).
constexpr double kLongestTime = 99999.0 * 3600.0 + 3599.99;

// Uses gameInstance unchecked, so it may be called only after draw has tested it.
void drawAt(std::string_view text, float x, float y, std::uint32_t colour, HorizontalAlign h) {
    gameInstance->drawText(text, {x, y}, colour, h, VerticalAlign::Top);
}

} // namespace

RecapScene::RecapScene() = default;

RecapScene::~RecapScene() = default;

void RecapScene::load() {
    if (!gameInstance)
        return;
    qel::ContentManager& content = gameInstance->content;
    buttonsImage = content.get<qel::gfx::Texture2D>("images/buttons.png", endscene::nearestFilter);
    logoImage = content.get<qel::gfx::Texture2D>("images/logo2.png", endscene::nearestFilter);
    subtitleImage =
        content.get<qel::gfx::Texture2D>("images/subtitle.png", endscene::nearestFilter);
}

void RecapScene::update(double dt, bool otherHasFocus, bool covered) {
    qel::Scene::update(dt, otherHasFocus, covered);
    // The cap makes the count-up stop exactly at its end, where the shares reach 1 and the stored
    // times are shown in full.
    elapsed = std::min(elapsed + dt, kCountUpTime);
}

void RecapScene::handleInput(double dt) {
    // Nothing happens until the hold timer reports a completed hold; a short press does not leave
    // the page.
    if (!endscene::stepHoldTimer(holdTimer, dt, endscene::confirmHeld()))
        return;
    exiting = true;
    if (gameInstance)
        gameInstance->returnToTitle();
}

double RecapScene::countUpShare(double elapsed, std::size_t stage) {
    // Stage i starts at i/12 of the count-up and takes half of it. Halfway through, stage 0 has 2
    // * 0.5 = 1, stage 3 has 2 * (0.5 - 0.25) = 0.5 and stage 6 has 0. Stage 6 reaches 1 just as
    // the clock stops. The clamp holds stages not yet begun at 0 and finished ones at 1.
    const double share = 2.0 * (elapsed / kCountUpTime - (static_cast<double>(stage) * 0.5) / 6.0);
    return std::clamp(share, 0.0, 1.0);
}

std::string RecapScene::formatTime(double seconds) {
    double t = seconds;
    // NaN fails every comparison, so the sign test alone would let it through. Infinity also
    // becomes 0 here rather than the longest time.
    if (!std::isfinite(t) || t < 0.0)
        t = 0.0;
    // Capping comes before the conversions below, because turning a double too large for int into
    // one is undefined.
    t = std::min(t, kLongestTime);
    const double whole = std::floor(t);
    const int hours = static_cast<int>(std::floor(t / 3600.0));
    // Times are cut, not rounded. 75.5 seconds gives 1 minute, 75 % 60 = 15 seconds and floor(0.5
    // * 100) = 50 hundredths, shown as 1:15.50.
    const int minutes = static_cast<int>(std::floor(t / 60.0)) % 60;
    const int secs = static_cast<int>(whole) % 60;
    const int hundredths = static_cast<int>(std::floor((t - whole) * 100.0));
    char buffer[50];
    if (hours > 0)
        std::snprintf(buffer, sizeof buffer, "%0d:%02d:%02d.%0d", hours, minutes, secs, hundredths);
    else
        std::snprintf(buffer, sizeof buffer, "%0d:%02d.%02d", minutes, secs, hundredths);
    return buffer;
}

RecapScene::Summary RecapScene::summarise(const RunState& run, double elapsed) {
    Summary summary;
    for (std::size_t i = 0; i < kStages; ++i) {
        const double share = countUpShare(elapsed, i);
        // A stage counts only once its own time has finished running up, so the completion figure
        // climbs along with the rows.
        if (run.stageBytes[i] != 0 && share >= 1.0)
            ++summary.completion;
        const double stored = run.stageTimes[i];
        // Zero, negative and NaN times are all passed over and add nothing to the total.
        if (stored > 0.0) {
            summary.shownTimes[i] = share * stored;
            // The total is the sum of the scaled times, so it always matches the rows on screen: a
            // stored 60 seconds at share 0.5 adds 30.
            summary.total += summary.shownTimes[i];
        }
    }
    summary.deaths = run.deaths;
    summary.continued = run.continued;
    return summary;
}

void RecapScene::draw(double frameSeconds) {
    (void)frameSeconds;
    if (!gameInstance || !gameInstance->spriteBatch)
        return;
    endscene::clearTo(25, 20, 20);
    SpriteBatch& batch = *gameInstance->beginScreenPass(SpriteBatch::None);

    // The origin is half the image size, which puts the logo's centre at (200, 96). Integer halves
    // keep the origin on a whole pixel for odd sizes.
    if (const qel::gfx::Texture2D* logo = logoImage.get())
        batch.draw(
            logo,
            {200.0f, 96.0f, static_cast<float>(logo->width), static_cast<float>(logo->height)},
            nullptr, kLogoBlue,
            {static_cast<float>(logo->width / 2), static_cast<float>(logo->height / 2)});
    if (const qel::gfx::Texture2D* subtitle = subtitleImage.get())
        batch.draw(subtitle,
                   {200.0f, 132.0f, static_cast<float>(subtitle->width),
                    static_cast<float>(subtitle->height)},
                   nullptr, kGrey);

    // A run that is somehow missing shows as an empty one.
    static const RunState kNoRun{};
    // Falling back to a constant empty run lets everything below read the run without testing for
    // null.
    const RunState& run = gameInstance->runState ? *gameInstance->runState : kNoRun;
    const Summary summary = summarise(run, elapsed);

    gameInstance->drawText(gameInstance->text("ENDING_CONGRATULATIONS"), {200.0f, 10.0f}, kWhite,
                           HorizontalAlign::Center, VerticalAlign::Top);
    gameInstance->drawText(gameInstance->text(stagetable::modeKey(run.mode)), {200.0f, 20.0f},
                           kWhite, HorizontalAlign::Center, VerticalAlign::Top);
    gameInstance->drawText("V1.0.0 S", {390.0f, 220.0f}, kLogoBlue, HorizontalAlign::Right,
                           VerticalAlign::Baseline);

    for (std::size_t i = 0; i < kStages; ++i) {
        // Rows are 18 apart, so the row with index 6 stands at 40 + 108 = 148, above the total at
        // 164.
        const float y = 40.0f + 18.0f * static_cast<float>(i);
        const std::string_view name =
            gameInstance->text(stagetable::stageKey(static_cast<std::uint32_t>(i)));
        // The two shadow copies, one pixel to the left and one below, must come before the
        // coloured text so that it covers them.
        drawAt(name, 71.0f, y, endscene::kShadow, HorizontalAlign::Left);
        drawAt(name, 70.0f, y + 1.0f, endscene::kShadow, HorizontalAlign::Left);
        drawAt(name, 70.0f, y, run.stageBytes[i] != 0 ? kYellow : kWhite, HorizontalAlign::Left);

        // Tests the stored time, not the scaled one, the same condition under which summarise
        // fills shownTimes.
        if (run.stageTimes[i] > 0.0) {
            const std::string time = formatTime(summary.shownTimes[i]);
            drawAt(time, 319.0f, y, endscene::kShadow, HorizontalAlign::Right);
            drawAt(time, 320.0f, y + 1.0f, endscene::kShadow, HorizontalAlign::Right);
            drawAt(time, 320.0f, y, kWhite, HorizontalAlign::Right);
        } else {
            drawAt("0:00.00", 321.0f, y, endscene::kShadow, HorizontalAlign::Right);
            drawAt("0:00.00", 320.0f, y + 1.0f, endscene::kShadow, HorizontalAlign::Right);
            drawAt("0:00.00", 320.0f, y, kWhite, HorizontalAlign::Right);
        }
    }

    drawAt(gameInstance->text("ENDING_TIME"), 240.0f, 164.0f, kWhite, HorizontalAlign::Right);
    drawAt(formatTime(summary.total), 320.0f, 164.0f, kWhite, HorizontalAlign::Right);
    // The star stands to the right of the total and marks a run that was continued.
    if (summary.continued)
        drawAt("*", 330.0f, 164.0f, kWhite, HorizontalAlign::Right);

    drawAt(gameInstance->text("ENDING_DEATHS"), 240.0f, 176.0f, kWhite, HorizontalAlign::Right);
    std::snprintf(text, sizeof text, "%d", summary.deaths);
    drawAt(text, 320.0f, 176.0f, kWhite, HorizontalAlign::Right);

    drawAt(gameInstance->text("ENDING_COMPLETION"), 240.0f, 188.0f, kWhite, HorizontalAlign::Right);
    // The 7 is part of the format and not taken from kStages, so a change in the number of stages
    // has to be made here too.
    std::snprintf(text, sizeof text, "%01d/7", summary.completion);
    drawAt(text, 320.0f, 188.0f, kWhite, HorizontalAlign::Right);

    // The prompt belongs to the same pass as the texts, so it has to be drawn before the batch
    // ends.
    endscene::drawHoldPrompt(batch, buttonsImage.get(), holdTimer, endscene::kShadow);
    batch.end();
}
