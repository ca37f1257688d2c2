// List menus: a MenuScene owns an ordered list of entries, moves a selection through them with
// key repeat and forwards left, right and accept presses to the selected entry. A page derives
// from MenuScene, appends its entries in its constructor, places them in its update and overrides
// the four menu hooks where it needs them.
#pragma once

#include "engine/scene.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class MenuScene;
struct PlayerInput;

// Colours of the entries (ARGB).
namespace menucolor {
inline constexpr std::uint32_t White = 0xFFFFFFFF;
inline constexpr std::uint32_t Shadow = 0xFF191414;
inline constexpr std::uint32_t SelectedDisabled = 0xFFC37100;
inline constexpr std::uint32_t Idle = 0xFF797979;
inline constexpr std::uint32_t IdleDisabled = 0xFF794100;
inline constexpr std::uint32_t AdjustIdle = 0xFF808080;
} // namespace menucolor

// Plays one of the menu sounds ("menuselect2", "menuinvalid", ...) on the menu bus at full volume.
void playMenuSound(std::string_view name);

// The interface the menu drives. Position and the enabled flag live here so that a page can lay
// out and switch any entry through the menu's list.
class MenuEntryBase {
public:
    MenuEntryBase() = default;
    MenuEntryBase(const MenuEntryBase&) = delete;
    MenuEntryBase& operator=(const MenuEntryBase&) = delete;
    virtual ~MenuEntryBase();

    virtual void update(double dt, bool selected);
    virtual void draw();
    virtual void refresh() = 0;
    virtual void onRight() = 0;
    virtual void onLeft() = 0;
    virtual void onAccept() = 0;

    // Top-left of the entry's text in the 400x224 view; set by the page, as a rule in its update.
    glm::vec2 position{0.0f, 0.0f};
    // A disabled entry runs no right, left or accept handler and refuses accept with a sound.
    bool enabled = true;
    // 0..1 emphasis that some entries move towards 1 while selected.
    double highlight = 0.0;
    double highlightSpeed = 1.0;
};

// Holds the four handlers; each is called with the concrete entry.
template <class T, class Owner = MenuScene>
class MenuEntry : public MenuEntryBase {
public:
    using Handler = std::function<void(T&)>;

    explicit MenuEntry(Owner* owner) : owner(owner) {}

    void refresh() override {
        if (refreshHandler)
            refreshHandler(self());
    }
    void onRight() override {
        if (enabled && rightHandler)
            rightHandler(self());
    }
    void onLeft() override {
        if (enabled && leftHandler)
            leftHandler(self());
    }
    void onAccept() override {
        if (enabled && acceptHandler)
            acceptHandler(self());
    }

    // Declared in this order so that destruction runs accept, left, right, refresh.
    Handler refreshHandler;
    Handler rightHandler;
    Handler leftHandler;
    Handler acceptHandler;
    Owner* owner;

protected:
    T& self() { return static_cast<T&>(*this); }
};

// One localised line.
class TextEntry : public MenuEntry<TextEntry> {
public:
    TextEntry(MenuScene* owner, std::uint32_t color, std::uint32_t shadowColor,
              std::string_view key, std::string_view defaultText,
              std::string_view disabledText = "DISABLED");
    // White on the usual shadow.
    TextEntry(MenuScene* owner, std::string_view key, std::string_view defaultText)
        : TextEntry(owner, menucolor::White, menucolor::Shadow, key, defaultText) {}

    void update(double dt, bool selected) override;
    void draw() override;

    std::string_view key;
    // The drawn text: the key's text in the current language, re-read on refresh.
    std::string_view text;
    // English text written where the entry is made; never drawn.
    std::string_view defaultText;
    std::string buffer;
    std::string_view disabledText;
    std::string buffer2;
    std::uint32_t color;
    std::uint32_t shadowColor;
};

// The colour of a plain text line by selection and enabled state.
std::uint32_t textEntryColor(bool selected, bool enabled);

// One plain line given by its page (no localisation).
class StringEntry : public MenuEntry<StringEntry> {
public:
    StringEntry(MenuScene* owner, std::uint32_t color, std::uint32_t shadowColor, std::string text);
    StringEntry(MenuScene* owner, std::string text)
        : StringEntry(owner, menucolor::White, menucolor::Shadow, std::move(text)) {}

    void update(double dt, bool selected) override;
    void draw() override;

    // Owned so that a page may hand over a text it builds on the fly.
    std::string text;
    std::uint32_t color;
    std::uint32_t shadowColor;
};

// A labelled number stepped by left and right: "LABEL: 50".
class AdjustIntEntry : public MenuEntry<AdjustIntEntry> {
public:
    AdjustIntEntry(MenuScene* owner, std::uint32_t color, std::uint32_t shadowColor,
                   std::string_view key, std::string_view defaultText);
    AdjustIntEntry(MenuScene* owner, std::string_view key, std::string_view defaultText)
        : AdjustIntEntry(owner, menucolor::White, menucolor::Shadow, key, defaultText) {}

    void update(double dt, bool selected) override;
    void draw() override;
    // value = getter() when there is one, then the refresh handler.
    void refresh() override;
    void onRight() override;
    void onLeft() override;

    // Displayed text = label + ": " + name (for pages that name their values).
    void setValueText(std::string_view name);

    std::function<int()> getter;
    std::function<void(int)> setter;
    std::int32_t minimum = 0;
    std::int32_t maximum = 100;
    std::int32_t step = 5;
    std::int32_t value = 0;
    bool wrap = false;
    std::string_view key;
    std::string displayText;
    std::string_view defaultText;
    std::string buffer;
    std::string_view disabledText = "DISABLED";
    std::string buffer2;
    std::uint32_t color;
    std::uint32_t shadowColor;
};

// A labelled on/off value: right switches on, left switches off; with wrap either toggles.
class AdjustBoolEntry : public MenuEntry<AdjustBoolEntry> {
public:
    AdjustBoolEntry(MenuScene* owner, std::uint32_t color, std::uint32_t shadowColor,
                    std::string_view key, std::string_view defaultText,
                    std::string_view disabledText, std::string_view onKey, std::string_view offKey);
    AdjustBoolEntry(MenuScene* owner, std::string_view key, std::string_view defaultText,
                    std::string_view disabledText = "DISABLED",
                    std::string_view onKey = "OPTION_SETTING_YES",
                    std::string_view offKey = "OPTION_SETTING_NO")
        : AdjustBoolEntry(owner, menucolor::White, menucolor::Shadow, key, defaultText,
                          disabledText, onKey, offKey) {}

    void update(double dt, bool selected) override;
    void draw() override;
    void refresh() override;
    void onRight() override;
    void onLeft() override;

    std::function<int()> getter;
    std::function<void(int)> setter;
    bool value = true;
    bool wrap = false;
    std::string_view key;
    std::string displayText;
    std::string_view defaultText;
    std::string buffer;
    std::string_view disabledText;
    std::string buffer2;
    std::string_view onKey;
    std::string_view offKey;
    std::uint32_t color;
    std::uint32_t shadowColor;
};

class MenuScene : public qel::Scene {
public:
    enum Navigate : std::int32_t { Previous = 0, Next = 1, Right = 2, Left = 3 };

    MenuScene();
    ~MenuScene() override;

    // Cancel, accept, and selection moves with key repeat, for the menu's player.
    void handleInput(double dt) override;
    // Scene fades, the language check, then every entry's update.
    void update(double dt, bool otherHasFocus, bool covered) override;
    // Every entry in order, nothing else (no pass is begun here).
    void draw(double frameSeconds) override;
    // Refreshes every entry, so texts and values are current on each push.
    void enter() override;

    virtual void onLanguageChanged();
    // Called before the selected entry's accept.
    virtual void onEntryAccepted();
    // Every selection step and every left or right press that reaches an entry.
    virtual void onNavigate(std::int32_t direction);
    // Called when cancel closes the menu.
    virtual void onCancel();

    // Makes an entry with this menu as its owner, appends it and returns it; the menu keeps it.
    // addEntry<TextEntry>(key, defaultText) gives a white line with the usual shadow.
    template <class E = TextEntry, class... Args>
    E* addEntry(Args&&... args) {
        return appendEntry(std::make_unique<E>(this, std::forward<Args>(args)...));
    }
    // Appends an entry made elsewhere.
    template <class E>
    E* appendEntry(std::unique_ptr<E> entry) {
        E* raw = entry.get();
        entries.push_back(std::move(entry));
        return raw;
    }
    // Fixed text entries that many pages share; none carries a handler.
    TextEntry* addBackEntry();        // "BACK", "BACK TO MAIN MENU"
    TextEntry* addPageBackEntry();    // "BACK", "BACK" (option and binding pages)
    TextEntry* addConfirmEntry();     // "OK", "CONFIRM WARNING"
    TextEntry* addExitOptionsEntry(); // "BACK", "EXIT OPTIONS"
    TextEntry* addNewGameEntry();     // "MAINMENU_PLAY", "THE BEGINNING OF THE ZARNOK SAGA"

    // Refreshes every entry in order.
    void refreshEntries();
    // Draws every entry in order.
    void drawEntries();

    // Moving past the last entry selects the first and before the first the last.
    bool wrap = false;
    bool cancelAllowed = true;
    // 0 a vertical list, 1 a horizontal row; any other value ignores direction presses.
    std::int32_t layout = 0;
    // Index of the PlayerInput record the menu reads.
    std::uint8_t player = 0;
    // Current language of the text table when last checked.
    std::uint32_t language = 0;
    std::uint32_t selected = 0;
    bool repeatHeld = false;
    double repeatDelay = 0.4;
    double repeatInterval = 0.1;
    double repeatTimer = 0.0;
    std::vector<std::unique_ptr<MenuEntryBase>> entries;
    // Action bits (keys, buttons, triggers and stick directions alike) that were down when the
    // focus last came to the menu: they read as up until let go, so whatever is held into a menu
    // does nothing and starts no repeat. The focus comes when the menu opens, when the scene
    // above it closes, when the window comes back, and when a mode of the page's own (a binding
    // page's row choice or capture) hands the input over.
    std::uint64_t heldOnFocus = 0;
    // The menu had the focus at its last input step or update.
    bool hadFocus = false;

protected:
    // The menu player's record.
    const PlayerInput& menuInput() const;
    // The focus comes to the menu in the middle of a step (the menu opens, or a mode of the
    // page's own takes or gives back the input): whatever is down now reads as held until let
    // go, and the selection repeat starts afresh.
    void holdWhatIsDown();
    // Takes note of a focus that came between steps (the scene above closed, the window came
    // back): what was down then and still is reads as held. Then lets go of held bits that are
    // up. The input handlers call it first; the update calls it too, as a menu that comes back
    // while it fades in runs no input in that step.
    void followHeldBits();
    // The menu player's action bits of this step, less those held since the menu took the focus.
    std::uint64_t menuBits() const;
    // Input::justPressed for the bits menuBits gives.
    bool menuJustPressed(std::uint64_t mask) const;
};

// A page whose entries form one list that shows a few rows at a time and scrolls with the
// selection: rows 14 px apart from the first row's place, an arrow above while rows lie above
// the view and one below while rows lie below it.
class ScrollingMenuScene : public MenuScene {
public:
    struct ListLayout {
        std::uint32_t visibleRows = 1;
        glm::vec2 firstRow{0.0f, 0.0f};
        float upArrowY = 0.0f;
        float downArrowY = 0.0f;
    };
    static constexpr float kRowHeight = 14.0f;
    static constexpr float kArrowX = 200.0f;

    explicit ScrollingMenuScene(ListLayout layout) : listLayout(layout) {}

    // Keeps the selection inside the visible rows.
    void onNavigate(std::int32_t direction) override;
    // The menu's update, then every entry placed by its row relative to the scroll.
    void update(double dt, bool otherHasFocus, bool covered) override;
    // The visible entries and the arrows, into the screen pass the page has begun.
    void drawList();

    ListLayout listLayout;
    // Index of the first visible entry.
    std::uint32_t scroll = 0;
};

// Sets the exiting flag of the scene an entry belongs to.
inline void closeMenu(MenuScene& menu) {
    menu.exiting = true;
}
