// Lua's numerals and strings as the map reader reads them. Each row gives a form as written and
// the value Lua 5.4 gives it, or Lua's refusal with the text it points at; every row was
// checked against Lua 5.4 itself when it was written.
#include "map/lua_values.h"
#include "map/tilemap.h"
#include "map/tokenizer.h"
#include "tests/map/map_support.h"
#include "tests/support/fs_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace {

using K = TokenKind;

struct Refusal {
    const char* reason;
    const char* near;
};

struct Form {
    std::string written;
    std::variant<double, std::string, Refusal> lua;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

const std::vector<Form>& forms() {
    static const std::vector<Form> table = {
        // Decimal and hexadecimal numerals, integer and float.
        {"0X10", 16.0},
        {"0X1F", 31.0},
        {"0x1p4", 16.0},
        {"0x.8p5", 16.0},
        {"0xA.8p1", 21.0},
        {"0x10P-1", 8.0},
        {"0x1.", 1.0},
        {"0x1e2", 482.0}, // 'e' is a hexadecimal digit, not an exponent
        {"010", 10.0},
        {"08", 8.0},
        {"0009", 9.0},
        {".5e2", 50.0},
        {".25E+3", 250.0},
        {".5", 0.5},
        {"3.", 3.0},
        {"5.e3", 5000.0},
        {"2.5e+02", 250.0},
        {"1.77636e-15", 1.77636e-15},
        {"1e400", kInf},
        {"1e-400", 0.0},
        {"0x1p-99999", 0.0},
        // Hexadecimal integers wrap around at 64 bits; a decimal one too large is a float.
        {"0xFFFFFFFFFFFFFFFF", -1.0},
        {"0x10000000000000001", 1.0},
        {"9223372036854775808", 9223372036854775808.0},
        // Numerals Lua refuses: the whole run of digits, dots, exponents and a touching letter.
        {"1_000", Refusal{"malformed number", "1_"}},
        {"0x1F_ff", Refusal{"malformed number", "0x1F_"}},
        {"1..2", Refusal{"malformed number", "1..2"}},
        {"1.2.3", Refusal{"malformed number", "1.2.3"}},
        {"1e", Refusal{"malformed number", "1e"}},
        {"3e+", Refusal{"malformed number", "3e+"}},
        {"1ee2", Refusal{"malformed number", "1ee2"}},
        {"0x", Refusal{"malformed number", "0x"}},
        {"0xp1", Refusal{"malformed number", "0xp1"}},
        {"0x.p1", Refusal{"malformed number", "0x.p1"}},
        {"12g", Refusal{"malformed number", "12g"}},
        // Short strings, in either quote, with every escape.
        {"'a\"b'", std::string("a\"b")},
        {"\"it's\"", std::string("it's")},
        {R"("\a\b\f\n\r\t\v\\\"\'")", std::string("\a\b\f\n\r\t\v\\\"'")},
        {R"("\x41\65\u{e9}")", std::string("AA\xC3\xA9")},
        {R"("\0651")", std::string("A1")},
        {R"("\255")", std::string("\xFF")},
        {R"("\u{10FFFF}")", std::string("\xF4\x8F\xBF\xBF")},
        {R"("\u{7FFFFFFF}")", std::string("\xFD\xBF\xBF\xBF\xBF\xBF")},
        {R"("\u{000000041}")", std::string("A")},
        {"\"a\\\nb\"", std::string("a\nb")},
        {"\"a\\\r\nb\"", std::string("a\nb")},
        {"\"\\z  \n  x\"", std::string("x")},
        // Long brackets: no escapes, a first line end dropped, every line end read as "\n".
        {"[[\nabc]]", std::string("abc")},
        {"[==[a]]b]==]", std::string("a]]b")},
        {"[[say \"hi\"]]", std::string("say \"hi\"")},
        {R"([[a\nb]])", std::string("a\\nb")},
        {"[[\r\nx\ry]]", std::string("x\ny")},
        {"[=[]=]", std::string()},
        // Strings Lua refuses.
        {R"("\300")", Refusal{"decimal escape too large", R"("\300")"}},
        {R"("\256")", Refusal{"decimal escape too large", R"("\256")"}},
        {R"("\q")", Refusal{"invalid escape sequence", R"("\q)"}},
        {R"("\x4")", Refusal{"hexadecimal digit expected", R"("\x4")"}},
        {R"("\u{}")", Refusal{"hexadecimal digit expected", R"("\u{})"}},
        {R"("\u41")", Refusal{"missing '{'", R"("\u4)"}},
        {R"("\u{41")", Refusal{"missing '}'", R"("\u{41")"}},
        {R"("\u{80000000}")", Refusal{"UTF-8 value too large", R"("\u{80000000)"}},
        {"\"abc\n\"", Refusal{"unfinished string", "\"abc"}},
        {"[=x", Refusal{"invalid long string delimiter", "[="}},
    };
    return table;
}

std::string describe(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out.push_back(c);
    }
    return out;
}

// Alone, the form is one token whose value is Lua's, or one Error with Lua's reason spanning
// the text Lua points at.
TEST(LuaForms, TokenValuesAreLuas) {
    for (const Form& form : forms()) {
        const std::string what = describe(form.written);
        Lexer lexer(form.written, Lexer::Dialect::Lua);
        lexer.next();
        const Lexer::Token token = lexer.current;
        if (const auto* refusal = std::get_if<Refusal>(&form.lua)) {
            ASSERT_EQ(token.kind, K::Error) << what;
            ASSERT_NE(lexer.problem, nullptr) << what;
            EXPECT_STREQ(lexer.problem, refusal->reason) << what;
            EXPECT_EQ(token.view(), refusal->near) << what;
            lexer.next(); // an Error holds
            EXPECT_EQ(lexer.current.kind, K::Error) << what;
            continue;
        }
        EXPECT_EQ(token.view(), form.written) << what << ": one token spanning the form";
        lexer.next();
        EXPECT_EQ(lexer.current.kind, K::End) << what;
        if (const auto* number = std::get_if<double>(&form.lua)) {
            ASSERT_TRUE(token.kind == K::Number || token.kind == K::HexNumber) << what;
            EXPECT_EQ(lua::numberValue(token), *number) << what;
        } else {
            ASSERT_EQ(token.kind, K::String) << what;
            std::string scratch;
            EXPECT_EQ(lua::stringValue(token, scratch), std::get<std::string>(form.lua)) << what;
        }
    }
}

// In a map, on its second line: a number as an object's x (cut to an integer, refused when it
// does not fit), a string as a property, a refusal as the map's, naming the map and the line.
TEST(LuaForms, MapsReadThemAsLuaDoes) {
    for (const Form& form : forms()) {
        const std::string what = describe(form.written);
        const bool number = std::holds_alternative<double>(form.lua);
        const std::string text =
            "return { width = 1, height = 1, tilewidth = 16, tileheight = 16, layers = {\n"
            "  { name = \"E\", type = \"objectgroup\", objects = { { " +
            std::string(number ? "x = " : "properties = { [\"p\"] = ") + form.written + "\n  " +
            (number ? "" : "} ") + "} } } } }";
        maptest::quietLog();
        Tilemap map;
        const bool loaded = map.parse(text, "maps/f.lua");
        if (const auto* refusal = std::get_if<Refusal>(&form.lua)) {
            EXPECT_FALSE(loaded) << what;
            EXPECT_TRUE(qtest::logContains(std::string("Map error: maps/f.lua: ") +
                                           refusal->reason + " near '" + refusal->near +
                                           "' at line 2"))
                << what;
            continue;
        }
        if (const auto* value = std::get_if<double>(&form.lua)) {
            const double whole = std::trunc(*value);
            const bool fits = whole >= -2147483648.0 && whole <= 2147483647.0;
            ASSERT_EQ(loaded, fits) << what;
            if (fits)
                EXPECT_EQ(map.findLayer("E")->objects.at(0).x, static_cast<int>(whole)) << what;
            else
                EXPECT_TRUE(qtest::logContains("does not fit a 32-bit integer at line 2")) << what;
            continue;
        }
        ASSERT_TRUE(loaded) << what;
        EXPECT_EQ(map.findLayer("E")->objects.at(0).getString("p"), std::get<std::string>(form.lua))
            << what;
    }
}

// What else Lua's lexer refuses outside strings and numerals fails the map with its line; so
// does what Lua's parser refuses in a table, and what is not a constant, which Lua would
// compute or look up (an expression, a call, a name, a parenthesised value): a map is a table
// of constants. Each value after the first token used to be passed over (2^3 read as 2).
TEST(LuaForms, OtherRefusalsNameTheirLine) {
    struct Case {
        std::string tail; // written on the map's second line
        std::string says;
    };
    const std::string expression = "a map holds constants only: an expression near ";
    const std::string objects = "  layers = { { name = \"E\", type = \"objectgroup\", objects = ";
    for (const Case& c : {
             Case{std::string("  width = 4,\0", 13), "unexpected character 0x00 at line 2"},
             Case{"  width = 4, --[==[ never closed ]=]", "unfinished long comment near"},
             Case{"  name = [[never closed", "unfinished long string near '[[never closed"},
             Case{"  width = 4, # note", "unexpected character 0x23 at line 2"},
             // Expressions, calls, names.
             Case{"  width = 2^3,", (expression + "'^' at line 2")},
             Case{"  width = 3 * 4,", (expression + "'*' at line 2")},
             Case{"  width = 5 - 1,", (expression + "'-' at line 2")},
             Case{"  width = 0x1E+2,", (expression + "'+' at line 2")},
             Case{"  width = 2e1-1,", (expression + "'-' at line 2")},
             Case{"  properties = { [\"p\"] = \"a\"..\"b\" },", (expression + "'..' at line 2")},
             Case{objects + "{ { rotation = 45+45 } } } },", (expression + "'+' at line 2")},
             Case{"  width = -(5),", (expression + "'-' at line 2")},
             Case{"  width = - -5,", (expression + "'-' at line 2")},
             Case{"  width = - \"5\",", (expression + "'-' at line 2")},
             Case{"  width = not 1,", (expression + "'not' at line 2")},
             Case{"  width = t[1],", "a map holds constants only: a name near 't' at line 2"},
             Case{"  width = (5),", "a map holds constants only: a parenthesised value near '('"},
             Case{"  width = math.pi,", "a map holds constants only: a name near 'math' at line 2"},
             Case{"  width = tonumber(\"7\"),",
                  "a map holds constants only: a call near 'tonumber' at line 2"},
             Case{"  properties = { [\"p\"] = f(1) },",
                  "a map holds constants only: a call near 'f' at line 2"},
             Case{"  properties = { [\"p\"] = inf },",
                  "a map holds constants only: a name near 'inf' at line 2"},
             Case{"  properties = { [\"p\"] = nan },",
                  "a map holds constants only: a name near 'nan' at line 2"},
             Case{"  properties = { [\"p\"] = huge },",
                  "a map holds constants only: a name near 'huge'"},
             Case{"  properties = { [\"p\"] = { x = y } },",
                  "a map holds constants only: a name near 'y'"},
             Case{"  extra = { 1, [2 + 3] = 4 },", (expression + "'+' at line 2")},
             // What Lua's parser refuses.
             Case{"  width = 10 name = \"x\",", "',' or '}' expected near 'name' at line 2"},
             Case{"  tilesets = { { name = \"t\" } { name = \"u\" } },",
                  "',' or '}' expected near '{' at line 2"},
             Case{"  width = 4,,", "unexpected symbol near ',' at line 2"},
             Case{"  extra = { , },", "unexpected symbol near ',' at line 2"},
             Case{"  width = ,", "unexpected symbol near ',' at line 2"},
             Case{"  end = 1,", "unexpected symbol near 'end' at line 2"},
             Case{"  [\"width\"] 4,", "'=' expected near '4' at line 2"},
             Case{"  width = 4 = 5,", "',' or '}' expected near '=' at line 2"},
             Case{"  properties = { [nil] = 1 },", "a key that is nil at line 2"},
             // Lua-encoded tile data holds tile numbers only.
             Case{"  layers = { { name = \"L\", data = { 1, \"2\" } } },",
                  "layer \"L\": a tile number is expected near '\"2\"' at line 2"},
             Case{"  layers = { { name = \"L\", data = { 1, nil } } },",
                  "layer \"L\": a tile number is expected near 'nil' at line 2"},
             Case{"  layers = { { name = \"L\", data = { 1, x = 2 } } },",
                  "layer \"L\": a tile number is expected near 'x' at line 2"},
         }) {
        maptest::quietLog();
        Tilemap map;
        EXPECT_FALSE(
            map.parse("return { height = 1, tilewidth = 16, tileheight = 16,\n" + c.tail + "\n}",
                      "maps/o.lua"))
            << describe(c.tail);
        EXPECT_TRUE(qtest::logContains(std::string("Map error: maps/o.lua: ") + c.says))
            << describe(c.tail) << "\n"
            << maptest::lastLogLine();
    }
}

// Refusals name the line Lua names, whatever the line ends: "\n", "\r", "\r\n" and "\n\r" each
// end one line (a map written with lone CRs used to name line 1 for every fault), and lines
// inside a long comment or a long string count. Each fault of every kind (the lexer's, the
// table's syntax, a value put aside, a "$") sits after five line ends, or ten when every end is
// doubled; Lua 5.4 gives line 6 (11) for the syntax fault of each of these texts.
TEST(LuaForms, RefusalsNameLuasLineForEveryLineEnd) {
    struct Fault {
        std::string written;
        std::string says;
    };
    const Fault faults[] = {
        {"tilewidth = 16 tileheight = 16", "',' or '}' expected near 'tileheight'"},
        {"tilewidth = 1x", "malformed number near '1x'"},
        {"tilewidth = \"16\"", "\"tilewidth\" = \"16\" is a string, not a number"},
        {"tilewidth = 1e10", "\"tilewidth\" = 1e10 does not fit a 32-bit integer"},
        {"tilewidth = $x", "unexpected symbol near '$'"},
        {"tilewidth = 2^4", "a map holds constants only: an expression near '^'"},
        {"tilewidth = 16, \x01", "unexpected character 0x01"},
    };
    struct Ending {
        const char* end;
        int line;
    };
    for (const Ending ending :
         {Ending{"\n", 6}, Ending{"\r", 6}, Ending{"\r\n", 6}, Ending{"\n\r", 6},
          Ending{"\r\r", 11}, Ending{"\n\r\n", 11}, Ending{"\r\n\r\n", 11}}) {
        const std::string e = ending.end;
        for (const Fault& fault : faults) {
            const std::string text = "return {" + e + "  width = 4," + e + "  --[[ two" + e +
                                     "  lines ]] height = 2, name = [[a" + e + "b]]," + e + "  " +
                                     fault.written + "," + e + "}";
            maptest::quietLog();
            Tilemap map;
            EXPECT_FALSE(map.parse(text, "maps/cr.lua")) << describe(text);
            const std::string says =
                "Map error: maps/cr.lua: " + fault.says + " at line " + std::to_string(ending.line);
            EXPECT_TRUE(qtest::logContains(says)) << describe(text) << "\n  wanted: " << says
                                                  << "\n  got: " << maptest::lastLogLine();
        }
    }
}

// Lua has no "$": a name, a word or a number written after one is refused as Lua refuses it
// (the lexer's own vocabulary reads "$x" as the name x, and a map read "$x = 17" as x = 17 and
// "visible = $false" as false). In a string or a comment it is a character like any other.
TEST(LuaForms, ADollarIsRefusedAsLuaRefusesIt) {
    const std::string objects =
        "  layers = { { name = \"E\", type = \"objectgroup\", objects = { { ";
    for (const std::string& tail : {
             objects + "$x = 17 } } } },",
             objects + "visible = $false } } } },",
             objects + "visible = $true } } } },",
             objects + "x = $nil } } } },",
             objects + "x = $5 } } } },",
             objects + "x = -$5 } } } },",
             objects + "x = $$x } } } },",
             objects + "[\"x\"] = 1, $[\"y\"] = 2 } } } },",
             std::string("  properties = { [\"p\"] = $"),
         }) {
        maptest::quietLog();
        Tilemap map;
        EXPECT_FALSE(map.parse(
            "return { width = 1, height = 1, tilewidth = 16, tileheight = 16,\n" + tail + "\n}",
            "maps/d.lua"))
            << tail;
        EXPECT_TRUE(
            qtest::logContains("Map error: maps/d.lua: unexpected symbol near '$' at line 2"))
            << tail << "\n"
            << maptest::lastLogLine();
    }
    // The last character of the text.
    maptest::quietLog();
    Tilemap cut;
    EXPECT_FALSE(cut.parse("return { x = $", "maps/d.lua"));
    EXPECT_TRUE(qtest::logContains("Map error: maps/d.lua: unexpected symbol near '$' at line 1"))
        << maptest::lastLogLine();

    maptest::quietLog();
    Tilemap map;
    ASSERT_TRUE(map.parse("return { width = 1, height = 1, tilewidth = 16, tileheight = 16, -- $x\n"
                          "  properties = { [\"$x\"] = '$y', [ [[$]] ] = \"$\" } }"))
        << maptest::lastLogLine();
    EXPECT_EQ(map.getString("$x"), "$y");
    EXPECT_EQ(map.getString("$"), "$");
}

// The text is "return", one table, an optional ";" and nothing else; inside a table, entries
// are separated by "," or ";", with one more allowed before the "}". Each loading row gives the
// width Lua gives; each refused row, the message (a map used to load without the "return", with
// text after its table or with two entries not separated).
TEST(LuaForms, TheTextIsReturnAndOneTable) {
    struct Case {
        std::string text;
        int width; // 0: refused
        std::string says;
    };
    const std::string table = "{ width = 3, height = 1, tilewidth = 16, tileheight = 16 }";
    for (const Case& c : {
             Case{"return " + table, 3, ""},
             Case{"return " + table + ";", 3, ""},
             Case{"-- c\nreturn --[[x]] " + table + " -- end\n", 3, ""},
             Case{"return { width = 3; height = 1; tilewidth = 16, tileheight = 16; }", 3, ""},
             Case{"return { width = 3, height = 1, tilewidth = 16, tileheight = 16, }", 3, ""},
             Case{"return { width = 3, height = 1, tilewidth = 16, tileheight = 16,\n"
                  "  x = { 1, [{}] = 2, [true] = 3, [1.5] = { nil, true, -2, 'a' } } }",
                  3, ""},
             Case{table, 0, "'return' expected near '{' at line 1"},
             Case{"", 0, "'return' expected near <eof> at line 1"},
             Case{"local t = " + table + " return t", 0, "'return' expected near 'local'"},
             Case{"return " + table + " x", 0, "text after the map's table near 'x' at line 1"},
             Case{"return " + table + ";;", 0, "text after the map's table near ';'"},
             Case{"return " + table + ", 5", 0, "text after the map's table near ','"},
             Case{"return\n5", 0, "the map's table expected after 'return' near '5' at line 2"},
             Case{"return (" + table + ")", 0, "the map's table expected after 'return' near '('"},
         }) {
        maptest::quietLog();
        Tilemap map;
        EXPECT_EQ(map.parse(c.text, "maps/c.lua"), c.width != 0) << describe(c.text);
        if (c.width != 0)
            EXPECT_EQ(map.width, c.width) << describe(c.text);
        else
            EXPECT_TRUE(qtest::logContains("Map error: maps/c.lua: " + c.says)) << describe(c.text);
    }
}

// Keys in brackets are the keys they name, in every table the reader walks.
TEST(LuaForms, BracketedKeysAreTakenLikeNames) {
    maptest::quietLog();
    Tilemap map;
    ASSERT_TRUE(map.parse(
        "return { [\"width\"] = 4, ['height'] = 2, [ [[tilewidth]] ] = 16, tileheight = 16,\n"
        "  [\"orientation\"] = 'isometric',\n"
        "  [\"properties\"] = { [\"a\\u{62}\"] = [[long \"text\"]] },\n"
        "  layers = {\n"
        "    { [\"type\"] = \"objectgroup\", [\"name\"] = [[Obj\"ects]], [1] = 5, [true] = 6,\n"
        "      [\"objects\"] = { { [\"name\"] = [==[\nrun]]ner]==], [\"x\"] = 100, ['y'] = 200,\n"
        "                          [\"properties\"] = { [ [[hp]] ] = 3 } } } },\n"
        "    { [\"type\"] = \"tilelayer\", [\"name\"] = 'T', [\"data\"] = [[AQAAAAIAAAA=]] }\n"
        "  }\n"
        "}\n"));
    EXPECT_EQ(map.width, 4);
    EXPECT_EQ(map.height, 2);
    EXPECT_EQ(map.tilewidth, 16);
    EXPECT_EQ(map.orientation, 1);
    EXPECT_EQ(map.getString("ab"), "long \"text\"");
    const Tilemap::Layer* objects = map.findLayer("Obj\"ects");
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->type, Tilemap::Layer::ObjectGroup);
    ASSERT_EQ(objects->objects.size(), 1u);
    const Tilemap::MapObject& runner = objects->objects[0];
    EXPECT_EQ(runner.name, "run]]ner");
    EXPECT_EQ(runner.x, 100);
    EXPECT_EQ(runner.y, 200);
    EXPECT_EQ(runner.getInt("hp", 0), 3);
    const Tilemap::Layer* tiles = map.findLayer("T");
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->gids, (std::vector<std::uint32_t>{1, 2, 0, 0, 0, 0, 0, 0}));
}

// Layer data written with escapes or in a long bracket is decoded as Lua gives its value.
TEST(LuaForms, LayerDataInAnyStringForm) {
    for (const char* data : {"\"AQAAAAIAAAA=\"", "'AQAAAAIAAAA='", "[[\nAQAAAAIAAAA=]]",
                             "\"\\65QAAAAIAAAA=\"", "\"AQAA\\z\n      AAIAAAA=\""}) {
        maptest::quietLog();
        Tilemap map;
        ASSERT_TRUE(map.parse(std::string("return { width = 2, height = 1, tilewidth = 16, "
                                          "tileheight = 16,\n  layers = { { name = \"T\", "
                                          "data = ") +
                              data + " } } }"))
            << data;
        EXPECT_EQ(map.findLayer("T")->gids, (std::vector<std::uint32_t>{1, 2})) << data;
    }
}

} // namespace
