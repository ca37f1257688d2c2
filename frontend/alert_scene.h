// A full-screen notice: one localised message and a single confirm entry. Confirm or cancel
// closes it and the scene below takes over.
#pragma once

#include "frontend/menu_scene.h"

#include <string_view>

class AlertScene : public MenuScene {
public:
    // The message is read once, here.
    explicit AlertScene(const char* messageKey);

    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameSeconds) override;

    // Places entry i of n at (280, 144 + 14 i - 7 n); shared with the assist warning.
    static void layoutAlertEntries(MenuScene& menu);

    std::string_view message;
};
