// Test support for the stage foes: the props fixture's headless play scene on a 60 x 50 grid of
// 16-px tiles, a hero that only stands where the test puts it, the audio system on SDL's dummy
// driver (so that the sounds a foe plays can be seen in the cache), and small queries of what a
// foe left in the scene.
#pragma once

#include "engine/audio.h"
#include "hero/player.h"
#include "play/gameplay_scene.h"
#include "tests/props/props_support.h"
#include "world/component.h"
#include "world/particles.h"

#include <gtest/gtest.h>
#include <physfs.h>

#include <memory>
#include <string>
#include <vector>

namespace ftest {

constexpr double kStep = 1.0 / 60.0;

class FoeTest : public ptest::PropsTest {
protected:
    void SetUp() override {
        ptest::PropsTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::string dir = std::string(QORVA_CONTENT_DIR) + "/audio";
        ASSERT_NE(PHYSFS_mount(dir.c_str(), "audio", 1), 0);
        game->audio = std::make_unique<AudioSystem>();
        ASSERT_TRUE(game->audio->init());

        auto hero = std::make_unique<Player>(object("Checkpoint", "Checkpoint", 0, 0, 16, 16), 0,
                                             Player::SpawnStand);
        hero->scene = scene.get();
        hero->active = false; // a position only: it never runs
        player = hero.get();
        scene->player = player;
        scene->entities.push_back(std::move(hero));
        putHero(-5000.0f, 0.0f);
    }

    void putHero(float x, float y, Facing facing = Facing::Right) {
        player->x = x;
        player->y = y;
        player->facing = facing;
    }

    // A row of solid tiles whose tops lie at y, from column x0 / 16 to x1 / 16.
    void floorAt(float y, float x0, float x1) {
        for (float x = x0; x <= x1; x += Tile)
            setTile(x, y, Solid);
    }
    // A column of solid tiles at x from y0 to y1.
    void wallAt(float x, float y0, float y1) {
        for (float y = y0; y <= y1; y += Tile)
            setTile(x, y, Solid);
    }

    // Whether a sound of that short name was asked for since the audio came up.
    bool heard(const std::string& name) const {
        return game->audio->sounds.count("audio/" + name + ".wav") != 0;
    }
    void forgetSounds() {
        std::vector<std::string> names;
        for (const auto& entry : game->audio->sounds)
            names.push_back(entry.first);
        for (const std::string& name : names)
            game->audio->unloadSound(name);
    }

    // Particles of one animation waiting or live in the play scene.
    int particles(const std::string& animation) const {
        const qel::Atlas::Animation* wanted = scene->particles.atlas->getAnimation(animation);
        EXPECT_NE(wanted, nullptr) << animation;
        int count = 0;
        for (const Particle& p : scene->particles.particles)
            if (p.animation == wanted)
                ++count;
        return count;
    }

    // Live entities of a class in the scene (not marked for removal).
    template <class T>
    int countOf() const {
        int count = 0;
        for (const auto& entity : scene->entities)
            if (dynamic_cast<T*>(entity.get()) && !entity->pendingRemoval)
                ++count;
        return count;
    }
    template <class T>
    T* firstOf() const {
        for (const auto& entity : scene->entities)
            if (auto* typed = dynamic_cast<T*>(entity.get()))
                return typed;
        return nullptr;
    }

    // A hit by the hero's bat at the foe's position.
    static HurtResult strike(Actor& foe) {
        static const qel::Atlas::Hitbox box{};
        return foe.hurt(nullptr, box, 2, foe.x, foe.y);
    }

    // Puts the actor into a state whatever it is in now (the foes' states have no exit).
    static void force(Actor& actor, State* state) {
        actor.currentState = nullptr;
        actor.setState(state);
    }

    // Whether the sprite plays an animation that the atlas has, under exactly this name.
    // Steps until the actor's state changes (at most `limit` seconds); the time it took.
    double untilStateChanges(Actor& actor, double limit) {
        State* from = actor.currentState;
        double t = 0.0;
        while (actor.currentState == from && t < limit) {
            step(kStep);
            t += kStep;
        }
        return t;
    }

    static bool playing(const Sprite* sprite, const std::string& name) {
        return sprite && sprite->name == name && sprite->animation != nullptr;
    }

    Player* player = nullptr;
};

} // namespace ftest
