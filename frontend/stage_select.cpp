/*
 * Builds the stage list, one entry per row of the stage tables, and starts a run when an entry is
 * accepted. The handler resets the run state, writes the stage and mode into it and then hands the
 * map name to startStage. The file also holds stepHighlight, which the sound test's entries share.
 */
#include "frontend/stage_select.h"

#include "frontend/stage_tables.h"
#include "game/qorva.h"
#include "game/run_rules.h"

#include <algorithm>
#include <utility>

namespace {

using qel::gfx::HorizontalAlign;
using qel::gfx::SpriteBatch;
using qel::gfx::VerticalAlign;

} // namespace

void stepHighlight(MenuEntryBase& entry, double dt, bool selected) {
    const double target = selected ? 1.0 : 0.0;
    if (entry.highlightSpeed <= 0.0) {
        entry.highlight = target;
        return;
    }
    // The limits below stop a long step from overshooting: at speed 4 and dt 0.1, a highlight of
    // 0.8 rises to 1.0, not 1.2.
    const double step = entry.highlightSpeed * dt;
    entry.highlight = selected ? std::min(target, entry.highlight + step)
                               : std::max(target, entry.highlight - step);
}

StageSelectEntry::StageSelectEntry(MenuScene* owner, std::string text, std::string mapName)
    : MenuEntry(owner), text(std::move(text)), mapName(std::move(mapName)) {
    highlightSpeed = 0.0;
}

void StageSelectEntry::update(double dt, bool selected) {
    stepHighlight(*this, dt, selected);
}

void StageSelectEntry::draw() {
    if (gameInstance)
        gameInstance->drawText(text, position,
                               highlight > 0.0 ? menucolor::White : menucolor::AdjustIdle);
}

StageSelectScene::StageSelectScene()
    : ScrollingMenuScene({kVisibleRows, {170.0f, 122.0f}, 116.0f, 198.0f}) {
    for (std::uint32_t i = 0; i < stagetable::kStageCount; ++i) {
        // Without a game instance the page can still be built, with the missing-key text as each
        // name.
        const std::string_view name =
            gameInstance ? gameInstance->text(stagetable::kKeys[i]) : L10N::missingKey;
        auto* entry =
            addEntry<StageSelectEntry>(std::string(name), std::string(stagetable::kMaps[i]));
        // The index is captured by value, so each row keeps its own stage.
        entry->acceptHandler = [this, i](StageSelectEntry& e) {
            if (!gameInstance || !manager)
                return;
            // The reset comes first so that it cannot undo the stage and mode set next.
            gameInstance->resetRunState();
            gameInstance->runState->nextStage = i;
            gameInstance->runState->mode = RunModeNormal;
            stagetable::startStage(*manager, e.mapName);
        };
    }
}

void StageSelectScene::draw(double frameSeconds) {
    (void)frameSeconds;
    SpriteBatch* batch =
        gameInstance ? gameInstance->beginScreenPass(SpriteBatch::DepthDescending) : nullptr;
    if (!batch)
        return;
    drawList();
    batch->end();
}
