/*
 * Flies the helicopter as a chain of states, wired as lambdas in the constructor and started by
 * init(). After the arrival, reposition, strafe, track and barrage hand over to one another in a
 * loop that nothing here ends: depart has to be set from outside, and it leads into sink, which
 * stays current. reposition and strafe place x directly from moveStartX and moveTargetX, while
 * track, barrage and depart steer it through velocityX. Once spawned, a blast is an actor of its
 * own with its own clock.
 */
#include "bosses/chopper.h"

#include "bosses/boss_kit.h"
#include "engine/easing.h"
#include "engine/sound.h"
#include "world/component.h"
#include "world/entity_scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double TwoPi = 2.0 * std::numbers::pi;

} // namespace

Chopper::Chopper(const float arena[4], const ChopperTuning& tuning)
    : Actor((arena[0] + arena[2]) * 0.5f, arena[3] + tuning.restDepth), arenaLeft(arena[0]),
      arenaTop(arena[1]), arenaRight(arena[2]), arenaBottom(arena[3]), tuning_(tuning) {
    buildArrival();
    buildAttacks();
    buildDeparture();
}

void Chopper::buildArrival() {
    rise.onEnter = [this] {
        if (bladesLoop)
            bladesLoop->play(true);
    };
    rise.update = [this](double) -> State* {
        // An ease-out with overshoot from below the floor to cruise height, once riseDelay is over.
        const auto& tn = tuning();
        // Until riseDelay p is held at 0, then it grows to 1 at riseTime: with 2 s and 4 s, a
        // stateTime of 3 gives 0.5. ordered() wants riseDelay below riseTime, which keeps the
        // divisor positive.
        const float p = std::clamp(
            static_cast<float>((stateTime - tn.riseDelay) / (tn.riseTime - tn.riseDelay)), 0.0f,
            1.0f);
        // From 80 px below the floor line, p = 1 takes off riseHeight(), 168 px, and leaves 88 px
        // above it. backOut passes 1 on the way, so the hull climbs a little too high and settles
        // back.
        y = arenaBottom + tn.restDepth -
            static_cast<float>(qel::ease::backOut(p)) * tuning().riseHeight();
        if (stateTime > tuning().riseTime) {
            y = arenaBottom - tn.cruiseHeight;
            return &windowBurst;
        }
        return &rise;
    };

    windowBurst.onEnter = [this] {
        gunsFlash();
        bosskit::playSound(*this, "machine-gun");
        // Two chains of explosions running outward from the centre along the window line.
        ParticleEmitter burst = bosskit::emitter(*this, "Particles/Explosions/Medium", 4);
        burst.offsetX = -8.0f;
        burst.offsetY = 0.0f;
        burst.endX = 8.0f;
        burst.endY = 96.0f;
        burst.delayStep = 0.1f;
        burst.count = 5;
        burst.particleDepth = 190;
        burst.options |= 0x14;
        const float c = centre();
        for (int i = 0; i <= 13; ++i) {
            const float f = static_cast<float>(i) / 13.0f;
            // Step 0 goes off 1 px either side of the centre with a delay of 0.6, step 13 at 225
            // px with 1.2, so the two chains spread outward together.
            burst.delay = 0.6f * f + 0.6f;
            burst.emit(c + 1.0f + 224.0f * f, arenaBottom - 144.0f, 0.0f);
            burst.emit(c - 1.0f - 224.0f * f, arenaBottom - 144.0f, 0.0f);
        }
        if (bladesLoop)
            bladesLoop->setVolume(
                1.0f -
                std::clamp(static_cast<float>(stateTime / tuning().bladesFadeTime), 0.0f, 1.0f));
    };
    windowBurst.update = [this](double) -> State* {
        if (stateTime > tuning().windowBurstTime) {
            bosskit::stopInstance(bladesLoop.get());
            bosskit::playSound(*this, "chopper-explosion");
            return &windowsBroken;
        }
        return &windowBurst;
    };

    windowsBroken.update = [this](double) -> State* {
        if (stateTime > tuning().windowsBrokenTime) {
            gunsHidden();
            bosskit::setLayerVisible(*this, "Windows 1", false);
            bosskit::setLayerVisible(*this, "Windows 2", false);
            bosskit::setLayerVisible(*this, "Windows 1B", true);
            bosskit::setLayerVisible(*this, "Windows 2B", true);
            return &reposition;
        }
        return &windowsBroken;
    };
}

void Chopper::buildAttacks() {
    reposition.onEnter = [this] {
        float hx = x, hy = y;
        bosskit::heroPosition(*this, hx, hy);
        // Flies to the wall on the hero's side. hx starts as the helicopter's own x, so without a
        // hero it takes the wall on its own side.
        moveTargetX = hx > centre() ? arenaRight - tuning().wallGap : arenaLeft + tuning().wallGap;
        moveStartX = x;
    };
    reposition.update = [this](double) -> State* {
        const float u =
            std::clamp(static_cast<float>(stateTime / tuning().repositionTime), 0.0f, 1.0f);
        const auto e = static_cast<float>(qel::ease::inOutQuad(u));
        x = moveStartX + (moveTargetX - moveStartX) * e;
        if (stateTime >= tuning().repositionTime) {
            x = moveTargetX;
            return &strafe;
        }
        return &reposition;
    };

    strafe.onEnter = [this] {
        const float c = centre();
        // moveTargetX still holds the wall reposition ended at, and this flips it to the opposite
        // one, so strafe has to follow reposition.
        moveTargetX =
            c > moveTargetX ? arenaRight - tuning().wallGap : arenaLeft + tuning().wallGap;
        moveStartX = x;
        bosskit::playSound(*this, "machine-gun", {.volume = 0.5f});
        gunsFlash();
        // Floor blasts that follow the helicopter across the arena.
        const float near = arenaLeft + tuning().wallGap;
        const float far = arenaRight - tuning().wallGap;
        const float span = far - near;
        for (int i = 0; i <= tuning().strafeSteps; ++i) {
            if (i == tuning().strafeGapFirst || i == tuning().strafeGapSecond)
                continue;
            const float f = static_cast<float>(i) / static_cast<float>(tuning().strafeSteps);
            const float bx = c > x ? near + span * f : far - span * f;
            // The delay grows with f from 0 to strafeDelayStep at the far wall, so with 0.5 s over
            // nine steps neighbours start about 0.056 s apart. The last one blasts at 0.5 + 1.5 =
            // 2 s, when the helicopter is already tracking.
            spawnBlast(bx, arenaBottom - tuning().strafeHeight, f * tuning().strafeDelayStep,
                       tuning().strafeLockTime);
        }
    };
    strafe.update = [this](double) -> State* {
        x = moveStartX +
            (moveTargetX - moveStartX) *
                std::clamp(static_cast<float>(stateTime / tuning().strafeTime), 0.0f, 1.0f);
        if (stateTime > tuning().strafeTime) {
            x = moveTargetX;
            return &track;
        }
        return &strafe;
    };
    strafe.onExit = [this] { gunsHidden(); };

    track.update = [this](double dt) -> State* {
        springToward(heroAim(), dt);
        return stateTime > tuning().trackTime ? &barrage : &track;
    };

    barrage.onEnter = [this] {
        bosskit::playSound(*this, "machine-gun", {.volume = 0.5f});
        gunsFlash();
    };
    barrage.update = [this](double dt) -> State* {
        springToward(heroAim(), dt);
        // The timer starts at 0, so the first barrage fires on its first step; later ones go on
        // from what the last visit left. At most one blast comes per step, however long the step
        // is.
        fireTimer -= dt;
        if (fireTimer <= 0.0) {
            const auto a = static_cast<float>(bosskit::nextUnit(randomSeed) * TwoPi);
            float hx = x, hy = y;
            bosskit::heroPosition(*this, hx, hy);
            spawnBlast(hx + tuning().barrageScatter * std::cos(a),
                       hy - tuning().barrageAimUp + tuning().barrageScatter * std::sin(a), 0.0,
                       tuning().barrageLockTime);
            fireTimer = tuning().barrageInterval;
        }
        return stateTime > tuning().barrageTime ? &reposition : &barrage;
    };
    barrage.onExit = [this] { gunsHidden(); };
}

void Chopper::buildDeparture() {
    // The state can be forced while windowBurst or windowsBroken still shows the flashes, and
    // neither of them has an exit hook to hide them.
    depart.onEnter = [this] { gunsHidden(); };
    depart.update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        // Eases the speed toward departStiffness times the distance back to the centre, over
        // departEaseTime: 100 px to the right of it asks for -200 px/s.
        velocityX +=
            (((x - centre()) * -tuning().departStiffness - velocityX) / tuning().departEaseTime) *
            f;
        x += velocityX * f;
        if (std::fabs(velocityX) < tuning().departStopSpeed || stateTime > tuning().departLongest)
            return &sink;
        return &depart;
    };

    sink.update = [this](double) -> State* {
        // An ease-in with a small lift first, down below the floor line.
        const float u = std::clamp(static_cast<float>(stateTime / tuning().sinkTime), 0.0f, 1.0f);
        // Expects to start at cruise height, which holds after the arrival because no state
        // between rise and sink moves y. backIn dips below 0 first, which is the lift; u = 1 ends
        // restDepth under the floor line.
        y = static_cast<float>(qel::ease::backIn(u)) * tuning().riseHeight() +
            (arenaBottom - tuning().cruiseHeight);
        return &sink;
    };
}

Chopper::~Chopper() {
    bladesLoop.reset();
}

void Chopper::init() {
    if (scene) {
        const auto sheet = bosskit::atlas();
        bodySprite = scene->addSprite(this, sheet, static_cast<Actor*>(this), "Chopper/Body", 233);
        noseSprite = scene->addSprite(this, sheet, static_cast<Actor*>(this), "Chopper/Nose", 232);
        wingsSprite =
            scene->addSprite(this, sheet, static_cast<Actor*>(this), "Chopper/Wings", 234);
        tailSprite = scene->addSprite(this, sheet, static_cast<Actor*>(this), "Chopper/Tail", 235);
        // The blades and guns hang on the body sprite, not on the helicopter, so they follow its
        // bob as well.
        bladesSprite =
            scene->addSprite(this, sheet, static_cast<Transform*>(bodySprite), "Chopper/Blades");
        bladesSprite->depth = 231;
        leftGunSprite = scene->addSprite(this, sheet, static_cast<Transform*>(bodySprite), "");
        leftGunSprite->depth = 230;
        leftGunSprite->x = -32.0f;
        leftGunSprite->y = 8.0f;
        rightGunSprite = scene->addSprite(this, sheet, static_cast<Transform*>(bodySprite), "");
        rightGunSprite->depth = 230;
        rightGunSprite->x = 32.0f;
        rightGunSprite->y = 8.0f;
    }
    randomSeed = Seed;
    bladesLoop = bosskit::soundVoice(*this, "chopper-blades");
    // Set last, because rise.onEnter plays the loop made just above.
    setState(&rise);
}

void Chopper::update(double dt) {
    bobPhase += tuning().bobSpeed * dt;
    while (bobPhase > TwoPi)
        bobPhase -= TwoPi;
    Actor::update(dt);
    // The bob goes into the sprites' offsets alone, so y stays what the states made it. The nose
    // swings with the body, the wings and tail against it.
    const auto bob = static_cast<float>(std::cos(bobPhase));
    if (bodySprite)
        bodySprite->y = bob;
    if (noseSprite)
        noseSprite->y = 1.5f * bob;
    if (wingsSprite)
        wingsSprite->y = -bob;
    if (tailSprite)
        tailSprite->y = -2.0f * bob;
}

void Chopper::springToward(float aim, double dt) {
    const auto f = static_cast<float>(dt);
    // Changes the speed first, then moves by the new speed. At rest 100 px right of the aim, the
    // pull is -300 px/s per second.
    velocityX += ((x - aim) * -tuning().trackStiffness - velocityX * tuning().trackDamping) * f;
    x += velocityX * f;
}

float Chopper::heroAim() const {
    float hx = x, hy = y;
    if (!bosskit::heroPosition(*this, hx, hy))
        return x;
    // std::clamp needs ordered bounds, so the arena must be at least twice aimWallGap wide, 96 px.
    return std::clamp(hx, arenaLeft + tuning().aimWallGap, arenaRight - tuning().aimWallGap);
}

void Chopper::gunsFlash() {
    for (Sprite* gun : {leftGunSprite, rightGunSprite})
        if (gun)
            gun->play("Particles/MuzzleFlash", 0.0);
}

void Chopper::gunsHidden() {
    bosskit::clearSprite(leftGunSprite);
    bosskit::clearSprite(rightGunSprite);
}

void Chopper::spawnBlast(float bx, float by, double delay, double lockTime) {
    if (scene)
        scene->spawn<ChopperBullet>(bx, by, delay, lockTime, tuning());
}

// --- ChopperBullet -------------------------------------------------------------------------------

ChopperBullet::ChopperBullet(float px, float py, double delayTime, double lockSeconds,
                             const ChopperTuning& record)
    : Actor(px, py), delay(delayTime), lockTime(lockSeconds), tuning_(record) {
    wait.update = [this](double) -> State* { return stateTime >= delay ? &lock : &wait; };

    lock.onEnter = [this] {
        if (sprite)
            sprite->play("Bullets/Reticle", 0.0);
        bosskit::playSound(*this, "lock-blip");
    };
    lock.update = [this](double) -> State* { return stateTime >= lockTime ? &blast : &lock; };

    // The sprite is still null here; the kit takes the member by reference and reads it when the
    // blast runs.
    bosskit::blueBlast(*this, sprite, blast, tuning().blastTime, collapse);
}

ChopperBullet::~ChopperBullet() = default;

void ChopperBullet::init() {
    sprite = bosskit::addSprite(*this, 50);
    setState(&wait);
}
