// The arcade cabinet of the secret codes. After the game has been finished (progress flag 'G'),
// standing in front of it and entering one of two button sequences unlocks the classic hero look
// (flag 'C') or the stage select (flag 'S'). For a finished game it also blows away the map layer
// "Wall" that hides it, four seconds after it was created.
#pragma once

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <memory>
#include <string>

class Sprite;
struct PlayerInput;

class CodeCab : public Actor {
public:
    // The object's rectangle; spawn point at its bottom centre; keeps running out of view.
    explicit CodeCab(const Tilemap::MapObject& object);
    ~CodeCab() override;

    // The cabinet sprite, facing Right, and the machine started in Countdown.
    void init() override;

    // Plays "Cabinet/Left/" or "Cabinet/Right/" + name by facing, no start delay; nothing for any
    // other facing.
    void playAnimation(const std::string& name);

    // The hero's point lies in the rectangle (left and top edges excluded, bottom included).
    bool heroInside() const;

    // The state records: Countdown, Waiting, Engaged and one that is never entered.
    State states[4];
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    Sprite* sprite = nullptr;

private:
    State* updateCountdown(double dt);
    State* updateWaiting(double dt);
    State* updateEngaged(double dt);
};

class CodeCabFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};

// The nine-input code of the classic look: the last nine presses of player 0, oldest first, each
// compared on its low eight action bits without bit 0.
bool matchesClassicCode();
bool matchesClassicCode(const PlayerInput& input);
// The eight-input code of the stage select, compared the same way.
bool matchesStageSelectCode(const PlayerInput& input);
