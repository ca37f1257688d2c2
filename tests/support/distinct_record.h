// A record for the checks that must tell its members apart: a number read in the place of
// another of its kind reads the same as the right one when the two share a value, so the checks
// that catch such a miswiring run on a record where no two members of a kind are equal.
#pragma once

#include "tests/support/member_list.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>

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

} // namespace recordcheck
