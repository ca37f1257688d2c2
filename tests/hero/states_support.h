// Support for the tests of the hero's states: a floor to stand on, input held and pressed as the
// fixed step sees it, and stepping the hero with its sprite.
#pragma once

#include "tests/hero/player_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace stest {

constexpr float kFloorY = 128.0f; // top of grid row 8

// 30 columns, 10 rows: row 8 (y 128..144) is solid unless a row is given for it.
inline std::vector<std::string> floorGrid(const std::string& floorRow = std::string(30, '#'),
                                          const std::string& belowRow = std::string(30, '.')) {
    std::vector<std::string> rows(10, std::string(30, '.'));
    rows[8] = floorRow;
    rows[9] = belowRow;
    return rows;
}

class StatesTest : public htest::HeroTest {
protected:
    void SetUp() override {
        htest::HeroTest::SetUp();
        if (HasFatalFailure())
            return;
        game->resetRunState();
        setGrid(floorGrid());
        // A creature's pet zone: 16 px either side of its position, 16 px up.
        qel::Atlas::Folder folder;
        folder.name = "StatesTest";
        folder.animations = {htest::makeAnimation(
            "Dog", {{"ThePetZone", qel::Atlas::Hitbox::Rectangle, -16, -16, 16, 0}})};
        atlas->folders.push_back(std::move(folder));
    }

    // The hero standing on the floor in Idle.
    Player* standing(float px = 88.0f, float py = kFloorY) {
        Player* hero = makePlayer(px, py);
        hero->forceState(Player::Idle);
        return hero;
    }

    static PlayerInput& input() { return qel::Input::instance().players[currentPlayer]; }
    void hold(InputAction action) { input().current |= actionMask(action); }
    void release(InputAction action) { input().current &= ~actionMask(action); }
    // Nothing held, and nothing held before: the next hold is a fresh press.
    void releaseAll() {
        input().current = 0;
        input().previous = 0;
    }

    // One fixed step as the scene runs it for the hero: its sprite, then the hero; afterwards the
    // bits of this step become the previous ones, so a held action is pressed only once.
    void step(Player& hero, int count = 1) {
        for (int i = 0; i < count; ++i) {
            if (hero.sprite && hero.sprite->enabled)
                hero.sprite->update(htest::kStep);
            hero.preUpdate();
            hero.update(htest::kStep);
            input().previous = input().current;
        }
    }

    // Steps until the predicate holds; the number of steps taken, or -1 after `limit`.
    int stepUntil(Player& hero, const std::function<bool()>& done, int limit = 1200) {
        for (int i = 1; i <= limit; ++i) {
            step(hero);
            if (done())
                return i;
        }
        return -1;
    }

    int stepUntilState(Player& hero, int id, int limit = 1200) {
        return stepUntil(
            hero, [&] { return hero.inState(id); }, limit);
    }

    static std::string stateName(const Player& hero) {
        return hero.currentState ? hero.currentState->name : "(none)";
    }
};

} // namespace stest
