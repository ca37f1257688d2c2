// The text table's CSV reader, look-ups and its handling of damaged files.
#include "engine/content.h"
#include "engine/log.h"
#include "game/l10n.h"
#include "tests/support/fs_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_view_literals;

class L10NTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::instance()->echo = false;
        Log::instance()->history.clear();
    }
};

// Three languages, keys out of order, a quoted text with a comma and a line break, a key that
// is a prefix of another, and flags of which only the exact "yes" counts.
const std::string kThreeLanguages = "KEY,NOTE,en,de,es\r\n"
                                    ",,yes,Yes,no\r\n"
                                    "MAINMENU_QUIT,,QUIT,BEENDEN,SALIR\r\n"
                                    "MAINMENU_PLAY,a note,PLAY,SPIELEN,JUGAR\r\n"
                                    "MULTI,,\"ONE, TWO\r\nTHREE\",EINS,UNO\r\n"
                                    "MAINMENU,,M,M2,M3\r\n"
                                    "EMPTY,,,,\r\n";

TEST_F(L10NTest, ReadCsvFieldSplitsCellsAndMovesPastTheSeparator) {
    struct Case {
        std::string input;
        std::string_view cell;
        std::string_view rest;
    };
    const Case cases[] = {
        {"abc,def", "abc", "def"},
        {"abc\r\nnext", "abc", "\nnext"},
        {"abc\nnext", "abc", "next"},
        {"abc\rnext", "abc", "next"},
        {",x", "", "x"},
        {"\"a,b\",c", "a,b", "c"},
        {"\"one\r\ntwo\"\r\nX", "one\r\ntwo", "\nX"},
        {"\"one\ntwo\"\nX", "one\ntwo", "X"},
        {"\"say \"\"hi\"\"\",x", "say \"\"hi\"\"", "x"},
        // Doubled quotes in the last cell of a row: the row end is still found.
        {"\"say \"\"hi\"\"\"\r\nX,Y", "say \"\"hi\"\"", "\nX,Y"},
        // Quotes inside an unquoted cell do not hide the row end either.
        {"He said \"hi\"\r\nX", "He said \"hi\"", "\nX"},
        // A lone quote inside an unquoted cell is a plain character, not the start of quotes.
        {"5\" screen,x", "5\" screen", "x"},
        {"5\" screen\nX", "5\" screen", "X"},
        {"tail", "tail", ""},
        {"\"closed\"", "closed", ""},
        {"\"open", "\"open", ""},
        // Text after a closing quote: the quote stays in the view, the table drops it.
        {"\"a\"b,x", "a\"b", "x"},
        {"\"a\"b", "a\"b", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const char* cursor = c.input.data();
        const char* end = c.input.data() + c.input.size();
        const std::string_view cell = L10N::readCsvField(cursor, end);
        EXPECT_EQ(cell, c.cell) << "input: " << c.input;
        EXPECT_EQ(std::string_view(cursor, static_cast<std::size_t>(end - cursor)), c.rest)
            << "input: " << c.input;
    }
}

TEST_F(L10NTest, LoadsNamesFlagsAndOneTextPerLanguage) {
    L10N table;
    ASSERT_TRUE(table.loadFromBytes(kThreeLanguages));
    ASSERT_EQ(table.languageCount(), 3u);
    EXPECT_EQ(table.languageNames, (std::vector<std::string_view>{"en", "de", "es"}));
    EXPECT_EQ(table.languageFlags, (std::vector<bool>{true, false, false}));
    ASSERT_EQ(table.entries.size(), 5u);
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        EXPECT_EQ(table.entries[i].texts.size(), 3u) << table.entries[i].key;
        if (i > 0) {
            EXPECT_LT(table.entries[i - 1].key, table.entries[i].key);
        }
    }
    // The text buffer ends in one NUL after the file's bytes.
    EXPECT_EQ(table.text.size(), kThreeLanguages.size() + 1);
    EXPECT_EQ(table.text.back(), '\0');
}

TEST_F(L10NTest, LookupFindsExactKeysInEveryLanguage) {
    L10N table;
    ASSERT_TRUE(table.loadFromBytes(kThreeLanguages));
    struct Case {
        std::uint32_t language;
        std::string_view key;
        std::string_view text;
    };
    const Case cases[] = {
        {0, "MAINMENU_PLAY", "PLAY"},
        {1, "MAINMENU_PLAY", "SPIELEN"},
        {2, "MAINMENU_QUIT", "SALIR"},
        {0, "MAINMENU", "M"},
        {2, "MAINMENU", "M3"},
        {0, "MULTI", "ONE, TWO\r\nTHREE"},
        {1, "MULTI", "EINS"},
        {0, "EMPTY", ""},
        {0, "mainmenu_play", L10N::missingKey},
        {0, "MAINMENU_PLAY ", L10N::missingKey},
        {0, "MAINMENU_", L10N::missingKey},
        {0, "", L10N::missingKey},
        {0, "ZZZ", L10N::missingKey},
        {3, "MAINMENU_PLAY", L10N::missingKey},
        {0xFFFFFFFFu, "MAINMENU_PLAY", L10N::missingKey},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.lookup(c.language, c.key), c.text)
            << "language " << c.language << " key " << c.key;
        EXPECT_EQ(table.lookup(c.key, c.language), c.text);
    }
    EXPECT_EQ(L10N::missingKey, "!!MISSING KEY!!"sv);
    EXPECT_EQ(L10N::missingKey.size(), 15u);
}

TEST_F(L10NTest, GetFollowsTheCurrentLanguage) {
    L10N table;
    ASSERT_TRUE(table.loadFromBytes(kThreeLanguages));
    EXPECT_EQ(table.currentLanguage, 0u);
    EXPECT_EQ(table.get("MAINMENU_PLAY"), "PLAY");
    EXPECT_EQ(table.currentLanguageName(), "en");

    table.currentLanguage = *table.findLanguage("de");
    EXPECT_EQ(table.get("MAINMENU_PLAY"), "SPIELEN");
    EXPECT_EQ(table.currentLanguageName(), "de");
    table.currentLanguage = *table.findLanguage("es");
    EXPECT_EQ(table.get("MAINMENU_QUIT"), "SALIR");

    // A language index past the table (say from an older table) reads as missing, not past the
    // end of the texts.
    table.currentLanguage = 7;
    EXPECT_EQ(table.get("MAINMENU_PLAY"), L10N::missingKey);
    EXPECT_EQ(table.currentLanguageName(), "");

    EXPECT_FALSE(table.findLanguage("DE").has_value());
    EXPECT_FALSE(table.findLanguage("").has_value());
}

TEST_F(L10NTest, NoTableGivesTheMissingText) {
    EXPECT_EQ(L10N::getOrMissing(nullptr, "MAINMENU_PLAY"), L10N::missingKey);
    EXPECT_EQ(L10N::lookupOrMissing(nullptr, 0, "MAINMENU_PLAY"), L10N::missingKey);

    L10N empty;
    EXPECT_EQ(empty.get("MAINMENU_PLAY"), L10N::missingKey);
    EXPECT_EQ(empty.languageCount(), 0u);

    L10N table;
    ASSERT_TRUE(table.loadFromBytes(kThreeLanguages));
    EXPECT_EQ(L10N::getOrMissing(&table, "MAINMENU_PLAY"), "PLAY");
    EXPECT_EQ(L10N::lookupOrMissing(&table, 1, "MAINMENU_QUIT"), "BEENDEN");
}

TEST_F(L10NTest, FirstOfTwoRowsWithTheSameKeyWins) {
    L10N table;
    ASSERT_TRUE(table.loadFromBytes("K,N,en\r\n,,yes\r\nB,,b\r\nA,,first\r\nA,,second\r\n"));
    EXPECT_EQ(table.get("A"), "first");
    EXPECT_EQ(table.get("B"), "b");
}

TEST_F(L10NTest, ToleratesAMissingLastRowEndAndBlankLines) {
    L10N table;
    ASSERT_TRUE(table.loadFromBytes("K,N,en,de\r\n,,yes,yes\r\nA,,a1,a2\r\n\r\nB,,b1,\"b2\""));
    EXPECT_EQ(table.lookup(0, "A"), "a1");
    EXPECT_EQ(table.lookup(1, "B"), "b2");
}

// Editors save the table with any of the three line ends; each reads as the same table, and a
// line break inside a quoted text stays as it was written.
TEST_F(L10NTest, EveryKindOfLineEndReadsTheSameTable) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string_view multiLine;
    };
    const Case cases[] = {
        {"CR LF", "K,N,en,de\r\n,,yes,no\r\nA,,a1,a2\r\nB,,\"b\r\n1\",b2\r\n", "b\r\n1"},
        {"LF", "K,N,en,de\n,,yes,no\nA,,a1,a2\nB,,\"b\n1\",b2\n", "b\n1"},
        {"CR", "K,N,en,de\r,,yes,no\rA,,a1,a2\rB,,\"b\r1\",b2\r", "b\r1"},
        {"mixed, blank lines, no last line end",
         "K,N,en,de\n,,yes,no\r\n\n\rA,,a1,a2\r\r\nB,,\"b\n1\",b2", "b\n1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::instance()->history.clear();
        L10N table;
        EXPECT_TRUE(table.loadFromBytes(c.bytes, "t.csv"));
        EXPECT_TRUE(Log::instance()->history.empty());
        EXPECT_EQ(table.languageNames, (std::vector<std::string_view>{"en", "de"}));
        EXPECT_EQ(table.languageFlags, (std::vector<bool>{true, false}));
        ASSERT_EQ(table.entries.size(), 2u);
        EXPECT_EQ(table.lookup(0, "A"), "a1");
        EXPECT_EQ(table.lookup(1, "A"), "a2");
        EXPECT_EQ(table.lookup(0, "B"), c.multiLine);
        EXPECT_EQ(table.lookup(1, "B"), "b2");
    }
}

// Quoted cells read as every CSV reader (and the spreadsheets translators use) reads them: a
// doubled quote inside quotes is one quote of the text, wherever it stands (before a comma, a
// line end or the closing quote), and the cell ends at the lone quote that closes it. Each text
// is read in the first and in the last column of its row, with each kind of line end.
TEST_F(L10NTest, QuotedCellsReadAsCsvReadersReadThem) {
    struct Case {
        const char* written; // the cell as written, "|" for the line end
        const char* text;    // its text, "|" for the line end
    };
    const Case cases[] = {
        {R"("Press ""A"", then ""B""")", R"(Press "A", then "B")"},
        {R"("""A"",""B""")", R"("A","B")"},
        {R"("x"",""y"",""z")", R"(x","y","z)"},
        {R"(""",""")", R"(",")"},
        {R"("a "","" b")", R"(a "," b)"},
        {R"("""")", R"(")"},
        {R"("")", ""},
        {R"("ends in a quote""")", R"(ends in a quote")"},
        {R"("say ""hi"",|bye")", R"(say "hi",|bye)"},
        {R"("|""quoted"",|")", R"(|"quoted",|)"},
        {R"("one, ""two""|""three"", four")", R"(one, "two"|"three", four)"},
    };
    const auto withLineEnd = [](std::string text, const char* lineEnd) {
        for (std::size_t at = text.find('|'); at != std::string::npos;
             at = text.find('|', at + std::char_traits<char>::length(lineEnd)))
            text.replace(at, 1, lineEnd);
        return text;
    };
    for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(withLineEnd(c.written, lineEnd == std::string_view("\n") ? "<LF>"
                                                : lineEnd[1]                      ? "<CR LF>"
                                                                                  : "<CR>"));
            const std::string cell = withLineEnd(c.written, lineEnd);
            const std::string bytes = withLineEnd("K,N,en,de|,,yes,yes|A,,", lineEnd) + cell +
                                      withLineEnd(",after|B,,before,", lineEnd) + cell +
                                      withLineEnd("|C,,c1,c2|", lineEnd);
            Log::instance()->history.clear();
            L10N table;
            EXPECT_TRUE(table.loadFromBytes(bytes, "t.csv"));
            EXPECT_TRUE(Log::instance()->history.empty()) << Log::instance()->history.front();
            const std::string text = withLineEnd(c.text, lineEnd);
            EXPECT_EQ(table.lookup(0, "A"), text);
            EXPECT_EQ(table.lookup(1, "A"), "after");
            EXPECT_EQ(table.lookup(0, "B"), "before");
            EXPECT_EQ(table.lookup(1, "B"), text);
            EXPECT_EQ(table.lookup(1, "C"), "c2");
        }
    }
}

// A spreadsheet's "CSV UTF-8" export starts with a byte-order mark: it is passed over, so a
// quoted first cell reads as it does without one. Anywhere else it is text. The expected
// values are what Python's csv module reads from the file opened as "utf-8-sig".
TEST_F(L10NTest, AByteOrderMarkBeforeTheFileIsPassedOver) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string rows = ",,yes,yes,no\r\nA,,a1,a2,a3\r\nB,,\xEF\xBB\xBF"
                             "b1,b2,b3\r\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"a mark, a quoted first cell", bom + "\"KEY, id\",NOTE,en,de,es\r\n" + rows},
        {"no mark, a quoted first cell", "\"KEY, id\",NOTE,en,de,es\r\n" + rows},
        {"a mark, a plain first cell", bom + "KEY,NOTE,en,de,es\r\n" + rows},
        {"a mark, line feeds", bom + "\"KEY, id\",NOTE,en,de,es\n,,yes,yes,no\nA,,a1,a2,a3\nB,,"
                                     "\xEF\xBB\xBF"
                                     "b1,b2,b3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::instance()->history.clear();
        L10N table;
        EXPECT_TRUE(table.loadFromBytes(c.bytes, "t.csv"));
        EXPECT_TRUE(Log::instance()->history.empty()) << Log::instance()->history.front();
        EXPECT_EQ(table.languageNames, (std::vector<std::string_view>{"en", "de", "es"}));
        EXPECT_EQ(table.languageFlags, (std::vector<bool>{true, true, false}));
        ASSERT_EQ(table.entries.size(), 2u);
        EXPECT_EQ(table.lookup(0, "A"), "a1");
        EXPECT_EQ(table.lookup(2, "A"), "a3");
        EXPECT_EQ(table.lookup(0, "B"), "\xEF\xBB\xBF"
                                        "b1");
        EXPECT_EQ(table.text.size(), c.bytes.size() + 1);
    }
}

// Text after the quote that closes a cell on its line is kept and the quote dropped, as
// Python's csv module reads it (its results are the expected texts), and the row is logged.
// Each cell is read first, last and at the very end of the file.
TEST_F(L10NTest, TextAfterAClosingQuoteReadsAsPythonsCsvReadsIt) {
    struct Case {
        const char* written;
        std::string_view text; // Python's
    };
    const Case cases[] = {
        {R"("quoted" )", "quoted "},
        {R"("a"b)", "ab"},
        {R"("a""b"c d)", R"(a"bc d)"},
        {R"(""x)", "x"},
    };
    for (const Case& c : cases) {
        for (const int where : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.written) + (where == 0   ? " first"
                                                   : where == 1 ? " last"
                                                                : " at the end"));
            const std::string row = where == 0   ? std::string("A,,") + c.written + ",after\r\n"
                                    : where == 1 ? std::string("A,,before,") + c.written + "\r\n"
                                                 : std::string("A,,before,") + c.written;
            const std::string bytes = "K,N,en,de\r\n,,yes,yes\r\nC,,c1,c2\r\n" + row;
            Log::instance()->history.clear();
            L10N table;
            EXPECT_TRUE(table.loadFromBytes(bytes, "t.csv"));
            EXPECT_EQ(table.lookup(where == 0 ? 0 : 1, "A"), c.text);
            EXPECT_EQ(table.lookup(where == 0 ? 1 : 0, "A"), where == 0 ? "after" : "before");
            EXPECT_EQ(table.lookup(1, "C"), "c2");
            EXPECT_TRUE(qtest::logContains(
                "t.csv, row 4 (line 4) has text after the quote that closes a cell"));
        }
    }

    // In the header rows too: "en"-GB is the language en-GB, and "ye"s the flag yes.
    Log::instance()->history.clear();
    L10N table;
    EXPECT_TRUE(table.loadFromBytes("K,N,\"en\"-GB,de\r\n,,yes,\"ye\"s\r\nA,,a1,a2\r\n", "t.csv"));
    EXPECT_EQ(table.languageNames, (std::vector<std::string_view>{"en-GB", "de"}));
    EXPECT_EQ(table.languageFlags, (std::vector<bool>{true, true}));
    EXPECT_EQ(table.lookup(1, "A"), "a2");
    EXPECT_TRUE(qtest::logContains("t.csv, row 1 (line 1) has text after the quote"));
    EXPECT_TRUE(qtest::logContains("t.csv, row 2 (line 2) has text after the quote"));
}

// A quote inside a cell that does not start with one is part of the text and hides no row end.
TEST_F(L10NTest, AQuoteInsideAPlainCellIsText) {
    L10N table;
    ASSERT_TRUE(table.loadFromBytes("K,N,en\r\n,,yes\r\nA,,5\" screen\r\nB,,b\r\nC,,c\r\n"));
    EXPECT_EQ(table.get("A"), "5\" screen");
    EXPECT_EQ(table.get("B"), "b");
    EXPECT_EQ(table.get("C"), "c");
}

// A damaged header ends the reading; a damaged key row costs only that row, and a quote that
// cannot be trusted costs only the row it opens in. Each is logged with the file, row and line.
TEST_F(L10NTest, DamagedFilesAreReadAroundTheDamageWithALogLine) {
    const std::string header = "K,N,en,de\r\n,,yes,yes\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t languages;
        std::vector<std::string_view> keysKept;
        std::vector<std::string_view> keysLost;
        const char* logged;
    };
    const Case cases[] = {
        {"empty file", "", 0, {}, {"A"}, "t.csv: the row of language names"},
        {"no line end at all", "K,N,en,de", 0, {}, {"A"}, "t.csv: the row of language names"},
        {"only one cell", "K", 0, {}, {"A"}, "t.csv: the row of language names"},
        {"no row of flags",
         "K,N,en,de\r\n,,yes,yes",
         0,
         {},
         {"A"},
         "t.csv: the row of language flags"},
        {"a row short of texts",
         header + "A,,a1,a2\r\nB,,b1\r\nC,,c1,c2\r\n",
         2,
         {"A", "C"},
         {"B"},
         "row 4"},
        {"a row with a text too many",
         header + "A,,a1,a2\r\nB,,b1,b2,b3\r\nC,,c1,c2\r\n",
         2,
         {"A", "C"},
         {"B"},
         "row 4"},
        {"texts many too many, one quoted with a comma",
         header + "A,,a1,a2\r\nB,,b1,b2,\"x,y\",z,w\r\nC,,c1,c2\r\n",
         2,
         {"A", "C"},
         {"B", "x", "y\"", "z", "w"},
         "row 4"},
        {"two bad rows among good ones",
         header + "A,,a1,a2\r\nB\r\nC,,c1,c2\r\nD,,d1,d2,d3\r\nE,,e1,e2\r\n",
         2,
         {"A", "C", "E"},
         {"B", "D"},
         "row 6"},
        {"a row of just a key",
         header + "A,,a1,a2\r\nB\r\nC,,c1,c2\r\n",
         2,
         {"A", "C"},
         {"B"},
         "row 4"},
        {"a file cut inside a row", header + "A,,a1,a2\r\nB,,b1", 2, {"A"}, {"B"}, "row 4"},
        {"an unclosed quote",
         header + "A,,\"a1,a2\r\nB,,b1,b2\r\n",
         2,
         {"B"},
         {"A"},
         "t.csv, row 3 (line 3) opens a quote that is never closed"},
        {"a quoted text reopened by a stray quote",
         header + "A,,\"x\" \"y,a2\r\nB,,b1,b2\r\nC,,c1,c2\r\n",
         2,
         {"B", "C"},
         {"A"},
         "t.csv, row 3 (line 3) opens a quote that is never closed"},
        // A quote that closes lines later before more text may be a stray one that took in
        // rows: that row is read again from its next line.
        {"text after a quote that closes a text of two lines",
         header + "A,,\"a\r\nB,,b1\" x,a2\r\nC,,c1,c2\r\n",
         2,
         {"C"},
         {"A"},
         "t.csv, row 3 (line 3) holds a stray quote that runs over its line end"},
        {"a stray quote closed by a quote rows later",
         header + "A,,\"x\" \"y,a2\r\nB,,b1,b2\r\nC,,\"c1\",c2\r\nD,,d1,d2\r\n",
         2,
         {"B", "C", "D"},
         {"A"},
         "t.csv, row 3 (line 3) holds a stray quote"},
        {"an unclosed quote in the last row",
         header + "A,,a1,a2\r\nB,,b1,\"b2\r\n",
         2,
         {"A"},
         {"B"},
         "t.csv, row 4 (line 4) opens a quote"},
        {"a short row in a file of line feeds",
         "K,N,en,de\n,,yes,yes\nA,,a1,a2\nB\nC,,c1,c2\n",
         2,
         {"A", "C"},
         {"B"},
         "t.csv, row 4 (line 4) does not hold exactly 2 texts"},
        {"a short row after a text of two lines",
         header + "A,,\"a\n1\",a2\r\nB\r\nC,,c1,c2\r\n",
         2,
         {"A", "C"},
         {"B"},
         "t.csv, row 4 (line 5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::instance()->history.clear();
        L10N table;
        EXPECT_FALSE(table.loadFromBytes(c.bytes, "t.csv"));
        EXPECT_EQ(table.languageCount(), c.languages);
        EXPECT_TRUE(qtest::logContains(c.logged));
        for (std::string_view key : c.keysKept)
            EXPECT_NE(table.get(key), L10N::missingKey) << key;
        for (std::string_view key : c.keysLost)
            EXPECT_EQ(table.get(key), L10N::missingKey) << key;
    }
}

// A quote left open that a later quote happens to close (an empty text written "") makes a
// well-formed cell of the rows between, which no text of the game holds: the row is logged
// with the file, its row and the line it took in, and the rows it took in are read. A text of
// several lines whose quotes pair up is read as written, even with a line of a row's shape.
TEST_F(L10NTest, AQuotedTextHoldingWholeRowsIsLoggedAndTheRowsRead) {
    struct Case {
        const char* name;
        std::string rows; // after the header, with "|" for the line end
        std::vector<std::string_view> keysKept;
        std::vector<std::string_view> keysLost;
        const char* logged;          // null: read whole without a log line
        const char* aText = nullptr; // A's first text, "|" for the line end; null: not checked
    };
    const Case cases[] = {
        {"rows closed by an empty text",
         "A,,\"a1,a2|B,,b1,b2|C,,c1,c2|D,,\"\",d2|E,,e1,e2|",
         {"B", "C", "D", "E"},
         {"A"},
         "t.csv, row 3 (line 3) holds a quoted text that takes in the row at line 4; read again "
         "from its next line"},
        {"one row closed by an empty text",
         "A,,a1,\"a2|B,,\"\",b2|C,,c1,c2|",
         {"B", "C"},
         {"A"},
         "t.csv, row 3 (line 3) holds a quoted text that takes in the row at line 4"},
        {"after a good text of two lines",
         "A,,\"a\r\n1\",a2|B,,\"b1,b2|C,,\"\",c2|",
         {"A", "C"},
         {"B"},
         "t.csv, row 4 (line 5) holds a quoted text that takes in the row at line 6"},
        {"texts of several lines with commas",
         "A,,\"ONE, TWO|THREE, FOUR, FIVE\",a2|B,,\"NEXT, LINE|X,,Y\",b2|C,,c1,c2|",
         {"A", "B", "C"},
         {},
         nullptr},
        {"a text of several lines, one of a row's shape",
         "A,,\"first line|B,,b1,b2|last line\",a2|C,,c1,c2|",
         {"A", "C"},
         {"B"},
         nullptr,
         "first line|B,,b1,b2|last line"},
        {"a text of a row's shape with doubled quotes",
         "A,,\"\"\"quoted\"\"|B,,b1,b2|\"\"\",a2|C,,c1,c2|",
         {"A", "C"},
         {"B"},
         nullptr,
         "\"quoted\"|B,,b1,b2|\""},
    };
    for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (lineEnd[0] == '\n' ? " (LF)"
                                                : lineEnd[1]       ? " (CR LF)"
                                                                   : " (CR)"));
            std::string bytes = std::string("K,N,en,de|,,yes,yes|") + c.rows;
            for (std::size_t at = bytes.find('|'); at != std::string::npos; at = bytes.find('|'))
                bytes.replace(at, 1, lineEnd);
            Log::instance()->history.clear();
            L10N table;
            EXPECT_EQ(table.loadFromBytes(bytes, "t.csv"), c.logged == nullptr);
            if (c.logged)
                EXPECT_TRUE(qtest::logContains(c.logged)) << Log::instance()->history.size();
            else
                EXPECT_TRUE(Log::instance()->history.empty());
            for (std::string_view key : c.keysKept)
                EXPECT_NE(table.get(key), L10N::missingKey) << key;
            for (std::string_view key : c.keysLost)
                EXPECT_EQ(table.get(key), L10N::missingKey) << key;
            if (c.aText) {
                std::string text = c.aText;
                for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|'))
                    text.replace(at, 1, lineEnd);
                EXPECT_EQ(table.lookup(0, "A"), text);
            }
        }
    }
}

TEST_F(L10NTest, RowsAfterASkippedRowKeepTheirOwnTexts) {
    L10N table;
    EXPECT_FALSE(table.loadFromBytes("K,N,en,de\r\n,,yes,yes\r\n"
                                     "A,,a1,a2\r\nB,,b1,b2,\"b3\r\nb4\",b5\r\nC,,c1,c2\r\n"));
    EXPECT_EQ(table.lookup(0, "A"), "a1");
    EXPECT_EQ(table.lookup(1, "A"), "a2");
    EXPECT_EQ(table.lookup(0, "C"), "c1");
    EXPECT_EQ(table.lookup(1, "C"), "c2");
    EXPECT_EQ(table.entries.size(), 2u);
}

TEST_F(L10NTest, FlagsAreMadeOnePerLanguage) {
    L10N table;
    ASSERT_TRUE(table.loadFromBytes("K,N,en,de,es\r\n,,yes\r\nA,,1,2,3\r\n"));
    EXPECT_EQ(table.languageFlags, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(qtest::logContains("1 language flags for 3 languages"));
    EXPECT_EQ(table.lookup(2, "A"), "3");
}

// Loading through the content manager from the PhysicsFS search path.
class L10NFileTest : public qtest::FsTest {
protected:
    std::string contentDir() const override { return {}; }
    void SetUp() override {
        FsTest::SetUp();
        Log::instance()->echo = false;
        Log::instance()->history.clear();
    }
};

TEST_F(L10NFileTest, ContentManagerLoadsTheTable) {
    putFile("table.csv", kThreeLanguages);
    qel::ContentManager content;
    qel::ContentHandle<L10N> handle = content.get<L10N>("table.csv");
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->lookup(1, "MAINMENU_PLAY"), "SPIELEN");
    EXPECT_EQ(handle->languageCount(), 3u);
}

TEST_F(L10NFileTest, DamagedOrMissingFilesLeaveTheGameWithMissingTexts) {
    putFile("empty.csv", "");
    putFile("ragged.csv", "K,N,en\r\n,,yes\r\nA,,a\r\nB\r\n");
    qel::ContentManager content;

    qel::ContentHandle<L10N> empty = content.get<L10N>("empty.csv");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->get("A"), L10N::missingKey);
    EXPECT_TRUE(qtest::logContains("empty.csv was not read completely"));

    qel::ContentHandle<L10N> ragged = content.get<L10N>("ragged.csv");
    ASSERT_TRUE(ragged);
    EXPECT_EQ(ragged->get("A"), "a");
    EXPECT_TRUE(qtest::logContains("ragged.csv, row 4 (line 4)"));

    qel::ContentHandle<L10N> missing = content.get<L10N>("nothing.csv");
    EXPECT_FALSE(missing);
    EXPECT_EQ(L10N::getOrMissing(missing.get(), "A"), L10N::missingKey);
}

} // namespace
