#include "game/l10n.h"

#include "engine/log.h"
#include "engine/text_lines.h"

#include <algorithm>

namespace {

// What ended a cell.
enum class Separator { Comma, RowEnd, End };

struct Cell {
    std::string_view text;
    Separator separator = Separator::End;
    // A quoted cell still open at the end of the file.
    bool unclosed = false;
    // A quoted cell whose quote closed before something other than a separator.
    bool stray = false;
    // The closing quote of a cell quoted on one line with text after it up to its separator
    // and no quote in that text: the quote is dropped and the text kept, as CSV readers do.
    // The cell is not stray then. Null when there is none.
    const char* closeBeforeText = nullptr;
    // One that also ran over a line end: a stray quote that has taken in the rows after it.
    bool strayOverLines = false;
    // A quoted cell whose quotes do not pair up: an odd number of them (ended by a quote that
    // opens, just before a comma), or still open at the end of the file. Only such a cell may
    // have taken in rows after it; one closed correctly is read as written.
    bool quoteInDoubt = false;
};

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Reads one cell from cursor. A comma, carriage return or line feed outside quotes ends the cell.
// Quotes count only in a cell that starts with one. With pairs (CSV's rule), a doubled quote
// inside its quotes is one quote of the text (left doubled in the view: the table makes it one
// once the file is read), and a lone quote closes the quotes, ending the cell when a comma
// follows; text without a quote after it, on the quote's line, belongs to the cell (the closing
// quote stays in the view, the table drops it). Without, every quote toggles the quoted state.
// Either way a quote after the closing one (quotes that do not pair up) toggles it too, and one
// directly followed by a comma ends the cell. The cursor always advances while it is before end.
Cell readCell(const char*& cursor, const char* end, bool pairs) {
    Cell cell;
    const char* start = cursor;
    const char* p = cursor;
    const bool quoted = p < end && *p == '"';
    bool insideQuotes = false;
    bool stray = false;
    bool overLines = false;
    if (quoted) {
        insideQuotes = true;
        ++p;
    }
    for (; p < end; ++p) {
        const char c = *p;
        if (quoted && c == '"') {
            if (pairs && insideQuotes && p + 1 < end && p[1] == '"') {
                ++p; // a doubled quote, whatever follows it
                continue;
            }
            insideQuotes = !insideQuotes;
            if (p + 1 < end && p[1] == ',') {
                ++p;
                break;
            }
            if (!insideQuotes && p + 1 < end && p[1] != '"' && !isLineEnd(p[1])) {
                const char* after = p + 1;
                while (after < end && *after != ',' && *after != '"' && !isLineEnd(*after))
                    ++after;
                if (pairs && !overLines && !cell.closeBeforeText && (after == end || *after != '"'))
                    cell.closeBeforeText = p;
                else
                    stray = true;
            }
        } else if (insideQuotes) {
            overLines = overLines || isLineEnd(c);
        } else if (c == ',' || isLineEnd(c)) {
            break;
        }
    }

    const char* cellEnd = p;
    if (p < end) {
        cell.separator = *p == ',' ? Separator::Comma : Separator::RowEnd;
        cursor = p + 1;
    } else {
        cell.separator = Separator::End;
        cursor = end;
    }
    if (cell.closeBeforeText) {
        ++start; // the view ends in the text after the closing quote
    } else if (quoted && cell.separator != Separator::End) {
        ++start;
        // Drop the closing quote, but never the opening one of a cell that is a lone quote.
        if (cellEnd > start && cellEnd[-1] == '"')
            --cellEnd;
    } else if (quoted && !insideQuotes && cellEnd - start >= 2 && cellEnd[-1] == '"') {
        // A closed quoted cell at the very end of the file (no row end after it).
        ++start;
        --cellEnd;
    }
    // An unclosed quote running to the end of the file is kept as it is.
    cell.text = std::string_view(start, static_cast<std::size_t>(cellEnd - start));
    cell.unclosed = quoted && insideQuotes && cell.separator == Separator::End;
    cell.quoteInDoubt = quoted && insideQuotes;
    cell.stray = stray;
    cell.strayOverLines = stray && overLines;
    return cell;
}

// Reads one cell as CSV does. A quoted cell whose quotes do not pair up that way (left open to
// the end of the file, or closed before something other than a separator) is read again with
// every quote toggling, as a damaged text always was: an empty text "" written after a quote
// left open then closes it, so that the rows the open quote took in are found and logged.
Cell readCell(const char*& cursor, const char* end) {
    const char* const start = cursor;
    const Cell cell = readCell(cursor, end, true);
    if (!cell.quoteInDoubt && !cell.stray)
        return cell;
    cursor = start;
    return readCell(cursor, end, false);
}

// Past the line end at p (a carriage return and line feed count as one).
const char* pastLineEnd(const char* p, const char* end) {
    if (p >= end)
        return end;
    const char c = *p++;
    if (c == '\r' && p < end && *p == '\n')
        ++p;
    return p;
}

// A key as the table's rows have them: a name of letters, digits and underscores.
bool keyShaped(std::string_view cell) {
    if (cell.empty() || (cell[0] >= '0' && cell[0] <= '9'))
        return false;
    for (const char c : cell) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_')
            return false;
    }
    return true;
}

// True when the line [start, lineEnd) is a whole row of the table on its own: an unquoted key
// and exactly the row's number of cells, each either quoted and closed on the line or free of
// quotes (the line holding the close of a text of several lines has its quote in a plain cell).
bool isWholeRow(const char* start, const char* lineEnd, std::size_t cells) {
    if (start >= lineEnd || *start == '"')
        return false;
    const char* cursor = start;
    Cell cell = readCell(cursor, lineEnd);
    if (!keyShaped(cell.text))
        return false;
    std::size_t count = 1;
    while (cell.separator == Separator::Comma && count <= cells) {
        const bool quoted = cursor < lineEnd && *cursor == '"';
        cell = readCell(cursor, lineEnd);
        if (cell.unclosed || (!quoted && cell.text.find('"') != std::string_view::npos))
            return false;
        ++count;
    }
    return count == cells;
}

// The first line that a quoted text spanning lines, whose quotes do not pair up, has taken in
// whole from the rows after it (a quote left open that a later quote happened to close): a line
// inside the text that is, as it stands in the file, a whole row of the table. Null when there
// is none.
const char* swallowedRow(std::string_view cell, const char* end, std::size_t cells) {
    const char* p = cell.data();
    const char* const cellEnd = cell.data() + cell.size();
    for (; p < cellEnd; ++p) {
        if (!isLineEnd(*p))
            continue;
        const char* const lineStart = p + 1;
        if (lineStart < end && isLineEnd(*lineStart))
            continue; // the second half of a pair, or a blank line: looked at from the next end
        const char* lineEnd = lineStart;
        while (lineEnd < end && !isLineEnd(*lineEnd))
            ++lineEnd;
        if (isWholeRow(lineStart, lineEnd, cells))
            return lineStart;
    }
    return nullptr;
}

// The text of a cell read by readCell, as CSV means it: in a cell that was quoted, each doubled
// quote is one quote, and a closing quote with text after it (one of closesBeforeText, in file
// order) is dropped. A quoted cell's view starts just past its opening quote; any other cell's
// starts at the start of the text or past a comma or line end. Made in place, in the table's
// own copy of the file.
std::string_view unquote(std::string_view cell, std::vector<char>& text,
                         const std::vector<const char*>& closesBeforeText) {
    if (cell.data() == text.data() || cell.data()[-1] != '"')
        return cell;
    const auto close =
        std::lower_bound(closesBeforeText.begin(), closesBeforeText.end(), cell.data());
    const std::size_t closeAt =
        close != closesBeforeText.end() && *close < cell.data() + cell.size()
            ? static_cast<std::size_t>(*close - cell.data())
            : std::string_view::npos;
    if (closeAt == std::string_view::npos && cell.find("\"\"") == std::string_view::npos)
        return cell;
    char* const begin = text.data() + (cell.data() - text.data());
    char* out = begin;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (i == closeAt)
            continue;
        *out++ = cell[i];
        if (i < closeAt && cell[i] == '"' && i + 1 < cell.size() && cell[i + 1] == '"')
            ++i;
    }
    return {begin, static_cast<std::size_t>(out - begin)};
}

bool keyLess(const L10N::Entry& entry, std::string_view key) {
    return entry.key < key;
}

} // namespace

std::string_view L10N::readCsvField(const char*& cursor, const char* end) {
    return readCell(cursor, end).text;
}

bool L10N::load(PHYSFS_File* file, std::string_view name) {
    clear();
    text.clear();
    const int nameLength = static_cast<int>(name.size());
    const PHYSFS_sint64 length = file ? PHYSFS_fileLength(file) : -1;
    if (length < 0) {
        Log::instance()->write("L10N: the length of %.*s is unknown\n", nameLength, name.data());
        return false;
    }
    text.assign(static_cast<std::size_t>(length) + 1, '\0');
    if (length > 0 &&
        PHYSFS_readBytes(file, text.data(), static_cast<PHYSFS_uint64>(length)) != length) {
        Log::instance()->write("L10N: could not read %.*s: %s\n", nameLength, name.data(),
                               PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
        text.clear();
        return false;
    }
    return parse(name);
}

bool L10N::loadFromBytes(std::string_view bytes, std::string_view name) {
    clear();
    text.assign(bytes.begin(), bytes.end());
    text.push_back('\0');
    return parse(name);
}

void L10N::clear() {
    entries.clear();
    languageFlags.clear();
    languageNames.clear();
}

bool L10N::parse(std::string_view name) {
    if (text.empty())
        text.push_back('\0');
    const char* cursor = text.data();
    const char* const end = text.data() + text.size() - 1;
    const int nameLength = static_cast<int>(name.size());
    Log& log = *Log::instance();
    qel::LineCounter lines(text.data(), end);
    // A spreadsheet's UTF-8 export starts with a byte-order mark; it is not part of the first
    // cell.
    if (end - cursor >= 3 && std::string_view(cursor, 3) == "\xEF\xBB\xBF")
        cursor += 3;

    // The closing quotes with text after them in the rows kept, in file order: dropped once
    // the whole file is read. Each such row is logged.
    std::vector<const char*> closesBeforeText;
    const auto keepCloses = [&](const std::vector<const char*>& closes, int row,
                                const char* rowStart) {
        if (closes.empty())
            return;
        log.write("L10N: %.*s, row %d (line %d) has text after the quote that closes a cell; "
                  "the quote is dropped\n",
                  nameLength, name.data(), row, lines.lineOf(rowStart));
        closesBeforeText.insert(closesBeforeText.end(), closes.begin(), closes.end());
    };
    std::vector<const char*> rowCloses;

    // After a row's last cell: a carriage return and line feed end the row together.
    auto finishRow = [&](const Cell& cell) {
        if (cell.separator == Separator::RowEnd && cursor[-1] == '\r' && cursor < end &&
            *cursor == '\n')
            ++cursor;
    };
    // Rows 1 and 2: two ignored cells, then one cell per language up to the row end. A header
    // that never reaches a row end (an empty file, a file of one line) is refused.
    auto readHeaderRow = [&](int row, auto&& onCell) {
        const char* const rowStart = cursor;
        rowCloses.clear();
        Cell cell = readCell(cursor, end);
        if (cell.separator != Separator::Comma)
            return false;
        if (cell.closeBeforeText)
            rowCloses.push_back(cell.closeBeforeText);
        cell = readCell(cursor, end);
        bool strayQuote = cell.strayOverLines;
        for (;;) {
            if (cell.closeBeforeText)
                rowCloses.push_back(cell.closeBeforeText);
            if (cell.separator != Separator::Comma)
                break;
            cell = readCell(cursor, end);
            strayQuote = strayQuote || cell.strayOverLines;
            onCell(cell.text);
        }
        finishRow(cell);
        if (cell.separator != Separator::RowEnd || strayQuote)
            return false;
        keepCloses(rowCloses, row, rowStart);
        return true;
    };
    if (!readHeaderRow(1, [&](std::string_view cell) { languageNames.push_back(cell); })) {
        log.write("L10N: %.*s: the row of language names is damaged; no texts read\n", nameLength,
                  name.data());
        clear();
        return false;
    }
    // Flags are told once their texts are read whole, quotes and all.
    std::vector<std::string_view> flags;
    if (!readHeaderRow(2, [&](std::string_view cell) { flags.push_back(cell); })) {
        log.write("L10N: %.*s: the row of language flags is damaged; no texts read\n", nameLength,
                  name.data());
        clear();
        return false;
    }
    if (flags.size() != languageNames.size()) {
        log.write("L10N: %.*s: %zu language flags for %zu languages\n", nameLength, name.data(),
                  flags.size(), languageNames.size());
    }

    // Key rows: key, one ignored cell, one text per language. A row of any other number of cells
    // is skipped up to its row end, so one bad row costs only its own key. A row whose quote
    // cannot be trusted (left open to the end of the file, closed by a stray quote lines later,
    // or with quotes that do not pair up around whole rows of the table) is skipped up to its
    // first line end instead, so the rows it took in are read.
    const std::size_t languages = languageNames.size();
    const std::size_t cells = languages + 2;
    bool intact = true;
    int row = 2;
    while (cursor < end) {
        while (cursor < end && isLineEnd(*cursor))
            ++cursor;
        if (cursor >= end)
            break;
        ++row;
        const char* const rowStart = cursor;
        Entry entry;
        entry.texts.reserve(languages);
        std::size_t count = 0;
        bool strayQuote = false;
        const char* swallowed = nullptr;
        rowCloses.clear();
        Cell cell;
        do {
            cell = readCell(cursor, end);
            if (cell.closeBeforeText)
                rowCloses.push_back(cell.closeBeforeText);
            if (count == 0)
                entry.key = cell.text;
            else if (count >= 2 && count < cells)
                entry.texts.push_back(cell.text);
            ++count;
            strayQuote = strayQuote || cell.strayOverLines;
            if (!swallowed && cell.quoteInDoubt)
                swallowed = swallowedRow(cell.text, end, cells);
        } while (cell.separator == Separator::Comma);

        if (cell.unclosed || strayQuote || swallowed) {
            const int line = lines.lineOf(rowStart);
            if (swallowed && !cell.unclosed && !strayQuote) {
                const int swallowedLine = lines.lineOf(swallowed);
                log.write("L10N: %.*s, row %d (line %d) holds a quoted text that takes in the row "
                          "at line %d; read again from its next line\n",
                          nameLength, name.data(), row, line, swallowedLine);
            } else {
                log.write("L10N: %.*s, row %d (line %d) %s; read again from its next line\n",
                          nameLength, name.data(), row, line,
                          cell.unclosed ? "opens a quote that is never closed"
                                        : "holds a stray quote that runs over its line end");
            }
            intact = false;
            const char* lineEnd = rowStart;
            while (lineEnd < end && !isLineEnd(*lineEnd))
                ++lineEnd;
            cursor = pastLineEnd(lineEnd, end);
            continue;
        }
        finishRow(cell);
        if (count != cells) {
            log.write("L10N: %.*s, row %d (line %d) does not hold exactly %zu texts; skipped\n",
                      nameLength, name.data(), row, lines.lineOf(rowStart), languages);
            intact = false;
            continue;
        }
        keepCloses(rowCloses, row, rowStart);
        entries.push_back(std::move(entry));
    }

    // Only now, so that every look at the file above saw it as written.
    for (std::string_view& language : languageNames)
        language = unquote(language, text, closesBeforeText);
    languageFlags.assign(languageNames.size(), false);
    for (std::size_t i = 0; i < flags.size() && i < languageFlags.size(); ++i)
        languageFlags[i] = unquote(flags[i], text, closesBeforeText) == "yes";
    for (Entry& entry : entries) {
        entry.key = unquote(entry.key, text, closesBeforeText);
        for (std::string_view& cell : entry.texts)
            cell = unquote(cell, text, closesBeforeText);
    }

    // Stable, so that of two rows with the same key the earlier one is found.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return intact;
}

std::string_view L10N::get(std::string_view key) const {
    return lookup(currentLanguage, key);
}

std::string_view L10N::lookup(std::uint32_t language, std::string_view key) const {
    if (language >= languageNames.size())
        return missingKey;
    const auto it = std::lower_bound(entries.begin(), entries.end(), key, keyLess);
    if (it == entries.end() || it->key != key || language >= it->texts.size())
        return missingKey;
    return it->texts[language];
}

std::string_view L10N::getOrMissing(const L10N* table, std::string_view key) {
    return table ? table->get(key) : missingKey;
}

std::string_view L10N::lookupOrMissing(const L10N* table, std::uint32_t language,
                                       std::string_view key) {
    return table ? table->lookup(language, key) : missingKey;
}

std::optional<std::uint32_t> L10N::findLanguage(std::string_view name) const {
    for (std::size_t i = 0; i < languageNames.size(); ++i) {
        if (languageNames[i] == name)
            return static_cast<std::uint32_t>(i);
    }
    return std::nullopt;
}

std::string_view L10N::currentLanguageName() const {
    return currentLanguage < languageNames.size() ? languageNames[currentLanguage]
                                                  : std::string_view();
}

template <>
std::unique_ptr<L10N> qel::loadAsset<L10N>(qel::ContentManager& /*manager*/,
                                           const std::string& path, PHYSFS_File* file) {
    auto table = std::make_unique<L10N>();
    if (!table->load(file, path))
        Log::instance()->write("L10N: %s was not read completely\n", path.c_str());
    return table;
}
