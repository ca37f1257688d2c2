/*
 * Holds the controls hub, the gamepad layout page and the button glyphs that both of these and the
 * gamepad binding page draw. The hub pushes a new binding page each time one is chosen and flips
 * the confirm/cancel swap in place. All glyphs are cut from one sheet, with the player's
 * buttonLayout or a listed layout choosing the row, so a new layout shows at the next draw without
 * reloading anything. Drawing queues into the game's sprite batch and therefore has to happen
 * inside a pass that a scene's draw has begun.
 */
#include "frontend/options_controls.h"

#include "engine/audio.h"
#include "engine/input.h"
#include "game/qorva.h"
#include "game/settings.h"

#include <GL/glew.h>

#include <algorithm>

namespace {

std::string_view localText(std::string_view key) {
    return gameInstance ? gameInstance->text(key) : L10N::missingKey;
}

PlayerInput& currentInput() {
    return Input::instance().players[currentPlayer];
}

// Null without a game object, so callers test the result before they draw.
qel::gfx::SpriteBatch* batch() {
    return gameInstance ? gameInstance->spriteBatch.get() : nullptr;
}

// Builds a new page on each call, so its rows start from the bindings as they are now. An owner
// without a manager makes this do nothing.
template <class Page>
void pushPage(MenuScene* owner) {
    if (owner && owner->manager)
        owner->manager->pushScene(std::make_shared<Page>());
}

} // namespace

// ---- button glyphs ----

qel::ContentHandle<qel::gfx::Texture2D> loadButtonGlyphs() {
    if (!gameInstance)
        return {};
    return gameInstance->content.get<qel::gfx::Texture2D>(
        "images/buttons.png",
        [](qel::gfx::Texture2D& texture) { texture.setFilter(GL_NEAREST, GL_NEAREST); });
}

// The rectangle is given by its edges, not by width and height: code 2 in layout 1 covers x 34 to
// 51 and y 17 to 34. Only the code is checked, so the layout has to be a row that the sheet has.
std::optional<qel::gfx::SourceRect> buttonGlyphSource(int code, int layout) {
    if (code < 0 || code >= kGlyphCodes)
        return std::nullopt;
    return qel::gfx::SourceRect{code * kGlyphSize, layout * kGlyphSize,
                                code * kGlyphSize + kGlyphSize, layout * kGlyphSize + kGlyphSize};
}

void drawButtonGlyph(const qel::gfx::Texture2D* sheet, int code, int layout, glm::vec2 position,
                     std::uint32_t color) {
    qel::gfx::SpriteBatch* b = batch();
    const std::optional<qel::gfx::SourceRect> source = buttonGlyphSource(code, layout);
    // A missing batch, sheet or column each means that nothing is drawn, so callers can pass an
    // unset handle's pointer or a binding of -1 without testing first.
    if (!b || !sheet || !source)
        return;
    b->drawTransformed(sheet, position, &*source, color, 0.0f, glm::vec2(1.0f, 1.0f),
                       glm::vec2(0.0f, 0.0f));
}

// ---- LayoutEntry ----

LayoutEntry::LayoutEntry(MenuScene* owner, std::int32_t layoutIndex)
    : MenuEntry(owner), layoutIndex(layoutIndex), glyphs(loadButtonGlyphs()) {}

LayoutEntry::~LayoutEntry() {
    glyphs.release();
}

void LayoutEntry::update(double dt, bool selected) {
    (void)dt;
    color = selected ? menucolor::White : menucolor::AdjustIdle;
}

void LayoutEntry::draw() {
    qel::gfx::SpriteBatch* b = batch();
    const qel::gfx::Texture2D* sheet = glyphs.get();
    if (!b || !sheet)
        return;
    // d-pad, back, start, then the four face buttons in a diamond.
    struct Cell {
        int column;
        float dx, dy;
    };
    // Offsets are from the entry's position. The face buttons lie 10 px around the point (100, 0),
    // closer than the 17 px cell size, so neighbouring cells overlap at their corners.
    static constexpr Cell kCells[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0.0f, 0.0f}, {SDL_CONTROLLER_BUTTON_BACK, 40.0f, 0.0f},
        {SDL_CONTROLLER_BUTTON_START, 60.0f, 0.0f},  {SDL_CONTROLLER_BUTTON_X, 90.0f, 0.0f},
        {SDL_CONTROLLER_BUTTON_Y, 100.0f, -10.0f},   {SDL_CONTROLLER_BUTTON_A, 100.0f, 10.0f},
        {SDL_CONTROLLER_BUTTON_B, 110.0f, 0.0f},
    };
    for (const Cell& cell : kCells) {
        // The result is used below without a test, which holds because the codes in kCells are all
        // SDL buttons with a column in the sheet. A cell added with a code of 17 or more would
        // break that.
        const std::optional<qel::gfx::SourceRect> source =
            buttonGlyphSource(cell.column, layoutIndex);
        const qel::gfx::DestRect destination{position.x + cell.dx, position.y + cell.dy,
                                             static_cast<float>(kGlyphSize),
                                             static_cast<float>(kGlyphSize)};
        b->draw(sheet, destination, &*source, color);
    }
}

// ---- ConfirmCancelEntry ----

ConfirmCancelEntry::ConfirmCancelEntry(MenuScene* owner, std::string_view key,
                                       std::string_view defaultText, std::string_view disabledText)
    : TextEntry(owner, menucolor::White, menucolor::Shadow, key, defaultText, disabledText),
      glyphs(loadButtonGlyphs()) {
    // Without a font the width stays 0 and the glyphs go to the fixed 100 px place. The text is
    // measured only here, so changing it later would leave the width stale.
    const qel::Font* font = gameInstance ? gameInstance->textFont() : nullptr;
    if (font)
        textWidth = static_cast<float>(
            font->measureString(text.data(), static_cast<std::uint32_t>(text.size())).width);
}

ConfirmCancelEntry::~ConfirmCancelEntry() {
    glyphs.release();
}

std::unique_ptr<ConfirmCancelEntry> ConfirmCancelEntry::make(MenuScene* owner, std::string_view key,
                                                             std::string_view defaultText,
                                                             std::string_view disabledText) {
    return std::make_unique<ConfirmCancelEntry>(owner, key, defaultText, disabledText);
}

// At x = 80, a text 60 px wide gives max(180, 150) = 180, and one 120 px wide gives max(180, 210)
// = 210. The text starts to push the glyphs once it is wider than 90 px.
float ConfirmCancelEntry::glyphX() const {
    return std::max(position.x + 100.0f, position.x + textWidth + 10.0f);
}

void ConfirmCancelEntry::draw() {
    TextEntry::draw();
    const PlayerInput& input = currentInput();
    const int accept = input.padBindings[static_cast<int>(InputAction::MenuAccept)].button;
    const int cancel = input.padBindings[static_cast<int>(InputAction::MenuCancel)].button;
    const int layout = input.buttonLayout;
    const bool swapped = input.swapConfirmCancel;
    const float gx = glyphX();
    // The confirming button comes first. With the swap on, that is the one bound to MenuCancel, so
    // the pair changes places as soon as the line is toggled.
    drawButtonGlyph(glyphs.get(), swapped ? cancel : accept, layout,
                    glm::vec2(gx, position.y - 2.0f));
    // The first glyph ends at 17 px, the slash starts at 19 and the second glyph at 24.
    if (gameInstance)
        gameInstance->drawText("/", glm::vec2(gx + 19.0f, position.y), 0xFFFFFFFF);
    drawButtonGlyph(glyphs.get(), swapped ? accept : cancel, layout,
                    glm::vec2(gx + 24.0f, position.y - 2.0f));
}

// ---- GamepadLayoutScene ----

GamepadLayoutScene::GamepadLayoutScene() {
    coverLevel = 30;
    const auto choose = [](LayoutEntry& entry) {
        MenuScene* page = entry.owner;
        if (!page)
            return;
        // The index of the selected entry is stored as the layout number. The two agree only while
        // the setting's range starts at 0 and the page holds nothing but layouts, added in
        // ascending order.
        currentInput().buttonLayout = static_cast<std::uint8_t>(page->selected);
        Settings* settings = Settings::instance();
        // The flag has to be set before save, or the file would be written without it.
        settings->controller_init = true;
        settings->save();
        page->exiting = true;
    };
    // The list follows the setting's range, so a wider range adds entries here, and each needs its
    // own row in the glyph sheet.
    const SettingRange layouts = settingKey(SettingId::ButtonLayout).range;
    for (std::int32_t layout = layouts.minimum; layout <= layouts.maximum; ++layout)
        addEntry<LayoutEntry>(layout)->acceptHandler = choose;
    titleText = localText("CONTROLS_GAMEPAD_LAYOUT");
    instructionsText = localText("CONTROLS_GAMEPAD_INSTRUCTIONS");
    // Opens on the layout in use. The limit keeps a stored value that is too large inside the
    // list: with a maximum of 2, a stored 5 selects entry 2.
    selected = std::min<std::uint32_t>(static_cast<std::uint32_t>(layouts.maximum),
                                       currentInput().buttonLayout);
}

void GamepadLayoutScene::update(double dt, bool otherHasFocus, bool covered) {
    MenuScene::update(dt, otherHasFocus, covered);
    // Three entries start at 112 - 60 = 52 and follow at 92 and 132, which leaves room for the
    // diamond's 10 px above and below each line.
    const float n = static_cast<float>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i]->position =
            glm::vec2(140.0f, static_cast<float>(i) * 40.0f + 112.0f - n * 40.0f * 0.5f);
}

void GamepadLayoutScene::draw(double frameSeconds) {
    (void)frameSeconds;
    if (!gameInstance)
        return;
    qel::gfx::SpriteBatch* b = gameInstance->beginScreenPass(qel::gfx::SpriteBatch::None);
    if (!b)
        return;
    drawEntries();
    gameInstance->drawColoredText(titleText, glm::vec2(200.0f, 30.0f), menucolor::White,
                                  menucolor::Shadow, qel::gfx::HorizontalAlign::Center,
                                  qel::gfx::VerticalAlign::Baseline);
    gameInstance->drawColoredText(instructionsText, glm::vec2(200.0f, 194.0f), menucolor::White,
                                  menucolor::Shadow, qel::gfx::HorizontalAlign::Center,
                                  qel::gfx::VerticalAlign::Baseline);
    b->end();
}

void GamepadLayoutScene::onEntryAccepted() {
    playMenuSound("menuselect2");
}

// The two directions have different sounds, and other values of direction stay silent.
void GamepadLayoutScene::onNavigate(std::int32_t direction) {
    if (direction == Previous)
        playMenuSound("menuselect3");
    else if (direction == Next)
        playMenuSound("menuselect4");
}

// ---- ControlsOptionsScene ----

void toggleConfirmCancelSwap() {
    playMenuSound("menuselect4");
    PlayerInput& input = Input::instance().players[0];
    input.swapConfirmCancel = !input.swapConfirmCancel;
}

// Nothing is positioned here because BasicOptionsScene's update lays the column out.
ControlsOptionsScene::ControlsOptionsScene() {
    addEntry<TextEntry>("OPTIONS_GAMEPAD_CONTROLS", "BACK")->acceptHandler = [](TextEntry& e) {
        pushPage<GamepadControlsScene>(e.owner);
    };
    addEntry<TextEntry>("OPTIONS_KEYBOARD_CONTROLS", "BACK")->acceptHandler = [](TextEntry& e) {
        pushPage<KeyboardControlsScene>(e.owner);
    };
    // The page receives the entry through appendEntry, and swap is a plain pointer used only to
    // attach the handlers.
    ConfirmCancelEntry* swap = appendEntry(
        ConfirmCancelEntry::make(this, "CONTROLS_GAMEPAD_SWAP", "SWAP CONFIRM/CANCEL", "DISABLED"));
    swap->rightHandler = [](TextEntry&) { toggleConfirmCancelSwap(); };
    // The setting has two states, so both directions do the same, and pressing left after right
    // restores the first state.
    swap->leftHandler = swap->rightHandler;
    addPageBackEntry()->acceptHandler = cancelAndClosePage;
}
