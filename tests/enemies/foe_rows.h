// A foe's table of moves against its record: each row is labelled with the members it reads and
// the move and side it drives ("member, member: what the row checks"), and checks what they shape
// on a foe it builds on the record it is handed, reading every expected value from that record, so
// a member read in place of another fails the row that names it. The table runs on the shipped
// record and on the second record of the foe's member list, each row on a stage cleared of every
// foe, and its labels are held to the list.
#pragma once

#include "hero/player.h"
#include "play/gameplay_scene.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/member_list.h"
#include "world/entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ftest {

template <class Record>
struct Row {
    std::string members; // "member, member: what the row checks"
    std::function<void(const Record&)> check;
};

// Gives up every entity but the hero, the particles with them, clears every collision cell and
// unlocks the arena.
inline void clearFoes(GameplayScene& scene) {
    for (const auto& entity : scene.entities)
        if (entity.get() != scene.player && !entity->pendingRemoval) {
            entity->onRemove();
            entity->active = false;
            entity->pendingRemoval = true;
        }
    scene.purgeRemoved();
    for (int type = 0; type < EntityScene::TypeCount; ++type)
        scene.markCacheDirty(type);
    scene.particles.particles.clear();
    if (Tilemap::Layer* collision = scene.tilemap->findLayer("Collision"))
        std::fill(collision->gids.begin(), collision->gids.end(), 0u);
    scene.arenaLocked = false;
}

// Runs the rows on both records, each on a stage `clear` has emptied, then holds their labels to
// the list.
template <class Record, class List, class Clear>
void runRows(List list, const std::vector<Row<Record>>& rows, Clear clear) {
    const Record second = recordcheck::secondRecord<Record>(list);
    for (const bool shipped : {true, false}) {
        SCOPED_TRACE(shipped ? "the shipped record" : "the second record");
        const Record record = shipped ? Record{} : second;
        for (const Row<Record>& row : rows) {
            SCOPED_TRACE(row.members);
            clear();
            row.check(record);
        }
    }
    clear();
    std::vector<std::string> labels;
    for (const Row<Record>& row : rows)
        labels.push_back(row.members);
    recordcheck::expectRowsNameEveryMember<Record>(list, labels);
}

template <class Record, class List>
void runRows(GameplayScene& scene, List list, const std::vector<Row<Record>>& rows) {
    runRows<Record>(list, rows, [&scene] { clearFoes(scene); });
}

// Updates the actor alone, a step at a time, until its state changes (at most `limit` s); the
// time it stayed.
inline double stay(Actor& actor, double limit) {
    const State* from = actor.currentState;
    double t = 0.0;
    while (actor.currentState == from && t < limit) {
        actor.update(kStep);
        t += kStep;
    }
    return t;
}

// A fixture whose rows step the whole stage, the hero kept far away and its sounds forgotten.
class FoeRecordTest : public FoeTest {
protected:
    void clearStage() {
        clearFoes(*scene);
        putHero(-5000.0f, 0.0f);
        forgetSounds();
    }

    // Steps the scene until the actor leaves the state it is in; the time it stayed.
    double stay(Actor& actor, double limit = 20.0) { return untilStateChanges(actor, limit); }

    template <class Record, class List>
    void runRows(List list, const std::vector<Row<Record>>& rows) {
        ftest::runRows<Record>(list, rows, [this] { clearStage(); });
    }
};

} // namespace ftest
