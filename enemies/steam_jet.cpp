/*
 * Runs two hazards as timed state cycles, each state comparing stateTime with a length taken from
 * the map or the tuning record. Entering a state, or leaving it in the case of the jet's blast,
 * starts the matching animation. init() adds the sprite and picks the first state; after that the
 * cycle never ends by itself. Without a sprite the timing still runs, only without pictures.
 */
#include "enemies/steam_jet.h"

#include "enemies/foe_kit.h"
#include "game/view.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/prop_support.h"
#include "world/stage.h"

namespace {

const MapObjectFactory<SteamJet> steamJetFactory;
const EntityFactoryRegistration steamJetRegistration("SteamJet", steamJetFactory);
const MapObjectFactory<TeslaCoil> teslaCoilFactory;
const EntityFactoryRegistration teslaCoilRegistration("TeslaCoil", teslaCoilFactory);

} // namespace

// --- SteamJet -----------------------------------------------------------------------------------

SteamJet::SteamJet(const Tilemap::MapObject& object, const SteamJetTuning& record)
    : Actor(object), tuning_(record) {
    respawnsWhenKilled = true;
    deactivateOffscreen = false;
    // This offset runs once, before the first cycle, so jets with equal cycles can be set to blast
    // in turn.
    delay = object.getFloat("delay", 0.0f);
    intro = object.getFloat("intro", tuning().intro);
    blastTime = object.getFloat("time", tuning().blastTime);
    restTime = object.getFloat("rate", tuning().restTime);
    facing = object.type == "left" ? Facing::Left : Facing::Right;

    // With the default lengths a cycle takes about 0.8 + 2.0 + 1.0 = 3.8 s, and the delay is not
    // part of it.
    waiting.update = [this](double) { return stateTime >= delay ? &windingUp : &waiting; };
    windingUp.onEnter = [this] { playAnimation("Intro"); };
    windingUp.update = [this](double) { return stateTime > intro ? &blasting : &windingUp; };
    blasting.onEnter = [this] { playAnimation("Blast"); };
    blasting.update = [this](double) -> State* {
        if (stateTime > blastTime) {
            // Played on the way out because resting has no onEnter; restTime therefore covers the
            // outro as well.
            playAnimation("Outro");
            return &resting;
        }
        return &blasting;
    };
    resting.update = [this](double) { return stateTime >= restTime ? &windingUp : &resting; };
}

void SteamJet::playAnimation(const std::string& name) {
    if (!sprite)
        return;
    if (facing == Facing::Left)
        sprite->play("Steam/Left/" + name, 0.0);
    else if (facing == Facing::Right)
        sprite->play("Steam/Right/" + name, 0.0);
}

void SteamJet::init() {
    if (scene)
        sprite = scene->addSprite(this, props::spriteAtlas(), static_cast<Actor*>(this), "", 10);
    setState(delay > 0.0f ? &waiting : &windingUp);
}

// --- TeslaCoil ----------------------------------------------------------------------------------

TeslaCoil::TeslaCoil(const Tilemap::MapObject& object, const TeslaCoilTuning& record)
    : Actor(object), tuning_(record) {
    respawnsWhenKilled = true;
    deactivateOffscreen = false;
    delay = object.getFloat("delay", 0.0f);
    arcTime = object.getFloat("arctime", tuning().arcTime);
    restTime = object.getFloat("rate", tuning().restTime);

    // The delay leads into a rest, not an arc. With a delay of 1 s and the default lengths, the
    // first arc starts after about 1.8 s and the first zap after about 2.6 s.
    waiting.update = [this](double) { return stateTime >= delay ? &resting : &waiting; };
    resting.update = [this](double) { return stateTime >= restTime ? &arcing : &resting; };
    arcing.onEnter = [this] {
        if (sprite)
            sprite->play("TeslaCoil/Arc", 0.0);
    };
    arcing.update = [this](double) { return stateTime >= arcTime ? &zapping : &arcing; };
    zapping.onEnter = [this] {
        if (sprite)
            sprite->play("TeslaCoil/Zap", 0.0);
        // Only a coil the hero can see is heard; checked once per zap.
        if (onScreen())
            foekit::playSound(*this, "zap");
    };
    // Until the zap animation (and any follow-up) has run out.
    zapping.update = [this](double) -> State* {
        // This state has no length of its own: the sprite's animation decides. Without a sprite it
        // ends at its first update.
        return sprite && sprite->animation ? &zapping : &resting;
    };
}

bool TeslaCoil::onScreen() const {
    Stage* play = foekit::stage(*this);
    if (!play)
        return false;
    const float cx = play->viewCentre().x;
    const float cy = play->viewCentre().y;
    // The position is the box's top left corner. The comparisons are strict, so a coil that merely
    // touches the edge of the view is not heard.
    return x + 16.0f > cx - kViewHalfWidth && cx + kViewHalfWidth > x &&
           y + 48.0f > cy - kViewHalfHeight && cy + kViewHalfHeight > y;
}

void TeslaCoil::init() {
    if (scene)
        sprite = scene->addSprite(this, props::spriteAtlas(), static_cast<Actor*>(this), "", 10);
    // Without a delay the coil still rests once before its first arc.
    changeState(delay > 0.0f ? &waiting : &resting);
}
