// A direction held as the focus comes back to a page moves nothing there, however long it is held:
// not when the page above it closes, not when the reconnect page closes over it, not when a
// binding page's row choice is left. Let go and pressed again, it moves one entry. The keyboard,
// the pad's d-pad and its stick alike, through the real input poll.
#include "frontend/options_controls.h"
#include "frontend/options_hub.h"
#include "frontend/pause_scenes.h"
#include "frontend/title_scenes.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/virtual_pad.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

using namespace fetest;

// The test's keyboard and pad buttons, and a left stick the test tilts on every pad.
class KeysAndStick : public qel::InputDevices {
public:
    explicit KeysAndStick(qel::InputDevices& keys) : keys_(keys) {}
    const std::uint8_t* keyboardState(int* count) override { return keys_.keyboardState(count); }
    bool controllerButton(SDL_GameController* controller, int button) override {
        return keys_.controllerButton(controller, button);
    }
    std::int16_t controllerAxis(SDL_GameController*, int axis) override {
        return axis == SDL_CONTROLLER_AXIS_LEFTY ? leftY : 0;
    }

    std::int16_t leftY = 0;

private:
    qel::InputDevices& keys_;
};

enum class Hand { Keys, DPad, Stick };
enum class Back { PageAboveCloses, ReconnectCloses, RowChoiceLeft };

using MakePage = std::shared_ptr<MenuScene> (*)();
template <class Page>
std::shared_ptr<MenuScene> make() {
    return std::make_shared<Page>();
}

class HeldOnFocusTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        Input::instance().setDevices(&devices);
    }
    void TearDown() override {
        unplugPads();
        FrontendTest::TearDown();
    }
    void unplugPads() {
        Input::instance().closeControllers();
        while (SDL_NumJoysticks() > 0)
            SDL_JoystickDetachVirtual(0);
    }
    // A virtual pad, seen by a step with nothing down, as a pad is before anyone presses it.
    void plugPad() {
        ASSERT_GE(testsupport::plugVirtualPad("held test pad"), 0) << SDL_GetError();
        step();
    }
    void pressButton(int button) {
        keyboard.buttons[button] = true;
        step();
        keyboard.buttons[button] = false;
        step();
    }

    KeysAndStick devices{keyboard};
};

TEST_F(HeldOnFocusTest, ADirectionHeldAsAPageTakesTheFocusBackMovesNothingUntilPressedAgain) {
    struct Case {
        const char* name;
        Hand hand;
        Back back;
        MakePage below; // the page the focus comes back to
        MakePage above; // the page that closes over it, when one does
    };
    const Case cases[] = {
        {"options closes onto the main menu, Down", Hand::Keys, Back::PageAboveCloses,
         make<MainMenuScene>, make<OptionsScene>},
        {"options closes onto the main menu, d-pad", Hand::DPad, Back::PageAboveCloses,
         make<MainMenuScene>, make<OptionsScene>},
        {"options closes onto the main menu, stick", Hand::Stick, Back::PageAboveCloses,
         make<MainMenuScene>, make<OptionsScene>},
        {"controls closes onto options, Down", Hand::Keys, Back::PageAboveCloses,
         make<OptionsScene>, make<ControlsOptionsScene>},
        {"controls closes onto options, d-pad", Hand::DPad, Back::PageAboveCloses,
         make<OptionsScene>, make<ControlsOptionsScene>},
        {"key bindings close onto controls, Down", Hand::Keys, Back::PageAboveCloses,
         make<ControlsOptionsScene>, make<KeyboardControlsScene>},
        {"pad bindings close onto controls, d-pad", Hand::DPad, Back::PageAboveCloses,
         make<ControlsOptionsScene>, make<GamepadControlsScene>},
        {"Down closes the reconnect page over the main menu", Hand::Keys, Back::ReconnectCloses,
         make<MainMenuScene>, nullptr},
        {"the d-pad closes the reconnect page over the main menu", Hand::DPad,
         Back::ReconnectCloses, make<MainMenuScene>, nullptr},
        {"key bindings' row choice left, Down", Hand::Keys, Back::RowChoiceLeft,
         make<KeyboardControlsScene>, nullptr},
        {"pad bindings' row choice left, d-pad", Hand::DPad, Back::RowChoiceLeft,
         make<GamepadControlsScene>, nullptr},
        {"pad bindings' row choice left, stick", Hand::Stick, Back::RowChoiceLeft,
         make<GamepadControlsScene>, nullptr},
    };
    Input& input = Input::instance();
    PlayerInput& player = input.players[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearStack();
        unplugPads();
        player = PlayerInput{};
        input.setDefaultBindings();
        const bool pad = c.hand != Hand::Keys;
        if (pad) {
            plugPad();
            pressButton(SDL_CONTROLLER_BUTTON_A); // the pad becomes player 0's
            ASSERT_TRUE(player.connected);
        }
        const auto down = [&](bool held) {
            if (c.hand == Hand::Keys)
                keyboard.keys[kDown] = held ? 1 : 0;
            else if (c.hand == Hand::DPad)
                keyboard.buttons[SDL_CONTROLLER_BUTTON_DPAD_DOWN] = held;
            else
                devices.leftY = held ? 32767 : 0;
        };
        const auto tapCancel = [&] {
            if (pad)
                pressButton(SDL_CONTROLLER_BUTTON_B);
            else
                tap(kCancel);
        };

        const std::shared_ptr<MenuScene> page = c.below();
        game->sceneManager.pushScene(page);
        steps(2);
        ASSERT_EQ(page->selected, 0u);
        switch (c.back) {
        case Back::PageAboveCloses: {
            const std::shared_ptr<MenuScene> above = c.above();
            game->sceneManager.pushScene(above);
            steps(2);
            down(true);
            steps(3);
            tapCancel();
            EXPECT_TRUE(above->exiting);
            break;
        }
        case Back::ReconnectCloses:
            if (pad) {
                testsupport::unplugVirtualPad(player.joystickId);
                step();
            } else {
                player.assigned = true; // a pad the keyboard player had, lost
                step();
            }
            ASSERT_EQ(countOnStack<ControllerReconnectScene>(), 1);
            if (pad)
                plugPad();
            step();
            down(true); // an allowed key, or a button of a pad, closes the page
            step();
            EXPECT_EQ(countOnStack<ControllerReconnectScene>(), 0);
            break;
        case Back::RowChoiceLeft: {
            auto& bindings = static_cast<BindingPageScene&>(*page);
            if (pad)
                pressButton(SDL_CONTROLLER_BUTTON_A);
            else
                tap(kAccept);
            ASSERT_EQ(bindings.editMode, BindingEditMode::ChooseRow);
            down(true);
            steps(3);
            EXPECT_EQ(bindings.rowCursor, 1u);
            tapCancel();
            EXPECT_EQ(bindings.editMode, BindingEditMode::Menu);
            break;
        }
        }

        steps(40); // well past the repeat delay (24 steps)
        EXPECT_EQ(game->sceneManager.top(), page);
        EXPECT_EQ(page->selected, 0u);

        down(false);
        step();
        down(true);
        step();
        down(false);
        step();
        EXPECT_EQ(page->selected, 1u);
    }
    player = PlayerInput{};
    input.setDefaultBindings();
}

} // namespace
