// The members of a tuning record named once, for the checks of a second record: each member is
// written as its path inside the record and read from it as a number, so that the name a failure
// gives is the member it read. A second record must move every member off its shipped value (a
// member it leaves there tells nothing about a miswiring to or from it) and keep the members of a
// kind apart (see distinct_record.h).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <type_traits>

namespace recordcheck {

template <class Record>
struct Member {
    const char* name;
    double (*read)(const Record&);
};

// Fails naming each member of one kind (all the times, all the speeds, ...) that `second` leaves
// at its value in `shipped`, and each pair of them whose sizes are equal: a member read in place
// of another, on either side of a mirrored move, then moves what reads it.
template <class Record>
void expectSecondRecord(const Record& second,
                        std::initializer_list<Member<std::type_identity_t<Record>>> kind,
                        const Record& shipped = Record{}) {
    for (auto a = kind.begin(); a != kind.end(); ++a) {
        EXPECT_NE(a->read(second), a->read(shipped))
            << a->name << " is left at its shipped value in the second record, so a read of it "
            << "in place of another, or of another in its place, goes unseen";
        for (auto b = a + 1; b != kind.end(); ++b)
            EXPECT_NE(std::fabs(a->read(second)), std::fabs(b->read(second)))
                << a->name << " and " << b->name << " share a size, so a read of one in place "
                << "of the other goes unseen";
    }
}

} // namespace recordcheck

// One member of a record by its path inside it: RECORD_MEMBER(stomp.chunk.gravity),
// RECORD_MEMBER(scatterThrows[0][1]).
#define RECORD_MEMBER(path)                                                                        \
    {                                                                                              \
#path, [](const auto& r) { return static_cast<double>(r.path); }                           \
    }
