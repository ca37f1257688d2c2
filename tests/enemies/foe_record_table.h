// A foe's table of moves against its record: each row labelled with the members it reads and the
// move and side it drives ("member, member: what the row checks"), run on an empty stage on the
// shipped record and on the second record of the foe's member list, its labels held to the list.
// A row builds the foe on the record it is handed and reads every expected value from that record,
// so a member read in place of another fails the row that names it.
#pragma once

#include "hero/player.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/member_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ftest {

template <class Record>
struct RecordRow {
    std::string members;
    std::function<void(const Record&)> check;
};

class FoeRecordTest : public FoeTest {
protected:
    // Everything but the hero gone, every tile open, the hero far away and no sound heard.
    void clearStage() {
        scene->removeAllMatching(
            [](const Entity& e) { return dynamic_cast<const Player*>(&e) == nullptr; });
        scene->purgeRemoved();
        auto& cells = scene->tilemap->findLayer("Collision")->gids;
        std::fill(cells.begin(), cells.end(), 0u);
        scene->particles.particles.clear();
        putHero(-5000.0f, 0.0f);
        forgetSounds();
    }

    // Steps the scene until the actor leaves the state it is in; the time it stayed.
    double stay(Actor& actor, double limit = 20.0) { return untilStateChanges(actor, limit); }

    template <class Record, class List>
    void runRows(List list, const std::vector<RecordRow<Record>>& rows) {
        const std::pair<const char*, Record> records[] = {
            {"the shipped record", Record{}},
            {"the second record", recordcheck::secondRecord<Record>(list)}};
        for (const auto& [which, record] : records)
            for (const RecordRow<Record>& row : rows) {
                SCOPED_TRACE(row.members + " (on " + which + ")");
                clearStage();
                row.check(record);
            }
        clearStage();
        std::vector<std::string> labels;
        for (const RecordRow<Record>& row : rows)
            labels.push_back(row.members);
        recordcheck::expectRowsNameEveryMember<Record>(list, labels);
    }
};

} // namespace ftest
