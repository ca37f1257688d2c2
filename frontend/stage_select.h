// The list of the seven stages, reached from the game-mode page once stage select is unlocked.
// Choosing one starts a fresh normal run at that stage. Five rows show at a time; the list
// scrolls with the selection.
#pragma once

#include "frontend/menu_scene.h"

#include <cstdint>
#include <string>

// Moves an entry's highlight towards 1 while selected and towards 0 otherwise at its speed per
// second; a speed not above 0 makes it jump.
void stepHighlight(MenuEntryBase& entry, double dt, bool selected);

class StageSelectEntry : public MenuEntry<StageSelectEntry> {
public:
    StageSelectEntry(MenuScene* owner, std::string text, std::string mapName);

    void update(double dt, bool selected) override;
    void draw() override;

    // The stage's name in the language current when the page was made.
    std::string text;
    std::string mapName;
};

class StageSelectScene : public ScrollingMenuScene {
public:
    static constexpr std::uint32_t kVisibleRows = 5;

    StageSelectScene();

    void draw(double frameSeconds) override;
};
