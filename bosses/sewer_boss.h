// The sewer boss: a ninja who waits in a rectangular arena (the map object's rectangle), runs
// along the floor, leaps onto the side walls, throws star volleys, slides along the walls and
// spins across the room. Every few hits knock him down; he vanishes and comes back with a
// pair of rolling saw blades. Beaten, he rains stars from the ceiling before he explodes.
#pragma once

#include "bosses/boss_kit.h"

#include "enemies/saw_blade_tuning.h"
#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/particles.h"
#include "world/record_order.h"

#include <cstdint>
#include <memory>
#include <string>

class SoundInstance;
class Sprite;

// The numbers that tune this fight, read through tuning(); the tests and the playthrough's
// pilot read them there too, so a number changed here is followed everywhere. Times are in
// seconds from the start of the state they name, distances in px (perches and rises over the
// floor line, gaps from a wall), speeds in px/s, falls in px/s² (y down). The fight's own numbers
// come first, then one block per move. The draws are the boss's dice (bosskit::nextRandom),
// compared with a bound.
struct SewerBossTuning {
    // Hit points; every hitsPerKnockdown-th hit knocks him down.
    std::int32_t maxHitPoints = 16;
    std::int32_t hitsPerKnockdown = 4;
    // He first appears, and comes back from a knock-down at either wall, standWallGap from it.
    float standWallGap = 64.0f;

    // The intro: the fight starts once the hero is wakeGap past the arena's left edge; he
    // appears at the right wall (spawnTime), stretches (stretchTime) and is ready (readyTime),
    // then turns and walks.
    struct Intro {
        float wakeGap = 48.0f;
        double spawnTime = 1.0;
        double stretchTime = 2.0;
        double readyTime = 0.8;
    } intro;

    // The walk toward the wall he faces, gathering speed at acceleration up to speed; he leaps
    // onto the wall's low perch wallJumpFrom before it.
    struct Walk {
        float speed = 130.0f;
        float acceleration = 280.0f;
        float wallJumpFrom = 32.0f;
    } walk;

    // The strike: walking, he strikes a hero on his level (no more than height above his feet)
    // within reach ahead, turning about, and walks again after time.
    struct Strike {
        float reach = 32.0f;
        float height = 32.0f;
        double time = 0.8;
    } strike;

    // The wall perches over the floor: he leaps onto the low one; a slide climbs from the low one
    // to the middle one and from there to the top one, which slides back down to the low one. A
    // slide from at least midFrom (topFrom) up counts as from the middle (top).
    struct Perches {
        float low = 48.0f;
        float mid = 96.0f;
        float top = 144.0f;
        float midFrom = 64.0f;
        float topFrom = 128.0f;
    } perch;

    // The volley from a wall: his wall attack lasts attackTime, then he throws one star at each
    // of speeds away from the wall, all thrown up at speedY and falling at gravity; throwTime
    // later he slides or spins.
    struct Volley {
        double attackTime = 0.2;
        float speeds[3] = {50.0f, 100.0f, 150.0f};
        float speedY = 200.0f;
        float gravity = 360.0f;
        double throwTime = 1.8;
    } volley;

    // The slide after a volley, on a draw at or above drawFrom with the hero more than
    // heroDistance from him (else he spins): after waitTime it closes rate times its gap per
    // second.
    struct Slide {
        std::uint32_t drawFrom = 0x80000000u;
        float heroDistance = 80.0f;
        double waitTime = 0.3;
        float rate = 10.0f;
    } slide;

    // The spin across the floor: it starts after startTime, runs at speed and ends once he comes
    // within wallGap of the far wall.
    struct Spin {
        double startTime = 0.3;
        float speed = 500.0f;
        float wallGap = 64.0f;
    } spin;

    // A hit shields him from the next for shieldTime and flashes him for flashTime.
    struct Hurt {
        double shieldTime = 0.3;
        double flashTime = 0.3;
    } hurt;

    // The fall off his perch, knocked down or beaten: thrown away from the wall at speedX, which
    // brake takes away per second, under gravity, held to maxSpeed. A fall that has not met the
    // floor after longest (a record whose fall never lands, as with no gravity) ends on it there.
    struct Fall {
        float speedX = 80.0f;
        float gravity = 540.0f;
        float brake = 1.875f;
        float maxSpeed = 500.0f;
        double longest = 2.0;
    } fall;

    // The knock-down, after the fall: he vanishes (vanishTime) and comes back (reappearTime) at
    // a spot the draw picks (the right wall below rightBelow, the left below leftBelow, else the
    // middle) with a pair of saw blades, thrown either way and built on blades.
    struct Knockdown {
        double vanishTime = 1.4;
        double reappearTime = 0.8;
        std::uint32_t rightBelow = 0x20000000u;
        std::uint32_t leftBelow = 0x80000000u;
        SawBladeTuning blades;
    } knockdown;

    // The death, after the fall: he vanishes (vanishTime), comes back in the middle and rises
    // laughRise while he starts laughing (laughTime); after the rain he flashes for flashTime and
    // burns for dyingTime before the finale.
    struct Death {
        double vanishTime = 1.4;
        double laughTime = 0.8;
        double laughRise = 64.0;
        double flashTime = 2.0;
        double dyingTime = 1.4;
    } death;

    // The rain: for time he rises rise more, eased over riseTime (longer than the rain), while
    // starsPerDrop stars fall from the ceiling at gravity every dropStep until dropsUntil.
    struct Rain {
        double time = 7.0;
        double riseTime = 8.0;
        double rise = 32.0;
        double dropsUntil = 6.5;
        double dropStep = 0.05;
        int starsPerDrop = 2;
        float gravity = 300.0f;
    } rain;
};

// The orderings the record relies on, each with its reason.
constexpr bool ordered(const SewerBossTuning& t) {
    qel::require(t.rain.dropsUntil < t.rain.time && t.rain.time < t.rain.riseTime,
                 "the drops stop before the rain, and the rise is cut short by its end");
    qel::require(t.perch.low < t.perch.midFrom && t.perch.midFrom <= t.perch.mid &&
                     t.perch.mid < t.perch.topFrom && t.perch.topFrom <= t.perch.top,
                 "each slide starts from one perch and lands on another");
    qel::require(t.knockdown.rightBelow <= t.knockdown.leftBelow,
                 "the draws pick right, then left, then the middle");
    qel::require(t.rain.dropStep < t.rain.dropsUntil, "the rain drops more than once");
    qel::require(t.hitsPerKnockdown > 0 && t.hitsPerKnockdown < t.maxHitPoints,
                 "he is knocked down before he is beaten");
    qel::require(ordered(t.knockdown.blades), "his blades keep their own orderings");
    return true;
}
static_assert(ordered(SewerBossTuning{}));

class SewerBoss : public Actor, public bosskit::Arena {
public:
    static constexpr std::uint32_t Seed = 8753471u;

    explicit SewerBoss(const Tilemap::MapObject& object, const SewerBossTuning& tuning = {});
    ~SewerBoss() override;

    const SewerBossTuning& tuning() const { return tuning_; }

    void init() override;
    // The state machine, then the boss's own motion.
    void update(double dt) override;
    void onRespawn() override;
    // Silences the explosion loop.
    void onRemove() override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // "NinjaBoss/Left/<name>" or "NinjaBoss/Right/<name>" by facing.
    void playAnimation(const std::string& name);

    State waiting;
    State spawn;
    State stretch;
    State ready;
    State walk;
    State attack;
    State jumpToWall;
    State wallAttack;
    State wallThrow;
    State wallSlide;
    State startSpin;
    State spin;
    State endSpin;
    State knockdown;
    State vanish;
    State reappear;
    State deathFall;
    State deathVanish;
    State deathReappear;
    State laughStart;
    State rain;
    State dying;
    State dead;
    State finished;

    std::int32_t hitPoints = 0; // tuning().maxHitPoints once built
    float slideTargetY = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f; // positive is down
    float gravity = 0.0f;
    double rainTimer = 0.0;
    ParticleEmitter smoke;
    std::unique_ptr<SoundInstance> explosionLoop;
    Sprite* sprite = nullptr;

private:
    SewerBossTuning tuning_;

    // The entrance: the wait, the spawn and the stretch.
    void buildIntro();
    // The fight: walks, wall throws, spins, knockdowns and vanishing.
    void buildFight();
    // The defeat: the last fall and vanishing, the laugh, the rain, then the finale.
    void buildDefeat();

    float sign() const { return facing == Facing::Left ? -1.0f : 1.0f; }
    bool cycleDone() const;
    float midpoint() const { return (arenaLeft + arenaRight) * 0.5f; }
    // Walks toward the facing wall; the next state.
    State* walkStep(double dt);
    // Falls with drag until the floor; true on landing.
    bool landed(double dt);
    void enterFall();
    void wallVolley();
    void ceilingRain();
};

class SewerBossFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
