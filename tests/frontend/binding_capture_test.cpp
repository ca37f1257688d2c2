// The controller bindings page driven through the real input poll: a keyboard player can always
// leave a waiting row, and a pad plugged in while a row waits answers it.
#include "frontend/options_controls.h"
#include "tests/frontend/frontend_fixture.h"

#include <gtest/gtest.h>

#include <memory>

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

    // A virtual pad announced to the input manager as the game's event dispatch does.
    int plugPad() {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "binding test pad";
        const int device = SDL_JoystickAttachVirtualEx(&desc);
        if (device >= 0)
            Input::instance().onControllerAdded(device);
        return device;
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

// A pad plugged in while a row waits: its first button both makes it player 0's and answers
// the row.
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

    const int device = plugPad();
    ASSERT_GE(device, 0) << SDL_GetError();
    steps(3);
    EXPECT_EQ(page->editMode, BindingEditMode::WaitForInput);
    EXPECT_FALSE(player.assigned);

    keyboard.buttons[SDL_CONTROLLER_BUTTON_Y] = true;
    step();
    keyboard.buttons[SDL_CONTROLLER_BUTTON_Y] = false;
    EXPECT_TRUE(player.assigned);
    EXPECT_TRUE(player.connected);
    EXPECT_EQ(player.joystickId, SDL_JoystickGetDeviceInstanceID(device));
    EXPECT_EQ(page->editMode, BindingEditMode::ChooseRow);
    EXPECT_EQ(page->rows[5].code, SDL_CONTROLLER_BUTTON_Y);
    EXPECT_EQ(player.padBindings[static_cast<int>(InputAction::Attack)].button,
              SDL_CONTROLLER_BUTTON_Y);
}

} // namespace
