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

// Sets a button of a plugged virtual pad (by SDL instance id) and lets SDL's controller layer read
// it, as the event pump would. False when SDL refuses.
inline bool setVirtualButton(SDL_JoystickID id, int button, bool down) {
    // A test's hidden window never has the focus, and SDL drops the presses of pads of an
    // application without it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
    if (!joystick || SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0) != 0)
        return false;
    SDL_GameControllerUpdate();
    return true;
}

// Announces the pad's removal to the input manager, as the event dispatch does, and detaches it.
inline void unplugVirtualPad(SDL_JoystickID id) {
    Input::instance().onControllerRemoved(id);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            return;
        }
}

} // namespace testsupport
