/*
 * Steps a sprite through the frames of an atlas animation and passes the current frame to the
 * game's batch. play, swapAnimation and playAtFrame all look the name up through resolve, then
 * each sets frameIndex and frameTime in its own way. update moves these two on. draw and getHitbox
 * refresh the animation pointer before they read a frame, because a reloaded atlas may hold other
 * data under the same name.
 */
#include "world/component.h"

#include "engine/gfx/sprite_batch.h"
#include "engine/log.h"
#include "game/qorva.h"
#include "world/entity_scene.h"

#include <cmath>
#include <cstring>
#include <numbers>

// --- Component ----------------------------------------------------------------------------------

int Component::getTypeId() const {
    return TypeId;
}

std::string Component::getTypeName() const {
    return "Component";
}

const std::vector<int>& Component::getTypeIds() const {
    static const std::vector<int> ids{Component::TypeId};
    return ids;
}

Component::~Component() = default;
void Component::spareHook() {}

// --- Sprite -------------------------------------------------------------------------------------

int Sprite::getTypeId() const {
    return TypeId;
}

std::string Sprite::getTypeName() const {
    return "Sprite";
}

const std::vector<int>& Sprite::getTypeIds() const {
    static const std::vector<int> ids{Component::TypeId, Sprite::TypeId};
    return ids;
}

Sprite::~Sprite() {
    name.clear();
    atlas.release();
}

// The atlas has to be in place before play, which looks the name up in it. A call with the same
// atlas entry keeps the handle but still restarts the animation.
void Sprite::setAtlas(const qel::ContentHandle<qel::Atlas>& atlasHandle, Transform* parentTransform,
                      const std::string& animationName, int drawDepth) {
    if (atlasHandle.entry() != atlas.entry())
        atlas = atlasHandle;
    parent = parentTransform;
    depth = drawDepth;
    play(animationName, 0.0);
}

std::int64_t Sprite::entryStamp() const {
    return atlas.entry() ? atlas.entry()->modificationTime : 0;
}

// After a failed look-up the name is kept while animation is null, so refreshAnimation can try it
// again once the atlas is newer. The callers then leave frame and time as they were.
bool Sprite::resolve(const std::string& animationName) {
    finished = false;
    frameAdvanced = true;
    if (animationName.empty()) {
        finished = true;
        name.clear();
        animation = nullptr;
        return false;
    }

    if (animationName.size() > 2 && animationName.compare(0, 2, "./") == 0) {
        // Keeps the folder up to the last slash: with "Cabinet/Left/Idle" current, "./Blink"
        // becomes "Cabinet/Left/Blink". Without a slash in the current name only "Blink" is left.
        const std::size_t slash = name.rfind('/');
        if (slash == std::string::npos)
            name = animationName.substr(2);
        else
            name = name.substr(0, slash + 1) + animationName.substr(2);
    } else {
        name = animationName;
    }

    const qel::Atlas* source = atlas.get();
    animation = source ? source->getAnimation(name) : nullptr;
    if (!animation) {
        Log::instance()->writeOnce("Error: Could not find animation %s\n", name.c_str());
        return false;
    }
    atlasStamp = entryStamp();
    return true;
}

void Sprite::play(const std::string& animationName, double delay) {
    if (!resolve(animationName))
        return;
    frameIndex = 0;
    // A delay makes the time negative: with a delay of 0.5 and stepped frames of 0.1 seconds,
    // frame 0 stays up until more than 0.6 seconds have passed.
    frameTime = -delay;
}

void Sprite::swapAnimation(const std::string& animationName, double timeOffset) {
    const std::int32_t oldIndex = frameIndex;
    const double oldTime = frameTime;
    if (!resolve(animationName))
        return;
    const auto count = static_cast<std::int32_t>(animation->frames.size());
    if (count == 0) {
        frameIndex = 0;
        frameTime = 0.0;
        return;
    }
    // The running position is kept within the whole animation's length.
    frameIndex = ((oldIndex % count) + count) % count;
    // The time may span several frames; the next update steps through the surplus. With four
    // frames of 0.1 seconds, 0.05 moved by 0.3 gives 0.35, worth three more frames.
    frameTime =
        std::fmod(oldTime + timeOffset, count * static_cast<double>(animation->frameDuration));
}

void Sprite::playAtFrame(const std::string& animationName, unsigned frame) {
    if (!resolve(animationName))
        return;
    const auto count = static_cast<unsigned>(animation->frames.size());
    frameIndex = count == 0 ? 0 : static_cast<std::int32_t>(frame % count);
    frameTime = 0.0;
}

void Sprite::update(double dt) {
    frameAdvanced = false;
    looped = false;
    followUpStarted = false;
    if (flashTimer > 0.0) {
        flashTimer -= dt;
        if (flashTimer < 0.0)
            flashTimer = 0.0;
    }
    // An animation without frames has nothing to step through.
    if (!animation || finished || animation->frames.empty())
        return;

    // Mode 1 holds the first frame and so never finishes by itself.
    if (animation->mode == 1) {
        frameIndex = 0;
        return;
    }
    if (animation->mode != 0)
        return;

    const double duration = animation->frameDuration;
    const auto last = static_cast<std::int32_t>(animation->frames.size()) - 1;
    frameTime += dt;
    // One long step may cross several frames: 0.05 seconds into a frame of 0.1, a dt of 0.2
    // advances two frames and leaves 0.05.
    while (frameTime > duration) {
        frameAdvanced = true;
        frameIndex += 1;
        frameTime -= duration;
        if (frameIndex <= last)
            continue;
        if (animation->loop) {
            looped = true;
            frameIndex = 0;
            continue;
        }
        if (!animation->next.empty()) {
            followUpStarted = true;
            // A "./" follow-up resolves against the finished animation's name, still current.
            const std::string followUp = animation->next;
            // play starts the follow-up at time 0, so time left over from this step is dropped.
            play(followUp, 0.0);
            return;
        }
        finished = true;
        // With the name gone, refreshAnimation cannot bring the finished animation back, and a
        // later "./" name has no folder to build on.
        name.clear();
        animation = nullptr;
        if (removeWhenFinished && owner) {
            if (enabled) {
                if (owner->scene)
                    owner->scene->markCacheDirty(getTypeId());
                enabled = false;
            }
            removed = true;
        }
        return;
    }
}

void Sprite::refreshAnimation() {
    const std::int64_t stamp = entryStamp();
    if (stamp <= atlasStamp)
        return;
    if (name.empty()) {
        animation = nullptr;
        return;
    }
    const qel::Atlas* source = atlas.get();
    animation = source ? source->getAnimation(name) : nullptr;
    if (!animation)
        Log::instance()->writeOnce("Error: Could not find animation %s\n", name.c_str());
    // Noted even when the look-up failed, so it is not repeated until a newer reload.
    atlasStamp = stamp;
}

const qel::Atlas::Frame* Sprite::currentFrame() const {
    // A frame index kept from before a re-resolved animation may lie beyond its frames.
    if (!animation || frameIndex < 0 ||
        static_cast<std::size_t>(frameIndex) >= animation->frames.size())
        return nullptr;
    return &animation->frames[static_cast<std::size_t>(frameIndex)];
}

float Sprite::flashAmount() const {
    if (flashTimer <= 0.0)
        return 0.0f;
    // A cosine wave of eight pulses a second: with 0.125 seconds left the result is 0, with 0.0625
    // it is 1, and it falls back to 0 as the timer runs out.
    return static_cast<float>(1.0 - (std::cos(flashTimer * std::numbers::pi * 16.0) * 0.5 + 0.5));
}

void Sprite::draw() {
    refreshAnimation();
    const qel::Atlas::Frame* frame = currentFrame();
    if (!frame || frame->x2 - frame->x1 <= 0 || frame->y2 - frame->y1 <= 0)
        return;
    if (!gameInstance || !gameInstance->spriteBatch)
        return;
    const qel::Atlas* source = atlas.get();
    const qel::gfx::Texture2D* sheet = source ? source->texture.get() : nullptr;
    // A missing sheet still goes to the batch, which reports it once.
    const qel::gfx::FrameTexcoords texcoords =
        sheet ? frame->texcoords(sheet->width, sheet->height) : qel::gfx::FrameTexcoords{};
    gameInstance->spriteBatch->drawFrame(
        sheet, {getWorldX(), getWorldY()}, texcoords,
        {static_cast<float>(frame->x2 - frame->x1), static_cast<float>(frame->y2 - frame->y1)},
        getWorldColor(), getWorldRotation(), {getWorldScaleX(), getWorldScaleY()},
        {static_cast<float>(frame->offsetX), static_cast<float>(frame->offsetY)}, flashAmount(),
        frame->extra, static_cast<float>(depth));
}

bool Sprite::getHitbox(const std::string& boxName, float rect[4]) {
    refreshAnimation();
    if (const qel::Atlas::Frame* frame = currentFrame()) {
        for (const qel::Atlas::Hitbox& box : frame->hitboxes) {
            if (box.type != qel::Atlas::Hitbox::Rectangle)
                continue;
            // A name that fills the whole array has no terminator, hence the bounded length. The
            // lengths must agree too, so "Hit" does not match "EnemyHit".
            const std::size_t length = strnlen(box.name, sizeof(box.name));
            if (length != boxName.size() || std::memcmp(box.name, boxName.data(), length) != 0)
                continue;
            // These are the raw box values: the caller has to apply the sprite's position, scale
            // and rotation itself.
            for (int i = 0; i < 4; ++i)
                rect[i] = static_cast<float>(box.values[i]);
            return true;
        }
    }
    for (int i = 0; i < 4; ++i)
        rect[i] = 0.0f;
    return false;
}
