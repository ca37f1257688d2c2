// Choosing how to play after the title's play entry: the game-mode page (normal, assist,
// hardcore, and once unlocked a single stage), the assist options page (also reached from the
// pause menu) and the one-time warning shown above it the first time assist is chosen.
#pragma once

#include "engine/content.h"
#include "engine/gfx/atlas.h"
#include "frontend/menu_scene.h"
#include "game/run_rules.h"
#include "game/settings.h"

#include <cstdint>
#include <string_view>

// Sets the current run's mode and starts the stage the run holds (the first after the title's
// play entry). Makes a fresh run first when there is none.
void startRunInMode(qel::SceneManager& manager, std::int32_t mode);

class GameModeScene : public MenuScene {
public:
    GameModeScene();

    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameSeconds) override;

    // Held for the page's lifetime so the stage's sprites stay cached across the switch.
    qel::ContentHandle<qel::Atlas> atlas;
};

// Shown once per installation: constructing it records that it was seen.
class AssistWarningScene : public MenuScene {
public:
    AssistWarningScene();

    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameSeconds) override;

    std::string_view title;
    std::string_view message;
};

class AssistOptionsScene : public MenuScene {
public:
    static constexpr std::int32_t kMinGameSpeed =
        settingKey(SettingId::AssistGameSpeed).range.minimum;
    static constexpr std::int32_t kMaxGameSpeed =
        settingKey(SettingId::AssistGameSpeed).range.maximum;

    explicit AssistOptionsScene(bool fromPause);

    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameSeconds) override;
    // Writes the settings files; the cancel press then closes the page.
    void onCancel() override;

    // Game speed 100, every assist off except respawns, written to disk, texts refreshed.
    void resetOptions();

    // Kept for the pages that show it; this page draws only the bottom line.
    std::string_view title;
    std::string_view achievementsText;
    std::string_view noticeText;
    bool fromPause;
};
