// Text table: assets/l10n/languages.txt lists the languages (code and flag, in column order) and
// assets/l10n/<code>.txt holds that language's "KEY = TEXT" lines. The step checks that every
// language has the same keys and writes "L10N - QORVA.csv": a row of language codes, a row of
// flags, then one row per key (key, an empty cell, one text per language), rows ending in CR LF
// and cells quoted when they hold a comma or a line break.
#include "generator.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Language {
    std::string code;
    std::string flag;
};

struct TextFile {
    std::vector<std::string> order;           // keys in file order
    std::map<std::string, std::string> texts; // key -> text with escapes resolved
};

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

bool isKey(const std::string& key) {
    if (key.empty())
        return false;
    for (char c : key) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

bool isCode(const std::string& code) {
    if (code.empty())
        return false;
    for (char c : code) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-'))
            return false;
    }
    return true;
}

// True when the bytes are well-formed UTF-8 (the game's font decoder expects it).
bool isUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        std::uint32_t min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
        } else {
            return false;
        }
        if (i + extra >= s.size())
            return false;
        std::uint32_t cp = c & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool readLanguages(const contentgen::Context& ctx, std::vector<Language>& languages) {
    std::string text;
    if (!contentgen::readSource(ctx.assets / "l10n" / "languages.txt", text))
        return false;
    int number = 0;
    for (const std::string& raw : splitLines(text)) {
        ++number;
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        Language language;
        std::string rest;
        if (!(words >> language.code >> language.flag) || (words >> rest) ||
            !isCode(language.code) || !isCode(language.flag)) {
            contentgen::fail("l10n/languages.txt:" + std::to_string(number) +
                             ": expected a language code and a flag");
            return false;
        }
        for (const Language& other : languages) {
            if (other.code == language.code) {
                contentgen::fail("l10n/languages.txt: language " + language.code + " twice");
                return false;
            }
        }
        languages.push_back(language);
    }
    if (languages.empty()) {
        contentgen::fail("l10n/languages.txt: no languages");
        return false;
    }
    return true;
}

bool readTexts(const contentgen::Context& ctx, const std::string& code, TextFile& file) {
    const std::string name = "l10n/" + code + ".txt";
    std::string text;
    if (!contentgen::readSource(ctx.assets / "l10n" / (code + ".txt"), text))
        return false;
    bool ok = true;
    int number = 0;
    for (const std::string& raw : splitLines(text)) {
        ++number;
        const std::string where = name + ":" + std::to_string(number) + ": ";
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            contentgen::fail(where + "expected KEY = TEXT");
            ok = false;
            continue;
        }
        const std::string key = trim(line.substr(0, equals));
        const std::string source = trim(line.substr(equals + 1));
        if (!isKey(key)) {
            contentgen::fail(where + "a key is made of A-Z, 0-9 and _");
            ok = false;
            continue;
        }
        std::string value;
        bool lineOk = true;
        for (std::size_t i = 0; i < source.size(); ++i) {
            const char c = source[i];
            if (c == '\\') {
                const char next = i + 1 < source.size() ? source[i + 1] : '\0';
                if (next == 'n')
                    value += '\n';
                else if (next == '\\')
                    value += '\\';
                else
                    lineOk = false;
                ++i;
            } else if (c == '"' || c == '[' || c == '\t') {
                // cell() does not double a quote as its cell would need, and the text drawer
                // reads "[" as the start of a colour code: neither is written as plain text.
                lineOk = false;
            } else {
                value += c;
            }
        }
        if (!lineOk || value.empty() || !isUtf8(value)) {
            contentgen::fail(where + key +
                             ": texts are non-empty UTF-8 without quotes, brackets, tabs or "
                             "escapes other than \\n and \\\\");
            ok = false;
            continue;
        }
        if (!file.texts.emplace(key, value).second) {
            contentgen::fail(where + key + " is given twice");
            ok = false;
            continue;
        }
        file.order.push_back(key);
    }
    return ok;
}

// A cell as the game's reader takes it back: quoted when it holds a separator or a line break.
std::string cell(const std::string& text) {
    if (text.find_first_of(",\r\n\"") == std::string::npos)
        return text;
    return "\"" + text + "\"";
}

bool generateL10n(const contentgen::Context& ctx) {
    std::vector<Language> languages;
    if (!readLanguages(ctx, languages))
        return false;
    std::vector<TextFile> files(languages.size());
    bool ok = true;
    for (std::size_t i = 0; i < languages.size(); ++i)
        ok = readTexts(ctx, languages[i].code, files[i]) && ok;
    if (!ok)
        return false;

    // Every language holds exactly the keys of the first one.
    const TextFile& reference = files[0];
    for (std::size_t i = 1; i < files.size(); ++i) {
        for (const std::string& key : reference.order) {
            if (!files[i].texts.count(key)) {
                contentgen::fail("l10n/" + languages[i].code + ".txt: missing " + key);
                ok = false;
            }
        }
        for (const std::string& key : files[i].order) {
            if (!reference.texts.count(key)) {
                contentgen::fail("l10n/" + languages[i].code + ".txt: " + key + " is not in " +
                                 languages[0].code + ".txt");
                ok = false;
            }
        }
    }
    if (!ok)
        return false;

    // Cells are appended one piece at a time: GCC 12 at -O3 reports a false overlap in
    // "," + cell(...), and the appends build no temporary string either.
    std::string csv = "KEY,NOTE";
    for (const Language& language : languages) {
        csv += ',';
        csv += cell(language.code);
    }
    csv += "\r\n,";
    for (const Language& language : languages) {
        csv += ',';
        csv += cell(language.flag);
    }
    csv += "\r\n";
    for (const std::string& key : reference.order) {
        csv += key;
        csv += ',';
        for (const TextFile& file : files) {
            csv += ',';
            csv += cell(file.texts.at(key));
        }
        csv += "\r\n";
    }
    return contentgen::writeOutput(ctx, "L10N - QORVA.csv", csv);
}

contentgen::StepRegistration reg("l10n", contentgen::OrderText, generateL10n);

} // namespace
