// A record's members as one list, move by move, for the checks of its second record (see
// distinct_record.h). A test writes the list once, as a function of the record that takes each
// block apart with a structured binding, so that a member added to a block stops the list from
// building until it is named there too. The second record, the distinctness of its members and
// the signature table's row labels are then checked against that one list: a member the second
// record leaves at its shipped value, two members of a kind with one value, a member no row
// names and a row naming no member all fail, each naming the member.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace recordcheck {

// One member: its name as the rows give it ("walk.speed"), its kind (the unit its number is in:
// members of one kind are the ones a miswiring reads in each other's place) and its value.
struct MemberValue {
    std::string name;
    std::string kind;
    double value = 0.0;
};

// The second record against the shipped one, both listed by the same function: every member is
// set apart from its shipped value (one left out reads the same on both records, so a check run
// on both cannot see it read in the place of another), and no two members of a kind share a
// value on the second record.
inline void expectSecondValues(const std::vector<MemberValue>& shipped,
                               const std::vector<MemberValue>& second) {
    ASSERT_EQ(shipped.size(), second.size());
    for (std::size_t i = 0; i < second.size(); ++i)
        EXPECT_NE(second[i].value, shipped[i].value)
            << second[i].name << " keeps its shipped value on the second record";
    for (auto a = second.begin(); a != second.end(); ++a)
        for (auto b = a + 1; b != second.end(); ++b) {
            if (a->kind == b->kind) {
                EXPECT_NE(a->value, b->value)
                    << a->name << " and " << b->name << " share a value, so a read of one in "
                    << "place of the other goes unseen";
            }
        }
}

// The members a row label names: the names before its first ": ", split at ", ".
inline std::vector<std::string> labelledMembers(const std::string& label) {
    std::vector<std::string> names;
    const std::string list = label.substr(0, label.find(": "));
    for (std::size_t from = 0; from <= list.size();) {
        const std::size_t to = std::min(list.find(", ", from), list.size());
        names.push_back(list.substr(from, to - from));
        from = to + 2;
    }
    return names;
}

// Every name a row label gives is a member, and every member is named by a row, but those the
// caller says another check reads.
inline void expectRowsName(const std::vector<MemberValue>& members,
                           const std::vector<std::string>& labels,
                           const std::set<std::string>& readElsewhere = {}) {
    std::set<std::string> named;
    for (const std::string& label : labels)
        for (const std::string& name : labelledMembers(label)) {
            named.insert(name);
            EXPECT_TRUE(std::any_of(members.begin(), members.end(),
                                    [&](const MemberValue& m) { return m.name == name; }))
                << "the row \"" << label << "\" names " << name << ", which is no member";
        }
    for (const MemberValue& m : members)
        EXPECT_TRUE(named.count(m.name) || readElsewhere.count(m.name))
            << m.name << " is named by no row";
}

} // namespace recordcheck
