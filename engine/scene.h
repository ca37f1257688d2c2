// Screens of the game and the stack that runs them. Every screen is a Scene held by shared
// pointer; the SceneManager updates the stack from the top each fixed step (deciding focus and
// cover) and draws it from the bottom.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qel {

class Game;
class SceneManager;

enum class SceneState : std::int32_t {
    TransitionOn = 0,
    Active = 1,
    TransitionOff = 2,
    Hidden = 3,
};

class Scene : public std::enable_shared_from_this<Scene> {
public:
    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    virtual ~Scene();

    // Called only for the topmost active scene that may take input, while the window has focus.
    virtual void handleInput(double dt);
    // The transition on/off logic; overriding scenes call this from their own update.
    virtual void update(double dt, bool otherHasFocus, bool covered);
    virtual void draw(double frameSeconds) = 0;
    // Unused hook kept for derived scenes.
    virtual void spareHook(double);
    // Runs once, on the first push.
    virtual void load();
    // Runs on every push, before the scene is on the stack.
    virtual void enter();
    // Runs on every removal.
    virtual void leave();
    // Runs each time the scene becomes fully shown.
    virtual void onShown();

    SceneManager* manager = nullptr;
    double transitionOnTime = 0.0;
    double transitionOffTime = 0.0;
    // 0 = fully off, 1 = fully on.
    double transitionPosition = 0.0;
    SceneState state = SceneState::Hidden;
    bool loaded = false;
    // Set to make the scene transition off and leave the stack.
    bool exiting = false;
    // A visible popup takes the focus from the scenes below but does not cover them.
    bool popup = false;
    // A passive scene never takes input, focus or cover.
    bool passive = false;
    bool otherHasFocus = false;
    // Free per-scene value read by other scenes from the top of the stack (the logo hides while
    // it is at least 1); the stack itself ignores it.
    std::int32_t coverLevel = 0;
};

class SceneManager {
public:
    // The owner is only stored for the scenes' use; the manager never reads the game itself:
    // focus and the step length come in as arguments of update.
    explicit SceneManager(Game* owner = nullptr) : owner(owner) {}
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;
    // Detaches the remaining scenes (without calling leave; use clear for that).
    ~SceneManager();

    // Loads the scene once, enters it and puts it on top. A null pointer is ignored.
    void pushScene(std::shared_ptr<Scene> scene);

    template <class T, class... Args>
    std::shared_ptr<T> pushScene(Args&&... args) {
        auto scene = std::make_shared<T>(std::forward<Args>(args)...);
        pushScene(std::shared_ptr<Scene>(scene));
        return scene;
    }

    // Loads the scene once, enters it and puts it at index from the bottom (the top when index
    // is past it). A null pointer is ignored.
    void insertScene(std::size_t index, std::shared_ptr<Scene> scene);

    // Takes every entry of the scene off the stack (the others keep their order), then calls its
    // leave and clears its manager, even when it was not on the stack.
    void removeScene(const std::shared_ptr<Scene>& scene);

    // One fixed step: walks a copy of the stack from the top, handing out input, focus and cover.
    void update(bool gameHasFocus, double dt);

    // Draws every scene that is not hidden, bottom to top.
    void draw(double frameSeconds);

    // Takes every scene off the stack from the top down, calling leave on each.
    void clear();

    // The topmost scene, or null when the stack is empty.
    std::shared_ptr<Scene> top() const { return scenes.empty() ? nullptr : scenes.back(); }

    Game* owner;
    // Bottom first; the back is the top.
    std::vector<std::shared_ptr<Scene>> scenes;
    // The copy walked by update, so that pushes and removals during the walk do not disturb it.
    std::vector<std::shared_ptr<Scene>> updateList;
};

} // namespace qel
