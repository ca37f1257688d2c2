/*
 * Runs a cabinet that accepts two button codes while the hero is in its rectangle and the game has
 * been completed. It passes from Countdown to Waiting once, then goes back and forth between
 * Waiting and Engaged as the hero enters and leaves; each state's update returns the state to be
 * in next. The codes are compared with the press history kept in PlayerInput, and a match is
 * recorded as a progress flag that also stops the same code from being accepted again.
 */
#include "world/code_cabinet.h"

#include "engine/input.h"
#include "game/settings.h"
#include "world/actor_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/particles.h"
#include "world/prop_support.h"
#include "world/stage.h"

#include <array>
#include <cstdint>

namespace {

// The values index states, which init fills in before it enters Countdown.
enum CabState { Countdown = 0, Waiting = 1, Engaged = 2 };

// Seconds after creation before a finished game's wall is blown away.
constexpr double WallDelay = 4.0;
// Where the wall's explosions go off.
constexpr float WallBlastX = 400.0f;
constexpr float WallBlastY = 592.0f;

// Of a recorded press only the low eight action bits count, without bit 0.
constexpr std::uint64_t CodeBits = 0xFE;

constexpr std::uint64_t bit(InputAction action) {
    return actionMask(action);
}

// Oldest press first.
constexpr std::array<std::uint64_t, 9> ClassicCode = {
    bit(InputAction::Left),  bit(InputAction::Left),   bit(InputAction::Right),
    bit(InputAction::Right), bit(InputAction::Down),   bit(InputAction::Up),
    bit(InputAction::Shoot), bit(InputAction::Attack), bit(InputAction::Jump),
};
// This ends in Shoot and the classic code in Jump, so one press cannot complete both.
constexpr std::array<std::uint64_t, 8> StageSelectCode = {
    bit(InputAction::Down),  bit(InputAction::Up),    bit(InputAction::Down),
    bit(InputAction::Up),    bit(InputAction::Left),  bit(InputAction::Right),
    bit(InputAction::Shoot), bit(InputAction::Shoot),
};

// The last N presses, oldest (N presses ago) first, equal the code step by step.
template <std::size_t N>
bool matchesCode(const PlayerInput& input, const std::array<std::uint64_t, N>& code) {
    for (std::size_t i = 0; i < N; ++i) {
        // With nine steps, i = 0 looks nine presses back and i = 8 at the latest one, so anything
        // pressed earlier does not matter.
        const int pressesAgo = static_cast<int>(N - i);
        // Bits outside the mask are ignored, but two masked actions in one recorded press fail the
        // comparison, as each code step is a single bit.
        if ((input.recentPress(pressesAgo) & CodeBits) != code[i])
            return false;
    }
    return true;
}

ProgressRecord& progress() {
    return Settings::instance()->progress;
}

} // namespace

bool matchesClassicCode(const PlayerInput& input) {
    return matchesCode(input, ClassicCode);
}

bool matchesClassicCode() {
    return matchesClassicCode(Input::instance().players[0]);
}

bool matchesStageSelectCode(const PlayerInput& input) {
    return matchesCode(input, StageSelectCode);
}

// --- CodeCab ------------------------------------------------------------------------------------

CodeCab::CodeCab(const Tilemap::MapObject& object)
    : Actor(object), left(static_cast<float>(object.x)), top(static_cast<float>(object.y)),
      right(static_cast<float>(object.x + object.width)),
      bottom(static_cast<float>(object.y + object.height)) {
    // Reset stands the cabinet on the bottom centre of its rectangle.
    spawnX = (left + right) * 0.5f;
    spawnY = bottom;
    deactivateOffscreen = false;
}

CodeCab::~CodeCab() = default;

void CodeCab::init() {
    // Without a scene there is no sprite; playAnimation then does nothing while the states still
    // run.
    if (scene)
        sprite = scene->addSprite(this, props::spriteAtlas(), this, "Cabinet/Right/Inactive", 101);
    facing = Facing::Right;
    // The callbacks capture this, so the cabinet must stay at its address while they can run.
    states[Countdown].update = [this](double dt) { return updateCountdown(dt); };
    states[Waiting].update = [this](double dt) { return updateWaiting(dt); };
    states[Engaged].update = [this](double dt) { return updateEngaged(dt); };
    setState(&states[Countdown]);
    Entity::activate();
}

void CodeCab::playAnimation(const std::string& name) {
    if (!sprite)
        return;
    if (facing == Facing::Left)
        sprite->play("Cabinet/Left/" + name, 0.0);
    else if (facing == Facing::Right)
        sprite->play("Cabinet/Right/" + name, 0.0);
}

bool CodeCab::heroInside() const {
    const Stage* play = stageOf(*this);
    const Actor* hero = play ? play->heroBody() : nullptr;
    if (!hero)
        return false;
    // The bottom edge counts and the other three do not: with top 100 and bottom 132, y = 132 is
    // inside and y = 100 is outside.
    return left < hero->x && hero->x < right && top < hero->y && hero->y <= bottom;
}

State* CodeCab::updateCountdown(double) {
    // The hero is ignored until the delay has passed; at exactly 4.0 s the countdown still holds.
    if (stateTime <= WallDelay)
        return &states[Countdown];
    // Without a completed game the wall stays as it is and the cabinet just moves on to Waiting.
    if (progress().has(ProgressFlag::GameCompleted)) {
        Stage* play = stageOf(*this);
        if (play && play->map()) {
            if (Tilemap::Layer* wall = play->map()->findLayer("Wall"))
                wall->visible = false;
        }
        actorkit::playSound(*this, "explosion-medium");
        if (play) {
            // Six explosions spread evenly along a 96-pixel vertical line, one after another.
            ParticleEmitter blast(&play->particleSystem(), "Particles/Explosions/Medium",
                                  ParticleEmitter::Line);
            blast.offsetX = 0.0f;
            blast.offsetY = 48.0f;
            blast.endX = 0.0f;
            blast.endY = -48.0f;
            blast.radiusMin = 3.0f;
            blast.radiusMax = 6.0f;
            blast.delayStep = 0.1f;
            blast.count = 6;
            blast.options |= ParticleEmitter::EvenSpacing | ParticleEmitter::AnimateOption |
                             ParticleEmitter::RandomRotation;
            blast.emit(WallBlastX, WallBlastY, 0.0f);
        }
    }
    return &states[Waiting];
}

State* CodeCab::updateWaiting(double) {
    if (!heroInside())
        return &states[Waiting];
    playAnimation("Activate");
    return &states[Engaged];
}

State* CodeCab::updateEngaged(double) {
    if (!heroInside()) {
        playAnimation("Deactivate");
        return &states[Waiting];
    }
    ProgressRecord& flags = progress();
    // Before completion the cabinet still plays its animations but takes no code.
    if (!flags.has(ProgressFlag::GameCompleted))
        return &states[Engaged];
    const PlayerInput& input = Input::instance().players[0];
    // The history goes on matching until another press is recorded, so without the flag test the
    // sound and the save would repeat on each step.
    if (!flags.has(ProgressFlag::ClassicSkin) && matchesClassicCode(input)) {
        actorkit::playSound(*this, "stinger");
        // Set before the save is started, so the record already holds the flag.
        flags.set(ProgressFlag::ClassicSkin);
        Settings::instance()->saveProgressInBackground();
        playAnimation("Activate");
    }
    if (flags.has(ProgressFlag::StageSelect))
        return &states[Engaged];
    if (matchesStageSelectCode(input)) {
        actorkit::playSound(*this, "medalmax");
        flags.set(ProgressFlag::StageSelect);
        Settings::instance()->saveProgressInBackground();
        playAnimation("Activate");
    }
    return &states[Engaged];
}

std::unique_ptr<Entity> CodeCabFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<CodeCab>(object);
}

namespace {
// The factory is defined before the registration that receives it, because objects in one source
// file are initialised in order of definition.
const CodeCabFactory codeCabFactory;
EntityFactoryRegistration codeCabRegistration("CodeCab", codeCabFactory);
} // namespace
