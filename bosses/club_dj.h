// The club DJ's encounter: the `ClubDJ` stays at his deck, builds the three club fighters while
// the hero is still outside the arena, locks the arena and sets them loose when the hero walks in
// across its left edge, and powers the music down once all three are beaten. The `ScooterDJ`
// rides across the screen once when the hero reaches its trigger area. Neither can be hurt.
#pragma once

#include "bosses/club_fighters.h"
#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <memory>
#include <string>

class Sprite;

// The numbers that tune this fight, read through tuning(); the tests and the playthrough's
// pilot read them there too, so a number changed here is followed everywhere.
struct ClubDJTuning {
    // His clap, which sets the fighters loose (see ClubFightersTuning::releaseDelay), lasts
    // clapTime s. He stands standHeight px over the arena's floor; the scooter he rides away on
    // runs at scooterSpeed px/s.
    double clapTime = 2.5;
    float standHeight = 40.0f;
    float scooterSpeed = 90.0f;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const ClubDJTuning& t) {
    qel::require(0.0f < t.scooterSpeed, "the scooter rides right until it leaves its trigger area");
    return true;
}
static_assert(ordered(ClubDJTuning{}));

class ClubDJ : public Actor {
public:
    // The object's rectangle is the arena; the DJ stands at its middle, standHeight over its floor.
    // The fighters he builds fight on `fighters`.
    explicit ClubDJ(const Tilemap::MapObject& object, const ClubDJTuning& tuning = {},
                    const ClubFightersTuning& fighters = {});
    ~ClubDJ() override;

    const ClubDJTuning& tuning() const { return tuning_; }
    const ClubFightersTuning& fightersTuning() const { return fightersTuning_; }

    // Sprite, facing Left, then Fiddle (which builds the fighters).
    void init() override;
    // Takes every thrown cog and shuriken and the three fighters out of play with the DJ.
    void onRemove() override;

    // "DJ/<name>": the DJ's pictures have no facing folder.
    void playDJAnimation(const std::string& name);

    State fiddle, clap, headBang, point;

    Sprite* sprite = nullptr;
    ArenaRect arena;
    // Not owning: the scene owns the fighters.
    Cogsmith* cogsmith = nullptr;
    OliviaNinjaJohn* olivia = nullptr;
    DefenderOneOhTwo* defender = nullptr;

private:
    ClubDJTuning tuning_;
    ClubFightersTuning fightersTuning_;

    void createFighters();
    bool heroCrossedIn() const;
    bool allDefeated() const;
};

class ScooterDJ : public Actor {
public:
    const ClubDJTuning& tuning() const { return tuning_; }

    explicit ScooterDJ(const Tilemap::MapObject& object, const ClubDJTuning& tuning = {});
    ~ScooterDJ() override;

    // An empty sprite until the ride; facing Right; Parked.
    void init() override;

    State parked, riding;

    Sprite* sprite = nullptr;
    ArenaRect trigger;

private:
    ClubDJTuning tuning_;
};

class ClubDJFactory : public EntityFactory {
public:
    ClubDJFactory();
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};

class ScooterDJFactory : public EntityFactory {
public:
    ScooterDJFactory();
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
