/*
 * Folds the keyboard and the open controllers, through each player's bindings, into action masks.
 * The hot-plug handlers maintain opened_, and poll reads that list first, which may hand player 0
 * a pad, before it builds the players' masks. The choose and capture methods compare what the last
 * two polls left behind, so they belong after poll in the same step. opened_ owns the controllers
 * and closes them; player records borrow the pointer and must drop it before the close.
 */
#include "engine/input.h"

#include "engine/log.h"

#include <algorithm>
#include <cstring>

std::uint8_t currentPlayer = 0;

namespace qel {

namespace {

class SdlInputDevices final : public InputDevices {
public:
    const std::uint8_t* keyboardState(int* count) override { return SDL_GetKeyboardState(count); }
    bool controllerButton(SDL_GameController* controller, int button) override {
        return SDL_GameControllerGetButton(controller,
                                           static_cast<SDL_GameControllerButton>(button)) != 0;
    }
    std::int16_t controllerAxis(SDL_GameController* controller, int axis) override {
        return SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(axis));
    }
};

// One row of defaults. {1, SDL_SCANCODE_UP, true, {11, 1, -1}} binds action 1 to the Up arrow, to
// button 11 (d-pad up) and to axis 1 below minus the dead zone (left stick up). Rows may share
// inputs: the Up arrow also drives action 16, so one press sets both bits.
struct DefaultBinding {
    int action;
    int scancode;
    bool hasPad;
    PadBinding pad;
};

// Actions without a pad default leave the pad binding as it was.
constexpr DefaultBinding kDefaults[] = {
    {0, SDL_SCANCODE_GRAVE, false, {}},          {1, SDL_SCANCODE_UP, true, {11, 1, -1}},
    {2, SDL_SCANCODE_DOWN, true, {12, 1, 1}},    {3, SDL_SCANCODE_RIGHT, true, {14, 0, 1}},
    {4, SDL_SCANCODE_LEFT, true, {13, 0, -1}},   {5, SDL_SCANCODE_Z, true, {0, -1, 0}},
    {6, SDL_SCANCODE_X, true, {2, -1, 0}},       {7, SDL_SCANCODE_C, true, {3, -1, 0}},
    {15, SDL_SCANCODE_ESCAPE, true, {6, -1, 0}}, {16, SDL_SCANCODE_UP, true, {11, 1, -1}},
    {17, SDL_SCANCODE_DOWN, true, {12, 1, 1}},   {18, SDL_SCANCODE_RIGHT, true, {14, 0, 1}},
    {19, SDL_SCANCODE_LEFT, true, {13, 0, -1}},  {20, SDL_SCANCODE_Q, true, {9, -1, 0}},
    {21, SDL_SCANCODE_E, true, {10, -1, 0}},     {22, SDL_SCANCODE_BACKSPACE, true, {4, -1, 0}},
    {23, SDL_SCANCODE_SPACE, true, {0, -1, 0}},  {24, SDL_SCANCODE_ESCAPE, true, {1, -1, 0}},
    {25, SDL_SCANCODE_RETURN, true, {6, -1, 0}}, {26, SDL_SCANCODE_TAB, false, {}},
};

const DefaultBinding* findDefault(int action) {
    for (const DefaultBinding& d : kDefaults)
        if (d.action == action)
            return &d;
    return nullptr;
}

// Buttons that pick a controller on the press-start and reconnect screens.
constexpr int kChooseButtons[] = {SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_A,
                                  SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X,
                                  SDL_CONTROLLER_BUTTON_Y};

} // namespace

std::string InputDevices::controllerSerial(SDL_GameController* controller) {
    const char* serial = SDL_GameControllerGetSerial(controller);
    // A std::string must not be built from null, so a missing serial becomes the empty string,
    // which makes onControllerAdded fall back to the GUID.
    return serial ? std::string(serial) : std::string();
}

InputDevices& sdlInputDevices() {
    static SdlInputDevices devices;
    return devices;
}

Input& Input::instance() {
    // Allocated and never deleted, so no destructor runs at exit; closeControllers has to be
    // called for the controllers to be closed.
    static Input* input = new Input();
    return *input;
}

Input::Input() : devices_(&sdlInputDevices()) {}

void Input::setDevices(InputDevices* devices) {
    devices_ = devices ? devices : &sdlInputDevices();
}

bool Input::isAllowedScancode(int scancode) {
    // In SDL's numbering 4 is A and 56 the slash; 57 to 71, left out, run from Caps Lock over F1
    // to F12 to Scroll Lock. 103 is the keypad's equals key, and 224 to 231 are the modifiers.
    return (scancode >= 4 && scancode <= 56) || (scancode >= 72 && scancode <= 100) ||
           scancode == 103 || (scancode >= 224 && scancode <= 231);
}

PadBinding Input::defaultPadBinding(int action) {
    const DefaultBinding* d = findDefault(action);
    return (d && d->hasPad) ? d->pad : PadBinding{};
}

KeyBinding Input::defaultKeyBinding(int action) {
    const DefaultBinding* d = findDefault(action);
    return d ? KeyBinding{d->scancode, 0} : KeyBinding{};
}

void Input::setDefaultBindings() {
    PlayerInput& player = players[0];
    for (const DefaultBinding& d : kDefaults) {
        player.keyBindings[d.action] = KeyBinding{d.scancode, 0};
        if (d.hasPad)
            player.padBindings[d.action] = d.pad;
    }
}

void Input::poll() {
    int count = 0;
    const std::uint8_t* state = devices_->keyboardState(&count);
    // With no state the count is 0, and the scancode < count test below then keeps the null
    // pointer from being read.
    if (!state)
        count = 0;
    // The count also sizes the copy into keys, so it may not exceed that array.
    count = std::clamp(count, 0, kKeys);

    // Must come before the players are read: a pad taken here has its held buttons and axes marked
    // as taken, so the press that took it is already masked in this same step.
    pollControllers();

    for (PlayerInput& player : players) {
        player.previous = player.current;
        player.current = 0;

        // Only a connected player's controller is read: the removed handler clears connected
        // before the controller goes away, so no call reaches a vanished device.
        const bool readPad = player.connected && player.controller;
        bool padPressed = false;
        for (int i = 0; i < PlayerInput::kButtons; ++i) {
            player.previousButtons[i] = player.buttons[i];
            const bool down = readPad && devices_->controllerButton(player.controller, i);
            const auto bit = static_cast<std::uint16_t>(1u << i);
            // A button seen up loses its mark, so its next press counts. Without a readable pad
            // every button is up, which clears all the marks.
            if (!down)
                player.takenButtons &= static_cast<std::uint16_t>(~bit);
            player.buttons[i] = down && (player.takenButtons & bit) == 0;
            padPressed = padPressed || (player.buttons[i] && !player.previousButtons[i]);
        }
        // Player 0 plays on with the pad in hand: a lost one coming back no longer takes over.
        if (padPressed && &player == &players[0])
            ownPadLost_ = false;
        // Each axis half is released separately. With a dead zone of 9830 and the lower half
        // taken, -20000 reads as 0; at -5000 the mark goes and the value passes through, as it
        // does on a jump straight to 20000.
        for (int i = 0; i < PlayerInput::kAxes; ++i) {
            player.previousAxes[i] = player.axes[i];
            std::int16_t value = readPad ? devices_->controllerAxis(player.controller, i) : 0;
            const auto below = static_cast<std::uint16_t>(1u << (2 * i));
            const auto above = static_cast<std::uint16_t>(1u << (2 * i + 1));
            if (value >= -deadZone)
                player.takenAxes &= static_cast<std::uint16_t>(~below);
            if (value <= deadZone)
                player.takenAxes &= static_cast<std::uint16_t>(~above);
            if ((player.takenAxes & (below | above)) != 0)
                value = 0;
            player.axes[i] = value;
        }

        std::uint64_t bits = 0;
        for (int n = 0; n < PlayerInput::kActions; ++n) {
            const int scancode = player.keyBindings[n].scancode;
            // Scancode 0 means no key, and a stored binding beyond the reported length counts as
            // up.
            bool down = scancode > 0 && scancode < count && state[scancode];
            if (player.connected) {
                const PadBinding& pad = player.padBindings[n];
                // Codes 15 and 16 from a captured trigger fail this range test and leave the work
                // to the axis below.
                if (pad.button >= 0 && pad.button < PlayerInput::kButtons &&
                    player.buttons[pad.button])
                    down = true;
                if (pad.axis >= 0 && pad.axis < PlayerInput::kAxes) {
                    const std::int16_t value = player.axes[pad.axis];
                    // The comparison is strict: at a dead zone of 9830, a value of exactly 9830
                    // does not fire.
                    if ((pad.direction > 0 && value > deadZone) ||
                        (pad.direction < 0 && value < -deadZone))
                        down = true;
                }
            }
            if (down)
                bits |= std::uint64_t{1} << n;
        }
        player.current = bits;

        // A step that adds a bit records the whole mask, held bits included.
        if ((player.current & ~player.previous) != 0) {
            // The index moves down after the write, so it rests one below the newest mask. From 0,
            // the first mask goes to slot 0 and the index wraps to 9; recentPress(1) then reads (9
            // + 1) % 10 = 0.
            player.history[player.historyIndex] = player.current;
            player.historyIndex = static_cast<std::int8_t>(
                player.historyIndex == 0 ? PlayerInput::kHistory - 1 : player.historyIndex - 1);
        }
    }

    std::memcpy(previousKeys, keys, sizeof keys);
    // Clearing first makes scancodes past the reported length read as up instead of keeping an
    // older state.
    std::memset(keys, 0, sizeof keys);
    if (count > 0)
        std::memcpy(keys, state, static_cast<std::size_t>(count));
}

bool Input::justPressed(std::uint8_t player, std::uint64_t mask) const {
    if (player >= kPlayers)
        return false;
    const PlayerInput& p = players[player];
    // The mask is judged as a group: with Up held and Jump newly pressed, a mask of both gives
    // false, while Jump alone gives true. A zero mask gives false.
    return (p.current & mask) != 0 && (p.previous & mask) == 0;
}

void Input::onControllerAdded(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex))
        return;
    // A device index can shift as devices come and go; the instance id stays with the device while
    // it is connected, and the removal event carries it too.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // SDL announces controllers present at start-up too; opening twice would leak a reference
    // that the removal could not release.
    for (const OpenController& open : opened_)
        if (open.id == id)
            return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        Log::instance()->write("Controller at index %d could not be opened: %s\n", deviceIndex,
                               SDL_GetError());
        return;
    }
    OpenController open{id, controller, {}};
    // Numbered only after a successful open. The number, compared with openedAtLoss_, later tells
    // a pad plugged in after a loss from one that was already open.
    open.opening = openings_++;
    // A serial names the device itself; a GUID only its make, model and bus.
    const std::string serial = devices_->controllerSerial(controller);
    if (!serial.empty()) {
        open.identity = "serial:" + serial;
    } else {
        char guid[64] = {};
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(deviceIndex), guid, sizeof guid);
        open.identity = std::string("guid:") + guid;
    }
    opened_.push_back(std::move(open));
    const char* name = SDL_GameControllerName(controller);
    Log::instance()->write("Controller found at index %d: %s\n", deviceIndex, name ? name : "");
}

// Works in two passes: the player using the pad is detached first, while opened_ still holds the
// pad's identity, then the entry is erased and the controller closed. A pad no player uses goes
// through the second pass alone.
void Input::onControllerRemoved(int joystickId) {
    for (int i = 0; i < kPlayers; ++i) {
        PlayerInput& player = players[i];
        if (player.connected && player.joystickId == joystickId) {
            player.connected = false;
            player.joystickId = -1;
            // The controller is closed below; keep no pointer to it. assigned stays set so the
            // game notices the unplug.
            // A pad that stood in for a lost one and was never played on leaves the memory of
            // the lost one as it is.
            if (i == 0 && !ownPadLost_) {
                for (const OpenController& open : opened_)
                    if (open.id == joystickId) {
                        ownPadLost_ = true;
                        ownPadIdentity_ = open.identity;
                        // If two pads were opened as 0 and 1, openings_ is 2 here. The lost pad
                        // comes back as opening 2 or later and qualifies; the other, even with the
                        // same GUID, does not.
                        openedAtLoss_ = openings_;
                    }
            }
            player.controller = nullptr;
            player.takenButtons = 0;
            player.takenAxes = 0;
            Log::instance()->write("Controller removed: player %d, index %d\n", i, joystickId);
            break;
        }
    }
    for (auto it = opened_.begin(); it != opened_.end(); ++it) {
        if (it->id == joystickId) {
            // Copied out because erasing destroys the entry, and the pointer is still needed to
            // clear the players and to close.
            SDL_GameController* controller = it->controller;
            opened_.erase(it);
            for (PlayerInput& player : players)
                if (player.controller == controller)
                    player.controller = nullptr;
            SDL_GameControllerClose(controller);
            break;
        }
    }
}

// Leaves assigned as it was, so a player who had a pad still counts as having chosen one.
// Forgetting the lost pad means no controller opened later is treated as its return.
void Input::closeControllers() {
    for (PlayerInput& player : players) {
        player.controller = nullptr;
        player.connected = false;
        player.joystickId = -1;
        player.takenButtons = 0;
        player.takenAxes = 0;
    }
    for (const OpenController& open : opened_)
        SDL_GameControllerClose(open.controller);
    opened_.clear();
    ownPadLost_ = false;
    ownPadIdentity_.clear();
}

bool Input::chooseController() {
    // A key press answers the question without touching player 0's controller. It is tested first,
    // so a pad press in the same step is not looked at here.
    for (int scancode = 0; scancode < kKeys; ++scancode)
        if (isAllowedScancode(scancode) && keys[scancode] && !previousKeys[scancode])
            return true;
    std::uint16_t chooseButtons = 0;
    for (const int button : kChooseButtons)
        chooseButtons |= static_cast<std::uint16_t>(1u << button);
    // The poll may have given player 0 a pad by this step's press already; whatever else pressed
    // in the same step takes nothing.
    OpenController* open = pressingPad(kAllButtons);
    // A press on the player's own pad settles the result even when it is no choosing button: d-pad
    // up there gives false although another pad pressed Start in the same step.
    if (open && owns(players[0], *open))
        return (open->pressed & chooseButtons) != 0;
    // Reached when the own pad did not press. Since poll leaves an assigned player alone unless
    // the lost pad returns, this is where a different pad can replace the current or missing one.
    open = pressingPad(chooseButtons);
    if (!open)
        return false;
    takeController(*open);
    return true;
}

// The result points into opened_, so it must not be kept across a controller being added or
// removed.
Input::OpenController* Input::pressingPad(std::uint16_t buttons) {
    const PlayerInput& player = players[0];
    OpenController* best = nullptr;
    // One worse than the lowest rank, so the first match is accepted; the strict comparison below
    // then keeps the earlier opened pad on a tie.
    int bestRank = 3;
    for (OpenController& open : opened_) {
        if ((open.pressed & buttons) == 0)
            continue;
        const int rank = returning(open) ? 0 : owns(player, open) ? 1 : 2;
        if (rank < bestRank) {
            best = &open;
            bestRank = rank;
        }
    }
    return best;
}

void Input::pollControllers() {
    for (OpenController& open : opened_) {
        std::uint16_t down = 0;
        for (int b = 0; b < PlayerInput::kButtons; ++b)
            if (devices_->controllerButton(open.controller, b))
                down |= static_cast<std::uint16_t>(1u << b);
        // Needs the old down before the next line overwrites it. With button 0 held and button 1
        // newly down, down is 3, open.down is 1 and pressed becomes 2.
        open.pressed = static_cast<std::uint16_t>(down & ~open.down);
        open.down = down;
    }
    // A keyboard start, or a lost pad the game has shown the reconnect page for, leaves player 0
    // without a controller: the first pad pressed is taken, by any button, as the press-start
    // page takes one. The player's own pad come back takes player 0 from any other.
    const PlayerInput& player = players[0];
    // Asked after the loop so that the ranking sees this step's presses of every open pad, not
    // just of those read so far.
    OpenController* open = pressingPad(kAllButtons);
    // The test is on assigned, not connected: an unplug leaves assigned set, so a strange pad is
    // not taken here while it stays so.
    if (open && !owns(player, *open) && (!player.assigned || returning(*open)))
        takeController(*open);
}

void Input::takeController(OpenController& open) {
    PlayerInput& player = players[0];
    // The own pad home again, from a stand-in or to a player without a pad: the memory has served.
    // Any other pad that takes the player leaves it, even one of the same make and model.
    if (returning(open))
        ownPadLost_ = false;
    player.controller = open.controller;
    player.assigned = true;
    player.connected = true;
    player.joystickId = open.id;
    // Relies on pollControllers having refreshed down. If A took the pad, bit 0 is set here and
    // poll reports A as up until it is released, so the action bound to it does not fire.
    player.takenButtons = open.down;
    player.takenAxes = axesPast(open.controller);
    const char* name = SDL_GameControllerName(open.controller);
    Log::instance()->write("Controller (%s) chosen: index %d\n", name ? name : "", 0);
}

// Uses the same strict limits as poll, so what is marked is what would fire. With a dead zone of
// 9830, axis 1 at -20000 sets bit 2 and axis 4 at 20000 sets bit 9.
std::uint16_t Input::axesPast(SDL_GameController* controller) {
    std::uint16_t past = 0;
    for (int i = 0; i < PlayerInput::kAxes; ++i) {
        const std::int16_t value = devices_->controllerAxis(controller, i);
        if (value < -deadZone)
            past |= static_cast<std::uint16_t>(1u << (2 * i));
        if (value > deadZone)
            past |= static_cast<std::uint16_t>(1u << (2 * i + 1));
    }
    return past;
}

bool Input::captureKeyBinding(int* outScancode, int action) {
    if (action < 0 || action >= PlayerInput::kActions)
        return false;
    for (int scancode = 0; scancode < kKeys; ++scancode) {
        // Takes the edge between the last two polls; when several keys went down together, the
        // lowest scancode wins. A second call before the next poll finds the same press again.
        if (isAllowedScancode(scancode) && keys[scancode] && !previousKeys[scancode]) {
            players[0].keyBindings[action] = KeyBinding{scancode, 0};
            if (outScancode)
                *outScancode = scancode;
            return true;
        }
    }
    return false;
}

// Reads the masked buttons and axes that poll left, so the press that took the pad cannot be
// captured. Buttons come before axes, and the new binding replaces the action's old one whole,
// without regard to other actions using the same input.
bool Input::capturePadBinding(int* outCode, int action) {
    if (action < 0 || action >= PlayerInput::kActions)
        return false;
    PlayerInput& player = players[0];
    if (!player.connected)
        return false;

    PadBinding binding;
    bool found = false;
    for (int i = 0; i < PlayerInput::kButtons && !found; ++i) {
        if (player.buttons[i] && !player.previousButtons[i]) {
            binding.button = i;
            // A d-pad direction also binds the matching half of the left stick, so either one
            // triggers the action. Other buttons keep axis -1 and direction 0.
            switch (i) {
            case SDL_CONTROLLER_BUTTON_DPAD_UP:
                binding.axis = SDL_CONTROLLER_AXIS_LEFTY;
                binding.direction = -1;
                break;
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                binding.axis = SDL_CONTROLLER_AXIS_LEFTY;
                binding.direction = 1;
                break;
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                binding.axis = SDL_CONTROLLER_AXIS_LEFTX;
                binding.direction = -1;
                break;
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                binding.axis = SDL_CONTROLLER_AXIS_LEFTX;
                binding.direction = 1;
                break;
            default:
                break;
            }
            found = true;
        }
    }

    if (!found) {
        // Axis crossings: past the threshold this step, not the step before.
        struct Crossing {
            int axis;
            int direction;
            int code;
        };
        // The stick rows yield the same binding as the d-pad: left stick left gives {13, 0, -1},
        // just like d-pad left. Right stick axes have no row and are not captured. Triggers come
        // first and win over a stick crossing in the same step.
        static constexpr Crossing kCrossings[] = {
            {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1, 15},
            {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1, 16},
            {SDL_CONTROLLER_AXIS_LEFTX, -1, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
            {SDL_CONTROLLER_AXIS_LEFTX, 1, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
            {SDL_CONTROLLER_AXIS_LEFTY, -1, SDL_CONTROLLER_BUTTON_DPAD_UP},
            {SDL_CONTROLLER_AXIS_LEFTY, 1, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
        };
        auto past = [this](int value, int direction) {
            return direction > 0 ? value > deadZone : value < -deadZone;
        };
        for (const Crossing& c : kCrossings) {
            // Asking for the crossing keeps a stick or trigger already held when capture starts
            // from being bound at once.
            if (past(player.axes[c.axis], c.direction) &&
                !past(player.previousAxes[c.axis], c.direction)) {
                binding = PadBinding{c.code, c.axis, static_cast<std::int8_t>(c.direction)};
                found = true;
                break;
            }
        }
    }

    if (!found)
        return false;
    player.padBindings[action] = binding;
    if (outCode)
        *outCode = binding.button;
    return true;
}

} // namespace qel
