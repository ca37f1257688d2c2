// The input manager: turns the SDL keyboard state and up to four game controllers into per-player
// sets of 64 action bits once per fixed step. Consumers read actions only: the bits of this step,
// of the previous step, the edge between them (Input::justPressed) and a short press history.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qel {
class Game;
}

// Index of an action bit. Actions 0, 20, 21, 22 and 26 have default bindings but no name; they
// are polled like the others.
enum class InputAction : std::uint8_t {
    Up = 1,
    Down = 2,
    Right = 3,
    Left = 4,
    Jump = 5,
    Attack = 6,
    Shoot = 7,
    Pause = 15,
    MenuUp = 16,
    MenuDown = 17,
    MenuRight = 18,
    MenuLeft = 19,
    MenuAccept = 23,
    MenuCancel = 24,
    MenuStart = 25,
};

// The bit of one action in a 64-bit action mask.
constexpr std::uint64_t actionMask(InputAction action) {
    return std::uint64_t{1} << static_cast<unsigned>(action);
}
constexpr std::uint64_t actionMask(int action) {
    return (action >= 0 && action < 64) ? std::uint64_t{1} << action : 0;
}

// Controller binding of one action.
struct PadBinding {
    // SDL controller button 0..14; -1 none. Capture also stores 15 (left trigger) and 16 (right
    // trigger), which never match a button and act through the axis.
    std::int32_t button = -1;
    // SDL controller axis 0..5; -1 none.
    std::int32_t axis = -1;
    // +1 fires above the dead zone, -1 below minus the dead zone, 0 never.
    std::int8_t direction = 0;

    bool operator==(const PadBinding&) const = default;
};

// Keyboard binding of one action.
struct KeyBinding {
    std::int32_t scancode = 0; // SDL scancode; 0 none
    std::int32_t unused = 0;   // always 0

    bool operator==(const KeyBinding&) const = default;
};

// One player's input record.
struct PlayerInput {
    static constexpr int kActions = 64;
    static constexpr int kButtons = 15; // SDL controller buttons A..d-pad right
    static constexpr int kAxes = 6;     // left x/y, right x/y, left/right trigger
    static constexpr int kHistory = 10;

    SDL_GameController* controller = nullptr; // null when none is assigned
    std::uint64_t current = 0;                // action bits of this step
    std::uint64_t previous = 0;               // action bits of the previous step
    std::uint64_t history[kHistory] = {};     // ring of the last ten recorded press masks
    PadBinding padBindings[kActions];
    KeyBinding keyBindings[kActions];
    std::int16_t axes[kAxes] = {};
    std::int16_t previousAxes[kAxes] = {};
    std::uint8_t buttons[kButtons] = {};
    std::uint8_t previousButtons[kButtons] = {};
    std::int8_t historyIndex = 0;   // slot the next recorded mask goes to; counts down
    std::uint8_t buttonLayout = 0;  // 0..2: which set of button glyphs prompts draw
    std::uint8_t stickMode = 0;     // 0..2: stored and saved, not read by the poll
    bool assigned = false;          // a controller was chosen; stays set after an unplug
    bool connected = false;         // the assigned controller is present
    bool swapConfirmCancel = false; // menus exchange MenuAccept and MenuCancel
    std::int32_t joystickId = -1;   // SDL instance id of the controller, -1 when none
    // Buttons (bit i = button i) that were down when the controller was taken: they read as up
    // until let go, so the press that takes a pad acts nowhere else.
    std::uint16_t takenButtons = 0;
    // The same for the axes: bit 2i is axis i below minus the dead zone, bit 2i+1 above it. Such
    // an axis reads 0 until it is back inside the dead zone, so a trigger or stick held as the
    // pad is taken fires nothing.
    std::uint16_t takenAxes = 0;

    // The mask recorded k presses ago (k = 1 is the newest, up to 10).
    std::uint64_t recentPress(int k) const {
        return history[((historyIndex + k) % kHistory + kHistory) % kHistory];
    }
};

// Index of the player record that menus and play read. Stays 0.
extern std::uint8_t currentPlayer;

namespace qel {

// Where the manager reads devices from. The game uses SDL's; tests substitute their own.
class InputDevices {
public:
    virtual ~InputDevices() = default;
    // The keyboard state indexed by scancode; count receives its length.
    virtual const std::uint8_t* keyboardState(int* count) = 0;
    virtual bool controllerButton(SDL_GameController* controller, int button) = 0;
    virtual std::int16_t controllerAxis(SDL_GameController* controller, int axis) = 0;
    // The controller's serial number, empty when SDL knows none (SDL_GameControllerGetSerial).
    virtual std::string controllerSerial(SDL_GameController* controller);
};

// The SDL-backed devices (SDL_GetKeyboardState, SDL_GameControllerGetButton/Axis).
InputDevices& sdlInputDevices();

class Input {
public:
    static constexpr int kPlayers = 4;
    static constexpr int kKeys = 512;

    // The process-wide manager, created on first use.
    static Input& instance();

    Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    Game* game = nullptr; // owning game; stored by the game, not read here
    std::int16_t deadZone = 9830;
    PlayerInput players[kPlayers];
    std::uint8_t keys[kKeys] = {};         // keyboard state copied at the end of the last poll
    std::uint8_t previousKeys[kKeys] = {}; // the copy of the poll before

    // Once per fixed step, before the game's update.
    void poll();
    // True when some bit of mask is set this step and none of them was set in the previous one.
    bool justPressed(std::uint8_t player, std::uint64_t mask) const;
    bool justPressed(std::uint8_t player, InputAction action) const {
        return justPressed(player, actionMask(action));
    }
    // Writes the default bindings into player 0; other bindings and players are left alone.
    void setDefaultBindings();

    // Controller hot-plug: SDL controller-device-added (device index) and -removed (instance id).
    // Player 0's own controller, unplugged and plugged in again, takes player 0 back on its first
    // press, even from a pad chosen while it was away, until the player has played on with that
    // pad (pressed one of its buttons after the press that took it) or the own pad has taken the
    // player again. A controller is known by its serial where SDL gives one, otherwise by its
    // GUID (make, model and bus); only one opened after the loss can be the own one come back.
    void onControllerAdded(int deviceIndex);
    void onControllerRemoved(int joystickId);

    // True when an allowed key went down since the last poll (keyboard chosen, nothing assigned)
    // or Start, A, B, X or Y went down on an open controller at the last poll (it becomes player
    // 0's). A button held since before that poll, or since the controller was opened, chooses
    // nothing. When player 0's controller pressed at that poll, no other is taken.
    bool chooseController();

    // Rebinding capture for player 0: true when something was captured; the code goes to the out
    // argument and the binding is stored for the action.
    bool capturePadBinding(int* outCode, int action);
    bool captureKeyBinding(int* outScancode, int action);

    // Letters, digits, Return, Escape, Backspace, Tab, Space, punctuation, navigation, arrows,
    // keypad and modifiers; not Caps Lock, function keys, Print Screen, Scroll Lock and the like.
    static bool isAllowedScancode(int scancode);
    // The defaults setDefaultBindings writes for one action; {-1, -1, 0} and {0, 0} when the
    // action has none.
    static PadBinding defaultPadBinding(int action);
    static KeyBinding defaultKeyBinding(int action);

    // Replaces the device source (null restores SDL's). The object must outlive its use.
    void setDevices(InputDevices* devices);
    // Closes every controller this manager opened (before SDL shuts down).
    void closeControllers();

private:
    static constexpr std::uint16_t kAllButtons = (1u << PlayerInput::kButtons) - 1;

    struct OpenController {
        SDL_JoystickID id;
        SDL_GameController* controller;
        std::string identity; // "serial:..." or "guid:..."
        // Buttons down at the last poll; all of them before the first, so that a button the pad
        // lies on when it is opened reads as held, not pressed.
        std::uint16_t down = kAllButtons;
        std::uint16_t pressed = 0; // buttons that went down at the last poll
        std::uint64_t opening = 0; // how many controllers this manager had opened before it
    };

    static bool owns(const PlayerInput& player, const OpenController& open) {
        return player.assigned && player.connected && player.controller == open.controller;
    }
    // Player 0's lost controller, plugged in again. A pad that was open at the loss is another
    // pad, even one of the same make and model known by its GUID.
    bool returning(const OpenController& open) const {
        return ownPadLost_ && open.opening >= openedAtLoss_ && open.identity == ownPadIdentity_;
    }
    // Of the controllers that pressed one of these buttons at the last poll: player 0's lost one
    // come back, then player 0's, then the first opened. Null when none did.
    OpenController* pressingPad(std::uint16_t buttons);
    // Reads every open controller's buttons and gives player 0 a pad pressed when it has none,
    // or its own pad come back.
    void pollControllers();
    // Makes the controller player 0's; the buttons, triggers and stick directions it holds act
    // only once let go and pressed again.
    void takeController(OpenController& open);
    // The axis halves of the controller past the dead zone (PlayerInput::takenAxes's bits).
    std::uint16_t axesPast(SDL_GameController* controller);

    InputDevices* devices_;
    std::vector<OpenController> opened_;
    // Player 0's controller was unplugged and the player has not played on with another since:
    // the identity to know it by when it comes back.
    bool ownPadLost_ = false;
    std::string ownPadIdentity_;
    // Controllers opened so far; at the loss, the first opening that may be the own pad back.
    std::uint64_t openings_ = 0;
    std::uint64_t openedAtLoss_ = 0;
};

} // namespace qel

using qel::Input;
