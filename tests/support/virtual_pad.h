// A virtual game controller for the front-end tests, announced to the input manager as the game's
// event dispatch announces a pad that is plugged in.
#pragma once

#include "engine/input.h"

#include <SDL.h>

namespace testsupport {

// Returns SDL's device index, or a negative number (nothing announced) when SDL refuses the pad.
inline int plugVirtualPad(const char* name) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    if (device >= 0)
        Input::instance().onControllerAdded(device);
    return device;
}

} // namespace testsupport
