#include "game/l10n.h"

#include "engine/log.h"

#include <algorithm>

namespace {

// What ended a cell.
enum class Separator { Comma, RowEnd, End };

// Reads one cell from cursor. A comma or a carriage return outside quotes ends the cell, as does
// a quote directly followed by a comma. Quotes toggle the quoted state, so doubled quotes inside
// a quoted cell (kept doubled in the text) never leave the reader believing it is still inside
// quotes at the row's end. The cursor always advances while it is before end.
std::string_view readCell(const char*& cursor, const char* end, Separator& separator) {
    const char* start = cursor;
    const char* p = cursor;
    const bool quoted = p < end && *p == '"';
    bool insideQuotes = false;
    if (quoted) {
        insideQuotes = true;
        ++p;
    }
    for (; p < end; ++p) {
        const char c = *p;
        if (c == '"') {
            insideQuotes = !insideQuotes;
            if (p + 1 < end && p[1] == ',') {
                ++p;
                break;
            }
        } else if (!insideQuotes && (c == ',' || c == '\r')) {
            break;
        }
    }

    const char* cellEnd = p;
    if (p < end) {
        separator = *p == ',' ? Separator::Comma : Separator::RowEnd;
        cursor = p + 1;
    } else {
        separator = Separator::End;
        cursor = end;
    }
    if (quoted && separator != Separator::End) {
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
    return std::string_view(start, static_cast<std::size_t>(cellEnd - start));
}

bool keyLess(const L10N::Entry& entry, std::string_view key) {
    return entry.key < key;
}

} // namespace

std::string_view L10N::readCsvField(const char*& cursor, const char* end) {
    Separator separator;
    return readCell(cursor, end, separator);
}

bool L10N::load(PHYSFS_File* file) {
    clear();
    text.clear();
    const PHYSFS_sint64 length = file ? PHYSFS_fileLength(file) : -1;
    if (length < 0) {
        Log::instance()->write("L10N: the length of the table file is unknown\n");
        return false;
    }
    text.assign(static_cast<std::size_t>(length) + 1, '\0');
    if (length > 0 &&
        PHYSFS_readBytes(file, text.data(), static_cast<PHYSFS_uint64>(length)) != length) {
        Log::instance()->write("L10N: could not read the table file: %s\n",
                               PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
        text.clear();
        return false;
    }
    return parse();
}

bool L10N::loadFromBytes(std::string_view bytes) {
    clear();
    text.assign(bytes.begin(), bytes.end());
    text.push_back('\0');
    return parse();
}

void L10N::clear() {
    entries.clear();
    languageFlags.clear();
    languageNames.clear();
}

bool L10N::parse() {
    if (text.empty())
        text.push_back('\0');
    const char* cursor = text.data();
    const char* const end = text.data() + text.size() - 1;
    Separator separator = Separator::End;

    // Rows 1 and 2: two ignored cells, then one cell per language up to the line feed. A header
    // that never reaches a line feed (an empty file, a file without line feeds) is refused.
    auto readHeaderRow = [&](auto&& onCell) {
        readCell(cursor, end, separator);
        if (separator != Separator::Comma)
            return false;
        readCell(cursor, end, separator);
        while (separator != Separator::End && cursor < end && *cursor != '\n') {
            onCell(readCell(cursor, end, separator));
        }
        return cursor < end && *cursor == '\n';
    };
    if (!readHeaderRow([&](std::string_view cell) { languageNames.push_back(cell); })) {
        Log::instance()->write("L10N: the row of language names is damaged; no texts read\n");
        clear();
        return false;
    }
    ++cursor;
    if (!readHeaderRow([&](std::string_view cell) { languageFlags.push_back(cell == "yes"); })) {
        Log::instance()->write("L10N: the row of language flags is damaged; no texts read\n");
        clear();
        return false;
    }
    if (languageFlags.size() != languageNames.size()) {
        Log::instance()->write("L10N: %zu language flags for %zu languages\n", languageFlags.size(),
                               languageNames.size());
        languageFlags.resize(languageNames.size(), false);
    }

    // Key rows: key, one ignored cell, one text per language. Every cell but the last must end in
    // a comma and the last must end the row. A row that breaks this is skipped up to its row end,
    // so one bad line costs only its own key.
    const std::size_t languages = languageNames.size();
    bool intact = true;
    int row = 2;
    while (cursor < end) {
        while (cursor < end && (*cursor == '\n' || *cursor == '\r'))
            ++cursor;
        if (cursor >= end)
            break;
        ++row;
        const std::size_t cells = languages + 2;
        Entry entry;
        entry.texts.reserve(languages);
        bool rowOk = true;
        for (std::size_t i = 0; i < cells && rowOk; ++i) {
            const std::string_view cell = readCell(cursor, end, separator);
            if (i == 0)
                entry.key = cell;
            else if (i >= 2)
                entry.texts.push_back(cell);
            const bool last = i + 1 == cells;
            rowOk = last ? separator != Separator::Comma : separator == Separator::Comma;
        }
        if (!rowOk) {
            Log::instance()->write("L10N: row %d does not hold exactly %zu texts; skipped\n", row,
                                   languages);
            intact = false;
            // A row with texts too many stopped at a comma: pass over the rest of it.
            while (separator == Separator::Comma)
                readCell(cursor, end, separator);
            continue;
        }
        entries.push_back(std::move(entry));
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
    if (!table->load(file))
        Log::instance()->write("L10N: %s was not read completely\n", path.c_str());
    return table;
}
