// The localisation table: every text the game shows, looked up by an upper-case key in the
// current language. Read from the CSV file "L10N - QORVA.csv" through the content manager.
//
// File layout (rows end in CR LF, LF or CR alike, cells may be quoted as in CSV: inside quotes a
// doubled quote is one quote of the text, and commas and line ends are text; text after the
// closing quote on its line is kept, the quote dropped and the row logged; a UTF-8 byte-order
// mark before the first row is passed over):
//   row 1: two ignored cells, then one language name per column (the "lang" option's value)
//   row 2: two ignored cells, then one flag per language ("yes" or anything else)
//   rows:  key, one ignored cell, then exactly one text per language
//
// Texts are views into the table's own copy of the file, valid while the table lives.
#pragma once

#include <physfs.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content.h"

class L10N {
public:
    struct Entry {
        std::string_view key;
        std::vector<std::string_view> texts; // one per language, in column order
    };

    // Shown for a key the table does not hold (and whenever there is no usable table).
    static constexpr std::string_view missingKey = "!!MISSING KEY!!";

    // Reads and indexes the whole file. False when the file cannot be read or is damaged: each
    // row that cannot be read is logged with the file's name, its row and its line, and the rows
    // around it that can be read stay usable.
    bool load(PHYSFS_File* file, std::string_view name);
    // Same, from bytes in memory (the table keeps its own copy).
    bool loadFromBytes(std::string_view bytes, std::string_view name = "table");

    // The key's text in the current language.
    std::string_view get(std::string_view key) const;
    // The key's text in the given language; missingKey when the key is absent or the language
    // is not one of the table's.
    std::string_view lookup(std::uint32_t language, std::string_view key) const;
    std::string_view lookup(std::string_view key, std::uint32_t language) const {
        return lookup(language, key);
    }

    // The same look-ups for code that may hold no table (a missing file gives none).
    static std::string_view getOrMissing(const L10N* table, std::string_view key);
    static std::string_view lookupOrMissing(const L10N* table, std::uint32_t language,
                                            std::string_view key);

    // Number of language columns.
    std::uint32_t languageCount() const { return static_cast<std::uint32_t>(languageNames.size()); }
    // Index of the first language whose name equals name exactly (case-sensitive).
    std::optional<std::uint32_t> findLanguage(std::string_view name) const;
    // Name (code) of the current language; empty when the table has none.
    std::string_view currentLanguageName() const;

    // Reads the next cell starting at cursor and moves the cursor past its separator (a comma,
    // or the carriage return or line feed ending the row). At the end of the text the cell runs
    // to end and the cursor stops at end. Quotes around a cell are dropped; doubled quotes inside
    // stay doubled in the view (the table's texts have them as one quote), as does a closing
    // quote with text after it (the table drops it); a quote inside a cell that does not start
    // with one is a plain character.
    static std::string_view readCsvField(const char*& cursor, const char* end);

    std::uint32_t currentLanguage = 0;
    // The whole file plus a closing NUL, each quoted text's doubled quotes made one in place;
    // every view points into it.
    std::vector<char> text;
    std::vector<std::string_view> languageNames;
    std::vector<bool> languageFlags;
    std::vector<Entry> entries; // sorted by key (bytewise)

private:
    bool parse(std::string_view name);
    void clear();
};

// Content loader: an empty table filled from the CSV file. A damaged or unreadable file still
// gives a table (holding the rows read before the damage, possibly none).
template <>
std::unique_ptr<L10N> qel::loadAsset<L10N>(qel::ContentManager& manager, const std::string& path,
                                           PHYSFS_File* file);
