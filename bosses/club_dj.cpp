/*
 * Runs two actors built from map objects, which stage an encounter but take no blows themselves.
 * Factories registered at start-up turn each object into an actor, whose rectangle becomes the
 * arena or the trigger area, and init then enters its first state. ClubDJ passes from fiddle
 * through clap and headBang to point. He commands the fighters through release and learns of their
 * defeat by polling their flags through pointers he does not own, so those pointers must be
 * cleared when he goes. ScooterDJ shares only the tuning record and the helpers.
 */
#include "bosses/club_dj.h"

#include "bosses/boss_kit.h"
#include "hero/player.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/projectile.h"
#include "world/stage.h"

namespace {
// Building these objects is what registers them. The registry keeps their addresses, so they need
// to live as long as the program.
const ClubDJFactory clubDJFactory;
const ScooterDJFactory scooterDJFactory;

ArenaRect rectOf(const Tilemap::MapObject& object) {
    // The object's corner and size become four edges: x 320 with width 160 gives left 320 and
    // right 480.
    return {static_cast<float>(object.x), static_cast<float>(object.y),
            static_cast<float>(object.x + object.width),
            static_cast<float>(object.y + object.height)};
}

// The fighter taken out of play with the DJ; the pointer is cleared.
template <class T>
void dropFighter(T*& fighter) {
    if (!fighter)
        return;
    if (!fighter->pendingRemoval)
        bosskit::giveUp(*fighter);
    fighter = nullptr;
}

} // namespace

// --- ClubDJ -------------------------------------------------------------------------------------

ClubDJ::ClubDJ(const Tilemap::MapObject& object, const ClubDJTuning& record,
               const ClubFightersTuning& fighters)
    : Actor(object), arena(rectOf(object)), tuning_(record), fightersTuning_(fighters) {
    // Each entry spawns three new fighters and overwrites the pointers, so this state must be
    // entered only once; otherwise the earlier three could no longer be reached from here.
    fiddle.onEnter = [this] {
        playDJAnimation("Fiddle");
        createFighters();
    };
    fiddle.update = [this](double) -> State* { return heroCrossedIn() ? &clap : &fiddle; };

    clap.onEnter = [this] {
        if (Stage* play = bosskit::stage(*this)) {
            play->setArenaLock(true, false);
            play->playMusic("club_inside", 30);
        }
        playDJAnimation("Clap");
        // The pointers are null if createFighters found no scene. Cogsmith and Olivia wait out the
        // delay; the Defender ignores it and starts his idle time at once.
        if (cogsmith)
            cogsmith->release(fightersTuning().releaseDelay);
        if (olivia)
            olivia->release(fightersTuning().releaseDelay);
        if (defender)
            defender->release(fightersTuning().releaseDelay);
    };
    clap.update = [this](double) -> State* {
        return stateTime > tuning().clapTime ? &headBang : &clap;
    };

    headBang.onEnter = [this] { playDJAnimation("HeadBang"); };
    // A fighter sets its flag on entering its dying state, so this ends while the last one is
    // still exploding.
    headBang.update = [this](double) -> State* { return allDefeated() ? &point : &headBang; };

    // This state is given no update, so nothing here leads out of it: he keeps pointing until he
    // is removed.
    point.onEnter = [this] {
        if (Stage* play = bosskit::stage(*this)) {
            play->stopMusic();
            play->setArenaLock(false, false);
        }
        // The encounter is won: a respawn of the hero does not stage it again.
        bosskit::keepBeaten(*this);
        playDJAnimation("Point");
        bosskit::playSound(*this, "club_power_down", {.bus = AudioBus::Music});
    };

    // He must go on updating out of view, since his states watch for the hero's entry and for the
    // end of the fight.
    deactivateOffscreen = false;
    // For an object at x 320, y 96, 160 wide and 144 high, and a standHeight of 40, he stands at x
    // 400, y 200.
    spawnX = static_cast<float>(object.x) + static_cast<float>(object.width) * 0.5f;
    spawnY = static_cast<float>(object.y + object.height) - tuning().standHeight;
}

ClubDJ::~ClubDJ() = default;

void ClubDJ::init() {
    sprite = bosskit::addSprite(*this, 1005);
    bosskit::preloadMusic(*this, "club_inside");
    facing = Facing::Left;
    // The state comes last because entering fiddle plays a picture on the sprite made above.
    setState(&fiddle);
}

void ClubDJ::onRemove() {
    if (scene) {
        scene->removeAll<Shuriken>();
        scene->removeAll<Cog>();
    }
    dropFighter(cogsmith);
    dropFighter(olivia);
    dropFighter(defender);
}

void ClubDJ::playDJAnimation(const std::string& name) {
    if (sprite)
        sprite->play("DJ/" + name, 0.0);
}

void ClubDJ::createFighters() {
    if (!scene)
        return;
    const ClubFightersTuning& t = fightersTuning();
    cogsmith = scene->spawn<Cogsmith>(arena.left, arena.top, arena.right, arena.bottom, t);
    olivia = scene->spawn<OliviaNinjaJohn>(arena.left, arena.top, arena.right, arena.bottom, t);
    defender = scene->spawn<DefenderOneOhTwo>(arena.left, arena.top, arena.right, arena.bottom, t);
}

bool ClubDJ::heroCrossedIn() const {
    const Player* player = bosskit::hero(*this);
    // The hero must have been left of the edge on the step before and be on or past it now: with
    // left at 320, a move from 318 to 321 counts, while one from 320 to 322 or an entry from the
    // right does not. Height is bounded only by the arena's floor.
    return player && arena.left > player->prevX && player->x >= arena.left &&
           player->x < arena.right && player->y <= arena.bottom;
}

bool ClubDJ::allDefeated() const {
    // A missing fighter makes this false, so an encounter whose fighters were never spawned cannot
    // be won.
    return cogsmith && olivia && defender && cogsmith->defeated && olivia->defeated &&
           defender->defeated;
}

// --- ScooterDJ ----------------------------------------------------------------------------------

ScooterDJ::ScooterDJ(const Tilemap::MapObject& object, const ClubDJTuning& record)
    : Actor(object), trigger(rectOf(object)), tuning_(record) {
    parked.update = [this](double) -> State* {
        // The value passed along with the request lies one pixel left of the area, so it can never
        // start the ride itself.
        const float hx = bosskit::heroX(*this, trigger.left - 1.0f);
        if (hx >= trigger.left && hx < trigger.right) {
            if (sprite)
                sprite->play("DJ/Right/Scooter", 0.0);
            return &riding;
        }
        return &parked;
    };
    riding.update = [this](double dt) -> State* {
        // He starts at the object's left edge and the trigger is the same rectangle, so its width
        // sets the length of the ride: 180 px at 90 px/s take 2 s.
        x += static_cast<float>(dt) * tuning().scooterSpeed;
        if (x > trigger.right) {
            killed = true;
            bosskit::deactivate(*this);
        }
        return &riding;
    };

    spawnX = static_cast<float>(object.x);
    spawnY = static_cast<float>(object.y + object.height);
    deactivateOffscreen = false;
    respawnsAtSpawn = false;
}

ScooterDJ::~ScooterDJ() = default;

void ScooterDJ::init() {
    sprite = bosskit::addSprite(*this, 1105);
    facing = Facing::Right;
    setState(&parked);
}

// --- Factories ----------------------------------------------------------------------------------

ClubDJFactory::ClubDJFactory() {
    EntityFactory::registry()["ClubDJ"] = this;
}

std::unique_ptr<Entity> ClubDJFactory::create(const Tilemap::MapObject& object) const {
    // Only the object is passed on, so a DJ placed by the map fights with the default tuning
    // records.
    return std::make_unique<ClubDJ>(object);
}

ScooterDJFactory::ScooterDJFactory() {
    EntityFactory::registry()["ScooterDJ"] = this;
}

std::unique_ptr<Entity> ScooterDJFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<ScooterDJ>(object);
}
