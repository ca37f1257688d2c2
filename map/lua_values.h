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

// The first value of the map text that cannot be taken (a number that does not fit its field,
// a value that is not a constant), set where it is found; the readers then stop as on a broken
// text and the parse reports it. Empty while there is none.
std::string& valueError();
// Sets the value error, naming the line of the current token (or of the token given); false.
bool refuseValue(const Lexer& lexer, std::string what);
bool refuseValue(const Lexer& lexer, const Lexer::Token& at, std::string what);
// "<what> near '<the token's text>'" (its start at most, printable), or "near <eof>".
std::string nearToken(std::string_view what, const Lexer::Token& token);

// The value of a Lua numeral ("010" is 10, "0x.8p5" 16, "1e400" infinity), negated when
// negative, as a double: integers past 2^53 lose their last digits, which no field of a map can
// hold anyway. Hexadecimal integers wrap around at 64 bits before and after the minus, as Lua's.
double numeralValue(std::string_view numeral, bool negative = false);
// The value of a numeral token of the Lua dialect.
inline double numberValue(const Lexer::Token& token) {
    return numeralValue(token.view());
}
// The number Lua's tonumber gives for a text: blanks around, an optional sign, then a whole
// numeral ("  -0x10 ", "+7", ".5", "1e3"). False when the text is no number ("12abc", "inf").
bool textNumber(std::string_view text, double& out);

// The value of a string token of the Lua dialect (short or long bracket): a view into the token
// when the value is its text as written, else decoded into scratch.
std::string_view stringValue(const Lexer::Token& token, std::string& scratch);

// The value "nil": the field it is given to is absent.
inline bool isNil(const Lexer& lexer) {
    return is(lexer, K::Name) && lexer.current.view() == "nil";
}
// A number value starts here: a numeral, or the minus before one.
inline bool startsNumber(const Lexer& lexer) {
    return isNumber(lexer) || is(lexer, K::Minus);
}

// Passes over one constant value: nil, true, false, a numeral with an optional minus, a string,
// or a table of them (its bracketed keys constants too). Anything else (an expression, a call, a
// name, a parenthesised value) sets the value error; false then, or when the text breaks off.
bool skipValue(Lexer& lexer);

// A number value: a numeral with an optional minus. Reads it into value and leaves the lexer on
// the numeral; false, with the value error set, when the minus stands before anything else.
bool signedNumber(Lexer& lexer, double& value, bool& negative);

// After a table entry's value: "," or ";" (passed) or the closing "}" (left for the caller).
// Anything else sets the value error (an operator making the value an expression, a call, or a
// second entry with no separator before it).
bool endEntry(Lexer& lexer);

// What an entry of a table starts with. Field: "name =" or "["string"] =", key set; OtherKey:
// a key of another kind ([1], [true]), which names no field; Positional: a value without a key.
// The lexer is left on the value. Failed: the text broke off, or the key is not one Lua takes
// (a reserved word, nil, an expression), with the value error set.
enum class EntryKey : std::uint8_t { Field, OtherKey, Positional, Failed };
EntryKey readKey(Lexer& lexer, std::string_view& key, std::string& scratch);

// The field readers, one per type. The value given last stands, as in Lua: a number (an optional
// "-", then the numeral; an integer field cuts a fraction toward zero) or a string or boolean
// sets the field; nil or a value of another type sets it to its default (the fallback). A number
// outside the field's range fails the read (never wrapped or cut), as does a value that is not a
// constant.
bool readInt(Lexer& lexer, std::int32_t& out, std::string_view field, std::int32_t fallback = 0);
bool readFloat(Lexer& lexer, float& out, std::string_view field, float fallback = 0.0f);
bool readString(Lexer& lexer, std::string& out);
bool readBool(Lexer& lexer, bool& out, bool fallback);

// Walks the entries of a table "{ key = value, ["key"] = value, ... }", calling onKey(key, known)
// with the lexer on the value; onKey sets known to false for a key it does not know, whose value
// is then passed over. Other keys and positional entries are passed over too. A value that is
// not a table (nil included) is passed over whole: the caller has reset what it fills.
template <class OnKey>
bool readTable(Lexer& lexer, OnKey&& onKey) {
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
        std::string scratch;
        std::string_view key;
        const EntryKey entry = readKey(lexer, key, scratch);
        if (entry == EntryKey::Failed)
            return false;
        bool known = false;
        if (entry == EntryKey::Field && !onKey(key, known))
            return false;
        if (!known && !skipValue(lexer))
            return false;
        if (!endEntry(lexer))
            return false;
    }
}

// Walks the positional entries of a list "{ {...}, {...} }", calling onItem with the lexer on
// each table; other values and keyed entries are passed over.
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
        std::string scratch;
        std::string_view key;
        const EntryKey entry = readKey(lexer, key, scratch);
        if (entry == EntryKey::Failed)
            return false;
        if (entry == EntryKey::Positional && is(lexer, K::LBrace)) {
            if (!onItem())
                return false;
        } else if (!skipValue(lexer)) {
            return false;
        }
        if (!endEntry(lexer))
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
