/*
 * Holds a copy of the saved run and turns it into the game's live run on request. load fills the
 * record and adds the entries, draw shows the record's mode and stage, and continueRun builds a
 * new run from it.
 */
#include "frontend/continue_page.h"

#include "frontend/stage_tables.h"
#include "game/qorva.h"

#include <memory>

namespace {

using qel::gfx::HorizontalAlign;
using qel::gfx::SpriteBatch;
using qel::gfx::VerticalAlign;

constexpr std::uint32_t kHighlight = 0xFFB21030;
constexpr std::uint32_t kShadow = 0xFF181414;

} // namespace

GameContinueScene::GameContinueScene() {
    coverLevel = 10;
}

void GameContinueScene::load() {
    // RunState::load logs a damaged file; either way the page falls back to a zero record.
    if (std::optional<RunState> saved = RunState::load())
        record = *saved;
    // The flag is raised only on the run that continueRun makes.
    record.continued = false;

    addNewGameEntry()->acceptHandler = [this](TextEntry&) { continueRun(); };
    addBackEntry()->acceptHandler = [](TextEntry& e) { closeMenu(*e.owner); };
}

std::uint32_t GameContinueScene::stageIndex() const {
    return stagetable::clampStage(record.nextStage);
}

void GameContinueScene::continueRun() {
    if (!gameInstance || !manager)
        return;
    // Only the fields copied here survive into the continued run; the others keep their defaults,
    // so a new field that must carry over has to be added. The stage goes in clamped.
    auto run = std::make_unique<RunState>();
    run->nextStage = stageIndex();
    run->mode = record.mode;
    run->deaths = record.deaths;
    run->stageBytes = record.stageBytes;
    run->stageTimes = record.stageTimes;
    gameInstance->runState = std::move(run);
    // Set through runState because the move has left run null.
    gameInstance->runState->continued = true;
    stagetable::startStage(*manager, stagetable::mapName(stageIndex()));
}

void GameContinueScene::update(double dt, bool otherHasFocus, bool covered) {
    // The positions are written after the base update, so they have the last word: 152, then 166.
    MenuScene::update(dt, otherHasFocus, covered);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i]->position = {170.0f, 152.0f + 14.0f * static_cast<float>(i)};
}

void GameContinueScene::draw(double frameSeconds) {
    (void)frameSeconds;
    // A missing game also gives a null batch, so the lambda below can use gameInstance unchecked.
    SpriteBatch* batch =
        gameInstance ? gameInstance->beginScreenPass(SpriteBatch::DepthDescending) : nullptr;
    if (!batch)
        return;
    const auto line = [](std::string_view key, float y, std::uint32_t color) {
        gameInstance->drawColoredText(gameInstance->text(key), {200.0f, y}, color, kShadow,
                                      HorizontalAlign::Center, VerticalAlign::Baseline);
    };
    line("CONTINUE_MODE_TITLE", 50.0f, menucolor::White);
    line(stagetable::modeKey(record.mode), 64.0f, kHighlight);
    line("CONTINUE_STAGE_TITLE", 84.0f, menucolor::White);
    line(stagetable::stageKey(stageIndex()), 98.0f, kHighlight);
    drawEntries();
    batch->end();
}
