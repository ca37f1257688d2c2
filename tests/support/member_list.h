// A record's members listed once, move by move, each with its name and its value on the record's
// second record (see distinct_record.h). The second record is built from the list, and the list
// is checked: every member is off its shipped value, no two members of a type share a value, two
// times that lie within a row's tolerance of each other on the shipped record lie further apart
// on the second, and no member of the record is left out of it (one the list does not name keeps
// its shipped value, which is seen unless that value is zero).
// A table's row labels can be held to the list too: every member named in one, and every name in
// one a member. It suits records grouped into blocks, whose members a count of the record's own
// members does not reach.
//
//     void listMembers(recordcheck::MemberList<FooTuning>& m) {
//         FooTuning& t = m.record;
//         m("maxHitPoints", t.maxHitPoints, 17);
//         m.time("strike.windUp", t.strike.windUp, 0.43);
//     }
//     FooTuning distinctTuning() { return recordcheck::secondRecord<FooTuning>(listMembers); }
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace recordcheck {

template <class Record>
class MemberList {
public:
    static_assert(std::is_trivially_copyable_v<Record> && std::is_trivially_destructible_v<Record>);

    struct Member {
        std::string name;
        const std::type_info* type;
        double shipped;
        double second;
        std::size_t offset;
        std::size_t size;
        bool time;
    };

    // The record the list is run on: the shipped one, then the second one member by member.
    Record record{};
    std::vector<Member> members;

    // A member of `record` and its value on the second record.
    template <class T>
    void operator()(const char* name, T& member, std::type_identity_t<T> second) {
        add(name, member, second, false);
    }
    // A time a row measures in steps: told apart from the other times on one record at least.
    void time(const char* name, double& member, double second) { add(name, member, second, true); }

private:
    template <class T>
    void add(const char* name, T& member, T second, bool isTime) {
        static_assert(std::is_arithmetic_v<T>, "list an array's elements one by one");
        const auto* base = reinterpret_cast<const unsigned char*>(&record);
        const auto* at = reinterpret_cast<const unsigned char*>(&member);
        members.push_back({name, &typeid(T), static_cast<double>(member),
                           static_cast<double>(second), static_cast<std::size_t>(at - base),
                           sizeof(T), isTime});
        member = second;
    }
};

// The second record of a list: the shipped record with every listed member set.
template <class Record, class List>
Record secondRecord(List list) {
    MemberList<Record> members;
    list(members);
    return members.record;
}

// Checks a list as the file's comment says; a row tells two times apart timeGap apart (one that
// times a state to 2.5 steps either way, a state outlasting its time by up to 2 steps, needs 5).
template <class Record, class List>
void expectMemberList(List list, double timeGap) {
    MemberList<Record> m;
    list(m);
    const auto& all = m.members;
    for (const auto& a : all)
        EXPECT_NE(a.second, a.shipped)
            << a.name << " keeps its shipped value on the second record, so a read of it in "
            << "place of another member of that value goes unseen";
    for (auto a = all.begin(); a != all.end(); ++a)
        for (auto b = a + 1; b != all.end(); ++b) {
            if (*a->type == *b->type) {
                EXPECT_NE(a->second, b->second)
                    << a->name << " and " << b->name << " share a value on the second record, "
                    << "so a read of one in place of the other goes unseen";
            }
            if (a->time && b->time && std::fabs(a->shipped - b->shipped) < timeGap) {
                EXPECT_GE(std::fabs(a->second - b->second), timeGap)
                    << a->name << " and " << b->name << " lie closer on both records than a row "
                    << "tells times apart";
            }
        }
    // Every byte of the shipped record that holds a value lies in one listed member. The
    // record is built on zeroed bytes, so its padding reads zero.
    alignas(Record) unsigned char bytes[sizeof(Record)];
    std::memset(bytes, 0, sizeof bytes);
    ::new (static_cast<void*>(bytes)) Record();
    std::vector<bool> listed(sizeof(Record), false);
    for (const auto& a : all)
        for (std::size_t i = a.offset; i < a.offset + a.size && i < sizeof(Record); ++i) {
            EXPECT_FALSE(listed[i]) << a.name << " is listed twice";
            listed[i] = true;
        }
    for (std::size_t i = 0; i < sizeof(Record); ++i) {
        if (listed[i] || bytes[i] == 0)
            continue;
        // Named by the listed member stored before it, and skipped to its end.
        std::string before = "the record's start";
        std::size_t nearest = 0;
        for (const auto& a : all)
            if (a.offset < i && a.offset >= nearest) {
                nearest = a.offset;
                before = a.name;
            }
        ADD_FAILURE() << "the member stored after " << before << " (byte " << i
                      << " of the record) is left out of the list";
        while (i + 1 < sizeof(Record) && !listed[i + 1])
            ++i;
    }
}

// Holds a table's row labels to a list: each label names its members before a colon, separated
// by commas. Every listed member is named in some label (a member no row names is a move no row
// checks), and every name before a colon is a listed member.
template <class Record, class List>
void expectRowsNameEveryMember(List list, const std::vector<std::string>& labels) {
    MemberList<Record> m;
    list(m);
    std::set<std::string> listed;
    for (const auto& a : m.members)
        listed.insert(a.name);
    std::set<std::string> named;
    for (const std::string& label : labels) {
        const std::string head = label.substr(0, label.find(':'));
        std::size_t from = 0;
        while (from <= head.size()) {
            std::size_t to = head.find(',', from);
            if (to == std::string::npos)
                to = head.size();
            std::string name = head.substr(from, to - from);
            name.erase(0, name.find_first_not_of(' '));
            name.erase(name.find_last_not_of(' ') + 1);
            if (!name.empty()) {
                named.insert(name);
                EXPECT_TRUE(listed.count(name)) << "the row \"" << label << "\" names " << name
                                                << ", which the list of members does not hold";
            }
            from = to + 1;
        }
    }
    for (const std::string& name : listed)
        EXPECT_TRUE(named.count(name)) << name << " is named by no row of the table";
}

} // namespace recordcheck
