// The game options page (HUD, speed-run timer, tutorials, health display) and the audio options
// page (three volumes, sound in the background). Every entry works on the live value; the
// settings files are written when the options hub closes.
#pragma once

#include "frontend/option_page.h"

#include <string_view>

class AudioSystem;

class GameOptionsScene : public BasicOptionsScene {
public:
    GameOptionsScene();
};

class AudioOptionsScene : public BasicOptionsScene {
public:
    AudioOptionsScene();
};

// The label key of a speed-run timer setting (0 off, 1 on, 2 real-time); "OPTION_SETTING_NO" for
// a value outside those three.
std::string_view timerLabelKey(int showTimer);
