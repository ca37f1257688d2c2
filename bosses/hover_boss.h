// The boss with the backpack fan. While the fan works he hovers in a wide sweep over the arena and
// drops fans of falling bullets; each hit blows him to the floor, after which he zooms across the
// room and calls a rain of zap beams. The hit that takes him to 9 hit points wrecks the fan: from
// then on he stands on the floor, fires three-bullet shots or rows of ground bursts, jumps across
// when the hero shares his half and now and then lays a marching row of zap beams. At 0 he falls
// through the floor line and explodes; the map's "BossFire" layer goes out. The map object's
// rectangle is the arena.
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/particles.h"

#include <cstdint>
#include <memory>
#include <string>

class SoundInstance;
class Sprite;

class HoverBoss : public Actor, public bosskit::Arena {
public:
    static constexpr std::int32_t MaxHitPoints = 16;
    static constexpr std::uint32_t Seed = 8675309u;

    explicit HoverBoss(const Tilemap::MapObject& object);
    ~HoverBoss() override;

    void init() override;
    void onRemove() override;
    // The state machine, the bob of the sprite and the floor smoke.
    void update(double dt) override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // "HoverBoss/Left/<name>" or "HoverBoss/Right/<name>" by facing.
    void playAnimation(const std::string& name);
    // One step along the current jump arc; true on the step that lands on the target.
    bool stepJump(bool apexAnimation, double dt);
    // Sets up a jump from the current position.
    void startJump(float targetX, float targetY, float apexY, double duration);

    float centreX() const { return (arenaLeft + arenaRight) / 2.0f; }
    float centreY() const { return (arenaTop + arenaBottom) / 2.0f; }

    State waiting;
    State introIdle;
    State introStand;
    State introSpinUp;
    State introRise;
    State hover;
    State blown;
    State kneeling;
    State rising;
    State zoom;
    State beamRain;
    State descend;
    State fanBreak;
    State fanlessStand;
    State fanlessChoose;
    State shotUp;
    State shotMid;
    State shotDown;
    State shotRecover;
    State fanlessKneel;
    State fanlessJump;
    State fanlessLand;
    State deathFall;
    State dying;
    State dead;
    State outro;

    std::unique_ptr<SoundInstance> zapLoop;
    std::int32_t activeBeams = 0;
    std::unique_ptr<SoundInstance> explosionLoop;
    Sprite* sprite = nullptr;
    ParticleEmitter smoke;
    bool smokeOn = true;
    double smokeTimer = 0.0;
    std::int32_t attackCounter = 0;
    std::int32_t hitPoints = MaxHitPoints;
    double hoverPhase = 0.0;
    double bobClock = 0.0;
    double fireTimer = 0.0;
    bool jumpApexReached = false;
    double jumpTime = 0.0;
    double jumpDuration = 0.0;
    float jumpApexY = 0.0f;
    float jumpStartX = 0.0f;
    float jumpStartY = 0.0f;
    float jumpTargetX = 0.0f;
    float jumpTargetY = 0.0f;

private:
    void buildIntroStates();
    void buildFanStates();
    void buildFanlessStates();
    void buildDeathStates();
    // A coin of the actor's dice: heads when the new word is at least 2^31 - 1.
    bool coin();
    float heroX() const;
    // Whether the hero and the boss are on the same side of the arena's centre.
    bool sameHalf() const;
    // A beam of this boss handed to the scene.
    void addBeam(double delay, double lockTime, double blastTime, float bx, float by);
    // The sprite flash, hurt flash and invulnerability of a hit, with its sound.
    void hurtReaction();
    void fireShot(State* which);
};

// An electric pillar on the arena floor: it waits, shows a target reticle with a blip, stands as
// a pillar of lightning (its frames' boxes hurt the hero), fades and removes itself. All beams of a
// boss share the boss's looping zap sound, which plays while at least one of them blasts.
class ZapBeam : public Actor {
public:
    ZapBeam(HoverBoss* owner, double delay, double lockTime, double blastTime, float x, float y);
    ~ZapBeam() override;

    void init() override;

    State waiting;
    State locking;
    State blasting;
    State fading;

    HoverBoss* owner = nullptr; // not owned
    double delay = 0.0;
    double lockTime = 0.0;
    double blastTime = 0.0;
    Sprite* sprite = nullptr;
};

class HoverBossFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
