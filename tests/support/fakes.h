// Small stand-ins and counters shared by the fixtures: a keyboard the test presses and a count of
// the objects of one class among owned ones (scenes on the stack, entities of a scene).
#pragma once

#include "engine/input.h"

#include <cstdint>

namespace testsupport {

// A keyboard whose keys the test presses; every open controller reports the same buttons, none
// pressed unless the test says so.
class FakeKeyboard : public qel::InputDevices {
public:
    const std::uint8_t* keyboardState(int* count) override {
        *count = Input::kKeys;
        return keys;
    }
    bool controllerButton(SDL_GameController*, int button) override {
        return button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX && buttons[button];
    }
    std::int16_t controllerAxis(SDL_GameController*, int) override { return 0; }

    std::uint8_t keys[Input::kKeys] = {};
    bool buttons[SDL_CONTROLLER_BUTTON_MAX] = {};
};

// How many of the owned objects (smart pointers) are a T.
template <class T, class Owners>
int countOfType(const Owners& owners) {
    int n = 0;
    for (const auto& owned : owners)
        n += dynamic_cast<T*>(owned.get()) != nullptr;
    return n;
}

} // namespace testsupport
