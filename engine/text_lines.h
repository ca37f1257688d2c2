// Line numbers of points in a text held in memory, for the messages of the text readers (the
// map reader, the text table), and the lines of a text for the readers that go line by line
// (the settings files). Line ends count as Lua counts them: "\n", "\r", and "\r\n" or
// "\n\r" as one; so a file written with any of them gets the line numbers an editor shows and
// Lua would give.
#pragma once

#include "engine/byte_search.h"

#include <cstddef>
#include <string_view>

namespace qel {

// The length of the line end at p: 2 for a pair ("\r\n", "\n\r"), 1 for a lone "\n" or "\r",
// 0 when p is no line end (or at end).
inline std::size_t lineEndLength(const char* p, const char* end) {
    if (p >= end || (*p != '\n' && *p != '\r'))
        return 0;
    return p + 1 < end && (p[1] == '\n' || p[1] == '\r') && p[1] != *p ? 2 : 1;
}

// The first line of text, without its line end; text keeps what follows that line end. A text
// without a line end is one line.
inline std::string_view takeLine(std::string_view& text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    const std::string_view line(begin, static_cast<std::size_t>(p - begin));
    p += lineEndLength(p, end);
    text = std::string_view(p, static_cast<std::size_t>(end - p));
    return line;
}

class LineCounter {
public:
    LineCounter(const char* begin, const char* end) : begin_(begin), end_(end), at_(begin) {}
    explicit LineCounter(std::string_view text)
        : LineCounter(text.data(), text.data() + text.size()) {}

    // The 1-based line of where (0 when it is outside the text). Points asked in increasing
    // order cost only the text between them; an earlier one counts again from the start.
    int lineOf(const char* where) {
        if (!where || where < begin_ || where > end_)
            return 0;
        if (where < at_) {
            at_ = begin_;
            line_ = 1;
        }
        while (at_ < where) {
            at_ = findFirstOf(at_, where, '\n', '\r');
            if (at_ == where)
                break;
            ++line_;
            // The second half of a pair belongs to the same line end.
            at_ += lineEndLength(at_, end_);
        }
        return line_;
    }

private:
    const char* begin_;
    const char* end_;
    const char* at_;
    int line_ = 1;
};

// The line of one point of a text.
inline int lineOf(std::string_view text, const char* where) {
    return LineCounter(text).lineOf(where);
}

} // namespace qel
