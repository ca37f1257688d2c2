// The pilot: a player made of rules. Each fixed step it looks at what is on screen (the hero's
// position and state, the boxes of the foes, bosses and shots inside the camera's view as their
// current frames show them, and the map's tiles) and answers with the action bits a keyboard
// would give player 0. It never touches the game otherwise.
#pragma once

#include "engine/input.h"
#include "hero/player.h"
#include "hero/player_tuning.h"
#include "play/gameplay_scene.h"
#include "world/camera.h"
#include "world/component.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace pilot {

constexpr float kDt = 1.0f / 60.0f;

// How far the hero's bullet flies in one step, from his record.
inline float bulletStep(const Player& hero) {
    return hero.tuning().gun.bulletSpeed / 60.0f;
}

// One box on screen, as a world rectangle, with the motion of its sprite since the last step.
struct Seen {
    const Sprite* sprite = nullptr;
    const Actor* owner = nullptr;
    // What follows a box from step to step keys on these, not on the addresses: a new object may
    // take a freed one's address, and when it does depends on the allocator.
    std::uint64_t id = 0;      // the sprite's serial
    std::uint64_t ownerId = 0; // the owner's serial, 0 for none
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    float vx = 0.0f, vy = 0.0f; // px per step
    bool blinking = false;      // drawn flashing (just hit): takes no blow for a moment
    bool firstSight = false;    // not seen the step before: its motion is not known yet
    float centreX() const { return 0.5f * (left + right); }
    float centreY() const { return 0.5f * (top + bottom); }
};

// One sprite drawn on screen, boxes or not: the animation it plays and where it stands.
struct Shown {
    const Sprite* sprite = nullptr;
    const Actor* owner = nullptr;
    std::uint64_t ownerId = 0;
    float x = 0.0f, y = 0.0f;   // its origin in the world
    float vx = 0.0f, vy = 0.0f; // px per step
    bool firstSight = false;
    bool shows(const char* part) const { return sprite->name.find(part) != std::string::npos; }
};

struct View {
    std::vector<Seen> threats; // boxes that hurt, stun or throw the hero on contact
    std::vector<Seen> targets; // boxes the bat lands on
    std::vector<Shown> sprites;
    // The first sprite on screen whose animation's path holds `part`.
    const Shown* showing(const char* part) const {
        for (const Shown& s : sprites)
            if (s.shows(part))
                return &s;
        return nullptr;
    }
};

// The world rectangle a camera shows, as its last step built it (its shake included): what the
// player sees of the stage.
struct Sight {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    float width() const { return right - left; }
    float height() const { return bottom - top; }
    bool meets(float l, float t, float r, float b) const {
        return l < right && r > left && t < bottom && b > top;
    }
    bool holds(float x, float y) const { return x >= left && x < right && y >= top && y < bottom; }
};

inline Sight sightOf(const Camera& camera) {
    // The projection maps the view's half extents to one; the view moves the world by minus the
    // centre.
    const float halfW = 1.0f / camera.projection[0][0];
    const float halfH = -1.0f / camera.projection[1][1];
    const float cx = -camera.view[3][0];
    const float cy = -camera.view[3][1];
    return {cx - halfW, cy - halfH, cx + halfW, cy + halfH};
}

// The numbers the first boss of this kind on the stage runs on, read from the boss itself, as
// its fight will play them (a fight's rules learn its timings by watching it).
template <class Boss>
auto tuningOf(const GameplayScene& play)
    -> std::decay_t<decltype(std::declval<const Boss&>().tuning())> {
    for (const auto& entity : play.entities)
        if (const auto* boss = dynamic_cast<const Boss*>(entity.get()))
            return boss->tuning();
    ADD_FAILURE() << "the stage holds no such boss";
    return {};
}

inline bool named(const qel::Atlas::Hitbox& box, const char* name) {
    return box.hasName(name);
}

// A way over the stage that walks the hero when nothing is to be fought (see route.h). While it
// flies a jump of its own it keeps the steering; `frame` tells it whether it steered the step
// before.
struct Guide {
    virtual ~Guide() = default;
    virtual bool flying(const Player& hero) const = 0;
    virtual std::uint64_t steer(const Player& hero, bool grounded, int frame) = 0;
};

// Which rules steered the hero when he was hit, for the failing line of a lost fight. Each rule
// that chooses the step's bits names itself with a label that says what it does and the record
// members it reads, e.g. "dodge spin (SewerBossTuning::spin.speed, spin.wallGap)", so that a fight
// lost after a retune says which rule and which numbers failed. A hit is laid to every rule that
// steered within the window before it, and, taken in the air, to the rule whose jump it was
// however long ago it jumped. A fight may also name the boss's move in play (see movesOf): each
// hit is then laid to that move and the record members that shape it as well, so that a fight
// lost on the pilot's general rules still names the numbers that beat it.
class RuleLedger {
public:
    // The boss's move in play, with its members; empty when the fight names none.
    std::function<std::string()> moveNow;

    // Steps before a hit whose rules share its blame.
    static constexpr int kWindow = 30;

    // The rule choosing this step's bits. A rule named later in the step overrides the bits of
    // those before it, so the last one named is the one that steered.
    void note(std::string_view label) { now.assign(label); }
    // A rule that sets the hero jumping: it answers for his hits until he lands.
    void jumped(std::string_view label) {
        note(label);
        jumpRule.assign(label);
    }
    bool named() const { return !now.empty(); }

    // A new step begins; `health` is the hero's health now (a drop from the last step is a hit)
    // and `airborne` whether he is in the air now. A hit counts as in the air when he was in the
    // air before it threw him.
    void tick(int health, bool airborne) {
        ++step;
        if (step > 1 && health < lastHealth) { // the first step has nothing to drop from
            const int lost = lastHealth - health;
            const bool jumpHit = wasAirborne && !jumpRule.empty();
            for (const auto& [label, at] : lastNamed)
                if (step - at <= kWindow && !(jumpHit && label == jumpRule))
                    charge(label, lost);
            if (jumpHit)
                charge(jumpRule, lost);
            if (moveNow)
                hitsBy[moveNow()] += lost;
        }
        lastHealth = health;
        wasAirborne = airborne;
        if (!airborne)
            jumpRule.clear();
    }
    // The step's bits are sent: its rule is on record.
    void endStep() {
        if (now.empty())
            return;
        lastNamed[now] = step;
        ++stepsUnder[now];
        now.clear();
    }

    // One line: the rules hits were laid to, most hits first, then the rules that ran longest
    // ("rules hit under: rule: A x9 (3 in the air), ...; rules run: rule: A 3020 steps, ...").
    std::string blame() const {
        std::vector<std::pair<int, std::string>> rows;
        for (const auto& [label, h] : hitsUnder)
            rows.emplace_back(-h.all, label + " x" + std::to_string(h.all) +
                                          (h.inAir ? " (" + std::to_string(h.inAir) + " in the air)"
                                                   : std::string()));
        std::string out = "rules hit under:" + top(rows) + "; rules run:";
        rows.clear();
        for (const auto& [label, n] : stepsUnder)
            rows.emplace_back(-n, label + " " + std::to_string(n) + " steps");
        out += top(rows);
        if (!moveNow)
            return out;
        rows.clear();
        for (const auto& [move, n] : hitsBy)
            rows.emplace_back(-n, move + " x" + std::to_string(n));
        return out + "; moves hit by:" + top(rows, "move");
    }

private:
    struct Hits {
        int all = 0;
        int inAir = 0;
    };
    void charge(const std::string& label, int lost) {
        Hits& h = hitsUnder[label];
        h.all += lost;
        if (wasAirborne)
            h.inAir += lost;
    }
    // The six largest rows (their counts negated, to sort first).
    static std::string top(std::vector<std::pair<int, std::string>> rows,
                           const std::string& kind = "rule") {
        std::sort(rows.begin(), rows.end());
        std::string out = rows.empty() ? " none" : "";
        for (std::size_t i = 0; i < rows.size() && i < 6; ++i)
            out += (i ? ", " : " ") + kind + ": " + rows[i].second;
        return out;
    }

    int step = 0;
    int lastHealth = 1 << 30;
    bool wasAirborne = false;
    std::string now;                      // the rule named this step
    std::string jumpRule;                 // the rule whose jump the hero is in
    std::map<std::string, int> lastNamed; // label -> the last step it steered
    std::map<std::string, Hits> hitsUnder;
    std::map<std::string, int> stepsUnder;
    std::map<std::string, int> hitsBy; // move -> health it cost
};

// Names the move of the first Boss on the stage for the ledger: its state, and the record
// members that shape that state's attack from the rows given ({state name, members}), e.g.
// {"stomp", "BigBossTuning::stomp.rise, stomp.time, MeteorChunkTuning::gravity"}. Only the
// diagnosis reads the boss's state; the pilot's play sees the camera's view alone.
struct MoveRow {
    const char* state;
    const char* members;
};
template <class Boss>
std::function<std::string()> movesOf(const GameplayScene& play, std::vector<MoveRow> rows) {
    return [&play, rows = std::move(rows)]() -> std::string {
        for (const auto& entity : play.entities)
            if (const auto* boss = dynamic_cast<const Boss*>(entity.get())) {
                if (!boss->currentState)
                    return "idle";
                const std::string state = boss->currentState->name;
                for (const MoveRow& row : rows)
                    if (state == row.state)
                        return state + " (" + row.members + ")";
                return state;
            }
        return "no boss on the stage";
    };
}

class Pilot;

// The rules of one fight laid over the pilot's own: each step they see the pilot's plan and
// answer the bits to send in its place. Rules that would rather speak first are asked before the
// pilot's own on every step the hero can act: a value they give is the step's bits, and the
// pilot's own rules are skipped for it.
class Tactic {
public:
    virtual ~Tactic() = default;
    virtual std::optional<std::uint64_t> first(Pilot&) { return std::nullopt; }
    virtual std::uint64_t decide(Pilot&, std::uint64_t planned) { return planned; }
};

class Pilot {
public:
    explicit Pilot(GameplayScene& scene) : play(scene) {}

    // The world x the pilot heads for when nothing is to be fought.
    float goalX = 0.0f;
    // While set, visible targets are sought out and struck; otherwise only those in the way.
    bool hunt = true;
    // The farthest a target may be to be hunted.
    float huntRange = 160.0f;
    // How far above the hero's feet a target's bottom, and how far below them its top, may be
    // for it to be hunted (on the way between arenas: within a hop's swing above, and neither on
    // a lower level nor flat under the bat).
    float huntAbove = 1.0e9f;
    float huntBelow = 1.0e9f;
    // When set, the way toward the goal is the guide's, not a walk along x.
    Guide* guide = nullptr;
    // While false the gun stays holstered (its few bullets kept for later).
    bool shoot = true;

    // Rules for the fight at hand, when it has its own.
    Tactic* tactic = nullptr;

    // The action bits for this step.
    std::uint64_t decide() {
        ledger.tick(play.health, play.player && !onGround(*play.player));
        ownRule = nullptr;
        const std::uint64_t planned = plan();
        const std::uint64_t out = tactic ? tactic->decide(*this, planned) : planned;
        // The pilot's own rule steered only when the fight's rules named none of theirs and sent
        // its plan unchanged.
        if (ownRule && out == planned && !ledger.named())
            ledger.note(ownRule);
        ledger.endStep();
        return out;
    }

    // Names the rule that steers this step (see RuleLedger); a fight's rules call it on each
    // step they choose the bits, with the record members they read in the label.
    void rule(std::string_view label) { ledger.note(label); }
    // The same for a rule that sets the hero jumping: his hits in the air are its.
    void jumped(std::string_view label) { ledger.jumped(label); }
    // The rules that were steering when the hero was hit, for a failing line.
    std::string blame() const { return ledger.blame(); }
    RuleLedger ledger;

    View view;
    // The camera's view the boxes were last read from.
    Sight sight;

    // Forgets what it saw and had begun: a fresh try from a checkpoint after a death.
    void forget() {
        last.clear();
        frame = 0;
        jumpHeld = 0;
        heldUntil = -2;
        jumpDir = 0;
        attackToggle = false;
        shootToggle = false;
        hunted = 0;
        huntSince = 0;
        gapWait = 0;
        dodgeSteps = 0;
        dodgeDir = 1;
        skipped.clear();
        shotAt.clear();
    }

private:
    // The pilot's own rule that made this step's plan.
    const char* ownRule = nullptr;
    void own(const char* label) { ownRule = label; }

    std::uint64_t plan() {
        ++frame;
        const Player& hero = *play.player;
        look(hero);
        std::uint64_t out = 0;
        if (!controllable(hero)) {
            jumpHeld = 0;
            return 0;
        }
        if (tactic)
            if (std::optional<std::uint64_t> bits = tactic->first(*this))
                return *bits;
        const bool grounded = onGround(hero);

        // The guide's own jump is flown as it planned, swinging at what comes in reach.
        if (guide && guide->flying(hero)) {
            own("route jump (PlayerTuning::walk.speed, walk.acceleration, jump.velocity, "
                "baseGravity, maxVerticalSpeed)");
            out = guide->steer(hero, grounded, frame);
            if (std::optional<int> side = strikeSide(hero, true); side && *side == faceSign(hero))
                out |= attackPress();
            return out;
        }

        // A jump in flight is held to its full height, steered where it was aimed.
        if (jumpHeld > 0) {
            own("held jump (PlayerTuning::jump.velocity)");
            if (--jumpHeld == 0)
                heldUntil = frame;
            out |= bit(InputAction::Jump);
            if (jumpDir != 0)
                out |= bit(jumpDir > 0 ? InputAction::Right : InputAction::Left);
            if (std::optional<int> side = strikeSide(hero, true); side && *side == faceSign(hero))
                out |= attackPress();
            return out;
        }

        // A sidestep once begun is carried through.
        if (dodgeSteps > 0) {
            own("sidestep what falls");
            --dodgeSteps;
            if (grounded && needsJump(hero, dodgeDir) && !gapAhead(hero, dodgeDir))
                return startJump(dodgeDir);
            if (grounded && gapAhead(hero, dodgeDir))
                dodgeSteps = 0;
            else
                return bit(dodgeDir > 0 ? InputAction::Right : InputAction::Left);
        }

        // Dodge what is about to hit; a small thing the bat breaks (a barrel) is struck instead
        // when it comes in reach on the side he faces.
        const Seen* danger = incoming(hero, 0.0f);
        if (danger && grounded && danger->right - danger->left < 16.0f &&
            danger->bottom - danger->top < 16.0f) {
            const auto breakable =
                std::find_if(view.targets.begin(), view.targets.end(),
                             [&](const Seen& t) { return t.sprite == danger->sprite; });
            const std::optional<int> side = strikeSide(hero, false);
            if (breakable != view.targets.end() && side && *side == faceSign(hero))
                return attackPress();
        }
        if (danger) {
            own("dodge what comes");
            const float away = danger->centreX() > hero.x ? -1.0f : 1.0f;
            const bool fromAbove = danger->vy > 0.5f && danger->bottom < hero.y - 30.0f;
            const bool level = std::fabs(danger->vy) < 1.0f && std::fabs(danger->vx) > 1.8f;
            if (grounded && level && danger->bottom <= hero.y - 23.0f)
                return bit(InputAction::Down); // under a high shot
            if (grounded && !fromAbove) {
                // Over it: along its way when it comes flying, away from a body that charges.
                const bool shot = std::fabs(danger->vx) > 1.8f;
                // Never off a ledge: straight up where the leap would come down on no floor.
                const int side = shot ? 0 : static_cast<int>(away);
                return startJump(side != 0 && edgeWithin(hero, side, 72.0f) ? 0 : side);
            }
            // Out of the way of what falls: to the side it will not land on.
            dodgeDir = static_cast<int>(away);
            if (fromAbove) {
                const float fall = std::max(1.0f, (hero.y - 34.0f - danger->bottom) / danger->vy);
                const float landX = danger->centreX() + danger->vx * fall;
                dodgeDir = landX > hero.x ? -1 : 1;
                if (incoming(hero, 24.0f * static_cast<float>(dodgeDir)) &&
                    !incoming(hero, -24.0f * static_cast<float>(dodgeDir)))
                    dodgeDir = -dodgeDir;
            }
            dodgeSteps = 14;
            return bit(dodgeDir > 0 ? InputAction::Right : InputAction::Left);
        }

        // Over a foe that rushes in faster than the hero walks: it lands its blow on thin air.
        if (const Seen* rusher = rushing(hero); rusher && grounded) {
            own("jump over a rusher (PlayerTuning::walk.speed)");
            return startJump(rusher->centreX() > hero.x ? 1 : -1);
        }

        // Strike what is in reach.
        if (std::optional<int> side = strikeSide(hero, false)) {
            own("strike in reach");
            if (*side == faceSign(hero))
                return attackPress();
            return bit(*side > 0 ? InputAction::Right : InputAction::Left);
        }

        // A shot at a target on the gun's line ahead.
        if (shoot && play.ammo > 0 && hero.gunCooldown <= 0.0 && grounded) {
            const float line = hero.y - 31.0f;
            for (const Seen& t : view.targets) {
                const float ahead = (t.centreX() - hero.x) * static_cast<float>(faceSign(hero));
                if (!t.blinking && t.top < line - 2.0f && t.bottom > line + 2.0f && ahead > 40.0f &&
                    ahead < 180.0f && !wasted(t)) {
                    own("shoot ahead (PlayerTuning::gun.bulletSpeed)");
                    return shootPress(t);
                }
            }
        }

        // Go for a target, keeping out of its touch, or on toward the goal.
        float want = goalX;
        const Seen* target = nearestTarget(hero);
        // A target hunted for long is left alone for a while (one out of reach, say).
        if (target && target->ownerId == hunted) {
            if (frame - huntSince > 6 * 60) {
                skipped[target->ownerId] = frame + 10 * 60;
                target = nearestTarget(hero);
                hunted = target ? target->ownerId : 0;
                huntSince = frame;
            }
        } else {
            hunted = target ? target->ownerId : 0;
            huntSince = frame;
        }
        if (target) {
            own("close in on a target");
            const bool right = target->centreX() > hero.x;
            const float gap = 14.0f;
            want = right ? target->left - 6.0f - gap : target->right + 6.0f + gap;
            // Targets above the bat's reach: jump at them when close.
            if (target->bottom < hero.y - 34.0f && std::fabs(target->centreX() - hero.x) < 40.0f &&
                grounded && !touching(hero, 20.0f))
                return startJump(right ? 1 : -1);
            // Too close to a body that hurts: back off.
            if (touching(hero, 4.0f))
                want = hero.x + (right ? -30.0f : 30.0f);
        }
        if (guide && !target) {
            own("route (PlayerTuning::walk.speed, walk.acceleration, jump.velocity, baseGravity, "
                "maxVerticalSpeed)");
            const std::uint64_t steer = guide->steer(hero, grounded, frame);
            const bool walking = !(steer & bit(InputAction::Jump));
            const int side = (steer & bit(InputAction::Right))  ? 1
                             : (steer & bit(InputAction::Left)) ? -1
                                                                : 0;
            if (grounded && walking && side != 0 &&
                incoming(hero, 12.0f * static_cast<float>(side)))
                return 0; // not into the way of a shot
            return steer;
        }
        const float dx = want - hero.x;
        if (std::fabs(dx) < 3.0f) {
            // Face the nearest target while waiting.
            if (target) {
                const int side = target->centreX() > hero.x ? 1 : -1;
                if (side != faceSign(hero))
                    return bit(side > 0 ? InputAction::Right : InputAction::Left);
            }
            return 0;
        }
        const int dir = dx > 0 ? 1 : -1;
        if (grounded && incoming(hero, 12.0f * static_cast<float>(dir)))
            return 0; // not into the way of a shot
        out |= bit(dir > 0 ? InputAction::Right : InputAction::Left);
        if (grounded && needsJump(hero, dir)) {
            // Over a gap only when nothing waits on the far side to knock him back into it.
            if (gapAhead(hero, dir) && threatAhead(hero, dir, 150.0f) && ++gapWait < 10 * 60)
                return 0;
            gapWait = 0;
            return startJump(dir);
        }
        return out;
    }

public:
    // The parts of the rules, open to the rules of single fights.
    const Player& hero() const { return *play.player; }
    bool jumping() const { return jumpHeld > 0; }
    void endJump() { jumpHeld = 0; }
    int step() const { return frame; }
    static std::uint64_t bit(InputAction a) { return actionMask(a); }
    static int faceSign(const Player& hero) { return hero.facing == Facing::Left ? -1 : 1; }

    std::uint64_t attackPress() {
        // An attack is a press: every other step.
        attackToggle = !attackToggle;
        return attackToggle ? bit(InputAction::Attack) : 0;
    }

    std::uint64_t shootPress(const Seen& t) {
        shotAt[t.ownerId] = frame;
        shootToggle = !shootToggle;
        return shootToggle ? bit(InputAction::Shoot) : 0;
    }
    // A target shot at within the last second needs no second bullet yet.
    bool wasted(const Seen& t) const {
        auto it = shotAt.find(t.ownerId);
        return it != shotAt.end() && frame - it->second < 60 && frame - it->second > 1;
    }

private:
    // A foe body on the hero's level closing in faster than he walks.
    const Seen* rushing(const Player& hero) const {
        for (const Seen& t : view.targets) {
            const float dx = t.centreX() - hero.x;
            const bool closing = (dx > 0.0f && t.vx < -1.5f) || (dx < 0.0f && t.vx > 1.5f);
            if (closing && std::fabs(dx) > 24.0f && std::fabs(dx) < 64.0f &&
                t.bottom > hero.y - 8.0f && t.top < hero.y - 20.0f)
                return &t;
        }
        return nullptr;
    }

public:
    std::uint64_t startJump(int dir) {
        // Right after a held jump the key is let go for a step: a jump takes a fresh press.
        if (heldUntil == frame - 1)
            return 0;
        jumpHeld = 40;
        jumpDir = dir;
        std::uint64_t out = bit(InputAction::Jump);
        if (dir != 0)
            out |= bit(dir > 0 ? InputAction::Right : InputAction::Left);
        return out;
    }

    static bool controllable(const Player& hero) {
        for (int id :
             {Player::Idle, Player::Walking, Player::JumpUp, Player::JumpDown, Player::Land,
              Player::Crouch, Player::Look, Player::AttackBatGround, Player::AttackBatAir,
              Player::AttackBatCrouch, Player::AttackKick, Player::JumpUpGun, Player::JumpDownGun,
              Player::AttackGun, Player::AttackGunCrouch, Player::Dash})
            if (hero.inState(id))
                return true;
        return false;
    }

    bool solid(float x, float y) const {
        return play.isSolidTile(play.getCollisionTile(x, y), true);
    }
    bool harmful(float x, float y) const {
        return play.harmTilesActive && play.getCollisionTile(x, y) == 3;
    }

    bool onGround(const Player& hero) const {
        return !hero.inState(Player::JumpUp) && !hero.inState(Player::JumpDown) &&
               !hero.inState(Player::AttackBatAir) && !hero.inState(Player::AttackKick) &&
               !hero.inState(Player::JumpUpGun) && !hero.inState(Player::JumpDownGun);
    }

    bool gapAhead(const Player& hero, int dir) const {
        const float next = hero.x + static_cast<float>(dir) * 10.0f;
        for (float y = hero.y + 1.0f; y < hero.y + 64.0f; y += 8.0f)
            if (solid(next, y))
                return false;
        return true;
    }
    // The floor the hero stands on ends within `range` toward `dir`.
    bool edgeWithin(const Player& hero, int dir, float range) const {
        for (float ahead = 10.0f; ahead <= range; ahead += 8.0f) {
            const float x = hero.x + static_cast<float>(dir) * ahead;
            if (!solid(x, hero.y + 1.0f) && !solid(x, hero.y + 9.0f))
                return true;
        }
        return false;
    }
    bool threatAhead(const Player& hero, int dir, float range) const {
        for (const Seen& t : view.threats) {
            if (std::fabs(t.vx) < 0.2f && std::fabs(t.vy) < 0.2f)
                continue; // a foe standing still beyond is met on the far side
            const float ahead = (t.centreX() - hero.x) * static_cast<float>(dir);
            if (ahead > 0.0f && ahead < range && t.bottom > hero.y - 80.0f &&
                t.top < hero.y + 16.0f)
                return true;
        }
        return false;
    }

    // A wall, a step, a gap or fire just ahead.
    bool needsJump(const Player& hero, int dir) const {
        const float d = static_cast<float>(dir);
        const float ahead = hero.x + d * 12.0f;
        if (solid(ahead, hero.y - 4.0f) || solid(ahead, hero.y - 20.0f))
            return true;
        if (harmful(ahead + d * 8.0f, hero.y + 2.0f) || harmful(ahead + d * 8.0f, hero.y - 4.0f))
            return true;
        // A gap: no floor within four tiles below the next step.
        const float next = hero.x + d * 10.0f;
        for (float y = hero.y + 1.0f; y < hero.y + 64.0f; y += 8.0f)
            if (solid(next, y))
                return harmful(next, y);
        return true;
    }

private:
    // Reads the boxes of every active sprite but the hero's that show inside the camera's view.
    void look(const Player& hero) {
        view.threats.clear();
        view.targets.clear();
        view.sprites.clear();
        sight = sightOf(play.camera);
        std::map<std::uint64_t, std::pair<float, float>> now;
        // Whose figure is drawn flashing on screen (the flash the renderer pulses on a sprite):
        // one in several pieces flashes as a whole to the eye.
        std::set<const Entity*> flashing;
        for (Component* component : play.getActiveComponents<Sprite>()) {
            const auto* sprite = static_cast<const Sprite*>(component);
            if (sprite->owner && sprite->visible && sprite->flashTimer > 0.0 &&
                sight.holds(sprite->getWorldX(), sprite->getWorldY()))
                flashing.insert(sprite->owner);
        }
        for (Component* component : play.getActiveComponents<Sprite>()) {
            auto* sprite = static_cast<Sprite*>(component);
            if (sprite->owner == &hero || (sprite->owner && sprite->owner->pendingRemoval) ||
                !sprite->visible)
                continue;
            auto* owner = dynamic_cast<Actor*>(sprite->owner);
            const float wx = sprite->getWorldX();
            const float wy = sprite->getWorldY();
            sprite->refreshAnimation();
            const qel::Atlas::Frame* f = sprite->currentFrame();
            if (!f)
                continue;
            // Motion is known only of what was on screen the step before as well.
            bool shown = sight.holds(wx, wy);
            float vx = 0.0f;
            float vy = 0.0f;
            const auto it = last.find(sprite->serial);
            if (it != last.end()) {
                vx = wx - it->second.first;
                vy = wy - it->second.second;
            }
            for (const qel::Atlas::Hitbox& box : f->hitboxes) {
                const bool harm = named(box, "EnemyHurt") || named(box, "EnemyStun") ||
                                  named(box, "EnemyKnockback");
                const bool hit = named(box, "EnemyHit");
                if (!harm && !hit)
                    continue;
                Seen s;
                s.sprite = sprite;
                s.owner = owner;
                s.id = sprite->serial;
                s.ownerId = owner ? owner->serial : 0;
                s.vx = vx;
                s.vy = vy;
                s.firstSight = it == last.end();
                const auto v = [&](int i) { return static_cast<float>(box.values[i]); };
                if (box.type == qel::Atlas::Hitbox::Rectangle ||
                    box.type == qel::Atlas::Hitbox::Segment) {
                    s.left = wx + v(0);
                    s.top = wy + v(1);
                    s.right = wx + v(2);
                    s.bottom = wy + v(3);
                } else if (box.type == qel::Atlas::Hitbox::Circle) {
                    s.left = wx + v(0) - v(2);
                    s.right = wx + v(0) + v(2);
                    s.top = wy + v(1) - v(2);
                    s.bottom = wy + v(1) + v(2);
                } else if (box.type == qel::Atlas::Hitbox::Point) {
                    s.left = wx + v(0) - 1.0f;
                    s.right = wx + v(0) + 1.0f;
                    s.top = wy + v(1) - 1.0f;
                    s.bottom = wy + v(1) + 1.0f;
                } else {
                    continue;
                }
                if (!sight.meets(s.left, s.top, s.right, s.bottom))
                    continue;
                shown = true;
                if (harm)
                    view.threats.push_back(s);
                s.blinking = sprite->flashTimer > 0.0 || flashing.count(sprite->owner) > 0;
                if (hit && owner)
                    view.targets.push_back(s);
            }
            if (!shown)
                continue;
            now[sprite->serial] = {wx, wy};
            view.sprites.push_back(
                {sprite, owner, owner ? owner->serial : 0, wx, wy, vx, vy, it == last.end()});
        }
        last = std::move(now);
    }

public:
    // The side (-1, 1) of a target the bat reaches now from where the hero stands.
    std::optional<int> strikeSide(const Player& hero, bool air) const {
        const float top = hero.y - (air ? 34.0f : 32.0f);
        const float bottom = hero.y - (air ? 8.0f : 10.0f);
        // The swing comes out a few steps after the press: aim where the target will be.
        for (const float lead : {0.0f, 4.0f})
            for (const Seen& t : view.targets) {
                if (t.blinking)
                    continue;
                const float ox = t.vx * lead - hero.velocityX * kDt * lead;
                const float oy = t.vy * lead - hero.velocityY * kDt * lead;
                if (t.bottom + oy <= top || t.top + oy >= bottom)
                    continue;
                if (t.left + ox < hero.x + 28.0f && t.right + ox > hero.x + 8.0f)
                    return 1;
                if (t.right + ox > hero.x - 28.0f && t.left + ox < hero.x - 8.0f)
                    return -1;
            }
        return std::nullopt;
    }

    const Seen* nearestTarget(const Player& hero) const {
        if (!hunt)
            return nullptr;
        const Seen* best = nullptr;
        float bestD = huntRange;
        for (const Seen& t : view.targets) {
            if (auto it = skipped.find(t.ownerId); it != skipped.end() && it->second > frame)
                continue;
            if (t.bottom < hero.y - huntAbove || t.top > hero.y + huntBelow)
                continue;
            const float d =
                std::fabs(t.centreX() - hero.x) + 0.5f * std::fabs(t.centreY() - hero.y);
            if (d < bestD) {
                bestD = d;
                best = &t;
            }
        }
        return best;
    }

    // The hero's body box grown by a margin meets a threat now.
    bool touching(const Player& hero, float margin) const {
        for (const Seen& t : view.threats)
            if (t.left < hero.x + 6.0f + margin && t.right > hero.x - 6.0f - margin &&
                t.top < hero.y && t.bottom > hero.y - 34.0f)
                return true;
        return false;
    }

    // A moving threat that will meet the hero's body within a short while, as it moves now.
    const Seen* incoming(const Player& hero, float shift) const {
        const float hx = hero.x + shift;
        const Seen* best = nullptr;
        int bestK = 1000;
        for (const Seen& t : view.threats) {
            if (std::fabs(t.vx) < 0.2f && std::fabs(t.vy) < 0.2f)
                continue;
            for (int k = 1; k <= (std::fabs(t.vy) > 1.0f ? 30 : 16) && k < bestK; ++k) {
                const float ox = t.vx * static_cast<float>(k);
                const float oy = t.vy * static_cast<float>(k);
                if (t.left + ox < hx + 8.0f && t.right + ox > hx - 8.0f && t.top + oy < hero.y &&
                    t.bottom + oy > hero.y - 34.0f) {
                    best = &t;
                    bestK = k;
                    break;
                }
            }
        }
        return best;
    }

private:
    GameplayScene& play;
    std::map<std::uint64_t, std::pair<float, float>> last;
    int frame = 0;
    int jumpHeld = 0;
    int heldUntil = -2; // the step on which the last held jump was let go
    int jumpDir = 0;
    bool attackToggle = false;
    bool shootToggle = false;
    std::uint64_t hunted = 0;
    int huntSince = 0;
    int gapWait = 0;
    int dodgeSteps = 0;
    int dodgeDir = 1;
    std::map<std::uint64_t, int> skipped; // until which step a target is left alone
    std::map<std::uint64_t, int> shotAt;
};

} // namespace pilot
