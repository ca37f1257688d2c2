/*
 * Gives option pages their shared look and their two ways of leaving. Each update runs MenuScene
 * first and then places the column again, so entries that a derived constructor adds are centred
 * without a further call.
 */
#include "frontend/option_page.h"

#include "game/qorva.h"

BasicOptionsScene::BasicOptionsScene() {
    coverLevel = 20;
    cancelAllowed = true;
}

BasicOptionsScene::~BasicOptionsScene() = default;

void BasicOptionsScene::layoutColumn(MenuScene& menu) {
    const float n = static_cast<float>(menu.entries.size());
    // Four entries start at 112 - 28 = 84, which puts the lines at 84, 98, 112 and 126.
    for (std::size_t i = 0; i < menu.entries.size(); ++i)
        menu.entries[i]->position =
            glm::vec2(80.0f, static_cast<float>(i) * 14.0f + 112.0f - n * 14.0f * 0.5f);
}

void BasicOptionsScene::update(double dt, bool otherHasFocus, bool covered) {
    MenuScene::update(dt, otherHasFocus, covered);
    layoutColumn(*this);
}

void BasicOptionsScene::draw(double frameSeconds) {
    (void)frameSeconds;
    if (!gameInstance)
        return;
    qel::gfx::SpriteBatch* batch = gameInstance->beginScreenPass(qel::gfx::SpriteBatch::None);
    if (!batch)
        return;
    drawEntries();
    batch->end();
}

void closePage(TextEntry& entry) {
    if (entry.owner)
        entry.owner->exiting = true;
}

void cancelAndClosePage(TextEntry& entry) {
    if (!entry.owner)
        return;
    entry.owner->onCancel();
    entry.owner->exiting = true;
}
