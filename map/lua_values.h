// Reading Lua-format values from the map text's tokens: numbers, strings, booleans, and the
// walk over tables and lists that the map model's readers share. Internal to map/.
#pragma once

#include "map/tokenizer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lua {

using K = TokenKind;

inline bool is(const Lexer& lexer, K kind) {
    return lexer.current.kind == kind;
}
// End inside a table, or a character that starts no token: the text cannot be read further.
inline bool broken(const Lexer& lexer) {
    return is(lexer, K::End) || is(lexer, K::Error);
}
inline void advance(Lexer& lexer) {
    if (!is(lexer, K::End))
        lexer.next();
}
inline void skip(Lexer& lexer, K kind) {
    if (is(lexer, kind))
        advance(lexer);
}
inline bool isNumber(const Lexer& lexer) {
    return is(lexer, K::Number) || is(lexer, K::HexNumber);
}

// The first value of the map text that cannot be taken (a number that does not fit its field),
// set where it is found; the readers then stop as on
// a broken text and the parse reports it. Empty while there is none.
std::string& valueError();
void refuseValue(const Lexer& lexer, std::string what);

// The value of a numeral token of the Lua dialect, as Lua gives it ("010" is 10, "0x.8p5" 16,
// "1e400" infinity), as a double: integers past 2^53 lose their last digits, which no field of a
// map can hold anyway.
double numberValue(const Lexer::Token& token);

// The value of a string token of the Lua dialect (short or long bracket): a view into the token
// when the value is its text as written, else decoded into scratch.
std::string_view stringValue(const Lexer::Token& token, std::string& scratch);

// Passes over one value whatever it is: a whole table (nested ones included), a signed number
// or a single token. False when the text breaks off inside it.
bool skipValue(Lexer& lexer);

// A number value: an optional "-", then the number; a fraction is cut off. A value outside
// the field's range fails the read (never wrapped or cut). Any other value keeps the field as
// it was.
bool readInt(Lexer& lexer, std::int32_t& out, std::string_view field);
bool readFloat(Lexer& lexer, float& out, std::string_view field);
bool readString(Lexer& lexer, std::string& out);
bool readBool(Lexer& lexer, bool& out);

// Walks the entries of a table "{ key = value, ["key"] = value, ... }", calling onKey(key) with the
// lexer on the value; onKey returns false for a key it does not know, whose value is then passed
// over. Positional entries (a value without "key =") are passed over too.
template <class OnKey>
bool readTable(Lexer& lexer, OnKey&& onKey) {
    if (!is(lexer, K::LBrace))
        return !broken(lexer) && skipValue(lexer);
    advance(lexer);
    for (;;) {
        if (broken(lexer))
            return false;
        if (is(lexer, K::RBrace)) {
            advance(lexer);
            return true;
        }
        if (is(lexer, K::Comma)) {
            advance(lexer);
            continue;
        }
        if (is(lexer, K::LBrace)) {
            if (!skipValue(lexer))
                return false;
            continue;
        }
        // A key is a name, or any value in brackets: ["name"] is the key name, and a key of
        // another kind ([1], [true]) names no field.
        std::string scratch;
        std::string_view key = lexer.current.view();
        if (is(lexer, K::LBracket)) {
            advance(lexer);
            if (broken(lexer))
                return false;
            key = is(lexer, K::String) ? stringValue(lexer.current, scratch) : std::string_view();
            if (!skipValue(lexer))
                return false;
            if (!is(lexer, K::RBracket))
                continue;
        }
        advance(lexer);
        if (!is(lexer, K::Assign))
            continue;
        advance(lexer);
        if (broken(lexer))
            return false;
        bool known = false;
        if (!onKey(key, known))
            return false;
        if (!known && !skipValue(lexer))
            return false;
    }
}

// Walks the entries of a list "{ {...}, {...} }", calling onItem with the lexer on each table.
template <class OnItem>
bool readList(Lexer& lexer, OnItem&& onItem) {
    if (!is(lexer, K::LBrace))
        return skipValue(lexer);
    advance(lexer);
    for (;;) {
        if (broken(lexer))
            return false;
        if (is(lexer, K::RBrace)) {
            advance(lexer);
            return true;
        }
        if (is(lexer, K::Comma)) {
            advance(lexer);
            continue;
        }
        if (!is(lexer, K::LBrace)) {
            if (!skipValue(lexer))
                return false;
            continue;
        }
        if (!onItem())
            return false;
    }
}

// The "C" locale's blanks, as std::stoi and std::stof skip them.
inline bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Logs why the text could not be read further: its end inside a table, what Lua's lexer would
// refuse, or a character that starts no token. The prefix names the map.
void logFailure(const Lexer& lexer, const std::string& prefix);

} // namespace lua
