// What the run's mode means for play, worked out in one place: the play scene, the hero, the
// entity model and the pause menu read these rules by name and never test the mode's number.
#pragma once

#include <cstdint>

class Settings;

// The run's mode as the save file stores it.
enum RunMode : std::int32_t { RunModeNormal = 0, RunModeHardcore = 1, RunModeAssist = 2 };

inline constexpr std::int32_t kNormalMaxHealth = 12;
inline constexpr std::int32_t kHardcoreMaxHealth = 1;

struct RunRules {
    std::int32_t maxHealth = kNormalMaxHealth;
    // Hardcore: the first hit ends the life.
    bool oneHitDeath = false;
    // The assist options, each only in an assist run (and only when chosen there).
    bool invincible = false;
    bool infiniteAmmo = false;
    bool doubleJump = false; // a second jump in the air
    bool foesRespawn = true; // foes killed once come back when their spawn point is reached again
    // Assist walls (their own tile type) stand only in an assist run.
    bool assistWalls = false;
    // The pause menu offers the assist options.
    bool assistOptions = false;
    // The world runs at gameSpeedPercent of its speed (assist).
    bool speedScaled = false;
    std::int32_t gameSpeedPercent = 100;

    // The time step the world advances by for a frame of dt seconds.
    double worldStep(double dt) const { return speedScaled ? dt * gameSpeedPercent / 100.0 : dt; }
};

// The rules of a run in `mode` (a stored mode number; anything but hardcore or assist plays as
// normal) with the assist choices in `settings`: hardcore has one health point and dies on any
// hit; assist applies its chosen options and game speed and stands its walls; normal has none.
RunRules runRules(std::int32_t mode, const Settings& settings);

// The rules of the run in progress, read again at every call: the assist options may change
// from the pause menu in the middle of a stage. Normal rules when there is no run.
RunRules currentRunRules();
