// The common base of the options hub and the plain option pages: one column of entries centred
// on the middle of the 400x224 view, 14 px per line, drawn in one screen pass and nothing else.
#pragma once

#include "frontend/menu_scene.h"

#include <cstdint>

class BasicOptionsScene : public MenuScene {
public:
    // Cover level 20 (the hub sets 10 afterwards), cancel allowed, vertical list without wrap.
    BasicOptionsScene();
    ~BasicOptionsScene() override = 0;

    // MenuScene's update, then the column layout.
    void update(double dt, bool otherHasFocus, bool covered) override;
    // The entries inside one screen pass.
    void draw(double frameSeconds) override;

    // Places entry i of n at x = 80, y = i * 14 + 112 - n * 7 (single precision).
    static void layoutColumn(MenuScene& menu);
};

// Accept handlers of a page's back entry: close sets the page exiting; cancel-and-close first
// runs the page's onCancel.
void closePage(TextEntry& entry);
void cancelAndClosePage(TextEntry& entry);
