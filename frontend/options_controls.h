// The control pages of the options: the controls hub with the confirm/cancel swap, the gamepad
// and keyboard binding pages, the gamepad layout page and the entries that draw button glyphs.
//
// Button glyphs come from "images/buttons.png": 17x17 cells, the column is the button code
// (0..14 SDL controller buttons, 15 left trigger, 16 right trigger), the row the button layout.
#pragma once

#include "engine/content.h"
#include "engine/gfx/sprite_batch.h"
#include "engine/gfx/texture.h"
#include "frontend/menu_scene.h"
#include "frontend/option_page.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// ---- button glyphs ----

inline constexpr int kGlyphSize = 17;
inline constexpr int kGlyphCodes = 17; // columns of the sheet

// The glyph sheet through the game's content manager, nearest-filtered on every (re)load. Empty
// without a game object.
qel::ContentHandle<qel::gfx::Texture2D> loadButtonGlyphs();
// The sheet cell of a button code in a layout row; none for a code that has no column (a binding
// a settings file left at -1, say), so nothing is drawn for it.
std::optional<qel::gfx::SourceRect> buttonGlyphSource(int code, int layout);
// Queues one glyph at its natural size in the current pass of the game's batch.
void drawButtonGlyph(const qel::gfx::Texture2D* sheet, int code, int layout, glm::vec2 position,
                     std::uint32_t color = 0xFFFFFFFF);

// A miniature controller in one layout's glyphs; the gamepad layout page lists three.
class LayoutEntry : public MenuEntry<LayoutEntry> {
public:
    LayoutEntry(MenuScene* owner, std::int32_t layoutIndex);
    ~LayoutEntry() override;

    // White when selected, grey otherwise.
    void update(double dt, bool selected) override;
    void draw() override;

    std::uint32_t color = 0xFFFFFFFF;
    std::int32_t layoutIndex;
    qel::ContentHandle<qel::gfx::Texture2D> glyphs;
};

// A text line followed by the glyphs of the buttons that now confirm and cancel, "A / B".
class ConfirmCancelEntry : public TextEntry {
public:
    ConfirmCancelEntry(MenuScene* owner, std::string_view key, std::string_view defaultText,
                       std::string_view disabledText);
    ~ConfirmCancelEntry() override;

    // White on the usual shadow, the sheet taken and the text measured once.
    static std::unique_ptr<ConfirmCancelEntry> make(MenuScene* owner, std::string_view key,
                                                    std::string_view defaultText,
                                                    std::string_view disabledText);

    void draw() override;
    // Where the first glyph goes: 100 px after the line's start, or 10 px after the text when
    // that is further right.
    float glyphX() const;

    qel::ContentHandle<qel::gfx::Texture2D> glyphs;
    float textWidth = 0.0f;
};

// ---- gamepad layout page ----

// Picks which of the three button layouts the glyphs show. Choosing one stores it, records that
// the controller has been set up ("controller_init") and saves the settings at once; cancel
// changes and saves nothing.
class GamepadLayoutScene : public MenuScene {
public:
    GamepadLayoutScene();

    // MenuScene's update, then the three controllers placed in a column at x = 140.
    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameSeconds) override;
    void onEntryAccepted() override;
    void onNavigate(std::int32_t direction) override;

    std::string_view titleText;
    std::string_view instructionsText;
};

// ---- controls hub ----

// Leads to the two binding pages and holds the confirm/cancel swap line.
class ControlsOptionsScene : public BasicOptionsScene {
public:
    ControlsOptionsScene();
};

// Inverts player 0's confirm/cancel swap with the selection sound (left and right alike).
void toggleConfirmCancelSwap();

// ---- binding pages ----

enum class BindingEditMode : std::int32_t {
    Menu = 0,         // the menu entries have the input
    Cooldown = 1,     // editing just ended; the menu gets the input back after the repeat timer
    ChooseRow = 2,    // up and down move the row cursor; accept or start begins a capture
    WaitForInput = 3, // waiting for a new button or key for the row under the cursor
    EditAll = 4,      // capturing every row in turn
};

// The eight rebindable play actions, in row order, with their label keys.
struct BindingRowInfo {
    std::int32_t action;
    std::string_view key;
};
inline constexpr std::size_t kBindingRows = 8;
extern const BindingRowInfo kBindingRowInfo[kBindingRows];

struct GamepadBindingRow {
    std::string_view label;
    glm::vec2 position{0.0f, 0.0f};
    std::int32_t action = 0;
    std::int32_t code = -1; // the bound button code
    qel::ContentHandle<qel::gfx::Texture2D> glyphs;
};

struct KeyBindingRow {
    std::string_view label;
    glm::vec2 position{0.0f, 0.0f};
    std::int32_t action = 0;
    std::string_view keyName; // SDL's name of the bound key ("" for none)
    char shownName[50] = {};  // keyName in capitals, at most 49 bytes

    // Reads the key name of a scancode and makes its capitalised copy.
    void setScancode(int scancode);
};

// What the two binding pages share: the menu on the left, eight rows on the right, and the edit
// state machine that takes the input over from the menu while rows are captured.
class BindingPageScene : public MenuScene {
public:
    void handleInput(double dt) override;
    void draw(double frameSeconds) override;

    // Default bindings for player 0, then every row re-reads its binding; the mode stays.
    void resetBindings();
    // Every row re-reads its binding from the current player's record.
    virtual void rereadRows() = 0;
    // Whether row i is drawn highlighted / without its binding (being captured).
    bool rowHighlighted(std::size_t row) const;
    bool rowCapturing(std::size_t row) const;
    // Switches the edit mode. The input passes between the menu, the row choice and the capture
    // as the focus passes between pages: whatever is down at the switch reads as held until let
    // go, and the row repeat starts afresh.
    void setEditMode(BindingEditMode mode);

    BindingEditMode editMode = BindingEditMode::Menu;
    std::uint32_t rowCursor = 0;
    bool editRepeatHeld = false;
    double editRepeatDelay = 0.4;
    double editRepeatInterval = 0.1;
    double editRepeatTimer = 0.0;
    std::string_view titleText;
    std::string_view promptText;

protected:
    BindingPageScene(std::string_view titleKey, std::string_view promptKey);

    // Places the menu entries once: x = 60, 12 px per line centred on y = 112.
    void placeEntries();
    // Row i of eight at x = 230, 18 px per row centred on y = 112.
    static glm::vec2 rowPosition(std::size_t row);

    // The capture for one row; true when a new binding was taken (and the row shows it).
    virtual bool captureRow(std::size_t row) = 0;
    // Whether a waiting capture ends without a new binding in this step (`menuCancel`: the menu's
    // cancel went down). Only a cancel the capture cannot read itself ends it, so that a page can
    // always be left from whatever device reached it.
    virtual bool captureCancelled(bool menuCancel) const {
        (void)menuCancel;
        return false;
    }
    virtual std::size_t rowCount() const = 0;
    virtual std::string_view rowLabel(std::size_t row) const = 0;
    virtual glm::vec2 rowPos(std::size_t row) const = 0;
    // The row's binding, drawn beside its label in the label's colour.
    virtual void drawRowBinding(std::size_t row, std::uint32_t color) = 0;

private:
    // The ChooseRow repeat: true when a held direction moves the cursor in this step.
    bool repeatGate(double dt);
};

// Appends the "CONTROLS_RESET" line of a binding page.
TextEntry* addResetEntry(MenuScene& page);

class GamepadControlsScene : public BindingPageScene {
public:
    GamepadControlsScene();

    void rereadRows() override;

    std::vector<GamepadBindingRow> rows;

protected:
    bool captureRow(std::size_t row) override;
    bool captureCancelled(bool menuCancel) const override;
    std::size_t rowCount() const override { return rows.size(); }
    std::string_view rowLabel(std::size_t row) const override { return rows[row].label; }
    glm::vec2 rowPos(std::size_t row) const override { return rows[row].position; }
    void drawRowBinding(std::size_t row, std::uint32_t color) override;
};

class KeyboardControlsScene : public BindingPageScene {
public:
    KeyboardControlsScene();

    void rereadRows() override;

    std::vector<KeyBindingRow> rows;

protected:
    bool captureRow(std::size_t row) override;
    bool captureCancelled(bool menuCancel) const override;
    std::size_t rowCount() const override { return rows.size(); }
    std::string_view rowLabel(std::size_t row) const override { return rows[row].label; }
    glm::vec2 rowPos(std::size_t row) const override { return rows[row].position; }
    void drawRowBinding(std::size_t row, std::uint32_t color) override;
};
