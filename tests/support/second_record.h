// The second record of a flat record (one whose members are all numbers), checked member by
// member: its members listed once, kind by kind, by name and by the member itself, so that a
// member added to the record and left out of the second record, or out of the list, fails here
// rather than going unseen in the rows that run on it.
#pragma once

#include <gtest/gtest.h>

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

// One member of a record, its name and how to read it as a number.
template <class Record>
struct Member {
    template <class T>
    requires std::is_arithmetic_v<T> Member(const char* memberName, T Record::*member)
        : name(memberName),
          read([member](const Record& r) { return static_cast<double>(r.*member); }) {}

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

} // namespace recordcheck
