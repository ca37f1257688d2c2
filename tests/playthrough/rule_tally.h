// Which of a fight's rules had the hero when he was hurt, so that a lost fight's failure names
// the rules that failed and the record members they read (a retune that beats the pilot then
// says where to look).
#pragma once

#include "play/gameplay_scene.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace pilot {

class RuleTally {
public:
    // A rule of the fight: what it does, and the record members it takes its numbers from.
    struct Rule {
        const char* name;
        const char* members;
    };

    explicit RuleTally(const char* fight) : fight(fight) {}
    RuleTally(const RuleTally&) = delete;
    RuleTally& operator=(const RuleTally&) = delete;

    // A test that failed while these rules led gets one more failure, naming them.
    ~RuleTally() {
        if (::testing::Test::HasFailure())
            ADD_FAILURE() << summary();
    }

    // The rule that leads this step; the one whose jump the hero is in, when it jumps.
    void use(const Rule& rule) { current = &rule; }
    void jump(const Rule& rule) {
        current = &rule;
        jumpRule = &rule;
    }

    // Once a step, before the rules: a hit since the last step is put down to the rule that
    // meets the danger seen (the cause, when given), else to the rule that led (in the air, to
    // the one that jumped). Whether he was in the air is as he was before the hit threw him.
    void count(const GameplayScene& play, bool airborne, const Rule* cause = nullptr) {
        if (health >= 0 && play.health < health) {
            const Rule* rule = cause ? cause : wasAirborne && jumpRule ? jumpRule : current;
            Tally& t = hits[rule ? rule->name : "(before any rule)"];
            t.members = rule ? rule->members : "";
            t.count += health - play.health;
            if (wasAirborne)
                t.inAir += health - play.health;
        }
        health = play.health;
        wasAirborne = airborne;
        if (!airborne)
            jumpRule = nullptr;
    }

    std::string summary() const {
        std::ostringstream out;
        out << fight << " lost; hits taken by rule:";
        if (hits.empty())
            out << " none (the fight ran out of time)";
        for (const auto& [name, t] : hits)
            out << "\n  rule: " << name << " (" << t.members << "): " << t.count << " hits, "
                << t.inAir << " in the air";
        return out.str();
    }

private:
    struct Tally {
        const char* members = "";
        int count = 0;
        int inAir = 0;
    };
    const char* fight;
    const Rule* current = nullptr;
    const Rule* jumpRule = nullptr;
    int health = -1;
    bool wasAirborne = false;
    std::map<std::string, Tally> hits;
};

} // namespace pilot
