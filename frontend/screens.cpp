// Fills in the game's table of screens with the scenes of this folder.
#include "game/screens.h"

#include "frontend/alert_scene.h"
#include "frontend/credits_scene.h"
#include "frontend/ending_scene.h"
#include "frontend/interstitial_scene.h"
#include "frontend/loading_scene.h"
#include "frontend/pause_scenes.h"
#include "frontend/recap_scene.h"
#include "frontend/title_scenes.h"

#include <utility>

namespace {

using ScenePtr = Screens::ScenePtr;

// Each entry is a factory lambda without captures, so filling the table makes no scene; a scene
// comes into being when its entry is called. The result is always true and serves only to let a
// constant's initialiser run this function.
bool fillScreens() {
    Screens& table = screens();
    table.splash = [](std::function<void()> whenShown) -> ScenePtr {
        auto splash = std::make_shared<PreGameSplashScene>();
        splash->whenShown = std::move(whenShown);
        return splash;
    };
    table.title = [](bool atStartUp) {
        // The list runs from the background up. At start-up the background gets false and stays
        // silent, because PressStartScene starts the menu music once a controller is chosen.
        if (atStartUp)
            return std::vector<ScenePtr>{
                std::make_shared<MainMenuBackgroundScene>(false), std::make_shared<LogoScene>(),
                std::make_shared<MainMenuScene>(), std::make_shared<PressStartScene>()};
        // Made top first, as the title menu has always been made before its background.
        auto menu = std::make_shared<MainMenuScene>();
        auto logo = std::make_shared<LogoScene>();
        // True starts the menu music in the constructor, so the music begins after the menu and
        // logo exist.
        auto background = std::make_shared<MainMenuBackgroundScene>(true);
        return std::vector<ScenePtr>{background, logo, menu};
    };
    table.loading = [](const std::vector<ScenePtr>& next) -> ScenePtr {
        return std::make_shared<LoadingScene>(next);
    };
    table.controllerReconnect = []() -> ScenePtr {
        return std::make_shared<ControllerReconnectScene>();
    };
    table.pause = [](GameplayScene* stage) -> ScenePtr {
        return std::make_shared<PauseScene>(stage);
    };
    table.isPause = [](const qel::Scene& scene) {
        // Casting the pointer gives null for another kind of scene, where a reference cast would
        // throw.
        return dynamic_cast<const PauseScene*>(&scene) != nullptr;
    };
    table.interstitial = [](std::int32_t nextStage, std::int32_t skin) -> ScenePtr {
        return std::make_shared<InterstitialScene>(nextStage, skin);
    };
    table.interstitialMusic = [](std::int32_t nextStage) {
        return InterstitialScene::musicPathTo(nextStage);
    };
    table.alert = [](const char* messageKey) -> ScenePtr {
        return std::make_shared<AlertScene>(messageKey);
    };
    table.credits = []() -> ScenePtr { return std::make_shared<CreditsScene>(); };
    table.ending = []() -> ScenePtr { return std::make_shared<PostCreditsScene>(); };
    table.recap = []() -> ScenePtr { return std::make_shared<RecapScene>(); };
    return true;
}

// Runs during static initialisation. Order between source files is unspecified, so other static
// initialisers must not rely on the table being filled.
[[maybe_unused]] const bool kScreensFilled = fillScreens();

} // namespace
