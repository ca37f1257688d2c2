// The bindings pages driven through the real input poll: a keyboard player can always leave a
// waiting row of the pad page, a pad plugged in while a row waits answers it, and a pad player can
// always leave a waiting row of the keyboard page.
#include "frontend/options_controls.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/virtual_pad.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace fetest;

class BindingCaptureTest : public FrontendTest {
protected:
    std::shared_ptr<GamepadControlsScene> openPadPage() {
        clearStack();
        auto page = game->sceneManager.pushScene<GamepadControlsScene>();
        steps(30); // past the fade-in
        return page;
    }

    // A virtual pad announced to the input manager as the game's event dispatch does, and seen
    // by a step with nothing down, as a pad is before anyone presses it.
    int plugPad() {
        const int device = testsupport::plugVirtualPad("binding test pad");
        step();
        return device;
    }

    std::shared_ptr<KeyboardControlsScene> openKeyPage() {
        clearStack();
        auto page = game->sceneManager.pushScene<KeyboardControlsScene>();
        steps(30); // past the fade-in
        return page;
    }

    // A pad button held for one step and then let go for one step.
    void press(int button) {
        keyboard.buttons[button] = true;
        step();
        keyboard.buttons[button] = false;
        step();
    }

    void TearDown() override {
        Input::instance().closeControllers();
        while (SDL_NumJoysticks() > 0)
            SDL_JoystickDetachVirtual(0);
        FrontendTest::TearDown();
    }
};

// With no pad at all, Edit One and Edit All both start waiting, and the keyboard's cancel ends
// the wait each time, so the page can be closed.
TEST_F(BindingCaptureTest, WithoutAPadTheKeyboardCancelEndsTheWaitAndThePageCloses) {
    auto page = openPadPage();
    const PlayerInput& player = Input::instance().players[0];
    ASSERT_FALSE(player.connected);
    const int attackBefore = page->rows[5].code;

    struct Case {
        const char* name;
        std::size_t entry;
        BindingEditMode waiting;
        BindingEditMode after;
    };
    for (const Case& c :
         {Case{"edit one", 0, BindingEditMode::WaitForInput, BindingEditMode::ChooseRow},
          Case{"edit all", 1, BindingEditMode::EditAll, BindingEditMode::Menu}}) {
        SCOPED_TRACE(c.name);
        page->selected = c.entry;
        tap(kAccept);
        if (c.waiting == BindingEditMode::WaitForInput) {
            ASSERT_EQ(page->editMode, BindingEditMode::ChooseRow);
            tap(kAccept);
        }
        ASSERT_EQ(page->editMode, c.waiting);
        steps(10);
        EXPECT_EQ(page->editMode, c.waiting);

        tap(kCancel);
        EXPECT_EQ(page->editMode, c.after);
        if (c.after == BindingEditMode::ChooseRow)
            tap(kCancel);
        steps(30);
        ASSERT_EQ(page->editMode, BindingEditMode::Menu);
    }
    EXPECT_EQ(page->rows[5].code, attackBefore);
    EXPECT_FALSE(page->exiting);
    tap(kCancel);
    EXPECT_TRUE(page->exiting);
}

// A pad plugged in while a row waits: its first button makes it player 0's and does nothing
// else; the row waits on, and the pad's next button answers it.
TEST_F(BindingCaptureTest, APadPluggedInWhileARowWaitsAnswersIt) {
    auto page = openPadPage();
    PlayerInput& player = Input::instance().players[0];
    page->selected = 0;
    tap(kAccept); // EDIT SINGLE
    for (int i = 0; i < 5; ++i)
        tap(kDown); // row 5: ATTACK
    tap(kAccept);
    ASSERT_EQ(page->editMode, BindingEditMode::WaitForInput);
    ASSERT_EQ(page->rowCursor, 5u);

    const int attackBefore = page->rows[5].code;
    const int device = plugPad();
    ASSERT_GE(device, 0) << SDL_GetError();
    steps(3);
    EXPECT_EQ(page->editMode, BindingEditMode::WaitForInput);
    EXPECT_FALSE(player.assigned);

    press(SDL_CONTROLLER_BUTTON_Y);
    EXPECT_TRUE(player.assigned);
    EXPECT_TRUE(player.connected);
    EXPECT_EQ(player.joystickId, SDL_JoystickGetDeviceInstanceID(device));
    EXPECT_EQ(page->editMode, BindingEditMode::WaitForInput);
    EXPECT_EQ(page->rows[5].code, attackBefore);

    keyboard.buttons[SDL_CONTROLLER_BUTTON_Y] = true;
    step();
    keyboard.buttons[SDL_CONTROLLER_BUTTON_Y] = false;
    EXPECT_EQ(page->editMode, BindingEditMode::ChooseRow);
    EXPECT_EQ(page->rows[5].code, SDL_CONTROLLER_BUTTON_Y);
    EXPECT_EQ(player.padBindings[static_cast<int>(InputAction::Attack)].button,
              SDL_CONTROLLER_BUTTON_Y);
}

// A player with only a pad reaches the keyboard page and starts a row waiting (one row, or all
// in turn): no pad button but the menu's cancel ends the wait, it leaves the bindings as they
// were, and the page is then left by the pad. The keyboard's own cancel key is still taken as a
// binding, as every key is.
TEST_F(BindingCaptureTest, APadPlayerCanLeaveAWaitingKeyboardRow) {
    const int device = plugPad();
    ASSERT_GE(device, 0) << SDL_GetError();
    press(SDL_CONTROLLER_BUTTON_A); // the pad becomes player 0's
    PlayerInput& player = Input::instance().players[0];
    ASSERT_TRUE(player.connected);

    struct Case {
        const char* name;
        std::size_t entry;
        bool swapped;     // confirm and cancel exchanged: the pad's cancel is its A
        int otherButtons; // pressed while waiting first; none of them ends it
        BindingEditMode waiting;
        BindingEditMode after;
    };
    const Case cases[] = {
        {"edit one", 0, false, 1, BindingEditMode::WaitForInput, BindingEditMode::ChooseRow},
        {"edit all", 1, false, 1, BindingEditMode::EditAll, BindingEditMode::Menu},
        {"edit one, swapped", 0, true, 0, BindingEditMode::WaitForInput,
         BindingEditMode::ChooseRow},
    };
    const int idleButtons[] = {SDL_CONTROLLER_BUTTON_X,
                               SDL_CONTROLLER_BUTTON_Y,
                               SDL_CONTROLLER_BUTTON_BACK,
                               SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                               SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                               SDL_CONTROLLER_BUTTON_DPAD_UP,
                               SDL_CONTROLLER_BUTTON_DPAD_DOWN};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = openKeyPage();
        player.swapConfirmCancel = c.swapped;
        const int accept = c.swapped ? SDL_CONTROLLER_BUTTON_B : SDL_CONTROLLER_BUTTON_A;
        const int cancel = c.swapped ? SDL_CONTROLLER_BUTTON_A : SDL_CONTROLLER_BUTTON_B;
        std::vector<std::string> before;
        for (const KeyBindingRow& row : page->rows)
            before.emplace_back(row.keyName);

        page->selected = c.entry;
        press(accept);
        if (c.waiting == BindingEditMode::WaitForInput) {
            ASSERT_EQ(page->editMode, BindingEditMode::ChooseRow);
            press(accept);
        }
        ASSERT_EQ(page->editMode, c.waiting);
        if (c.otherButtons)
            for (int button : idleButtons)
                press(button);
        press(accept);
        EXPECT_EQ(page->editMode, c.waiting) << "a pad button other than cancel ended the wait";

        press(cancel);
        EXPECT_EQ(page->editMode, c.after);
        if (c.after == BindingEditMode::ChooseRow)
            press(cancel);
        steps(30);
        ASSERT_EQ(page->editMode, BindingEditMode::Menu);
        for (std::size_t i = 0; i < page->rows.size(); ++i)
            EXPECT_EQ(page->rows[i].keyName, before[i]) << "row " << i;
        press(cancel);
        EXPECT_TRUE(page->exiting);
    }
    player.swapConfirmCancel = false;

    // The keyboard's cancel key is a key like any other while a row waits.
    auto page = openKeyPage();
    page->selected = 0;
    press(SDL_CONTROLLER_BUTTON_A);
    press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(page->editMode, BindingEditMode::WaitForInput);
    tap(kCancel);
    EXPECT_EQ(page->editMode, BindingEditMode::ChooseRow);
    EXPECT_EQ(player.keyBindings[page->rows[0].action].scancode, kCancel);
}

// A key or pad button taken as a binding and kept down is held, as one held into a fresh menu is:
// though it is a menu direction, it moves neither the row cursor (edit one) nor the menu's
// selection once the last row is taken (edit all), however long it is held. Let go and pressed
// again, it moves them.
TEST_F(BindingCaptureTest, ACapturedKeyOrButtonKeptDownMovesNothing) {
    struct Case {
        const char* name;
        bool padPage;
        bool editAll;
    };
    const Case cases[] = {
        {"keyboard page, edit one, the down key", false, false},
        {"pad page, edit one, the d-pad's down", true, false},
        {"keyboard page, edit all, the down key on the last row", false, true},
        {"pad page, edit all, the d-pad's down on the last row", true, true},
    };
    PlayerInput& player = Input::instance().players[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input::instance().closeControllers();
        while (SDL_NumJoysticks() > 0)
            SDL_JoystickDetachVirtual(0);
        player = PlayerInput{};
        Input::instance().setDefaultBindings();
        if (c.padPage) {
            ASSERT_GE(plugPad(), 0) << SDL_GetError();
            press(SDL_CONTROLLER_BUTTON_A); // the pad becomes player 0's
            ASSERT_TRUE(player.connected);
        }
        std::shared_ptr<BindingPageScene> page;
        if (c.padPage)
            page = openPadPage();
        else
            page = openKeyPage();
        page->selected = c.editAll ? 1 : 0;
        tap(kAccept);
        if (!c.editAll) {
            ASSERT_EQ(page->editMode, BindingEditMode::ChooseRow);
            tap(kAccept);
            ASSERT_EQ(page->editMode, BindingEditMode::WaitForInput);
        } else {
            // Every row but the last is bound first, to other keys or buttons.
            for (std::size_t row = 0; row + 1 < kBindingRows; ++row) {
                if (c.padPage)
                    press(SDL_CONTROLLER_BUTTON_X + static_cast<int>(row % 2));
                else
                    tap(SDL_SCANCODE_A + static_cast<int>(row));
            }
            ASSERT_EQ(page->rowCursor, kBindingRows - 1);
        }
        const std::uint32_t cursor = page->rowCursor;

        if (c.padPage)
            keyboard.buttons[SDL_CONTROLLER_BUTTON_DPAD_DOWN] = true;
        else
            keyboard.keys[kDown] = 1;
        steps(45); // well past the repeat delay (24 steps)
        EXPECT_EQ(page->editMode, c.editAll ? BindingEditMode::Menu : BindingEditMode::ChooseRow);
        EXPECT_EQ(page->rowCursor, c.editAll ? kBindingRows : cursor);
        EXPECT_EQ(page->selected, c.editAll ? 1u : 0u);

        keyboard.buttons[SDL_CONTROLLER_BUTTON_DPAD_DOWN] = false;
        keyboard.keys[kDown] = 0;
        step();
        if (c.padPage)
            press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        else
            tap(kDown);
        if (c.editAll)
            EXPECT_EQ(page->selected, 2u);
        else
            EXPECT_EQ(page->rowCursor, cursor + 1);
    }
}

// Start starts a row's capture as accept does: Return on the keyboard page, the pad's Start on
// the pad page. Kept down, the press that started it is not taken as the binding; the next press
// is.
TEST_F(BindingCaptureTest, StartBeginsARowsCaptureAsAcceptDoes) {
    PlayerInput& player = Input::instance().players[0];
    for (const bool padPage : {false, true}) {
        SCOPED_TRACE(padPage ? "pad page, Start" : "keyboard page, Return");
        std::shared_ptr<BindingPageScene> page;
        if (padPage) {
            ASSERT_GE(plugPad(), 0) << SDL_GetError();
            press(SDL_CONTROLLER_BUTTON_A); // the pad becomes player 0's
            ASSERT_TRUE(player.connected);
            page = openPadPage();
        } else {
            page = openKeyPage();
        }
        page->selected = 0;
        tap(kAccept); // EDIT SINGLE
        tap(kDown);   // row 1: DOWN
        ASSERT_EQ(page->editMode, BindingEditMode::ChooseRow);
        ASSERT_EQ(page->rowCursor, 1u);

        if (padPage)
            keyboard.buttons[SDL_CONTROLLER_BUTTON_START] = true;
        else
            keyboard.keys[kStart] = 1;
        steps(10);
        EXPECT_EQ(page->editMode, BindingEditMode::WaitForInput);
        EXPECT_TRUE(page->rowCapturing(1));
        keyboard.buttons[SDL_CONTROLLER_BUTTON_START] = false;
        keyboard.keys[kStart] = 0;
        step();
        EXPECT_EQ(page->editMode, BindingEditMode::WaitForInput);

        if (padPage) {
            press(SDL_CONTROLLER_BUTTON_Y);
            EXPECT_EQ(player.padBindings[static_cast<int>(InputAction::Down)].button,
                      SDL_CONTROLLER_BUTTON_Y);
        } else {
            tap(SDL_SCANCODE_P);
            EXPECT_EQ(player.keyBindings[static_cast<int>(InputAction::Down)].scancode,
                      SDL_SCANCODE_P);
        }
        EXPECT_EQ(page->editMode, BindingEditMode::ChooseRow);
    }
}

} // namespace
