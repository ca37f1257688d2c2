// The one way to check a tuning record: its members listed once, move by move, each with its name
// (its path in the record) and its value on the record's second record. A number read in the place
// of another of its kind reads the same as the right one when the two share a value, so the checks
// that catch such a miswiring run on both the shipped record and the second one, built from the
// list. The list is checked: every member is off its shipped value, no two members of a type share
// a size, two times that lie within a row's tolerance of each other on the shipped record lie
// further apart on the second, and no member of the record is left out of it (a member whose
// default is zero included: the record is built over two fills of its bytes, and every byte its
// initialisers write lies in a listed member).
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
    // A record nested in this one and checked by a list of its own (a record the actor hands to
    // what it spawns): set whole to its second record; a row may name its members by their path.
    template <class Nested>
    void nested(const char* name, Nested& member, const Nested& second) {
        static_assert(std::is_trivially_copyable_v<Nested> && std::is_class_v<Nested>);
        const auto* base = reinterpret_cast<const unsigned char*>(&record);
        const auto* at = reinterpret_cast<const unsigned char*>(&member);
        records.push_back({name, static_cast<std::size_t>(at - base), sizeof(Nested)});
        member = second;
    }

    struct NestedRecord {
        std::string name;
        std::size_t offset;
        std::size_t size;
    };
    std::vector<NestedRecord> records;

private:
    template <class T>
    static double asNumber(T value) {
        if constexpr (std::is_enum_v<T>)
            return static_cast<double>(static_cast<std::underlying_type_t<T>>(value));
        else
            return static_cast<double>(value);
    }
    template <class T>
    void add(const char* name, T& member, T second, bool isTime) {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>,
                      "list an array's elements one by one");
        const auto* base = reinterpret_cast<const unsigned char*>(&record);
        const auto* at = reinterpret_cast<const unsigned char*>(&member);
        members.push_back({name, &typeid(T), asNumber(member), asNumber(second),
                           static_cast<std::size_t>(at - base), sizeof(T), isTime});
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
                // By size: a mirrored move reads a member with either sign.
                EXPECT_NE(std::fabs(a->second), std::fabs(b->second))
                    << a->name << " and " << b->name << " share a size on the second record, "
                    << "so a read of one in place of the other goes unseen";
            }
            if (a->time && b->time && std::fabs(a->shipped - b->shipped) < timeGap) {
                EXPECT_GE(std::fabs(a->second - b->second), timeGap)
                    << a->name << " and " << b->name << " lie closer on both records than a row "
                    << "tells times apart";
            }
        }
    // Every byte of the record that its initialisers write lies in one listed member. The record
    // is built over two fills of its bytes: a byte its initialisers write reads the same on both
    // (a member whose default is zero included), padding keeps the fill.
    alignas(Record) unsigned char zeros[sizeof(Record)];
    alignas(Record) unsigned char ones[sizeof(Record)];
    std::memset(zeros, 0x00, sizeof zeros);
    std::memset(ones, 0xff, sizeof ones);
    ::new (static_cast<void*>(zeros)) Record;
    ::new (static_cast<void*>(ones)) Record;
    std::vector<bool> listed(sizeof(Record), false);
    for (const auto& a : all)
        for (std::size_t i = a.offset; i < a.offset + a.size && i < sizeof(Record); ++i) {
            EXPECT_FALSE(listed[i]) << a.name << " is listed twice";
            listed[i] = true;
        }
    for (const auto& r : m.records)
        for (std::size_t i = r.offset; i < r.offset + r.size && i < sizeof(Record); ++i) {
            EXPECT_FALSE(listed[i]) << r.name << " is listed twice";
            listed[i] = true;
        }
    for (std::size_t i = 0; i < sizeof(Record); ++i) {
        if (listed[i] || zeros[i] != ones[i])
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

// Holds a table's row labels to a list: each label names its members, separated by commas, before
// a colon ("strike.windUp, strike.time: the strike") or, in a label without one, in parentheses
// at its end ("the strike (strike.windUp, strike.time)"). Every listed member is named in some
// label (a member no row names is a move no row checks), and every name a label gives is a listed
// member.
template <class Record, class List>
void expectRowsNameEveryMember(List list, const std::vector<std::string>& labels) {
    MemberList<Record> m;
    list(m);
    std::set<std::string> listed;
    for (const auto& a : m.members)
        listed.insert(a.name);
    std::set<std::string> named;
    for (const std::string& label : labels) {
        const std::size_t colon = label.find(':');
        const std::size_t open = label.rfind('(');
        const bool inParentheses =
            colon == std::string::npos && open != std::string::npos && label.back() == ')';
        const std::string head = inParentheses ? label.substr(open + 1, label.size() - open - 2)
                                               : label.substr(0, colon);
        std::size_t from = 0;
        while (from <= head.size()) {
            std::size_t to = head.find(',', from);
            if (to == std::string::npos)
                to = head.size();
            std::string name = head.substr(from, to - from);
            name.erase(0, name.find_first_not_of(' '));
            name.erase(name.find_last_not_of(' ') + 1);
            const auto inNested = [&] {
                for (const auto& r : m.records)
                    if (name.rfind(r.name + ".", 0) == 0)
                        return true;
                return false;
            };
            if (!name.empty() && !inNested()) {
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
