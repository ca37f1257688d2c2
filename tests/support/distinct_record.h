// A record for the checks that must tell its members apart: a number read in the place of
// another of its kind reads the same as the right one when the two share a value, so the checks
// that catch such a miswiring run on a record where no two members of a kind are equal.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace recordcheck {

// Fails naming each pair of members with the same value. List every member of one kind (all the
// times, all the speeds, ...) with its name.
template <class T>
void expectDistinct(std::initializer_list<std::pair<const char*, T>> members) {
    for (auto a = members.begin(); a != members.end(); ++a)
        for (auto b = a + 1; b != members.end(); ++b)
            EXPECT_NE(a->second, b->second)
                << a->first << " and " << b->first << " share a value, so a read of one in place "
                << "of the other goes unseen";
}

// One kind of a record's members with their names, listed once as a function of the record (see
// expectSecondRecord).
template <class T>
using Members = std::vector<std::pair<const char*, T>>;

// The second record's checks from one list of its members of a kind, a function of the record:
// no two of them share a value (as expectDistinct), and none keeps its shipped value, so that a
// member left out of the second record, or what an actor spawns built on a default record in
// place of the one it was handed, does not pass for the right one.
template <class Record, class List>
void expectSecondRecord(const Record& second, List list) {
    const auto mine = list(second);
    const auto shipped = list(Record{});
    for (std::size_t i = 0; i < mine.size() && i < shipped.size(); ++i)
        EXPECT_NE(mine[i].second, shipped[i].second)
            << mine[i].first << " keeps its shipped value in the second record, so a read of the "
            << "shipped record in place of the one handed on goes unseen";
    for (auto a = mine.begin(); a != mine.end(); ++a)
        for (auto b = a + 1; b != mine.end(); ++b)
            EXPECT_NE(a->second, b->second)
                << a->first << " and " << b->first << " share a value, so a read of one in place "
                << "of the other goes unseen";
}

// The record's orderings hold (see world/record_order.h): a built record must keep them.
template <class Record, class Ordered>
void expectOrdered(const Record& record, Ordered ordered) {
    try {
        ordered(record);
    } catch (const char* reason) {
        ADD_FAILURE() << "the record breaks an ordering: " << reason;
    }
}

} // namespace recordcheck
