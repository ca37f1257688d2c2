// Which of a fight's rules was steering when the hero took each hit: the rules name themselves
// and the record members they read, so that a lost fight says which rule led him into its hits.
#pragma once

#include <map>
#include <string>

namespace tactics {

class RuleLedger {
public:
    // The rule steering from this step on, named with the record members it reads
    // ("jump beside her drift (HadesTuning::driftTime, volleyTime)").
    void use(const char* rule) { current = rule; }

    // Counts the health lost since the last look against the rule that was steering.
    void watch(int health) {
        if (last >= 0 && health < last)
            hits[current ? current : "the pilot's own rules"] += last - health;
        last = health;
    }

    // "rule: <the rule that took most hits> took N of M hits", or nothing without hits.
    std::string blame() const {
        const char* worst = nullptr;
        int most = 0;
        int all = 0;
        for (const auto& [rule, count] : hits) {
            all += count;
            if (count > most) {
                most = count;
                worst = rule;
            }
        }
        if (!worst)
            return {};
        return std::string("rule: ") + worst + " took " + std::to_string(most) + " of " +
               std::to_string(all) + " hits";
    }

private:
    const char* current = nullptr;
    int last = -1;
    std::map<const char*, int> hits;
};

} // namespace tactics
