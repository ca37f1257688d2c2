/*
 * Drives qel::Input one poll at a time against a fake keyboard and controller, then checks action
 * masks, press edges, press history, default bindings and binding capture. A test writes raw state
 * into the fake's arrays, step() polls once, and the results are read from the player's fields or
 * from input's methods. Edges compare two successive polls, so a test that needs a fresh press
 * must first poll with the key or button up. step() resets just the keys: buttons and axes stay as
 * set until a test clears them.
 */
#include "engine/input.h"
#include "tests/support/fs_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Keyboard and one controller whose state the test sets directly.
class FakeDevices : public qel::InputDevices {
public:
    // Hands out the live array, so whatever a test writes to keys is what the next poll reads.
    const std::uint8_t* keyboardState(int* count) override {
        *count = Input::kKeys;
        return keys;
    }
    // Counts reads so that a test can prove the controller was left alone. The index is used
    // unchecked, so callers must stay below kButtons.
    bool controllerButton(SDL_GameController* controller, int button) override {
        ++reads;
        EXPECT_EQ(controller, pad());
        return buttons[button] != 0;
    }
    std::int16_t controllerAxis(SDL_GameController* controller, int axis) override {
        ++reads;
        EXPECT_EQ(controller, pad());
        return axes[axis];
    }

    // Never handed to SDL: the fake answers every read on it.
    static SDL_GameController* pad() {
        // A static gives a unique non-null address that stays valid for the whole run. It serves
        // as an identity to compare and is not dereferenced here.
        static int token;
        return reinterpret_cast<SDL_GameController*>(&token);
    }

    std::uint8_t keys[Input::kKeys] = {};
    std::uint8_t buttons[PlayerInput::kButtons] = {};
    std::int16_t axes[PlayerInput::kAxes] = {};
    // Button and axis reads together, running on across steps. Reset it before the step to be
    // measured.
    int reads = 0;
};

constexpr std::uint64_t bit(InputAction a) {
    return actionMask(a);
}

// GoogleTest builds a new fixture for each test, so bindings, history and device state don't leak
// from one test to the next.
struct InputTest : ::testing::Test {
    void SetUp() override {
        input = std::make_unique<qel::Input>();
        input->setDevices(&devices);
        input->setDefaultBindings();
    }

    // Sets the player's fields directly, with no SDL event involved. The id 7 just has to differ
    // from the -1 of a player without a joystick.
    void connectPad() {
        PlayerInput& p = input->players[0];
        p.controller = FakeDevices::pad();
        p.assigned = true;
        p.connected = true;
        p.joystickId = 7;
    }

    // One fixed step with the given keys down (everything else up).
    void step(std::initializer_list<int> down) {
        std::memset(devices.keys, 0, sizeof devices.keys);
        for (int sc : down)
            devices.keys[sc] = 1;
        input->poll();
    }

    PlayerInput& p0() { return input->players[0]; }

    // Declared before input so that it is destroyed after it: input holds a pointer to these
    // devices.
    FakeDevices devices;
    std::unique_ptr<qel::Input> input;
};

TEST_F(InputTest, HeldKeySetsItsActionEveryStepButPressesOnlyOnce) {
    for (int i = 0; i < 4; ++i) {
        step({SDL_SCANCODE_Z});
        EXPECT_TRUE(p0().current & bit(InputAction::Jump));
        EXPECT_EQ(input->justPressed(0, InputAction::Jump), i == 0) << "step " << i;
    }
    step({});
    EXPECT_FALSE(p0().current & bit(InputAction::Jump));
    EXPECT_FALSE(input->justPressed(0, InputAction::Jump));

    // A mask of two actions is not pressed while one of them was already held.
    step({SDL_SCANCODE_Z});
    step({SDL_SCANCODE_Z, SDL_SCANCODE_X});
    EXPECT_TRUE(input->justPressed(0, InputAction::Attack));
    EXPECT_FALSE(input->justPressed(0, bit(InputAction::Jump) | bit(InputAction::Attack)));

    // Escape is bound to both Pause and MenuCancel; other players and bad indices stay quiet.
    step({SDL_SCANCODE_ESCAPE});
    // Compares the whole mask, so it also proves that Z and X from the step before have been
    // dropped.
    EXPECT_EQ(p0().current, bit(InputAction::Pause) | bit(InputAction::MenuCancel));
    EXPECT_FALSE(input->justPressed(1, InputAction::Pause));
    // A player index past the end answers false instead of reading outside the players.
    EXPECT_FALSE(input->justPressed(200, InputAction::Pause));
}

TEST_F(InputTest, HistoryRecordsNewPressesWithHeldBits) {
    step({SDL_SCANCODE_Z});
    step({SDL_SCANCODE_Z, SDL_SCANCODE_X}); // second press while the first is held
    step({SDL_SCANCODE_X});                 // a release records nothing
    step({});
    // An entry is the full mask at the moment of the press, not just the new bit: X went down
    // while Z was held, so both bits are stored.
    EXPECT_EQ(p0().recentPress(1), bit(InputAction::Jump) | bit(InputAction::Attack));
    EXPECT_EQ(p0().recentPress(2), bit(InputAction::Jump));
    // Slots not yet written read as zero.
    EXPECT_EQ(p0().recentPress(3), 0u);
    EXPECT_EQ(p0().historyIndex, 8);

    // Eleven more presses: the ring holds the last ten, the oldest overwritten.
    const int keys[] = {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_D, SDL_SCANCODE_F,
                        SDL_SCANCODE_G, SDL_SCANCODE_H, SDL_SCANCODE_I, SDL_SCANCODE_J,
                        SDL_SCANCODE_K, SDL_SCANCODE_L, SDL_SCANCODE_M};
    for (int i = 0; i < 11; ++i)
        p0().keyBindings[30 + i].scancode = keys[i];
    for (int i = 0; i < 11; ++i) {
        step({keys[i]});
        step({});
    }
    // The keys went to actions 30 to 40 in order, so k = 1 expects action 40 and k = 10 expects
    // 31. The exact match also needs these keys to carry no default binding.
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(p0().recentPress(k), actionMask(40 - (k - 1))) << "k " << k;
    for (std::uint64_t entry : p0().history)
        EXPECT_NE(entry, actionMask(30)); // the oldest of the eleven is gone
}

TEST_F(InputTest, KeyPadButtonAndAxisEachSetTheAction) {
    connectPad();
    const std::int16_t dz = input->deadZone;
    struct Case {
        const char* name;
        // Here 0 means no key, while button and axis use -1, because 0 is a real button and a real
        // axis.
        int key;
        int button;
        int axis;
        std::int16_t value;
        bool right; // Right: key Right, d-pad right (14), left stick x (0) positive
    };
    const Case cases[] = {
        {"key", SDL_SCANCODE_RIGHT, -1, -1, 0, true},
        {"button", 0, 14, -1, 0, true},
        {"axis past dead zone", 0, -1, 0, static_cast<std::int16_t>(dz + 1), true},
        {"axis at dead zone", 0, -1, 0, dz, false},
        {"axis other way", 0, -1, 0, static_cast<std::int16_t>(-dz - 1), false},
        {"other button", 0, 13, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake keeps its state between cases, and a button left down would set the action for
        // the next one.
        std::memset(devices.buttons, 0, sizeof devices.buttons);
        std::memset(devices.axes, 0, sizeof devices.axes);
        if (c.button >= 0)
            devices.buttons[c.button] = 1;
        if (c.axis >= 0)
            devices.axes[c.axis] = c.value;
        step(c.key ? std::initializer_list<int>{c.key} : std::initializer_list<int>{});
        EXPECT_EQ((p0().current & bit(InputAction::Right)) != 0, c.right);
    }

    // Left fires below minus the dead zone, strictly.
    std::memset(devices.buttons, 0, sizeof devices.buttons);
    std::memset(devices.axes, 0, sizeof devices.axes);
    devices.axes[0] = static_cast<std::int16_t>(-dz);
    step({});
    // The last case above left button 13, d-pad left, down. Without the clearing, Left could be
    // set by that button and not by the stick.
    EXPECT_FALSE(p0().current & bit(InputAction::Left));
    devices.axes[0] = static_cast<std::int16_t>(-dz - 1);
    step({});
    EXPECT_TRUE(p0().current & bit(InputAction::Left));
}

TEST_F(InputTest, TriggerCodesActThroughTheAxisOnly) {
    connectPad();
    p0().padBindings[40] = PadBinding{15, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1};
    p0().padBindings[41] = PadBinding{16, -1, 0}; // a trigger code without its axis: never
    // With all buttons down and the axes at rest, neither action may fire, so codes 15 and 16 are
    // not looked up as buttons.
    std::memset(devices.buttons, 1, sizeof devices.buttons);
    step({});
    EXPECT_FALSE(p0().current & actionMask(40));
    EXPECT_FALSE(p0().current & actionMask(41));
    devices.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] = 30000;
    step({});
    EXPECT_TRUE(p0().current & actionMask(40));
}

TEST_F(InputTest, BindingsOutOfRangeNeverIndexOutside) {
    connectPad();
    p0().keyBindings[40].scancode = 600;
    p0().keyBindings[41].scancode = -3;
    p0().padBindings[42] = PadBinding{40, 9, 1};
    p0().padBindings[43] = PadBinding{-7, -7, -1};
    std::memset(devices.keys, 1, sizeof devices.keys);
    std::memset(devices.buttons, 1, sizeof devices.buttons);
    // Each axis becomes 0x7f7f, or 32639, far past the dead zone. With all inputs active, an index
    // wrongly wrapped or clamped into range could show up as a set action.
    std::memset(devices.axes, 0x7f, sizeof devices.axes);
    // Polls directly because step() would first clear the keys just filled.
    input->poll();
    for (int action = 40; action <= 43; ++action)
        EXPECT_FALSE(p0().current & actionMask(action)) << action;
}

TEST_F(InputTest, UnconnectedPlayerReadsNoControllerAndKeepsKeys) {
    connectPad();
    devices.buttons[0] = 1;
    step({});
    EXPECT_TRUE(p0().current & bit(InputAction::Jump));
    p0().connected = false; // unplugged: the removed handler clears connected first
    // The connected step above already counted reads. The controller pointer is still set, so
    // connected alone must stop the next ones.
    devices.reads = 0;
    step({SDL_SCANCODE_C});
    EXPECT_EQ(devices.reads, 0);
    EXPECT_EQ(p0().buttons[0], 0);
    // The poll still moves the old buttons to previousButtons before zeroing the current ones, so
    // unplugging looks like an ordinary release.
    EXPECT_EQ(p0().previousButtons[0], 1);
    EXPECT_FALSE(p0().current & bit(InputAction::Jump));
    EXPECT_TRUE(p0().current & bit(InputAction::Shoot));
}

TEST_F(InputTest, DefaultBindingsTouchOnlyPlayerZeroAndTheirActions) {
    // Needs no devices, since it is not polled.
    qel::Input fresh;
    fresh.players[0].padBindings[0] = PadBinding{5, -1, 0};
    fresh.players[0].padBindings[9] = PadBinding{8, -1, 0};
    fresh.setDefaultBindings();
    const PlayerInput& p = fresh.players[0];
    EXPECT_EQ(p.keyBindings[0].scancode, SDL_SCANCODE_GRAVE);
    EXPECT_EQ(p.padBindings[0], (PadBinding{5, -1, 0})); // no pad default: left as it was
    EXPECT_EQ(p.padBindings[9], (PadBinding{8, -1, 0}));
    EXPECT_EQ(p.keyBindings[9].scancode, 0);
    // Button, axis, direction: d-pad down (12) shares the action with the left stick's y axis (1)
    // on its positive side, which is down in SDL.
    EXPECT_EQ(p.padBindings[2], (PadBinding{12, 1, 1}));
    EXPECT_EQ(p.keyBindings[25].scancode, SDL_SCANCODE_RETURN);
    EXPECT_EQ(p.padBindings[24], (PadBinding{1, -1, 0}));
    EXPECT_EQ(p.keyBindings[26].scancode, SDL_SCANCODE_TAB);
    EXPECT_EQ(fresh.players[1].keyBindings[5].scancode, 0);
    EXPECT_EQ(fresh.players[1].joystickId, -1);
}

TEST_F(InputTest, KeyCaptureAndKeyboardChoiceTakeOnlyAllowedNewKeys) {
    struct Case {
        int scancode;
        bool allowed;
    };
    // Most rows sit at the edges of the allowed ranges: SLASH (56) passes and CAPSLOCK (57) does
    // not, while KP_EQUALS (103) passes although APPLICATION (101) and POWER (102) just below it
    // do not.
    const Case cases[] = {
        {SDL_SCANCODE_A, true},           {SDL_SCANCODE_SLASH, true},
        {SDL_SCANCODE_CAPSLOCK, false},   {SDL_SCANCODE_F1, false},
        {SDL_SCANCODE_F12, false},        {SDL_SCANCODE_PRINTSCREEN, false},
        {SDL_SCANCODE_SCROLLLOCK, false}, {SDL_SCANCODE_INSERT, true},
        {SDL_SCANCODE_KP_EQUALS, true},   {SDL_SCANCODE_APPLICATION, false},
        {SDL_SCANCODE_POWER, false},      {SDL_SCANCODE_LCTRL, true},
        {SDL_SCANCODE_RGUI, true},        {SDL_SCANCODE_MODE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scancode);
        EXPECT_EQ(qel::Input::isAllowedScancode(c.scancode), c.allowed);
        // Lets go of the previous case's key, so that the next step makes a new press.
        step({});
        step({c.scancode});
        int out = -1;
        EXPECT_EQ(input->captureKeyBinding(&out, 5), c.allowed);
        if (c.allowed) {
            EXPECT_EQ(out, c.scancode);
            EXPECT_EQ(p0().keyBindings[5].scancode, c.scancode);
        }
        // Asked in the same step as the capture and still true for an allowed key: capturing does
        // not use up the press.
        EXPECT_EQ(input->chooseController(), c.allowed);
        EXPECT_FALSE(p0().assigned); // the keyboard choice assigns nothing
        // Held, no longer new.
        step({c.scancode});
        EXPECT_FALSE(input->captureKeyBinding(&out, 5));
    }

    // The lowest new scancode wins; a bad action index captures nothing.
    step({});
    step({SDL_SCANCODE_M, SDL_SCANCODE_F1, SDL_SCANCODE_B});
    int out = -1;
    // Action masks have 64 bits, so 64 is one past the last action. The refusal leaves the press
    // available to the next call.
    EXPECT_FALSE(input->captureKeyBinding(&out, 64));
    EXPECT_TRUE(input->captureKeyBinding(&out, 6));
    EXPECT_EQ(out, SDL_SCANCODE_B);
}

TEST_F(InputTest, PadCaptureTakesNewButtonsThenAxisCrossings) {
    int out = -1;
    step({});
    EXPECT_FALSE(input->capturePadBinding(&out, 5)); // not connected

    connectPad();
    struct Case {
        const char* name;
        int button; // pressed this step (-1 none)
        int axis;   // moved this step (-1 none)
        std::int16_t value;
        bool captured;
        PadBinding binding;
    };
    // A d-pad button is stored together with its stick direction, and the stick alone gives the
    // same binding: 13 and axis 0 at -20000 both yield {13, 0, -1}. Triggers get codes 15 and 16.
    // The 9830 row spells the dead zone out as a number, so a change to deadZone must be carried
    // over here.
    const Case cases[] = {
        {"face button", 2, -1, 0, true, {2, -1, 0}},
        {"d-pad left", 13, -1, 0, true, {13, 0, -1}},
        {"d-pad down", 12, -1, 0, true, {12, 1, 1}},
        {"left trigger", -1, 4, 20000, true, {15, 4, 1}},
        {"right trigger", -1, 5, 20000, true, {16, 5, 1}},
        {"stick left", -1, 0, -20000, true, {13, 0, -1}},
        {"stick up", -1, 1, -20000, true, {11, 1, -1}},
        {"stick at dead zone", -1, 1, 9830, false, {}},
        {"right stick", -1, 2, 30000, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(devices.buttons, 0, sizeof devices.buttons);
        std::memset(devices.axes, 0, sizeof devices.axes);
        // A neutral poll first: an axis is captured when it crosses the dead zone between two
        // polls, not for merely being beyond it.
        step({});
        if (c.button >= 0)
            devices.buttons[c.button] = 1;
        if (c.axis >= 0)
            devices.axes[c.axis] = c.value;
        step({});
        // Empties the slot, so a binding left by the case before can't satisfy the check.
        p0().padBindings[50] = PadBinding{};
        out = -1;
        ASSERT_EQ(input->capturePadBinding(&out, 50), c.captured);
        if (c.captured) {
            EXPECT_EQ(p0().padBindings[50], c.binding);
            // The caller gets the button code even when an axis was moved: 13 for stick left.
            EXPECT_EQ(out, c.binding.button);
        }
        // Held into the next step: nothing new.
        step({});
        EXPECT_FALSE(input->capturePadBinding(&out, 50));
    }
}

} // namespace
