// What a record's orderings (world/record_order.h) say of it: the reason of the first one it
// breaks, or nothing when it keeps them all, so that a check can name the ordering it expects to
// refuse a record.
#pragma once

#include <string>

namespace recordcheck {

template <class Record, class Ordered>
std::string refusal(const Record& record, Ordered ordered) {
    try {
        ordered(record);
    } catch (const char* reason) {
        return reason;
    }
    return "";
}

} // namespace recordcheck
