// Line numbers of points in a text held in memory, for the messages of the text readers (the
// map reader, the text table). Line ends count as Lua counts them: "\n", "\r", and "\r\n" or
// "\n\r" as one; so a file written with any of them gets the line numbers an editor shows and
// Lua would give.
#pragma once

#include <string_view>

namespace qel {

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
            const char c = *at_++;
            if (c != '\n' && c != '\r')
                continue;
            ++line_;
            // The second half of a pair belongs to the same line end.
            if (at_ < end_ && (*at_ == '\n' || *at_ == '\r') && *at_ != c)
                ++at_;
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
