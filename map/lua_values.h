// Reading Lua-format values from the map text's tokens: numbers, strings, booleans, and the
// walk over tables and lists that the map model's readers share. Internal to map/.
#pragma once

#include "map/tokenizer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lua {

using K = TokenKind;

inline bool is(const Lexer& lexer, K kind) {
    return lexer.current.kind == kind;
}
// End inside a table, or a character that starts no token: the text cannot be read further.
inline bool broken(const Lexer& lexer) {
    return is(lexer, K::End) || is(lexer, K::Error);
}
// Lua has no token "$": the Lua dialect reads "$x" as the name x (and "$false" as false), so a
// token the lexer started after a "$", or a "$" it could not read on from, becomes Lua's
// refusal ("unexpected symbol near '$'"), the lexer held on the "$".
void refuseDollar(Lexer& lexer);
inline void advance(Lexer& lexer) {
    if (is(lexer, K::End))
        return;
    lexer.next();
    const char* at = lexer.current.text;
    if (!is(lexer, K::End) && at &&
        ((at > lexer.begin && at[-1] == '$') || (is(lexer, K::Error) && *at == '$')))
        refuseDollar(lexer);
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
// Where the character at index of a string's value was written in the string token (its
// quotes or brackets included): the character itself, or the start of the escape that gives
// it; the end of the body past the value.
const char* writtenAt(std::string_view written, std::size_t index);

// One value of the map text, as Lua gives it. Every form a map may hold is known to readValue
// alone; the readers of the map's fields take what they need from the value it gives.
struct Value {
    enum class Kind : std::uint8_t { Nil, Boolean, Number, String, Table };
    Kind kind = Kind::Nil;
    bool boolean = false;
    double number = 0;
    bool negative = false; // a number written with a minus
    std::string_view text; // a string's value: a view into the token or into scratch
    Lexer::Token token;    // where the value stands: its word, numeral, string or "{"
    std::string scratch;

    Value() = default;
    Value(const Value&) = delete; // text may point into scratch
    Value& operator=(const Value&) = delete;

    // The value as written, for messages: "-0x10", "\"8\"", "true", "{...}".
    std::string written() const;
    // "a number", "a string", ...
    const char* kindName() const;
};

// Reads the value at the lexer. Nil, a boolean, a number (a numeral with an optional minus) or
// a string is passed; a table is left with the lexer on its "{", for the caller to walk
// (readTable, readList) or pass over (skipValue). Anything else (an expression, a call, a name,
// a parenthesised value) sets the value error; false then, or when the text breaks off.
bool readValue(Lexer& lexer, Value& value);

// Passes over one value, tables (their bracketed keys constants too) nested to any depth.
bool skipValue(Lexer& lexer);

// Refuses a value of the wrong type for its field: "<what> = <value> is a string, not a number"
// with its line. false.
bool refuseType(const Lexer& lexer, const Value& value, std::string_view what,
                std::string_view expected);

// Messages about values put aside without refusing the map (a field nothing depends on holding
// a value of another type), kept in order for the parse to log.
std::vector<std::string>& valueWarnings();

// After a table entry's value: "," or ";" (passed) or the closing "}" (left for the caller).
// Anything else sets the value error (an operator making the value an expression, a call, or a
// second entry with no separator before it).
bool endEntry(Lexer& lexer);

// What an entry of a table starts with. Field: "name =" or "["string"] =", key.text set;
// OtherKey: a key of another kind ([1], [true]), which names no field; Positional: a value
// without a key. The lexer is left on the value. Failed: the text broke off, or the key is not
// one Lua takes (a reserved word, nil, an expression), with the value error set.
enum class EntryKey : std::uint8_t { Field, OtherKey, Positional, Failed };
EntryKey readKey(Lexer& lexer, Value& key);

// The field readers, one per type. The value given last stands, as in Lua: a value of the
// field's type sets it (a number: an integer field cuts a fraction toward zero); nil sets it to
// its default (the fallback). A value of another type is refused naming the field, as is a
// number outside the field's range (never wrapped or cut) and a value that is not a constant.
bool readInt(Lexer& lexer, std::int32_t& out, std::string_view field, std::int32_t fallback = 0);
bool readFloat(Lexer& lexer, float& out, std::string_view field, float fallback = 0.0f);
bool readString(Lexer& lexer, std::string& out, std::string_view field);
bool readBool(Lexer& lexer, bool& out, std::string_view field, bool fallback);
// A string nothing depends on (the version a map was written with): a value of another type is
// logged as readString would refuse it, and the field keeps its default.
bool readNote(Lexer& lexer, std::string& out, std::string_view field);

// Opens the table a field holds, the lexer then past its "{". False with nothing to walk: at
// nil (the caller has reset what it fills), and with failed set when the value is of another
// type (refused with the field's name) or the text cannot be read.
bool openTable(Lexer& lexer, std::string_view field, bool& failed);

// Walks the entries of a table "{ key = value, ["key"] = value, ... }", calling onKey(key, known)
// with the lexer on the value; onKey sets known to false for a key it does not know, whose value
// is then passed over. Other keys and positional entries are passed over too. Nil is no table:
// the caller has reset what it fills.
template <class OnKey>
bool readTable(Lexer& lexer, std::string_view field, OnKey&& onKey) {
    bool failed = false;
    if (!openTable(lexer, field, failed))
        return !failed;
    Value key;
    for (;;) {
        if (broken(lexer))
            return false;
        if (is(lexer, K::RBrace)) {
            advance(lexer);
            return true;
        }
        const EntryKey entry = readKey(lexer, key);
        if (entry == EntryKey::Failed)
            return false;
        bool known = false;
        if (entry == EntryKey::Field && !onKey(key.text, known))
            return false;
        if (!known && !skipValue(lexer))
            return false;
        if (!endEntry(lexer))
            return false;
    }
}

// Walks the positional entries of a list "{ {...}, {...} }", calling onItem with the lexer on
// each table; nil entries and keyed entries are passed over, and an entry of another type is
// refused.
template <class OnItem>
bool readList(Lexer& lexer, std::string_view field, OnItem&& onItem) {
    bool failed = false;
    if (!openTable(lexer, field, failed))
        return !failed;
    Value key;
    Value item;
    for (;;) {
        if (broken(lexer))
            return false;
        if (is(lexer, K::RBrace)) {
            advance(lexer);
            return true;
        }
        const EntryKey entry = readKey(lexer, key);
        if (entry == EntryKey::Failed)
            return false;
        if (entry != EntryKey::Positional) {
            if (!skipValue(lexer))
                return false;
        } else {
            if (!readValue(lexer, item))
                return false;
            if (item.kind == Value::Kind::Table) {
                if (!onItem())
                    return false;
            } else if (item.kind != Value::Kind::Nil) {
                std::string what = "an entry of \"";
                what += field;
                what += "\"";
                return refuseType(lexer, item, what, "a table");
            }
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
