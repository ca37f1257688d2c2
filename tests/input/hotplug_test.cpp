// Controller hot-plug and choice against SDL's virtual joysticks.
#include "engine/input.h"
#include "engine/log.h"
#include "tests/support/fs_fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class SdlEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

const auto* const sdlEnvironment = ::testing::AddGlobalTestEnvironment(new SdlEnvironment);

// A virtual controller whose buttons and axes are numbered as SDL's controller ones.
int attachVirtualPad(const char* name) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = PlayerInput::kAxes;
    desc.nbuttons = PlayerInput::kButtons;
    desc.button_mask = (1u << PlayerInput::kButtons) - 1;
    desc.axis_mask = (1u << PlayerInput::kAxes) - 1;
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
}

struct HotplugTest : ::testing::Test {
    void SetUp() override {
        drainEvents();
        input = std::make_unique<qel::Input>();
        input->setDefaultBindings();
    }

    void TearDown() override {
        input->closeControllers();
        while (SDL_NumJoysticks() > 0)
            SDL_JoystickDetachVirtual(0);
        drainEvents();
    }

    static void drainEvents() {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }

    // What the game's event dispatch does with the controller hot-plug events.
    int dispatch() {
        int handled = 0;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_CONTROLLERDEVICEADDED) {
                input->onControllerAdded(event.cdevice.which);
                ++handled;
            } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
                input->onControllerRemoved(event.cdevice.which);
                ++handled;
            }
        }
        return handled;
    }

    static SDL_Joystick* joystickOf(SDL_JoystickID id) { return SDL_JoystickFromInstanceID(id); }

    static void setButton(SDL_JoystickID id, int button, bool down) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(joystickOf(id), button, down ? 1 : 0), 0);
        SDL_GameControllerUpdate();
    }

    static void setAxis(SDL_JoystickID id, int axis, std::int16_t value) {
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystickOf(id), axis, value), 0);
        SDL_GameControllerUpdate();
    }

    // A button held for one poll and let go for the next.
    void tapButton(SDL_JoystickID id, int button) {
        setButton(id, button, true);
        input->poll();
        setButton(id, button, false);
        input->poll();
    }

    std::unique_ptr<qel::Input> input;
};

TEST_F(HotplugTest, AttachChooseUnplugAndReattach) {
    const int device = attachVirtualPad("Test Pad");
    ASSERT_GE(device, 0) << SDL_GetError();
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
    EXPECT_EQ(dispatch(), 1);
    ASSERT_NE(SDL_GameControllerFromInstanceID(id), nullptr); // opened on arrival
    EXPECT_TRUE(
        qtest::logContains("Controller found at index " + std::to_string(device) + ": Test Pad"));
    EXPECT_FALSE(input->players[0].assigned); // arrival alone assigns nobody

    // Nothing pressed: no choice. Start, A, B, X or Y pressed picks it for player 0.
    input->poll();
    EXPECT_FALSE(input->chooseController());
    setButton(id, SDL_CONTROLLER_BUTTON_B, true);
    input->poll();
    ASSERT_TRUE(input->chooseController());
    PlayerInput& p = input->players[0];
    EXPECT_TRUE(p.assigned);
    EXPECT_TRUE(p.connected);
    EXPECT_EQ(p.joystickId, id);
    EXPECT_EQ(p.controller, SDL_GameControllerFromInstanceID(id));
    EXPECT_TRUE(qtest::logContains("Controller (Test Pad) chosen: index 0"));

    // Its buttons and sticks now drive the actions.
    setButton(id, SDL_CONTROLLER_BUTTON_B, false);
    setButton(id, SDL_CONTROLLER_BUTTON_A, true);
    setAxis(id, SDL_CONTROLLER_AXIS_LEFTX, -20000);
    input->poll();
    EXPECT_TRUE(input->justPressed(0, InputAction::Jump));
    EXPECT_TRUE(p.current & actionMask(InputAction::Left));

    // Unplugged: the player is told, the controller closed, the assignment kept for the game.
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    EXPECT_EQ(dispatch(), 1);
    EXPECT_FALSE(p.connected);
    EXPECT_TRUE(p.assigned);
    EXPECT_EQ(p.joystickId, -1);
    EXPECT_EQ(p.controller, nullptr);
    EXPECT_EQ(SDL_GameControllerFromInstanceID(id), nullptr);
    EXPECT_TRUE(qtest::logContains("Controller removed: player 0, index " + std::to_string(id)));
    input->poll();
    EXPECT_FALSE(p.current & actionMask(InputAction::Jump));

    // A new controller can be chosen again.
    const int again = attachVirtualPad("Second Pad");
    ASSERT_GE(again, 0);
    const SDL_JoystickID secondId = SDL_JoystickGetDeviceInstanceID(again);
    EXPECT_EQ(dispatch(), 1);
    input->poll(); // seen with nothing down
    setButton(secondId, SDL_CONTROLLER_BUTTON_START, true);
    input->poll();
    ASSERT_TRUE(input->chooseController());
    EXPECT_TRUE(p.connected);
    EXPECT_EQ(p.joystickId, secondId);
}

TEST_F(HotplugTest, RepeatedArrivalOpensOnceAndRemovalCloses) {
    const int device = attachVirtualPad("Twice Pad");
    ASSERT_GE(device, 0) << SDL_GetError();
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
    dispatch();
    input->onControllerAdded(device); // announced again
    ASSERT_NE(SDL_GameControllerFromInstanceID(id), nullptr);

    // An unassigned controller is closed too when it goes away.
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    dispatch();
    EXPECT_EQ(SDL_GameControllerFromInstanceID(id), nullptr);
    EXPECT_FALSE(input->players[0].assigned);
}

TEST_F(HotplugTest, RemovalOfAnotherControllerLeavesThePlayerAlone) {
    const int first = attachVirtualPad("Pad One");
    const int second = attachVirtualPad("Pad Two");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    const SDL_JoystickID firstId = SDL_JoystickGetDeviceInstanceID(first);
    const SDL_JoystickID secondId = SDL_JoystickGetDeviceInstanceID(second);
    EXPECT_EQ(dispatch(), 2);
    input->poll();
    setButton(secondId, SDL_CONTROLLER_BUTTON_Y, true);
    input->poll();
    ASSERT_TRUE(input->chooseController());
    EXPECT_EQ(input->players[0].joystickId, secondId);
    // The press that chose it acts once let go and pressed again.
    setButton(secondId, SDL_CONTROLLER_BUTTON_Y, false);
    input->poll();
    setButton(secondId, SDL_CONTROLLER_BUTTON_Y, true);

    ASSERT_EQ(SDL_JoystickDetachVirtual(first), 0);
    dispatch();
    EXPECT_EQ(SDL_GameControllerFromInstanceID(firstId), nullptr);
    EXPECT_TRUE(input->players[0].connected);
    EXPECT_EQ(input->players[0].joystickId, secondId);
    input->poll();
    EXPECT_TRUE(input->players[0].current & actionMask(InputAction::Shoot));
}

// A player started from the keyboard has no controller: the first pad that presses any button
// becomes player 0's at the poll. That press does nothing else, and acts only when let go and
// pressed again. A player with a pad keeps it.
TEST_F(HotplugTest, AnUnassignedPlayerTakesTheFirstPadThatPressesAButton) {
    const int first = attachVirtualPad("Idle Pad");
    const int second = attachVirtualPad("Late Pad");
    ASSERT_GE(first, 0) << SDL_GetError();
    ASSERT_GE(second, 0) << SDL_GetError();
    const SDL_JoystickID firstId = SDL_JoystickGetDeviceInstanceID(first);
    const SDL_JoystickID secondId = SDL_JoystickGetDeviceInstanceID(second);
    EXPECT_EQ(dispatch(), 2);
    PlayerInput& p = input->players[0];

    input->poll();
    EXPECT_FALSE(p.assigned);

    // The d-pad is no press-start button, yet it wakes the pad.
    setButton(secondId, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    input->poll();
    EXPECT_TRUE(p.assigned);
    EXPECT_TRUE(p.connected);
    EXPECT_EQ(p.joystickId, secondId);
    EXPECT_EQ(p.controller, SDL_GameControllerFromInstanceID(secondId));
    EXPECT_FALSE(p.current & actionMask(InputAction::MenuDown));
    EXPECT_TRUE(qtest::logContains("Controller (Late Pad) chosen: index 0"));
    input->poll();
    EXPECT_FALSE(p.current & actionMask(InputAction::MenuDown)); // still held
    setButton(secondId, SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    input->poll();
    setButton(secondId, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    input->poll();
    EXPECT_TRUE(input->justPressed(0, InputAction::MenuDown));

    // Another pad pressed later does not take the player over.
    setButton(secondId, SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    setButton(firstId, SDL_CONTROLLER_BUTTON_A, true);
    input->poll();
    EXPECT_EQ(p.joystickId, secondId);
    EXPECT_FALSE(p.current & actionMask(InputAction::Jump));
}

// After an unplug the reconnect page owns the choice while the assignment is kept; once the game
// has taken note of the loss (the assignment cleared), any pad pressed is taken again. A button
// held from before takes nothing: only one that goes down then.
TEST_F(HotplugTest, APadPressedAfterALostOneIsTakenOnceTheLossIsNoted) {
    const int device = attachVirtualPad("Lost Pad");
    ASSERT_GE(device, 0) << SDL_GetError();
    dispatch();
    input->poll();
    setButton(SDL_JoystickGetDeviceInstanceID(device), SDL_CONTROLLER_BUTTON_START, true);
    input->poll();
    PlayerInput& p = input->players[0];
    ASSERT_TRUE(p.connected);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    dispatch();
    ASSERT_FALSE(p.connected);

    const int fresh = attachVirtualPad("Fresh Pad");
    ASSERT_GE(fresh, 0) << SDL_GetError();
    const SDL_JoystickID freshId = SDL_JoystickGetDeviceInstanceID(fresh);
    dispatch();
    input->poll();
    setButton(freshId, SDL_CONTROLLER_BUTTON_X, true);
    input->poll();
    EXPECT_FALSE(p.connected); // still assigned: the loss has not been shown yet
    p.assigned = false;        // what the game does when it shows the reconnect page
    input->poll();
    EXPECT_FALSE(p.connected);
    EXPECT_FALSE(input->chooseController());
    setButton(freshId, SDL_CONTROLLER_BUTTON_X, false);
    input->poll();
    EXPECT_FALSE(p.connected);
    setButton(freshId, SDL_CONTROLLER_BUTTON_X, true);
    input->poll();
    EXPECT_TRUE(p.connected);
    EXPECT_EQ(p.joystickId, freshId);
}

// The player's own pad, plugged in again after another was chosen in its place, takes player 0
// back by its first press, which does nothing else. A pad that was never the player's takes
// nothing from a player who has one.
TEST_F(HotplugTest, TheOwnPadPluggedInAgainTakesThePlayerBackOnItsFirstPress) {
    const int own = attachVirtualPad("Own Pad");
    const int other = attachVirtualPad("Other Pad");
    ASSERT_GE(own, 0) << SDL_GetError();
    ASSERT_GE(other, 0) << SDL_GetError();
    const SDL_JoystickID otherId = SDL_JoystickGetDeviceInstanceID(other);
    const SDL_JoystickID ownId = SDL_JoystickGetDeviceInstanceID(own);
    dispatch();
    input->poll();
    PlayerInput& p = input->players[0];
    tapButton(ownId, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(p.joystickId, ownId);

    ASSERT_EQ(SDL_JoystickDetachVirtual(own), 0);
    dispatch();
    p.assigned = false; // the reconnect page is up
    tapButton(otherId, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_EQ(p.joystickId, otherId);

    const int stranger = attachVirtualPad("Stranger Pad");
    const int back = attachVirtualPad("Own Pad");
    ASSERT_GE(stranger, 0) << SDL_GetError();
    ASSERT_GE(back, 0) << SDL_GetError();
    const SDL_JoystickID strangerId = SDL_JoystickGetDeviceInstanceID(stranger);
    const SDL_JoystickID backId = SDL_JoystickGetDeviceInstanceID(back);
    EXPECT_EQ(dispatch(), 2);
    tapButton(strangerId, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(p.joystickId, otherId);

    setButton(backId, SDL_CONTROLLER_BUTTON_A, true);
    input->poll();
    EXPECT_EQ(p.joystickId, backId);
    EXPECT_TRUE(p.assigned && p.connected);
    EXPECT_EQ(p.controller, SDL_GameControllerFromInstanceID(backId));
    EXPECT_FALSE(p.current & actionMask(InputAction::Jump));
    setButton(backId, SDL_CONTROLLER_BUTTON_A, false);
    input->poll();
    setButton(backId, SDL_CONTROLLER_BUTTON_A, true);
    input->poll();
    EXPECT_TRUE(input->justPressed(0, InputAction::Jump));

    // Home again: the pad that stood in for it takes nothing back.
    tapButton(otherId, SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(p.joystickId, backId);
}

// A pad's buttons that are down when it is opened, at start-up or plugged in, read as held: the
// first poll sees no press, so the pad takes nobody and chooses nothing, not even as the player's
// own pad come back. Let go and pressed again, the button takes the player.
TEST_F(HotplugTest, AButtonDownWhenThePadIsOpenedReadsAsHeld) {
    struct Case {
        const char* name;
        bool ownPadComingBack;
        int button;
    };
    const Case cases[] = {
        {"a pad at start-up lying on A", false, SDL_CONTROLLER_BUTTON_A},
        {"a pad at start-up lying on a shoulder", false, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
        {"the own pad plugged in again lying on Start", true, SDL_CONTROLLER_BUTTON_START},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PlayerInput& p = input->players[0];
        SDL_JoystickID stand = -1;
        if (c.ownPadComingBack) {
            const int own = attachVirtualPad("Own Pad");
            const int other = attachVirtualPad("Stand-in Pad");
            ASSERT_TRUE(own >= 0 && other >= 0) << SDL_GetError();
            const SDL_JoystickID ownId = SDL_JoystickGetDeviceInstanceID(own);
            stand = SDL_JoystickGetDeviceInstanceID(other);
            dispatch();
            input->poll();
            setButton(ownId, SDL_CONTROLLER_BUTTON_A, true);
            input->poll();
            ASSERT_EQ(SDL_JoystickDetachVirtual(own), 0);
            dispatch();
            p.assigned = false; // the reconnect page is up
            setButton(stand, SDL_CONTROLLER_BUTTON_B, true);
            input->poll();
            ASSERT_EQ(p.joystickId, stand);
        }
        const int device = attachVirtualPad("Own Pad");
        ASSERT_GE(device, 0) << SDL_GetError();
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        dispatch();
        setButton(id, c.button, true);
        for (int i = 0; i < 3; ++i) {
            input->poll();
            EXPECT_FALSE(input->chooseController());
            EXPECT_EQ(p.joystickId, stand);
        }
        setButton(id, c.button, false);
        input->poll();
        setButton(id, c.button, true);
        input->poll();
        EXPECT_EQ(p.joystickId, id);
        EXPECT_TRUE(p.connected);
    }
}

// Pads without a serial are known by make and model, so only a pad opened after the own pad was
// lost can be it coming back. A pad of that model opened before the loss takes the player only as
// any other pad would: not from a stand-in, and not from the own pad once that is back, whether
// it came back to a player with a pad or without one.
TEST_F(HotplugTest, APadOfTheOwnModelOpenedBeforeTheLossIsNotTheOwnPadComingBack) {
    struct Case {
        const char* name;
        bool standIn; // another model takes the player while the own pad is away
        bool ownBack; // the own pad is plugged in again and pressed
    };
    const Case cases[] = {
        {"a stand-in holds the player", true, false},
        {"the own pad came back to a player without a pad", false, true},
        {"the own pad came back from a stand-in", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PlayerInput& p = input->players[0];
        const int own = attachVirtualPad("Own Pad");
        const int twin = attachVirtualPad("Own Pad");
        const int spare = attachVirtualPad("Spare Pad");
        ASSERT_TRUE(own >= 0 && twin >= 0 && spare >= 0) << SDL_GetError();
        const SDL_JoystickID ownId = SDL_JoystickGetDeviceInstanceID(own);
        const SDL_JoystickID twinId = SDL_JoystickGetDeviceInstanceID(twin);
        const SDL_JoystickID spareId = SDL_JoystickGetDeviceInstanceID(spare);
        dispatch();
        input->poll();
        tapButton(ownId, SDL_CONTROLLER_BUTTON_A);
        ASSERT_EQ(p.joystickId, ownId);
        ASSERT_EQ(SDL_JoystickDetachVirtual(own), 0);
        dispatch();
        p.assigned = false; // the reconnect page is up
        SDL_JoystickID holder = -1;
        if (c.standIn) {
            tapButton(spareId, SDL_CONTROLLER_BUTTON_X);
            ASSERT_EQ(p.joystickId, spareId);
            holder = spareId;
        }
        if (c.ownBack) {
            const int back = attachVirtualPad("Own Pad");
            ASSERT_GE(back, 0) << SDL_GetError();
            holder = SDL_JoystickGetDeviceInstanceID(back);
            dispatch();
            input->poll();
            tapButton(holder, SDL_CONTROLLER_BUTTON_B);
            ASSERT_EQ(p.joystickId, holder);
        }
        tapButton(twinId, SDL_CONTROLLER_BUTTON_START);
        EXPECT_EQ(p.joystickId, holder);
        EXPECT_FALSE(input->chooseController());
        EXPECT_TRUE(p.connected);
    }
}

// A trigger or stick that is down when a keyboard player picks the pad up reads as at rest until
// let go, as a held button does: the action bound to it fires only once it is let go and pressed
// again, and a capture does not take it as a fresh press.
TEST_F(HotplugTest, ATriggerOrStickDownWhenThePadIsTakenReadsAsHeld) {
    struct Case {
        const char* name;
        int axis;
        std::int16_t value;
        PadBinding binding;
        InputAction action;
        bool downAtOpen; // else pushed after the pad was seen at rest
    };
    const Case cases[] = {
        {"right trigger bound to shoot, lying on it",
         SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
         32767,
         {16, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1},
         InputAction::Shoot,
         true},
        {"left trigger bound to jump, lying on it",
         SDL_CONTROLLER_AXIS_TRIGGERLEFT,
         30000,
         {15, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1},
         InputAction::Jump,
         true},
        {"left trigger held as the pad is picked up",
         SDL_CONTROLLER_AXIS_TRIGGERLEFT,
         32767,
         {15, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1},
         InputAction::Attack,
         false},
        {"stick pushed left as the pad is picked up", SDL_CONTROLLER_AXIS_LEFTX, -32768,
         Input::defaultPadBinding(static_cast<int>(InputAction::Left)), InputAction::Left, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PlayerInput& p = input->players[0];
        p.padBindings[static_cast<int>(c.action)] = c.binding;
        const int device = attachVirtualPad("Table Pad");
        ASSERT_GE(device, 0) << SDL_GetError();
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        dispatch();
        if (c.downAtOpen) // before the pad is first read, as a pad lying on it is
            setAxis(id, c.axis, c.value);
        input->poll();
        if (!c.downAtOpen) {
            setAxis(id, c.axis, c.value);
            input->poll();
        }
        EXPECT_FALSE(p.assigned);

        setButton(id, SDL_CONTROLLER_BUTTON_A, true);
        for (int i = 0; i < 4; ++i) {
            input->poll();
            ASSERT_EQ(p.joystickId, id);
            setButton(id, SDL_CONTROLLER_BUTTON_A, false);
            EXPECT_FALSE(p.current & actionMask(c.action)) << "step " << i;
            int code = -1;
            EXPECT_FALSE(input->capturePadBinding(&code, static_cast<int>(InputAction::Pause)))
                << "step " << i;
        }
        const std::int16_t rest = c.axis >= SDL_CONTROLLER_AXIS_TRIGGERLEFT ? -32768 : 0;
        setAxis(id, c.axis, rest);
        input->poll();
        EXPECT_FALSE(p.current & actionMask(c.action));
        setAxis(id, c.axis, c.value);
        input->poll();
        EXPECT_TRUE(input->justPressed(0, c.action));
    }
}

} // namespace
