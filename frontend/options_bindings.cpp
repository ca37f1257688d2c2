/*
 * Runs the two pages that rebind the play actions of the current player. Entry handlers call
 * setEditMode, and handleInput then routes each step by editMode: to the menu, to the row cursor
 * or to a capture. The base class owns that state machine and the drawing, while the gamepad and
 * keyboard pages supply the rows, the capture itself and the test that ends it. Rows hold copies
 * of the bindings for display, so they have to be read again whenever Input changes them by a
 * route other than captureRow.
 */
#include "engine/input.h"
#include "frontend/options_controls.h"
#include "game/qorva.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

namespace {

std::string_view localText(std::string_view key) {
    return gameInstance ? gameInstance->text(key) : L10N::missingKey;
}

PlayerInput& currentInput() {
    return Input::instance().players[currentPlayer];
}

std::string_view scancodeName(int scancode) {
    // SDL complains about scancodes outside its table; a binding of 0 simply has no key.
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES)
        return {};
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    return name ? std::string_view(name) : std::string_view();
}

// Whether the pad's binding of the action went down in this step; the keyboard's is not looked at.
bool padJustPressed(const PlayerInput& pi, InputAction action) {
    if (!pi.connected)
        return false;
    const PadBinding& pad = pi.padBindings[static_cast<int>(action)];
    // The range test comes first because an unbound button may be negative or past the array. A
    // button counts only in the step it goes down, not while it is held.
    if (pad.button >= 0 && pad.button < PlayerInput::kButtons && pi.buttons[pad.button] &&
        !pi.previousButtons[pad.button])
        return true;
    if (pad.axis < 0 || pad.axis >= PlayerInput::kAxes || pad.direction == 0)
        return false;
    const int deadZone = Input::instance().deadZone;
    // An axis has to cross the dead zone in its bound direction. With a dead zone of 8000 and
    // direction 1, going from 7000 to 9000 is a press, while 9000 to 9500 is not because the
    // previous value was past it already.
    const auto past = [&](std::int16_t value) {
        return pad.direction > 0 ? value > deadZone : value < -deadZone;
    };
    return past(pi.axes[pad.axis]) && !past(pi.previousAxes[pad.axis]);
}

} // namespace

// The order here is the order of the rows on screen and the order in which EditAll asks for
// bindings. The action value indexes the player's binding arrays.
const BindingRowInfo kBindingRowInfo[kBindingRows] = {
    {static_cast<std::int32_t>(InputAction::Up), "CONTROLS_UP"},
    {static_cast<std::int32_t>(InputAction::Down), "CONTROLS_DOWN"},
    {static_cast<std::int32_t>(InputAction::Right), "CONTROLS_RIGHT"},
    {static_cast<std::int32_t>(InputAction::Left), "CONTROLS_LEFT"},
    {static_cast<std::int32_t>(InputAction::Jump), "CONTROLS_JUMP"},
    {static_cast<std::int32_t>(InputAction::Attack), "CONTROLS_ATTACK"},
    {static_cast<std::int32_t>(InputAction::Shoot), "CONTROLS_SHOOT"},
    {static_cast<std::int32_t>(InputAction::Pause), "CONTROLS_PAUSE"},
};

void KeyBindingRow::setScancode(int scancode) {
    keyName = scancodeName(scancode);
    // One byte stays free for the terminator, so a name of 60 bytes is cut to 49. The terminator
    // also hides what a longer earlier name left behind.
    const std::size_t n = std::min<std::size_t>(keyName.size(), sizeof(shownName) - 1);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    for (std::size_t i = 0; i < n; ++i)
        shownName[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(keyName[i])));
    shownName[n] = '\0';
}

TextEntry* addResetEntry(MenuScene& page) {
    return page.addEntry<TextEntry>(menucolor::White, menucolor::Shadow, "CONTROLS_RESET", "BACK",
                                    "DISABLED");
}

// ---- BindingPageScene ----

BindingPageScene::BindingPageScene(std::string_view titleKey, std::string_view promptKey) {
    coverLevel = 30;
    cancelAllowed = true;
    titleText = localText(titleKey);
    promptText = localText(promptKey);
}

// Centring depends on the number of entries, so this has to run after the last one is added. Five
// entries start at 112 - 30 = 82 and end at 130.
void BindingPageScene::placeEntries() {
    const float n = static_cast<float>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i]->position =
            glm::vec2(60.0f, static_cast<float>(i) * 12.0f + 112.0f - n * 12.0f * 0.5f);
}

// The eight rows start at 112 - 72 = 40 and the last sits at 40 + 7 * 18 = 166.
glm::vec2 BindingPageScene::rowPosition(std::size_t row) {
    return glm::vec2(230.0f, static_cast<float>(row) * 18.0f + 112.0f -
                                 static_cast<float>(kBindingRows) * 18.0f * 0.5f);
}

void BindingPageScene::resetBindings() {
    Input::instance().setDefaultBindings();
    rereadRows();
}

// The cursor row stays lit during the cooldown after a cancelled EditAll. When all rows were taken
// the cursor stands past the last one, so no row matches.
bool BindingPageScene::rowHighlighted(std::size_t row) const {
    return editMode != BindingEditMode::Menu && rowCursor == row;
}

bool BindingPageScene::rowCapturing(std::size_t row) const {
    return (editMode == BindingEditMode::WaitForInput || editMode == BindingEditMode::EditAll) &&
           rowCursor == row;
}

// The first step of a held direction moves at once, the next move follows after 0.4 s and later
// ones every 0.1 s. The timer restarts from the full interval without carrying over the remainder,
// so a long step still gives one move at most.
bool BindingPageScene::repeatGate(double dt) {
    if (!editRepeatHeld) {
        editRepeatTimer = editRepeatDelay;
        editRepeatHeld = true;
        return true;
    }
    editRepeatTimer -= dt;
    if (editRepeatTimer > 0.0)
        return false;
    editRepeatTimer = editRepeatInterval;
    return true;
}

// This clears the repeat timer, so a caller that wants a cooldown has to set the timer after the
// call, not before it.
void BindingPageScene::setEditMode(BindingEditMode mode) {
    editMode = mode;
    holdWhatIsDown();
    editRepeatHeld = false;
    editRepeatTimer = 0.0;
}

void BindingPageScene::handleInput(double dt) {
    followHeldBits();
    const PlayerInput& pi = currentInput();
    const bool up = (menuBits() & actionMask(InputAction::MenuUp)) != 0;
    const bool down = (menuBits() & actionMask(InputAction::MenuDown)) != 0;
    const bool a = menuJustPressed(actionMask(InputAction::MenuAccept));
    const bool c = menuJustPressed(actionMask(InputAction::MenuCancel));
    // The swap exchanges the two roles here once, so the modes below need not know about it. Start
    // is not affected.
    const bool accept = pi.swapConfirmCancel ? c : a;
    const bool cancel = pi.swapConfirmCancel ? a : c;
    // Start accepts as it does in every menu.
    const bool start = menuJustPressed(actionMask(InputAction::MenuStart));

    // Letting go of both directions makes the next press move at once. It also clears a running
    // cooldown, which then ends in this same step; the full delay is waited only while a direction
    // still reads as down.
    if (!up && !down) {
        editRepeatTimer = 0.0;
        editRepeatHeld = false;
    }

    switch (editMode) {
    case BindingEditMode::Menu:
        // If an entry's accept handler changes editMode in here, the new mode first acts in the
        // next step, because the switch has already chosen its case.
        MenuScene::handleInput(dt);
        break;
    case BindingEditMode::Cooldown:
        editRepeatTimer -= dt;
        if (editRepeatTimer > 0.0)
            return;
        setEditMode(BindingEditMode::Menu);
        break;
    case BindingEditMode::ChooseRow:
        if (accept || start) {
            setEditMode(BindingEditMode::WaitForInput);
            playMenuSound("menuselect4");
        } else if (cancel) {
            setEditMode(BindingEditMode::Menu);
        } else if (up) {
            // The gate is asked before the bound is checked, so the repeat timer keeps running
            // while a direction is held at the end of the list. The cursor is unsigned, and the
            // bound keeps it from wrapping below 0.
            if (repeatGate(dt) && rowCursor > 0)
                --rowCursor;
        } else if (down) {
            if (repeatGate(dt) && rowCursor + 1 < rowCount())
                ++rowCursor;
        }
        break;
    case BindingEditMode::WaitForInput:
        // Cancel is tested before the capture, so the step that leaves does not also take a
        // binding.
        if (captureCancelled(cancel)) {
            setEditMode(BindingEditMode::ChooseRow);
        } else if (rowCursor < rowCount() && captureRow(rowCursor)) {
            // The key or button just taken is often a menu direction too: kept down, it walks
            // nothing.
            setEditMode(BindingEditMode::ChooseRow);
            playMenuSound("menuselect3");
        }
        break;
    case BindingEditMode::EditAll:
        if (captureCancelled(cancel)) {
            // Rows captured before the cancel keep their new bindings; nothing here puts the old
            // ones back.
            setEditMode(BindingEditMode::Cooldown);
            editRepeatTimer = editRepeatDelay;
            break;
        }
        if (rowCursor < rowCount() && captureRow(rowCursor)) {
            // The press just taken reads as held: kept down past the last row, it walks nothing
            // in the menu.
            holdWhatIsDown();
            ++rowCursor;
            playMenuSound("menuselect3");
        }
        // Tested apart from the capture, so the eighth capture, which moves the cursor to 8, ends
        // the mode in the same step. An empty row list would end it too.
        if (rowCursor >= rowCount()) {
            setEditMode(BindingEditMode::Cooldown);
            editRepeatTimer = editRepeatDelay;
        }
        break;
    }
}

void BindingPageScene::draw(double frameSeconds) {
    (void)frameSeconds;
    if (!gameInstance)
        return;
    qel::gfx::SpriteBatch* b = gameInstance->beginScreenPass(qel::gfx::SpriteBatch::None);
    if (!b)
        return;
    gameInstance->drawColoredText(titleText, glm::vec2(200.0f, 24.0f), menucolor::White,
                                  menucolor::Shadow, qel::gfx::HorizontalAlign::Center,
                                  qel::gfx::VerticalAlign::Baseline);
    drawEntries();
    for (std::size_t i = 0; i < rowCount(); ++i) {
        const std::uint32_t color = rowHighlighted(i) ? menucolor::White : menucolor::AdjustIdle;
        gameInstance->drawColoredText(rowLabel(i), rowPos(i), color, menucolor::Shadow);
        // Leaving the binding out while the row waits shows which one is about to be replaced.
        if (!rowCapturing(i))
            drawRowBinding(i, color);
    }
    if (editMode == BindingEditMode::WaitForInput || editMode == BindingEditMode::EditAll)
        gameInstance->drawColoredText(promptText, glm::vec2(200.0f, 204.0f), menucolor::White,
                                      menucolor::Shadow, qel::gfx::HorizontalAlign::Center,
                                      qel::gfx::VerticalAlign::Baseline);
    b->end();
}

// ---- GamepadControlsScene ----

GamepadControlsScene::GamepadControlsScene()
    : BindingPageScene("CONTROLS_GAMEPAD_TITLE", "CONTROLS_GAMEPAD_BINDING") {
    const auto editSingle = [](TextEntry& e) {
        // The cast holds because these handlers are given only to entries of this page. The cursor
        // has to be reset because a finished EditAll leaves it past the last row.
        auto* page = static_cast<GamepadControlsScene*>(e.owner);
        page->rowCursor = 0;
        page->setEditMode(BindingEditMode::ChooseRow);
    };
    const auto editAll = [](TextEntry& e) {
        auto* page = static_cast<GamepadControlsScene*>(e.owner);
        page->rowCursor = 0;
        page->setEditMode(BindingEditMode::EditAll);
    };
    addEntry<TextEntry>("CONTROLS_EDIT_SINGLE", "EDIT SINGLE")->acceptHandler = editSingle;
    addEntry<TextEntry>("CONTROLS_EDIT_ALL", "EDIT ALL")->acceptHandler = editAll;
    addEntry<TextEntry>("CONTROLS_EDIT_LAYOUT", "LAYOUT")->acceptHandler = [](TextEntry& e) {
        if (e.owner && e.owner->manager)
            e.owner->manager->pushScene(std::make_shared<GamepadLayoutScene>());
    };
    addResetEntry(*this)->acceptHandler = [](TextEntry& e) {
        static_cast<GamepadControlsScene*>(e.owner)->resetBindings();
    };
    addPageBackEntry()->acceptHandler = closePage;
    // Has to follow the back entry, or the column would be centred for too few lines.
    placeEntries();

    rows.resize(kBindingRows);
    for (std::size_t i = 0; i < kBindingRows; ++i) {
        rows[i].label = localText(kBindingRowInfo[i].key);
        rows[i].action = kBindingRowInfo[i].action;
        rows[i].position = rowPosition(i);
        rows[i].glyphs = loadButtonGlyphs();
    }
    // Comes after the loop because rereadRows looks bindings up by each row's action, which is 0
    // until the loop has set it.
    rereadRows();
}

// Takes only the button code of a binding. A code without a column in the glyph sheet, such as -1,
// leaves the place beside the label blank.
void GamepadControlsScene::rereadRows() {
    const PlayerInput& pi = currentInput();
    for (GamepadBindingRow& row : rows)
        row.code = pi.padBindings[row.action].button;
}

bool GamepadControlsScene::captureRow(std::size_t row) {
    // The row is changed only when the capture succeeds, so a step without a press leaves the
    // shown binding as it was.
    int code = -1;
    if (!Input::instance().capturePadBinding(&code, rows[row].action))
        return false;
    rows[row].code = code;
    return true;
}

// While a pad is connected its cancel button can itself be the new binding, so it must not end the
// wait.
bool GamepadControlsScene::captureCancelled(bool menuCancel) const {
    // Without a connected pad the cancel can only come from the keyboard.
    return menuCancel && !currentInput().connected;
}

void GamepadControlsScene::drawRowBinding(std::size_t row, std::uint32_t color) {
    (void)color; // glyphs are drawn in their own colours
    const GamepadBindingRow& r = rows[row];
    // The glyph goes 70 px right of the label, at x = 300, and 2 px above the text position.
    drawButtonGlyph(r.glyphs.get(), r.code, currentInput().buttonLayout,
                    glm::vec2(r.position.x + 70.0f, r.position.y - 2.0f));
}

// ---- KeyboardControlsScene ----

KeyboardControlsScene::KeyboardControlsScene()
    : BindingPageScene("CONTROLS_KEYBOARD_TITLE", "CONTROLS_KEYBOARD_BINDING") {
    addEntry<TextEntry>("CONTROLS_EDIT_SINGLE", "BACK")->acceptHandler = [](TextEntry& e) {
        auto* page = static_cast<KeyboardControlsScene*>(e.owner);
        page->rowCursor = 0;
        page->setEditMode(BindingEditMode::ChooseRow);
    };
    addEntry<TextEntry>("CONTROLS_EDIT_ALL", "BACK")->acceptHandler = [](TextEntry& e) {
        auto* page = static_cast<KeyboardControlsScene*>(e.owner);
        page->rowCursor = 0;
        page->setEditMode(BindingEditMode::EditAll);
    };
    addResetEntry(*this)->acceptHandler = [](TextEntry& e) {
        static_cast<KeyboardControlsScene*>(e.owner)->resetBindings();
    };
    // Unlike the gamepad page, whose back entry only closes, this one runs onCancel before the
    // page starts to exit.
    addPageBackEntry()->acceptHandler = cancelAndClosePage;
    placeEntries();

    rows.resize(kBindingRows);
    for (std::size_t i = 0; i < kBindingRows; ++i) {
        rows[i].label = localText(kBindingRowInfo[i].key);
        rows[i].action = kBindingRowInfo[i].action;
        rows[i].position = rowPosition(i);
    }
    rereadRows();
}

// A scancode without a key gives an empty name, so an unbound row shows its label alone.
void KeyboardControlsScene::rereadRows() {
    const PlayerInput& pi = currentInput();
    for (KeyBindingRow& row : rows)
        row.setScancode(pi.keyBindings[row.action].scancode);
}

bool KeyboardControlsScene::captureRow(std::size_t row) {
    int scancode = 0;
    if (!Input::instance().captureKeyBinding(&scancode, rows[row].action))
        return false;
    rows[row].setScancode(scancode);
    return true;
}

// The menu's cancel is ignored because a key may have caused it, and that key may be the one to
// bind.
bool KeyboardControlsScene::captureCancelled(bool) const {
    // Every key is a binding to take, Escape too; a player who came here with a pad has only the
    // pad's cancel to leave by.
    const PlayerInput& pi = currentInput();
    // With the swap on, cancel sits on the pad's MenuAccept binding, matching the exchange in
    // handleInput.
    return padJustPressed(pi,
                          pi.swapConfirmCancel ? InputAction::MenuAccept : InputAction::MenuCancel);
}

void KeyboardControlsScene::drawRowBinding(std::size_t row, std::uint32_t color) {
    const KeyBindingRow& r = rows[row];
    // No check for the game object is needed because draw, which calls this, has already returned
    // without one.
    gameInstance->drawColoredText(r.shownName, glm::vec2(r.position.x + 70.0f, r.position.y), color,
                                  menucolor::Shadow);
}
