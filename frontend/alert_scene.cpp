/*
 * Shows one message and a single entry that closes the scene. The text is fetched once at
 * construction; each update places the entries before the base menu runs, and draw clears the
 * screen, then draws both in one pass.
 */
#include "frontend/alert_scene.h"

#include "game/qorva.h"

#include <GL/glew.h>

using qel::gfx::HorizontalAlign;
using qel::gfx::SpriteBatch;
using qel::gfx::VerticalAlign;

AlertScene::AlertScene(const char* messageKey) {
    // A null key goes on as an empty view, since building a string_view from a null pointer is
    // undefined.
    if (gameInstance)
        message =
            gameInstance->text(messageKey ? std::string_view(messageKey) : std::string_view());
    else
        message = L10N::missingKey;
    addConfirmEntry()->acceptHandler = [](TextEntry& e) { closeMenu(*e.owner); };
}

void AlertScene::layoutAlertEntries(MenuScene& menu) {
    const float n = static_cast<float>(menu.entries.size());
    // Keeps the column centred on y 137: one entry sits at 137, two at 130 and 144.
    for (std::size_t i = 0; i < menu.entries.size(); ++i)
        menu.entries[i]->position = {280.0f, 144.0f + 14.0f * static_cast<float>(i) - 7.0f * n};
}

void AlertScene::update(double dt, bool otherHasFocus, bool covered) {
    layoutAlertEntries(*this);
    MenuScene::update(dt, otherHasFocus, covered);
}

void AlertScene::draw(double frameSeconds) {
    (void)frameSeconds;
    if (!gameInstance)
        return;
    if (gameInstance->glContext) {
        glClearColor(25.0f / 255.0f, 20.0f / 255.0f, 20.0f / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    SpriteBatch* batch = gameInstance->beginScreenPass(SpriteBatch::None);
    if (!batch)
        return;
    drawEntries();
    gameInstance->drawColoredText(message, {200.0f, 60.0f}, 0xFFFFFFFF, 0xFF191414,
                                  HorizontalAlign::Center, VerticalAlign::Baseline);
    batch->end();
}
