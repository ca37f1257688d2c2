/*
 * Drives list menus and their entries. In each input step one player's action bits are first
 * stripped of those still held from before the menu had the focus, then read as a cancel, an
 * accept or a paced direction press, in that order. Directions either move the selection or step
 * the selected entry, which stores its new value, hands it to the page's setter and rebuilds its
 * shown text. Updates recolour entries by selection, and drawing only reads what updates and
 * refreshes left behind.
 */
#include "frontend/menu_scene.h"

#include "engine/audio.h"
#include "engine/input.h"
#include "game/qorva.h"

#include <algorithm>
#include <string>

namespace {

std::string_view localText(std::string_view key) {
    return gameInstance ? gameInstance->text(key) : L10N::missingKey;
}

// Gives 0 while there is no game or text table, so menus can be built and updated without either.
std::uint32_t currentLanguage() {
    return (gameInstance && gameInstance->l10n) ? gameInstance->l10n->currentLanguage : 0;
}

void drawEntryText(std::string_view text, glm::vec2 position, std::uint32_t color,
                   std::uint32_t shadowColor) {
    if (gameInstance)
        gameInstance->drawColoredText(text, position, color, shadowColor);
}

} // namespace

void playMenuSound(std::string_view name) {
    if (gameInstance)
        gameInstance->playSound(std::string(name), AudioBus::Interface, 1.0f);
}

// ---- entries ----

MenuEntryBase::~MenuEntryBase() = default;

void MenuEntryBase::update(double dt, bool selected) {
    (void)dt;
    (void)selected;
}

void MenuEntryBase::draw() {}

std::uint32_t textEntryColor(bool selected, bool enabled) {
    if (selected)
        return enabled ? menucolor::White : menucolor::SelectedDisabled;
    return enabled ? menucolor::Idle : menucolor::IdleDisabled;
}

TextEntry::TextEntry(MenuScene* owner, std::uint32_t color, std::uint32_t shadowColor,
                     std::string_view key, std::string_view defaultText,
                     std::string_view disabledText)
    : MenuEntry(owner), key(key), text(localText(key)), defaultText(defaultText),
      disabledText(disabledText), color(color), shadowColor(shadowColor) {
    // The text is a view fetched once, so it follows a language change only when this handler runs
    // again.
    refreshHandler = [](TextEntry& e) { e.text = localText(e.key); };
}

void TextEntry::update(double dt, bool selected) {
    (void)dt;
    // Set anew on each update, so the colour given to the constructor lasts only until the first
    // one.
    color = textEntryColor(selected, enabled);
}

void TextEntry::draw() {
    drawEntryText(text, position, color, shadowColor);
}

StringEntry::StringEntry(MenuScene* owner, std::uint32_t color, std::uint32_t shadowColor,
                         std::string text)
    : MenuEntry(owner), text(std::move(text)), color(color), shadowColor(shadowColor) {}

void StringEntry::update(double dt, bool selected) {
    (void)dt;
    color = textEntryColor(selected, enabled);
}

void StringEntry::draw() {
    drawEntryText(text, position, color, shadowColor);
}

AdjustIntEntry::AdjustIntEntry(MenuScene* owner, std::uint32_t color, std::uint32_t shadowColor,
                               std::string_view key, std::string_view defaultText)
    : MenuEntry(owner), key(key), defaultText(defaultText), color(color), shadowColor(shadowColor) {
    // displayText starts empty, so the entry shows nothing until its first refresh or a
    // setValueText call.
    refreshHandler = [](AdjustIntEntry& e) {
        e.displayText = std::string(localText(e.key)) + ": " + std::to_string(e.value);
    };
}

void AdjustIntEntry::update(double dt, bool selected) {
    (void)dt;
    color = selected ? menucolor::White : menucolor::AdjustIdle;
}

void AdjustIntEntry::draw() {
    drawEntryText(displayText, position, color, shadowColor);
}

void AdjustIntEntry::refresh() {
    // The getter runs before the handler so that the text is built from the current setting;
    // without one the last stored value stays.
    if (getter)
        value = getter();
    MenuEntry::refresh();
}

// Lasts only until the default refresh handler runs again and writes the number back, so a page
// that names its values should call this from its own refresh handler.
void AdjustIntEntry::setValueText(std::string_view name) {
    displayText = std::string(localText(key)) + ": " + std::string(name);
}

void AdjustIntEntry::onRight() {
    // At the top without wrap the press ends here, with no setter call, sound or right handler.
    if (value >= maximum && !wrap)
        return;
    // Widened so that a step near the int limits cannot overflow.
    const long long next = static_cast<long long>(value) + step;
    // An overshoot lands exactly on a limit and the remainder is dropped: with maximum 100 and
    // step 5, 98 gives 103 and so becomes 100, or minimum when wrapping.
    if (next > maximum)
        value = wrap ? minimum : maximum;
    else
        value = static_cast<std::int32_t>(next);
    if (setter)
        setter(value);
    // The base refresh rebuilds the text without running the getter again. It comes after the
    // setter, so a refresh handler that reads the setting finds it already stored.
    MenuEntry::refresh();
    playMenuSound("menuselect4");
    MenuEntry::onRight();
}

void AdjustIntEntry::onLeft() {
    if (value <= minimum && !wrap)
        return;
    const long long next = static_cast<long long>(value) - step;
    // Mirror of onRight: with minimum 0 and step 5, 3 gives -2 and so becomes 0, or maximum when
    // wrapping.
    if (next < minimum)
        value = wrap ? maximum : minimum;
    else
        value = static_cast<std::int32_t>(next);
    if (setter)
        setter(value);
    MenuEntry::refresh();
    playMenuSound("menuselect3");
    MenuEntry::onLeft();
}

AdjustBoolEntry::AdjustBoolEntry(MenuScene* owner, std::uint32_t color, std::uint32_t shadowColor,
                                 std::string_view key, std::string_view defaultText,
                                 std::string_view disabledText, std::string_view onKey,
                                 std::string_view offKey)
    : MenuEntry(owner), key(key), defaultText(defaultText), disabledText(disabledText),
      onKey(onKey), offKey(offKey), color(color), shadowColor(shadowColor) {
    refreshHandler = [](AdjustBoolEntry& e) {
        e.displayText = std::string(localText(e.key)) + ": " +
                        std::string(localText(e.value ? e.onKey : e.offKey));
    };
}

void AdjustBoolEntry::update(double dt, bool selected) {
    (void)dt;
    color = selected ? menucolor::White : menucolor::AdjustIdle;
}

void AdjustBoolEntry::draw() {
    drawEntryText(displayText, position, color, shadowColor);
}

void AdjustBoolEntry::refresh() {
    // The getter returns an int, and anything but 0 counts as on.
    if (getter)
        value = getter() != 0;
    MenuEntry::refresh();
}

void AdjustBoolEntry::onRight() {
    // Without wrap only an off value gets past this, so the toggle below can only switch on;
    // onLeft mirrors it.
    if (value && !wrap)
        return;
    value = !value;
    if (setter)
        setter(value ? 1 : 0);
    MenuEntry::refresh();
    playMenuSound("menuselect4");
    MenuEntry::onRight();
}

void AdjustBoolEntry::onLeft() {
    if (!value && !wrap)
        return;
    value = !value;
    if (setter)
        setter(value ? 1 : 0);
    MenuEntry::refresh();
    playMenuSound("menuselect3");
    MenuEntry::onLeft();
}

// ---- menu ----

MenuScene::MenuScene() : language(currentLanguage()) {}

MenuScene::~MenuScene() = default;

const PlayerInput& MenuScene::menuInput() const {
    // A player index beyond the records reads record 0 instead of running off the array.
    return Input::instance().players[player < Input::kPlayers ? player : 0];
}

void MenuScene::holdWhatIsDown() {
    heldOnFocus = menuInput().current;
    hadFocus = true;
    repeatHeld = false;
    repeatTimer = 0.0;
}

void MenuScene::followHeldBits() {
    const PlayerInput& pi = menuInput();
    // What went down in this very step is a press made with the menu in front; what was down
    // before belongs to the scene that had the focus then.
    if (!hadFocus) {
        holdWhatIsDown();
        // Keeps only bits that were already down one step ago. With current 0b11 and previous
        // 0b01, 0b01 stays held and 0b10 counts as a fresh press.
        heldOnFocus &= pi.previous;
    }
    // A bit leaves the held set once it is up and is not put back by this line, so the next press
    // of it works normally.
    heldOnFocus &= pi.current;
}

std::uint64_t MenuScene::menuBits() const {
    return menuInput().current & ~heldOnFocus;
}

bool MenuScene::menuJustPressed(std::uint64_t mask) const {
    // The previous step is checked unfiltered: if any bit of the mask was down then, this is not a
    // new press.
    return (menuBits() & mask) != 0 && (menuInput().previous & mask) == 0;
}

void MenuScene::handleInput(double dt) {
    followHeldBits();
    const PlayerInput& pi = menuInput();
    const std::uint64_t bits = menuBits();

    const std::uint64_t acceptBit = actionMask(InputAction::MenuAccept);
    const std::uint64_t cancelBit = actionMask(InputAction::MenuCancel);
    const std::uint64_t cancelMask = pi.swapConfirmCancel ? acceptBit : cancelBit;
    const std::uint64_t acceptMask = pi.swapConfirmCancel ? cancelBit : acceptBit;

    // Comes before the empty check so that a menu without entries can still be closed.
    if (cancelAllowed && menuJustPressed(cancelMask)) {
        onCancel();
        exiting = true;
        return;
    }
    if (entries.empty())
        return;

    const bool up = (bits & actionMask(InputAction::MenuUp)) != 0;
    const bool down = (bits & actionMask(InputAction::MenuDown)) != 0;
    const bool right = (bits & actionMask(InputAction::MenuRight)) != 0;
    const bool left = (bits & actionMask(InputAction::MenuLeft)) != 0;
    const bool accept = menuJustPressed(acceptMask);
    const bool start = menuJustPressed(actionMask(InputAction::MenuStart));

    // Letting go of all directions resets the repeat, so the next press acts at once instead of
    // waiting out the old timer.
    if (!up && !down && !right && !left) {
        repeatTimer = 0.0;
        repeatHeld = false;
    }

    // A page may have removed entries since the selection was made.
    if (selected >= entries.size())
        selected = static_cast<std::uint32_t>(entries.size() - 1);

    if (accept || start) {
        if (entries[selected]->enabled) {
            onEntryAccepted();
            // The hook may have changed the list; re-check before touching the entry.
            if (selected < entries.size())
                entries[selected]->onAccept();
        } else {
            playMenuSound("menuinvalid");
        }
        return;
    }

    Navigate action;
    // When several directions are down the first match wins, here up, down, left, then right.
    if (layout == 0) {
        if (up)
            action = Previous;
        else if (down)
            action = Next;
        else if (left)
            action = Left;
        else if (right)
            action = Right;
        else
            return;
    } else if (layout == 1) {
        // In a row, left and right move the selection, so down and up take over as Left and Right
        // for changing the entry's value.
        if (left)
            action = Previous;
        else if (right)
            action = Next;
        else if (down)
            action = Left;
        else if (up)
            action = Right;
        else
            return;
    } else {
        return;
    }

    // The first step of a press falls through and acts at once. With the default times a held
    // direction then acts again after about 0.4 s and about every 0.1 s from there, at most once
    // per call.
    if (!repeatHeld) {
        repeatTimer = repeatDelay;
        repeatHeld = true;
    } else {
        repeatTimer -= dt;
        if (repeatTimer > 0.0)
            return;
        repeatTimer = repeatInterval;
    }

    // The list cannot be empty here, as that case returned earlier, so the subtraction does not
    // wrap round.
    const std::uint32_t last = static_cast<std::uint32_t>(entries.size() - 1);
    switch (action) {
    case Previous:
        // The hook runs after the index has changed, so it sees the new selection; at the end of a
        // list without wrap it is not called.
        if (selected > 0) {
            --selected;
            onNavigate(Previous);
        } else if (wrap) {
            selected = last;
            onNavigate(Previous);
        }
        break;
    case Next:
        if (selected < last) {
            ++selected;
            onNavigate(Next);
        } else if (wrap) {
            selected = 0;
            onNavigate(Next);
        }
        break;
    case Right:
        // The hook runs before the entry and may shorten the list, hence the index check that
        // follows.
        onNavigate(Right);
        if (selected < entries.size())
            entries[selected]->onRight();
        break;
    case Left:
        onNavigate(Left);
        if (selected < entries.size())
            entries[selected]->onLeft();
        break;
    }
}

void MenuScene::update(double dt, bool otherHasFocus, bool covered) {
    qel::Scene::update(dt, otherHasFocus, covered);
    // A menu under another takes the focus back with whatever is down then, though it may not
    // run its input until it has faded in; bits let go meanwhile are free again.
    if (otherHasFocus)
        hadFocus = false;
    else
        followHeldBits();
    const std::uint32_t now = currentLanguage();
    if (now != language) {
        language = now;
        onLanguageChanged();
    }
    // Without the focus no entry counts as selected, so a covered menu shows its lines in their
    // idle colours.
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i]->update(dt, !otherHasFocus && i == selected);
}

void MenuScene::draw(double frameSeconds) {
    (void)frameSeconds;
    drawEntries();
}

void MenuScene::enter() {
    refreshEntries();
    // Whatever is down as the menu opens was pressed before it.
    holdWhatIsDown();
}

// Empty by default: a page whose texts should change while it is open has to refresh its entries
// here.
void MenuScene::onLanguageChanged() {}
void MenuScene::onEntryAccepted() {}
void MenuScene::onNavigate(std::int32_t direction) {
    (void)direction;
}
void MenuScene::onCancel() {}

void ScrollingMenuScene::onNavigate(std::int32_t direction) {
    if (direction != Previous && direction != Next)
        return;
    // Scrolls just far enough to show the selection. With 5 visible rows and scroll 0, selecting
    // row 5 gives scroll 1; wrapping on to row 9 gives scroll 5, and wrapping back to row 0 gives
    // 0.
    if (selected < scroll)
        scroll = selected;
    else if (selected >= scroll + listLayout.visibleRows)
        scroll = selected - listLayout.visibleRows + 1;
}

void ScrollingMenuScene::update(double dt, bool otherHasFocus, bool covered) {
    MenuScene::update(dt, otherHasFocus, covered);
    // Both indexes become floats before the subtraction, so rows above the view get negative
    // offsets instead of a wrapped unsigned value: row 1 with scroll 3 sits 28 px above the first
    // row.
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i]->position = {listLayout.firstRow.x,
                                listLayout.firstRow.y + kRowHeight * (static_cast<float>(i) -
                                                                      static_cast<float>(scroll))};
}

void ScrollingMenuScene::drawList() {
    // Capped at the list's end, so a short list or a scroll past the end draws fewer rows or none.
    const std::size_t end = std::min<std::size_t>(scroll + listLayout.visibleRows, entries.size());
    for (std::size_t i = scroll; i < end; ++i)
        entries[i]->draw();
    if (!gameInstance)
        return;
    if (scroll > 0)
        gameInstance->drawText("\u2191", {kArrowX, listLayout.upArrowY}, menucolor::White,
                               qel::gfx::HorizontalAlign::Left, qel::gfx::VerticalAlign::Middle);
    if (scroll + listLayout.visibleRows < entries.size())
        gameInstance->drawText("\u2193", {kArrowX, listLayout.downArrowY}, menucolor::White,
                               qel::gfx::HorizontalAlign::Left, qel::gfx::VerticalAlign::Middle);
}

void MenuScene::refreshEntries() {
    for (const std::unique_ptr<MenuEntryBase>& entry : entries)
        entry->refresh();
}

void MenuScene::drawEntries() {
    for (const std::unique_ptr<MenuEntryBase>& entry : entries)
        entry->draw();
}

// The returned pointer stays owned by the menu's list; the page sets the accept handler through
// it. The key decides the drawn text, so the three BACK entries look alike and differ only in
// their default text.
TextEntry* MenuScene::addBackEntry() {
    return addEntry<TextEntry>("BACK", "BACK TO MAIN MENU");
}

TextEntry* MenuScene::addPageBackEntry() {
    return addEntry<TextEntry>("BACK", "BACK");
}

TextEntry* MenuScene::addConfirmEntry() {
    return addEntry<TextEntry>("OK", "CONFIRM WARNING");
}

TextEntry* MenuScene::addExitOptionsEntry() {
    return addEntry<TextEntry>("BACK", "EXIT OPTIONS");
}

TextEntry* MenuScene::addNewGameEntry() {
    return addEntry<TextEntry>("MAINMENU_PLAY", "THE BEGINNING OF THE ZARNOK SAGA");
}
