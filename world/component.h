// Parts attached to entities and owned by their EntityScene. The one concrete kind is Sprite: an
// animation from the sprite atlas played by path name, placed by its own Transform under an
// optional parent, with named hitboxes per frame for hit detection.
#pragma once

#include "engine/content.h"
#include "engine/gfx/atlas.h"
#include "world/entity.h"

#include <cstdint>
#include <string>
#include <vector>

class Component {
public:
    // Index of the scene's per-type lists; the scene has room for ids 0 to 2.
    static constexpr int TypeId = 0;

    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual int getTypeId() const;
    virtual std::string getTypeName() const;
    // Every type id the class is, most general first.
    virtual const std::vector<int>& getTypeIds() const;
    virtual ~Component();
    virtual void update(double dt) = 0;
    // Draws into the game's sprite batch.
    virtual void draw() = 0;
    // Unused hook kept for derived components.
    virtual void spareHook();

    Entity* owner = nullptr; // null for free-standing components; cleared when the owner goes
    bool enabled = true;     // disabled: neither updated nor drawn
    bool visible = true;     // invisible: updated, not drawn
    bool removed = false;    // deleted by the scene's sweep
    const std::uint64_t serial = nextWorldSerial();
};

class Sprite : public Component, public Transform {
public:
    static constexpr int TypeId = 1;

    Sprite() = default;

    int getTypeId() const override;
    std::string getTypeName() const override;
    const std::vector<int>& getTypeIds() const override;
    // Gives the atlas reference back.
    ~Sprite() override;
    void update(double dt) override;
    void draw() override;

    // Holds the atlas, sets parent and depth, and plays the animation with no delay.
    void setAtlas(const qel::ContentHandle<qel::Atlas>& atlasHandle, Transform* parentTransform,
                  const std::string& animationName, int drawDepth);
    // Starts an animation from its first frame after `delay` seconds; restarts it when it is the
    // one playing. "" stops the sprite; "./Name" is relative to the current animation's folder.
    void play(const std::string& animationName, double delay);
    // Changes the animation but keeps the running frame and time (moved by timeOffset).
    void swapAnimation(const std::string& animationName, double timeOffset);
    // Starts an animation at a given frame (taken modulo the frame count).
    void playAtFrame(const std::string& animationName, unsigned frame);
    // The first rectangle box of the current frame with exactly this name, in frame pixels:
    // x1, y1, x2, y2. False, with zeros, when there is none.
    bool getHitbox(const std::string& boxName, float rect[4]);
    // Looks the animation up again when the atlas entry was reloaded since the last look-up.
    void refreshAnimation();

    // The current frame, or null when there is none to show.
    const qel::Atlas::Frame* currentFrame() const;
    // 0..1 brightening of the hurt flash at the current flashTimer.
    float flashAmount() const;

    bool removeWhenFinished = false;
    bool finished = true;         // the animation ran out, or none was played
    bool frameAdvanced = false;   // event of the last update (or a play since)
    bool looped = false;          // event of the last update
    bool followUpStarted = false; // event of the last update
    std::int32_t depth = 0;
    qel::ContentHandle<qel::Atlas> atlas;
    std::int64_t atlasStamp = 0;
    std::string name; // path of the current animation
    const qel::Atlas::Animation* animation = nullptr;
    std::int32_t frameIndex = 0;
    double frameTime = 1.0; // seconds into the frame; negative while a start delay runs
    double flashTimer = 0.0;

private:
    // Shared first half of play, swapAnimation and playAtFrame; false when nothing is to play.
    bool resolve(const std::string& animationName);
    std::int64_t entryStamp() const;
};
