// The second record of a tuning record, checked member by member: its members listed once, kind
// by kind, by name and by the member itself (or its path inside the record, RECORD_MEMBER), so
// that a member the second record leaves at its shipped value fails here rather than going unseen
// in the rows that run on it. A second record must move every member off its shipped value (a
// member it leaves there tells nothing about a miswiring to or from it) and keep the members of a
// kind apart (see distinct_record.h).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <type_traits>

namespace recordcheck {

namespace detail {

// Stands in for any member in a brace initialisation, to count a record's members.
struct AnyMember {
    template <class T>
    constexpr operator T() const {
        return T{};
    }
};

template <class Record, class... Given>
constexpr std::size_t countMembers() {
    if constexpr (requires { Record{Given{}..., AnyMember{}}; })
        return countMembers<Record, Given..., AnyMember>();
    else
        return sizeof...(Given);
}

} // namespace detail

// How many members an aggregate record has (its own, not those of records nested in it).
template <class Record>
constexpr std::size_t memberCount() {
    return detail::countMembers<Record>();
}

// One member of a record, its name and how to read it as a number: the member itself, or a
// function that reads it (a member of a record nested in it, an element of an array).
template <class Record>
struct Member {
    template <class T>
    requires std::is_arithmetic_v<T> Member(const char* memberName, T Record::*member)
        : name(memberName),
          read([member](const Record& r) { return static_cast<double>(r.*member); }) {}
    template <class Read>
    requires std::is_invocable_r_v<double, Read, const Record&> Member(const char* memberName,
                                                                       Read reader)
        : name(memberName), read(reader) {}

    const char* name;
    std::function<double(const Record&)> read;
};

// Fails naming two members of a kind that share a value on the second record, a member that
// keeps its shipped value there, a member listed twice, and a record with more members than the
// kinds list. List every member once, in the kind it is read with (all the times, all the
// speeds, ...).
template <class Record>
void expectEveryMemberSet(const Record& second,
                          std::initializer_list<std::initializer_list<Member<Record>>> kinds) {
    const Record shipped{};
    std::set<std::string> listed;
    for (const auto& kind : kinds)
        for (auto a = kind.begin(); a != kind.end(); ++a) {
            EXPECT_TRUE(listed.insert(a->name).second) << a->name << " is listed twice";
            EXPECT_NE(a->read(second), a->read(shipped))
                << a->name << " keeps its shipped value on the second record, so a read of it in "
                << "place of a member that ships with the same value goes unseen";
            for (auto b = a + 1; b != kind.end(); ++b)
                EXPECT_NE(a->read(second), b->read(second))
                    << a->name << " and " << b->name << " share a value, so a read of one in "
                    << "place of the other goes unseen";
        }
    EXPECT_EQ(listed.size(), memberCount<Record>())
        << "the record has members its second record's list leaves out";
}

// The same for a record grouped into nested records, whose members a count cannot see: fails
// naming each member of one kind (all the times, all the speeds, ...) that `second` leaves at its
// value in `shipped`, and each pair of them whose sizes are equal: a member read in place of
// another, on either side of a mirrored move, then moves what reads it.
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
