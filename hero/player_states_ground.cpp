// The hero's states of ordinary control (Idle, Locked, Crouch, Look, Walking, Dash, the four jump
// states and Land) and the steps they share with the other state files.
#include "game/run_rules.h"
#include "hero/pettable.h"
#include "hero/player.h"
#include "hero/player_states_support.h"

#include "engine/sound.h"
#include "game/run_state.h"
#include "game/settings.h"
#include "world/component.h"
#include "world/tile_types.h"

#include <algorithm>
#include <cmath>

// --- Shared steps -------------------------------------------------------------------------------

State* Player::harmTileStep() {
    // This test comes first so that a harmful tile cannot hurt again on each frame while the timer
    // from the last hit still runs.
    if (hurtTimer > 0.0)
        return nullptr;
    const Stage* play = stage();
    // The tile is read at the hero's middle, one unit above y, because y itself lies on the border
    // to the tile below: with 16-unit tiles, y = 160 is already row 10 while 159 is row 9.
    if (!play || !play->harmTilesHurt() || tile(x, y - 1.0f) != tiles::Harmful)
        return nullptr;
    return hurt(x, y);
}

void Player::splashStep() {
    // Both samples use the current x, so the splash marks the step from an empty tile into water.
    // A hero who stays in the water finds water at prevY as well and makes no second splash.
    if (tile(x, y - 1.0f) != tiles::Water || tile(x, prevY - 1.0f) != tiles::Empty)
        return;
    actorkit::playSound(*this, "splash01");
    // The splash sits on a 16-pixel grid whatever the map's tile size.
    splashEmitter.emit(x, std::floor(y / 16.0f) * 16.0f, 0.0f);
}

void Player::edgePushOff(bool checkSpeed) {
    // The feet are sampled at the left edge, middle and right edge of the body box. With the
    // middle on solid ground the hero stands and nothing is pushed; otherwise a solid edge point
    // means he hangs on a tile by one side and must be moved clear of it.
    const float feetY = y + bodyBox.bottom;
    const bool leftSolid = solidAt(x + bodyBox.left, feetY);
    const bool midSolid = solidAt(x, feetY);
    const bool rightSolid = solidAt(x + bodyBox.right, feetY);
    if (midSolid)
        return;
    const float tw = hero_states::tileWidthOf(stage());
    // With checkSpeed set, a hero moving away from the tile is left alone; without it he is pushed
    // whatever his speed.
    if ((!checkSpeed || velocityX <= 0.0f) && leftSolid) {
        velocityX = 0.0f;
        // The box edge is moved to the tile border. With tiles 16 wide, bodyBox.left = -6 and x =
        // 100, the left edge 94 rounds up to 96 and x becomes 102.
        x = std::ceil((x + bodyBox.left) / tw) * tw - bodyBox.left;
    }
    if ((!checkSpeed || velocityX >= 0.0f) && rightSolid) {
        velocityX = 0.0f;
        x = std::floor((x + bodyBox.right) / tw) * tw - bodyBox.right;
    }
}

bool Player::jumpStartWanted() const {
    // A press made too early for a jump, in the air or during a swing or landing, is kept in
    // jumpQueued. It counts later just while the button is still down, so a tap that was let go
    // does not cause a late jump.
    return pressed(InputAction::Jump) || (jumpQueued && held(InputAction::Jump));
}

State* Player::jumpStart() {
    // The upward speed must be set before the change, since jumpUpEnter sets the gravity and the
    // counters but no speed.
    velocityY = tuning().jump.velocity;
    gravity = tuning().baseGravity;
    setAnimation("Jump", false);
    return state(JumpUp);
}

bool Player::airJump() {
    const bool assistDoubleJump =
        currentRunRules().doubleJump && jumpCount < tuning().jump.assistJumps;
    // Two grants lead to a jump off the ground: the run rule's limited extra jumps, or the grace
    // time left after walking off an edge. The return value tells a falling caller to change to
    // JumpUp; that entry adds its own one to jumpCount on top of the one added here.
    if (assistDoubleJump || coyoteTimer > 0.0) {
        jumpCount += 1;
        velocityY = tuning().jump.velocity;
        return true;
    }
    // A refused press is remembered, so that the hero jumps on landing if the button is still
    // held.
    jumpQueued = true;
    return false;
}

void Player::airSteer(double dt) {
    const float step = static_cast<float>(dt) * tuning().walk.acceleration;
    if (held(InputAction::Left)) {
        // The animation is set just on a turn; setting it on each held frame would keep
        // interrupting the one that plays.
        if (facing != Facing::Left) {
            facing = Facing::Left;
            setAnimation("Jump", false);
        }
        // The clamp also cuts a speed above walking speed, such as that of a jump out of a dash,
        // once its own direction is held. With no direction held this method leaves the speed as
        // it is.
        velocityX = std::max(velocityX - step, -tuning().walk.speed);
    } else if (held(InputAction::Right)) {
        if (facing != Facing::Right) {
            facing = Facing::Right;
            setAnimation("Jump", false);
        }
        velocityX = std::min(velocityX + step, tuning().walk.speed);
    }
}

State* Player::groundSwingStart() {
    if (attackSound)
        attackSound->play(false);
    // The animation is chosen here and not in attackBatGroundEnter, because an air swing that
    // lands enters the same state with its own setAnimation call.
    setAnimation("Attack", false);
    return state(AttackBatGround);
}

namespace {

// The first active sprite whose "ThePetZone" box (at the sprite's world position) holds the point,
// edges included; null when none does.
Sprite* findPetZone(EntityScene& scene, float px, float py) {
    for (Component* component : scene.getActiveComponents<Sprite>()) {
        auto* sprite = static_cast<Sprite*>(component);
        float zone[4];
        if (!sprite->getHitbox("ThePetZone", zone))
            continue;
        const float wx = sprite->getWorldX();
        const float wy = sprite->getWorldY();
        // The box values are offsets from the sprite in the order left, top, right, bottom. A
        // sprite at 200 with zone[0] = -20 and zone[2] = 20 accepts px from 180 to 220.
        if (px >= wx + zone[0] && px <= wx + zone[2] && py >= wy + zone[1] && py <= wy + zone[3])
            return sprite;
    }
    return nullptr;
}

} // namespace

// --- Idle ---------------------------------------------------------------------------------------

void Player::idleEnter() {
    // Standing again ends the jump bookkeeping. velocityX is kept on purpose of the slide that
    // idleUpdate brakes.
    gravity = 0.0f;
    coyoteTimer = 0.0;
    jumpCount = 0;
    ceilingY = 0.0f;
    // The scripted entries and the death fall move the picture away from the hero; this puts it
    // back on him.
    setSpriteOffset(0.0f, 0.0f);
}

State* Player::idleUpdate(double dt) {
    lastGroundY = y;

    if (pressed(InputAction::Shoot)) {
        bool turned = false;
        // The facing is set before fireGun runs. A held direction sets turned even when the hero
        // already faces that way.
        if (held(InputAction::Left)) {
            facing = Facing::Left;
            turned = true;
        } else if (held(InputAction::Right)) {
            facing = Facing::Right;
            turned = true;
        }
        setAnimation(fireGun() ? "Fire" : "Misfire", false);
        // Leaving now keeps the shot's animation, which the held-direction branch below would
        // replace with "Walk". Without a direction the update goes on, so a jump or swing can
        // still start on this frame.
        if (turned)
            return state(Walking);
    }

    if (jumpStartWanted())
        return jumpStart();

    if (held(InputAction::Left) || held(InputAction::Right)) {
        facing = held(InputAction::Left) ? Facing::Left : Facing::Right;
        setAnimation("Walk", false);
        return state(Walking);
    }

    const FeetTiles feet = feetTiles(1.0f);
    // On a belt applyConveyor has dealt with the movement, so neither the fall nor the friction
    // applies.
    if (!applyConveyor(feet)) {
        if (feet.left == tiles::Empty && feet.right == tiles::Empty) {
            gravity = tuning().baseGravity;
            // Part of the speed is dropped so the hero falls close to the edge; a share of 0.5
            // would turn 80 into 40.
            velocityX *= tuning().walk.edgeDropShare;
            setAnimation("Jump", false);
            return state(JumpDown);
        }
        // The loss is proportional to the speed: friction 10 at dt = 0.016 takes 16 percent per
        // frame, so the slide fades out instead of stopping dead.
        velocityX -= tuning().walk.friction * velocityX * static_cast<float>(dt);
    }

    probeWalls();
    if (State* harmed = harmTileStep())
        return harmed;
    splashStep();

    if (pressed(InputAction::Attack) || (attackQueued && held(InputAction::Attack))) {
        // The queued swing is used up here; left set, it would start swing after swing for as long
        // as the button is held.
        attackQueued = false;
        return groundSwingStart();
    }

    if (held(InputAction::Up)) {
        setAnimation("Look", false);
        return state(Look);
    }

    if (held(InputAction::Down)) {
        if (scene) {
            if (Sprite* zone = findPetZone(*scene, x, y)) {
                // The zone's owner is the creature; it shows its petted state when it can.
                petActor = dynamic_cast<Actor*>(zone->owner);
                // petActor is null when the zone's owner is not an Actor, and the cast of null is
                // null again, so no creature is touched. The hero enters PetDog either way, and
                // petDogExit makes the same test.
                if (auto* pettable = dynamic_cast<Pettable*>(petActor))
                    petActor->setState(pettable->pettedState());
                facing = x <= zone->getWorldX() ? Facing::Right : Facing::Left;
                return state(PetDog);
            }
        }
        setAnimation("Crouch", false);
        return state(Crouch);
    }

    if (probeFloor())
        return currentState;
    setAnimation("Jump", false);
    return state(JumpDown);
}

// --- Locked -------------------------------------------------------------------------------------

namespace {

// The Locked walk toward walkTargetX at half walking speed, or standing still without a target.
void startLockedWalk(Player& p) {
    // Zero stands for "no target", so a walk to x = 0 cannot be asked for. A target equal to x
    // gives Left, which lockedUpdate counts as arrived at once.
    if (p.walkTargetX != 0.0f) {
        p.facing = p.walkTargetX <= p.x ? Facing::Left : Facing::Right;
        p.velocityX = p.tuning().walk.lockedShare * p.tuning().walk.speed * p.facingSign();
        p.setAnimation("Walk", false);
    } else {
        p.velocityX = 0.0f;
        p.setAnimation("Idle", false);
    }
}

} // namespace

void Player::lockedEnter() {
    // Without vertical speed the hero counts as standing. In the air he gets gravity instead, and
    // lockedUpdate reads a nonzero gravity as "still falling"; the walk then waits for the
    // landing.
    if (velocityY == 0.0f) {
        startLockedWalk(*this);
    } else {
        gravity = tuning().baseGravity;
        setAnimation("Jump", false);
    }
    // A rise is cut off so that the hero starts to fall at once.
    if (velocityY < 0.0f)
        velocityY = 0.0f;
}

State* Player::lockedUpdate(double) {
    if (gravity == 0.0f) {
        // Arrival is tested by direction, as a frame can carry the hero past the target: walking
        // right to 300 he may reach 303 and is set back to 300. The target must be copied to x
        // before it is cleared.
        if (walkTargetX != 0.0f &&
            ((velocityX > 0.0f && x >= walkTargetX) || (velocityX <= 0.0f && walkTargetX >= x))) {
            velocityX = 0.0f;
            x = walkTargetX;
            walkTargetX = 0.0f;
            setAnimation("Idle", false);
        }
        return currentState;
    }

    splashStep();
    edgePushOff(true);
    if (probeFloor()) {
        probeWalls();
        // Zero gravity switches the next updates to the walking branch above.
        gravity = 0.0f;
        velocityY = 0.0f;
        startLockedWalk(*this);
    } else {
        probeWalls();
    }
    return currentState;
}

// --- Crouch and Look ----------------------------------------------------------------------------

void Player::crouchEnter() {
    // velocityX is left alone, so a hero who ducks while running slides on until the crouch
    // friction brakes him.
    gravity = 0.0f;
    velocityY = 0.0f;
    jumpCount = 0;
}

State* Player::crouchUpdate(double dt) {
    velocityX -= velocityX * tuning().crouch.friction * static_cast<float>(dt);

    probeWalls();
    if (State* harmed = harmTileStep())
        return harmed;
    splashStep();

    constexpr float kPi = static_cast<float>(hero_states::kPi);
    // Smoke appears behind a slide faster than 15 and not at a crawl. The two angles, 225 and -45
    // degrees, mirror each other, so the puff leaves away from the movement on either side.
    if (velocityX > 15.0f)
        smokeEmitterB.emit(x - 5.0f, y, 5.0f * kPi / 4.0f);
    else if (velocityX < -15.0f)
        smokeEmitterB.emit(x + 5.0f, y, -kPi / 4.0f);

    const FeetTiles feet = feetTiles(0.0f);
    if (!applyConveyor(feet) && !isSolid(feet.left) && !isSolid(feet.right)) {
        setAnimation("Jump", false);
        // The grace time lets airJump grant a jump shortly after the ground is gone.
        coyoteTimer = tuning().jump.coyoteTime;
        return state(JumpDown);
    }

    if (pressed(InputAction::Shoot)) {
        setAnimation(fireGun() ? "CrouchFire" : "CrouchMisfire", false);
        return state(AttackGunCrouch);
    }

    // With Down released and no direction held, nothing is decided yet: an attack pressed on this
    // frame still becomes the crouched swing, and the change to Idle comes last.
    if (!held(InputAction::Down)) {
        if (held(InputAction::Left) || held(InputAction::Right)) {
            facing = held(InputAction::Left) ? Facing::Left : Facing::Right;
            setAnimation("Walk", false);
            return state(Walking);
        }
    } else if (held(InputAction::Left) && facing != Facing::Left) {
        facing = Facing::Left;
        setAnimation("Crouching", false);
    } else if (held(InputAction::Right) && facing != Facing::Right) {
        facing = Facing::Right;
        setAnimation("Crouching", false);
    }

    if (pressed(InputAction::Attack)) {
        actorkit::playSound(*this, "attack2");
        setAnimation("CrouchAttack", false);
        return state(AttackBatCrouch);
    }

    if (held(InputAction::Down))
        return currentState;
    setAnimation("Idle", false);
    return state(Idle);
}

void Player::lookEnter() {
    // Looking up starts like a crouch, without gravity or vertical speed; the remaining velocityX
    // is braked in lookUpdate.
    crouchEnter();
}

State* Player::lookUpdate(double dt) {
    probeWalls();
    if (State* harmed = harmTileStep())
        return harmed;
    splashStep();

    if (pressed(InputAction::Shoot)) {
        setAnimation(fireGun() ? "Fire" : "Misfire", false);
        return state(AttackGun);
    }

    if (held(InputAction::Left) || held(InputAction::Right)) {
        facing = held(InputAction::Left) ? Facing::Left : Facing::Right;
        setAnimation("Walk", false);
        return state(Walking);
    }

    const FeetTiles feet = feetTiles(1.0f);
    if (!applyConveyor(feet)) {
        if (feet.left == tiles::Empty && feet.right == tiles::Empty) {
            gravity = tuning().baseGravity;
            velocityX *= tuning().walk.edgeDropShare;
            setAnimation("Jump", false);
            return state(JumpDown);
        }
        velocityX -= tuning().walk.friction * velocityX * static_cast<float>(dt);
    }

    if (jumpStartWanted())
        return jumpStart();

    // A fresh press is needed here; a swing queued during the last one is taken up by idleUpdate.
    if (pressed(InputAction::Attack))
        return groundSwingStart();

    if (held(InputAction::Up))
        return currentState;
    setAnimation("Idle", false);
    return state(Idle);
}

// --- Walking and Dash ---------------------------------------------------------------------------

void Player::walkingEnter() {
    jumpCount = 0;
    ceilingY = 0.0f;
    velocityY = 0.0f;
    gravity = 0.0f;
}

State* Player::walkingUpdate(double dt) {
    const FeetTiles feet = feetTiles(0.0f);
    // The ground is tested before any input, so no walking step is taken over a gap. The grace
    // time set here is what still allows a jump just past the edge.
    if (!isSolid(feet.left) && !isSolid(feet.right)) {
        setAnimation("Jump", false);
        coyoteTimer = tuning().jump.coyoteTime;
        return state(JumpDown);
    }

    probeWalls();
    if (State* harmed = harmTileStep())
        return harmed;

    if (pressed(InputAction::Shoot)) {
        setAnimation(fireGun() ? "WalkGunHolster" : "Misfire", false);
        // The frame of a shot ends here: the speed stays as it is, without acceleration.
        return currentState;
    }

    // Down is tested before the jump, so holding it keeps the hero from jumping. His speed goes
    // with him into the crouch as a slide.
    if (held(InputAction::Down)) {
        setAnimation("Crouch", false);
        return state(Crouch);
    }

    if (jumpStartWanted())
        return jumpStart();

    if (pressed(InputAction::Attack))
        return groundSwingStart();

    const float step = static_cast<float>(dt) * tuning().walk.acceleration;
    if (held(InputAction::Left)) {
        if (facing != Facing::Left) {
            facing = Facing::Left;
            setAnimation("Walk", false);
        }
        // A belt running right holds the hero back, one running left carries him.
        float limit = -tuning().walk.speed;
        // With both belt kinds under the feet the opposing one wins, here and for walking right.
        // The limit acts at once: with walking speed 100 and againstLimit 0.5, a hero at -100
        // drops to -50 on his first frame on the belt.
        if (feet.anyIs(tiles::ConveyorRight)) {
            velocityX -= step * tuning().belt.againstPush;
            limit = -tuning().belt.againstLimit * tuning().walk.speed;
        } else if (feet.anyIs(tiles::ConveyorLeft)) {
            velocityX -= step * tuning().belt.alongPush;
            limit = -tuning().belt.alongLimit * tuning().walk.speed;
        } else {
            velocityX -= step;
        }
        velocityX = std::max(velocityX, limit);
        return currentState;
    }

    if (held(InputAction::Right)) {
        if (facing != Facing::Right) {
            facing = Facing::Right;
            setAnimation("Walk", false);
        }
        float limit = tuning().walk.speed;
        if (feet.anyIs(tiles::ConveyorLeft)) {
            velocityX += step * tuning().belt.againstPush;
            limit = tuning().belt.againstLimit * tuning().walk.speed;
        } else if (feet.anyIs(tiles::ConveyorRight)) {
            velocityX += step * tuning().belt.alongPush;
            limit = tuning().belt.alongLimit * tuning().walk.speed;
        } else {
            velocityX += step;
        }
        velocityX = std::min(velocityX, limit);
        return currentState;
    }

    // Walking has no friction of its own; Idle brakes the speed that is left.
    setAnimation("Idle", false);
    return state(Idle);
}

void Player::dashEnter() {
    // A longer protection from an earlier hit is kept: with 1.2 left and a shield of 0.3 the timer
    // stays at 1.2.
    if (!(hurtTimer > tuning().dash.shield)) {
        hurtDuration = tuning().dash.shield;
        hurtTimer = tuning().dash.shield;
    }
    velocityX = tuning().dash.speed * facingSign();
}

State* Player::dashUpdate(double) {
    // velocityX is not touched, so the jump takes the dash's current speed into the air.
    if (pressed(InputAction::Jump)) {
        velocityY = tuning().jump.velocity;
        setAnimation("Jump", false);
        return state(JumpUp);
    }
    // The speed falls with the square of the time left. For a dash of 0.4 s at speed 400, half the
    // time gives 0.5 * 0.5 * 400 = 100, and the end gives 0. dash.time must not be zero.
    const float left = 1.0f - static_cast<float>(stateTime / tuning().dash.time);
    velocityX = left * left * tuning().dash.speed * facingSign();
    probeWalls();
    if (stateTime <= tuning().dash.time)
        return currentState;
    // The ground is looked for just when the dash is over, so a gap crossed on the way does not
    // break it off.
    const FeetTiles feet = feetTiles(0.0f);
    if (isSolid(feet.left) || isSolid(feet.right)) {
        setAnimation("Idle", false);
        return state(Idle);
    }
    setAnimation("Jump", false);
    coyoteTimer = tuning().jump.coyoteTime;
    return state(JumpDown);
}

// --- Rising -------------------------------------------------------------------------------------

void Player::jumpUpEnter() {
    gravity = held(InputAction::Jump) ? tuning().baseGravity : tuning().jump.cutGravity;
    // Each entry counts as a jump, the return from the gun pose included. Clearing the grace time
    // stops it from granting another jump, and clearing the queue stops an old press from starting
    // one on landing.
    jumpCount += 1;
    coyoteTimer = 0.0;
    jumpQueued = false;
}

namespace {

// Attack pressed in the air: a kick with Down held, else the air swing.
State* airAttack(Player& p) {
    if (Player::held(InputAction::Down))
        return p.state(Player::AttackKick);
    actorkit::playSound(p, "attack2");
    return p.state(Player::AttackBatAir);
}

} // namespace

State* Player::jumpUpUpdate(double dt) {
    // The button is read again on each frame, so letting go early changes the gravity at once and
    // the jump's height follows the hold.
    gravity = held(InputAction::Jump) ? tuning().baseGravity : tuning().jump.cutGravity;

    // The result can be ignored: the hero is already rising, so the new speed is enough and
    // jumpUpEnter does not run again.
    if (pressed(InputAction::Jump))
        airJump();

    if (pressed(InputAction::Attack)) {
        // The early return skips the probes further down, so they are made here before the change.
        probeCeiling(dt);
        probeWalls();
        return airAttack(*this);
    }

    airSteer(dt);

    // The bump is stored rather than acted on, so that the walls are probed on that frame too.
    const bool bumped = probeCeiling(dt);
    probeWalls();
    if (bumped)
        return state(JumpDown);

    if (pressed(InputAction::Shoot)) {
        if (fireGun()) {
            setAnimation("JumpFire", false);
            return state(JumpUpGun);
        }
        setAnimation("JumpMisfire", false);
    }

    // y grows downward, so a rise has negative speed and zero or more means the top is passed.
    return velocityY >= 0.0f ? state(JumpDown) : currentState;
}

State* Player::jumpUpGunUpdate(double dt) {
    gravity = held(InputAction::Jump) ? tuning().baseGravity : tuning().jump.cutGravity;

    if (pressed(InputAction::Jump))
        airJump();

    if (pressed(InputAction::Attack)) {
        probeCeiling(dt);
        probeWalls();
        return airAttack(*this);
    }

    // Another shot changes the animation but does not enter the state anew, so the pose time still
    // runs from the first one.
    if (pressed(InputAction::Shoot))
        setAnimation(fireGun() ? "JumpFire" : "JumpMisfire", false);

    airSteer(dt);

    const bool bumped = probeCeiling(dt);
    probeWalls();
    if (bumped)
        return state(JumpDownGun);

    if (stateTime > tuning().gun.poseTime) {
        setAnimation("Jump", false);
        return state(JumpUp);
    }
    return velocityY >= 0.0f ? state(JumpDownGun) : currentState;
}

// --- Falling ------------------------------------------------------------------------------------

void Player::jumpDownEnter() {
    ceilingY = 0.0f;
    // A fall uses the base gravity whether or not the jump button is held, unlike the rise.
    gravity = tuning().baseGravity;
}

void Player::jumpDownGunEnter() {
    jumpDownEnter();
}

namespace {

// The first four steps of both falling states: air jump, air attack, steering and the probes.
// Returns the state to go to, or null to go on.
State* fallingCommon(Player& p, double dt) {
    // airJump is called just on a press. If it refuses, it has queued the press and the fall goes
    // on with the steps below.
    if (Player::pressed(InputAction::Jump) && p.airJump()) {
        p.setAnimation("Jump", false);
        return p.state(Player::JumpUp);
    }
    if (Player::pressed(InputAction::Attack)) {
        p.probeWalls();
        return airAttack(p);
    }
    p.airSteer(dt);
    p.probeCeiling(dt);
    p.splashStep();
    // This push comes before the callers' probeFloor, so the floor is looked for at the corrected
    // x.
    p.edgePushOff(true);
    return nullptr;
}

} // namespace

State* Player::jumpDownUpdate(double dt) {
    if (State* next = fallingCommon(*this, dt))
        return next;

    if (probeFloor()) {
        gravity = 0.0f;
        velocityY = 0.0f;
        probeWalls();
        // A shot on the landing frame goes through Walking even with no direction held;
        // walkingUpdate then turns to Idle.
        if (pressed(InputAction::Shoot)) {
            setAnimation(fireGun() ? "WalkGunHolster" : "Misfire", false);
            return state(Walking);
        }
        setAnimation("Idle", false);
        return state(Idle);
    }

    probeWalls();
    // Harmful tiles are tested after the landing branch, so on the landing frame this test is left
    // to the next state.
    if (State* harmed = harmTileStep())
        return harmed;
    if (pressed(InputAction::Shoot)) {
        if (fireGun()) {
            setAnimation("JumpFire", false);
            return state(JumpDownGun);
        }
        setAnimation("JumpMisfire", false);
    }
    return currentState;
}

State* Player::jumpDownGunUpdate(double dt) {
    if (State* next = fallingCommon(*this, dt))
        return next;

    if (probeFloor()) {
        probeWalls();
        if (held(InputAction::Left) || held(InputAction::Right)) {
            setAnimation("WalkGunHolster", false);
            return state(Walking);
        }
        setAnimation("Misfire", false);
        return state(Idle);
    }

    probeWalls();
    if (State* harmed = harmTileStep())
        return harmed;
    if (pressed(InputAction::Shoot))
        setAnimation(fireGun() ? "JumpFire" : "JumpMisfire", false);
    return stateTime <= tuning().gun.poseTime ? currentState : state(JumpDown);
}

// --- Land ---------------------------------------------------------------------------------------

void Player::landEnter() {
    gravity = 0.0f;
    velocityY = 0.0f;
    // The landing after a kick stops the hero dead, unlike one from a plain fall, which keeps
    // velocityX.
    velocityX = 0.0f;
    setAnimation("Crouching", false);
}

State* Player::landUpdate(double) {
    // The belt's answer is not used: Land carries the hero along but never starts a fall, and
    // leaves the missing ground to the state that follows.
    applyConveyor(feetTiles(0.0f));
    probeFloor();
    probeWalls();

    if (pressed(InputAction::Jump))
        jumpQueued = true;

    // An attack cuts the landing short at any moment, as it is tested before the time.
    if (pressed(InputAction::Attack)) {
        actorkit::playSound(*this, "attack2");
        setAnimation("CrouchAttack", false);
        return state(AttackBatCrouch);
    }

    if (stateTime <= tuning().jump.landTime)
        return currentState;
    // No animation is set on this way out, so the "Crouching" from landEnter carries over into the
    // crouch.
    if (held(InputAction::Down))
        return state(Crouch);
    setAnimation("Idle", false);
    return state(Idle);
}
