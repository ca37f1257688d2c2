/*
 * Turns a run's mode and the player's assist choices into a RunRules value, starting from the
 * struct's defaults and changing only what the mode calls for; currentRunRules feeds it the live
 * run and settings.
 */
#include "game/run_rules.h"

#include "game/qorva.h"
#include "game/run_state.h"
#include "game/settings.h"

RunRules runRules(std::int32_t mode, const Settings& settings) {
    RunRules rules;
    switch (mode) {
    case RunModeHardcore:
        rules.maxHealth = kHardcoreMaxHealth;
        rules.oneHitDeath = true;
        break;
    case RunModeAssist:
        rules.invincible = settings.assist_invincibility;
        rules.infiniteAmmo = settings.assist_infinite_ammo;
        rules.doubleJump = settings.assist_double_jump;
        // Unlike the other switches this one defaults to true, so the assist choice can only take
        // respawning away.
        rules.foesRespawn = settings.assist_respawn;
        rules.assistWalls = true;
        rules.assistOptions = true;
        rules.speedScaled = true;
        rules.gameSpeedPercent = settings.assist_game_speed;
        break;
    default:
        break;
    }
    return rules;
}

RunRules currentRunRules() {
    if (!gameInstance || !gameInstance->runState)
        return {};
    return runRules(gameInstance->runState->mode, *Settings::instance());
}
