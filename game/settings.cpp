#include "game/settings.h"

#include "engine/audio.h"
#include "engine/file_io.h"
#include "engine/file_writer.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/text_lines.h"
#include "engine/volume.h"
#include "game/l10n.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct Number {
    int value;
    bool wellFormed; // a sign at most, then digits and nothing else
};

// atoi semantics (optional sign, then digits; anything else ends the number, nothing gives 0),
// saturating instead of overflowing.
Number parseNumber(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    const std::size_t digits = at;
    long long value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at++] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return {static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)),
            at > digits && at == text.size()};
}

std::string rangeText(const SettingRange& range) {
    return std::to_string(range.minimum) + " to " + std::to_string(range.maximum);
}

bool inRange(int value, const SettingRange& range) {
    return value >= range.minimum && value <= range.maximum;
}

// Why numbers read are not taken as written, as a log line says it ("is not a whole number",
// "is out of range (50 to 150)", or both); empty when they are.
std::string numbersReason(bool wellFormed, std::string_view numbers, bool fit,
                          std::string_view range) {
    std::string reason;
    if (!wellFormed)
        reason = "is not " + std::string(numbers);
    if (!fit)
        reason +=
            (wellFormed ? "is out of range (" : " and out of range (") + std::string(range) + ")";
    return reason;
}

// Why bytes cannot be a settings file's text, as the words of a log line; null when they can
// be (ASCII-compatible text: UTF-8, Latin-1). A UTF-16 byte-order mark, or a NUL (UTF-16 or
// UTF-32 text without its mark, a binary file), means the file is something else: reading it
// as settings would only lose what the player wrote. Other control bytes are the business of
// the lines that hold them.
const char* whyNotText(std::string_view bytes) {
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")
        return "is UTF-16 text (it starts with a UTF-16 byte-order mark), which the game does not "
               "read";
    if (bytes.find('\0') != std::string_view::npos)
        return "holds NUL bytes: it is not plain text (UTF-16 without a byte-order mark, or "
               "binary)";
    return nullptr;
}

// The first control byte of a line that no text holds (blanks apart), or 0 when none.
unsigned char strayControlByte(std::string_view line) {
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\v' && byte != '\f')
            return byte;
    }
    return 0;
}

bool isWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The spaces other than ASCII's that editors and keyboards put between words: no-break (as
// editors put one), figure, narrow no-break (French typography) and ideographic (a Japanese or
// Chinese input method's space bar), in UTF-8.
constexpr std::string_view kUnicodeSpaces[] = {"\xC2\xA0", "\xE2\x80\x87", "\xE2\x80\xAF",
                                               "\xE3\x80\x80"};
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The length of the blank that text starts with: ASCII white space, one of kUnicodeSpaces, or
// the Latin-1 no-break space (the byte A0 standing alone); 0 when none.
std::size_t whiteSpaceLength(std::string_view text) {
    if (text.empty())
        return 0;
    if (isWhiteSpace(text[0]) || static_cast<unsigned char>(text[0]) == 0xA0)
        return 1;
    for (const std::string_view space : kUnicodeSpaces)
        if (text.starts_with(space))
            return space.size();
    return 0;
}

// The length of the blanks that text starts with.
std::size_t blanksLength(std::string_view text) {
    std::size_t at = 0;
    while (const std::size_t space = whiteSpaceLength(text.substr(at)))
        at += space;
    return at;
}

// text without the blanks it ends with (those of more than one byte whole).
std::string_view withoutTrailingBlanks(std::string_view text) {
    for (;;) {
        if (!text.empty() && isWhiteSpace(text.back())) {
            text.remove_suffix(1);
            continue;
        }
        const auto space = std::find_if(std::begin(kUnicodeSpaces), std::end(kUnicodeSpaces),
                                        [&](std::string_view s) { return text.ends_with(s); });
        if (space == std::end(kUnicodeSpaces))
            return text;
        text.remove_suffix(space->size());
    }
}

// The length of the UTF-8 character that text (not empty) starts with, 1 for a byte that starts
// none (ASCII, Latin-1): an A0 inside a UTF-8 letter is no space.
std::size_t characterLength(std::string_view text) {
    const auto c = static_cast<unsigned char>(text[0]);
    const std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                               : c >= 0xE0 && c <= 0xEF ? 3
                               : c >= 0xF0 && c <= 0xF4 ? 4
                                                        : 1;
    if (length > text.size())
        return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 1;
    return length;
}

// Text as a log line shows it: printable ASCII as it is, any other byte as \xHH, at most 24
// bytes of it so that the line keeps room for what follows.
std::string shown(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size() && i < 24; ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        }
    }
    if (value.size() > 24)
        out += "...";
    return out;
}

const char* onOff(bool value) {
    return value ? "on" : "off";
}

const char* fileName(SettingsFile file) {
    return file == SettingsFile::Graphics ? "graphics" : "options";
}

const SettingKey* findKey(std::string_view name) {
    for (const SettingKey& key : kSettingKeys)
        if (equalsIgnoreCase(name, key.name))
            return &key;
    return nullptr;
}

// The record of the player whose options the files hold.
PlayerInput& optionsPlayer() {
    return Input::instance().players[currentPlayer < Input::kPlayers ? currentPlayer : 0];
}

// A line the writer adds is at most this long (without its line end), as the game's lines
// always were: a language name past it is cut.
constexpr std::size_t kMaxLine = 254;

} // namespace

Settings* Settings::instance() {
    static Settings* settings = new Settings();
    return settings;
}

// ---------------------------------------------------------------------------------------------
// The values of the keys

std::optional<int> Settings::valueOf(SettingId id) const {
    const PlayerInput& player = optionsPlayer();
    switch (id) {
    case SettingId::Vsync:
        return vsync;
    case SettingId::WindowMode:
        return window_mode;
    case SettingId::StretchMode:
        return stretch_mode;
    case SettingId::OverscanScale:
        return overscan_scale;
    case SettingId::MasterVolume:
        return audio ? std::optional(volumePercent(audio->masterVolume)) : std::nullopt;
    case SettingId::MusicVolume:
        return audio ? std::optional(volumePercent(audio->musicVolume)) : std::nullopt;
    case SettingId::SoundVolume:
        return audio ? std::optional(volumePercent(audio->soundVolume)) : std::nullopt;
    case SettingId::PlayMusicInBackground:
        return play_music_in_background;
    case SettingId::ShowHud:
        return show_hud;
    case SettingId::ShowTimer:
        return show_timer;
    case SettingId::ShowTutorials:
        return show_tutorials;
    case SettingId::HealthNumbers:
        return health_numbers;
    case SettingId::Skin:
        return skin;
    case SettingId::AssistInvincibility:
        return assist_invincibility;
    case SettingId::AssistInfiniteAmmo:
        return assist_infinite_ammo;
    case SettingId::AssistDoubleJump:
        return assist_double_jump;
    case SettingId::AssistRespawn:
        return assist_respawn;
    case SettingId::AssistGameSpeed:
        return assist_game_speed;
    case SettingId::ButtonLayout:
        return player.buttonLayout;
    case SettingId::SwapConfirmCancel:
        return player.swapConfirmCancel;
    case SettingId::ControllerInit:
        return controller_init;
    case SettingId::ControlsStick:
        return player.stickMode;
    default:
        return std::nullopt;
    }
}

void Settings::setValue(SettingId id, int value) {
    PlayerInput& player = optionsPlayer();
    switch (id) {
    case SettingId::Vsync:
        vsync = value != 0;
        break;
    case SettingId::WindowMode:
        window_mode = value;
        break;
    case SettingId::StretchMode:
        stretch_mode = value;
        break;
    case SettingId::OverscanScale:
        overscan_scale = value;
        break;
    case SettingId::MasterVolume:
        if (audio)
            audio->setMasterVolume(volumeFromPercent(value));
        break;
    case SettingId::MusicVolume:
        if (audio)
            audio->setMusicVolume(volumeFromPercent(value));
        break;
    case SettingId::SoundVolume:
        if (audio)
            audio->setSoundVolume(volumeFromPercent(value));
        break;
    case SettingId::PlayMusicInBackground:
        play_music_in_background = value != 0;
        break;
    case SettingId::ShowHud:
        show_hud = value != 0;
        break;
    case SettingId::ShowTimer:
        show_timer = value;
        break;
    case SettingId::ShowTutorials:
        show_tutorials = value != 0;
        break;
    case SettingId::HealthNumbers:
        health_numbers = value != 0;
        break;
    case SettingId::Skin:
        skin = value;
        break;
    case SettingId::AssistInvincibility:
        assist_invincibility = value != 0;
        break;
    case SettingId::AssistInfiniteAmmo:
        assist_infinite_ammo = value != 0;
        break;
    case SettingId::AssistDoubleJump:
        assist_double_jump = value != 0;
        break;
    case SettingId::AssistRespawn:
        assist_respawn = value != 0;
        break;
    case SettingId::AssistGameSpeed:
        assist_game_speed = value;
        break;
    case SettingId::ButtonLayout:
        player.buttonLayout = static_cast<std::uint8_t>(value);
        break;
    case SettingId::SwapConfirmCancel:
        player.swapConfirmCancel = value != 0;
        break;
    case SettingId::ControllerInit:
        controller_init = value != 0;
        break;
    case SettingId::ControlsStick:
        player.stickMode = static_cast<std::uint8_t>(value);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Reading

bool Settings::readToken(std::string_view& line) {
    std::size_t at = blanksLength(line);
    if (at == line.size()) {
        // Nothing but blanks was left: an empty value, never the previous token again.
        line = {};
        token[0] = '\0';
        return false;
    }
    std::size_t length = 0;
    bool cut = false;
    std::size_t stop = line.size();
    while (at < line.size()) {
        const std::string_view rest = line.substr(at);
        if (rest[0] == ':') {
            stop = at++;
            break;
        }
        if (const std::size_t space = whiteSpaceLength(rest)) {
            stop = at;
            at += space;
            break;
        }
        // A character whole or not at all; the rest of an overlong token is consumed, not kept.
        const std::size_t character = characterLength(rest);
        cut = cut || length + character > sizeof token - 1;
        if (!cut) {
            rest.copy(token + length, character);
            length += character;
        }
        at += character;
    }
    token[length] = '\0';
    tokenEnd_ = line.data() + std::min(stop, at);
    line.remove_prefix(at);
    if (cut)
        Log::instance()->write("Settings: a token longer than %zu characters was cut short\n",
                               sizeof token - 1);
    return true;
}

bool Settings::readKey(std::string_view& line) {
    const std::string_view before = line;
    readToken(line);
    const std::size_t stop = static_cast<std::size_t>(tokenEnd_ - before.data());
    if (stop < before.size() && before[stop] == ':')
        return true;
    // A blank before the colon ("key : value", as French typography puts a narrow one).
    const std::string_view rest = line.substr(blanksLength(line));
    if (rest.empty() || rest[0] != ':')
        return false;
    line = rest.substr(1);
    return true;
}

void Settings::note(std::string reason, std::string used) {
    misread_.any = true;
    misread_.reason = std::move(reason);
    misread_.used = std::move(used);
}

bool Settings::readOnOff(std::string_view& line, bool fallback) {
    readToken(line);
    if (equalsIgnoreCase(token, "on"))
        return true;
    if (equalsIgnoreCase(token, "off"))
        return false;
    notUnderstood(token, onOff(fallback));
    return fallback;
}

void Settings::notUnderstood(std::string_view, std::string_view fallback) {
    note("is not understood", "its default, " + std::string(fallback) + ",");
}

void Settings::readBinding(std::string_view& line, int action) {
    Number read[4];
    bool wellFormed = true;
    for (Number& n : read) {
        readToken(line);
        n = parseNumber(token);
        wellFormed = wellFormed && n.wellFormed;
    }
    if (action < 0 || action >= PlayerInput::kActions)
        return;

    // The poll indexes buttons, axes and the key state with these; a damaged or edited file
    // must not put anything out of range there.
    const PadBinding padDefault = Input::defaultPadBinding(action);
    const KeyBinding keyDefault = Input::defaultKeyBinding(action);
    const SettingRange ranges[4] = {
        {-1, 16}, {-1, PlayerInput::kAxes - 1}, {-1, 1}, {0, Input::kKeys - 1}};
    const int defaults[4] = {padDefault.button, padDefault.axis, padDefault.direction,
                             keyDefault.scancode};
    int used[4];
    bool replaced = false;
    for (int i = 0; i < 4; ++i) {
        const bool kept = inRange(read[i].value, ranges[i]);
        used[i] = kept ? read[i].value : defaults[i];
        replaced = replaced || !kept;
    }
    if (!wellFormed || replaced) {
        std::string usedText;
        std::string rangesText; // button, axis, direction and key, as the values stand
        for (int i = 0; i < 4; ++i) {
            usedText += (i ? " " : "") + std::to_string(used[i]);
            rangesText += (i ? ", " : "") + rangeText(ranges[i]);
        }
        note(numbersReason(wellFormed, "four whole numbers", !replaced, rangesText), usedText);
    }

    PlayerInput& player = optionsPlayer();
    player.padBindings[action] = PadBinding{used[0], used[1], static_cast<std::int8_t>(used[2])};
    player.keyBindings[action].scancode = used[3];
}

void Settings::readValue(const SettingKey& key, std::string_view& line) {
    switch (key.type) {
    case SettingType::OnOff:
        setValue(key.id, readOnOff(line, key.fallback != 0));
        return;
    case SettingType::Choice: {
        readToken(line);
        const auto word = std::find_if(key.words.begin(), key.words.end(), [&](std::string_view w) {
            return equalsIgnoreCase(token, w);
        });
        if (word != key.words.end()) {
            setValue(key.id, static_cast<int>(word - key.words.begin()));
        } else {
            setValue(key.id, key.fallback);
            notUnderstood(token, key.words[static_cast<std::size_t>(key.fallback)]);
        }
        return;
    }
    case SettingType::Language:
        readToken(line);
        if (l10n) {
            const std::optional<std::uint32_t> language = l10n->findLanguage(token);
            // The first language is the default.
            l10n->currentLanguage = language.value_or(0);
            if (!language)
                notUnderstood(token, l10n->languageCount() > 0 ? l10n->languageNames[0]
                                                               : std::string_view("none"));
        }
        return;
    case SettingType::Number: {
        readToken(line);
        if (!valueOf(key.id))
            return; // its owner is not attached: read, not used
        const Number read = parseNumber(token);
        int used = std::clamp(read.value, key.range.minimum, key.range.maximum);
        std::string reason = numbersReason(read.wellFormed, "a whole number", used == read.value,
                                           rangeText(key.range));
        if (key.id == SettingId::Skin) {
            // A locked skin falls back to the default one.
            const bool completed = progress.has(ProgressFlag::GameCompleted);
            const bool unlocked =
                used == 0 || (completed && progress.has(used == 1 ? ProgressFlag::ClassicSkin
                                                                  : ProgressFlag::WesternSkin));
            if (!unlocked) {
                used = key.fallback;
                reason += (reason.empty() ? "" : " and ") + std::string("names a locked skin");
            }
        }
        if (!reason.empty())
            note(reason, std::to_string(used));
        setValue(key.id, used);
        return;
    }
    case SettingType::Size: {
        Number read[2];
        for (Number& n : read) {
            readToken(line);
            n = parseNumber(token);
        }
        const bool wellFormed = read[0].wellFormed && read[1].wellFormed;
        // A size no window can have (a file cut short, an edit gone wrong) must never block a
        // start: the default is used, and written back at the next save.
        const bool fits =
            inRange(read[0].value, key.range) && inRange(read[1].value, key.heightRange);
        window_size[0] = fits ? read[0].value : key.fallback;
        window_size[1] = fits ? read[1].value : key.heightFallback;
        const std::string reason = numbersReason(wellFormed, "two whole numbers", fits,
                                                 "width " + rangeText(key.range) + ", height " +
                                                     rangeText(key.heightRange));
        if (!reason.empty())
            note(reason, fits
                             ? std::to_string(window_size[0]) + " " + std::to_string(window_size[1])
                             : "its default, " + std::to_string(window_size[0]) + " " +
                                   std::to_string(window_size[1]) + ",");
        return;
    }
    case SettingType::Binding:
        readBinding(line, key.action);
        return;
    case SettingType::Unused:
        readToken(line);
        return;
    }
}

bool Settings::load(SettingsFile kind) {
    const char* const name = fileName(kind);
    // A save still queued must land before the file is read back.
    qel::flushFileWrites();
    FileState& state = files_[static_cast<int>(kind)];
    state = FileState();
    // A file that is there but cannot be opened is no missing one: it is left for the player to
    // mend, and the session runs on the defaults without writing it.
    const auto notOpened = [&](const std::string& why) {
        state.keep = true;
        Log::instance()->write("Settings: \"%s\" cannot be opened (%s); the defaults are used and "
                               "the file is left as it is\n",
                               name, why.c_str());
        return false;
    };
    // A folder of that name in the write directory, not one the content tree may hold.
    PHYSFS_Stat stat;
    const char* realDir = PHYSFS_getRealDir(name);
    const char* writeDir = PHYSFS_getWriteDir();
    if (realDir && writeDir && std::string_view(realDir) == writeDir && PHYSFS_stat(name, &stat) &&
        stat.filetype == PHYSFS_FILETYPE_DIRECTORY)
        return notOpened("it is a folder");
    PHYSFS_File* file = PHYSFS_openRead(name);
    if (!file) {
        const std::string why =
            qel::whyUnreadable(name, PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
        return why.empty() ? false : notOpened(why);
    }
    // A file the game does not read gives the defaults, and is left for the player to mend
    // rather than replaced at the next save.
    const auto leave = [&](const std::string& why) {
        state = FileState();
        state.keep = true;
        Log::instance()->write("Settings: \"%s\" %s; the defaults are used and the file is left "
                               "as it is\n",
                               name, why.c_str());
        PHYSFS_close(file);
        return false;
    };
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    if (length < 0)
        return leave("is not a settings file (its length is unknown)");
    // Past kMaxFileBytes only white space may follow (an editor's blank tail), looked at a
    // piece at a time once the text is known to be text; the text is what comes before it.
    const PHYSFS_sint64 kept = std::min<PHYSFS_sint64>(length, kMaxFileBytes);
    std::string& bytes = state.text;
    bytes.assign(static_cast<std::size_t>(kept), '\0');
    if (PHYSFS_readBytes(file, bytes.data(), static_cast<PHYSFS_uint64>(kept)) != kept)
        return leave(std::string("could not be read (") +
                     PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()) + ")");
    if (const char* why = whyNotText(bytes))
        return leave(why);
    if (length > kept) {
        std::string tail(64 * 1024, '\0');
        for (PHYSFS_sint64 got = 0; (got = PHYSFS_readBytes(file, tail.data(), tail.size())) > 0;) {
            if (!std::all_of(tail.begin(), tail.begin() + got, isWhiteSpace))
                return leave("is not a settings file (" + std::to_string(length) +
                             " bytes, with more than white space past the first " +
                             std::to_string(kMaxFileBytes) + ")");
        }
    }
    PHYSFS_close(file);
    state.read = true;

    const char* const base = bytes.data();
    const auto offset = [base](const char* p) { return static_cast<std::size_t>(p - base); };
    std::string_view text = bytes;
    for (int number = 1; !text.empty(); ++number) {
        std::string_view line = qel::takeLine(text);
        const std::size_t lineEnd = offset(line.data() + line.size());
        if (state.lineEnd.empty())
            state.lineEnd = bytes.substr(lineEnd, offset(text.data()) - lineEnd);
        if (const unsigned char byte = strayControlByte(line)) {
            Log::instance()->write("Settings: \"%s\" line %d holds the control byte 0x%02X; "
                                   "that line is skipped\n",
                                   name, number, byte);
            continue;
        }
        // Blanks, and a byte-order mark as editors write one before a text (also where two
        // files were joined), are no part of the key.
        for (;;) {
            line.remove_prefix(blanksLength(line));
            if (!line.starts_with(kByteOrderMark))
                break;
            line.remove_prefix(kByteOrderMark.size());
        }
        if (line.empty() || line[0] == '#')
            continue;
        const std::string_view keyText = line;
        const bool colon = readKey(line);
        const SettingKey* key = findKey(token);
        if (!key || key->file != kind) {
            // Shown as written up to its colon, a blank inside it included.
            const std::size_t colon = keyText.find(':');
            const std::string shownKey = shown(
                colon == std::string_view::npos ? std::string_view(token)
                                                : withoutTrailingBlanks(keyText.substr(0, colon)));
            if (key)
                Log::instance()->write("Settings: \"%s\" line %d: the key \"%s\" belongs in "
                                       "\"%s\"; the line is passed over and kept as it is\n",
                                       name, number, shownKey.c_str(), fileName(key->file));
            else
                Log::instance()->write("Settings: \"%s\" line %d: the key \"%s\" is unknown; the "
                                       "line is passed over and kept as it is\n",
                                       name, number, shownKey.c_str());
            continue;
        }
        const std::string keyName = token; // the value reads overwrite token
        const std::size_t blanks = blanksLength(line);
        line.remove_prefix(blanks);
        const std::size_t valueBegin = offset(line.data());
        tokenEnd_ = line.data();
        misread_ = Misread();
        readValue(*key, line);
        const std::size_t valueEnd = std::max(valueBegin, offset(tokenEnd_));
        if (key->type != SettingType::Unused)
            state.values.push_back({key->id, valueBegin, valueEnd,
                                    blanks > 0 ? ""
                                    : colon    ? " "
                                               : ": "});
        if (misread_.any) {
            const std::string read = shown(bytes.substr(valueBegin, valueEnd - valueBegin));
            Log::instance()->write("Settings: \"%s\" line %d: the value \"%s\" of \"%s\" %s; %s "
                                   "is used and replaces it at the next save\n",
                                   name, number, read.c_str(), keyName.c_str(),
                                   misread_.reason.c_str(), misread_.used.c_str());
        }
    }
    return true;
}

bool Settings::loadGraphics() {
    return load(SettingsFile::Graphics);
}

bool Settings::loadOptions() {
    optionsLoaded = true;
    return load(SettingsFile::Options);
}

// ---------------------------------------------------------------------------------------------
// Writing

bool Settings::valueText(const SettingKey& key, std::string& out) const {
    switch (key.type) {
    case SettingType::OnOff:
    case SettingType::Number:
    case SettingType::Choice: {
        const std::optional<int> value = valueOf(key.id);
        if (!value)
            return false;
        if (key.type == SettingType::OnOff) {
            out = onOff(*value != 0);
        } else if (key.type == SettingType::Number) {
            out = std::to_string(*value);
        } else {
            // A value no word names has no line.
            if (*value < 0 || static_cast<std::size_t>(*value) >= key.words.size())
                return false;
            out = key.words[static_cast<std::size_t>(*value)];
        }
        break;
    }
    case SettingType::Size:
        out = std::to_string(window_size[0]) + " " + std::to_string(window_size[1]);
        break;
    case SettingType::Language:
        if (!l10n || l10n->currentLanguage >= l10n->languageNames.size())
            return false;
        out = l10n->languageNames[l10n->currentLanguage];
        break;
    case SettingType::Binding: {
        const PlayerInput& player = optionsPlayer();
        const PadBinding& pad = player.padBindings[key.action];
        out = std::to_string(pad.button) + " " + std::to_string(pad.axis) + " " +
              std::to_string(pad.direction) + " " +
              std::to_string(player.keyBindings[key.action].scancode);
        break;
    }
    case SettingType::Unused:
        return false;
    }
    // The line, "key: value", stays within kMaxLine.
    out.resize(std::min(out.size(), kMaxLine - std::min(kMaxLine, key.name.size() + 2)));
    return true;
}

std::string Settings::fileText(SettingsFile file) const {
    const FileState& state = files_[static_cast<int>(file)];
    std::string out;
    bool written[static_cast<std::size_t>(SettingId::Count)] = {};
    std::string value;
    if (state.read) {
        std::size_t at = 0;
        for (const ValueSpan& span : state.values) {
            // A key whose owner is not attached keeps its value as it was.
            if (!valueText(settingKey(span.key), value))
                continue;
            out.append(state.text, at, span.begin - at);
            // A key that had no value gets what a value needs before it.
            if (span.begin == span.end)
                out += span.lead;
            out += value;
            at = span.end;
            written[static_cast<std::size_t>(span.key)] = true;
        }
        out.append(state.text, at);
    }
    const std::string_view lineEnd =
        state.lineEnd.empty() ? std::string_view("\n") : std::string_view(state.lineEnd);
    std::string added;
    for (const SettingKey& key : kSettingKeys) {
        if (key.file != file || written[static_cast<std::size_t>(key.id)] || !valueText(key, value))
            continue;
        // The default skin has no line of its own.
        if (key.id == SettingId::Skin && skin == 0)
            continue;
        added.append(key.name).append(": ").append(value).append(lineEnd);
    }
    if (added.empty())
        return out;
    // A file read up to the most the reader takes ends in blank lines: they make room for the
    // keys added, so that the next load reads it whole.
    if (out.size() + added.size() > static_cast<std::size_t>(kMaxFileBytes)) {
        while (!out.empty() && isWhiteSpace(out.back()))
            out.pop_back();
    }
    if (!out.empty() && out.back() != '\n' && out.back() != '\r')
        out += lineEnd;
    return out + added;
}

void Settings::save() {
    // Each file is built whole in memory and replaces the old one in one step, so a failed
    // write leaves the previous file as it was. A failure of one file does not stop the other.
    // The writer thread does the disk work: a skin picked up in play never stalls a frame.
    // A file the last load could not open or read as text is left as it is.
    for (const SettingsFile file : {SettingsFile::Graphics, SettingsFile::Options}) {
        if (files_[static_cast<int>(file)].keep)
            continue;
        const std::string text = fileText(file);
        qel::queueFileWrite(fileName(file), {text.begin(), text.end()});
    }
}

// ---------------------------------------------------------------------------------------------
// Progress record

void Settings::loadProgress() {
    qel::flushFileWrites();
    PHYSFS_File* file = PHYSFS_openRead("misc");
    if (!file) {
        progress.clear();
        return;
    }
    // A short file leaves the remaining bytes zero; the check byte then decides.
    ProgressRecord read;
    const PHYSFS_sint64 got = PHYSFS_readBytes(file, read.bytes, sizeof read.bytes);
    PHYSFS_close(file);
    if (got < 0 || !read.checkValid()) {
        Log::instance()->write("Progress record \"misc\" is damaged; it is ignored\n");
        progress.clear();
        return;
    }
    progress = read;
}

void Settings::saveProgress() {
    progress.seal();
    // A queued older record must not land after this one.
    qel::flushFileWrites();
    qel::writeFileAtomic("misc", progress.bytes, sizeof progress.bytes);
}

void Settings::saveProgressInBackground() {
    progress.seal();
    qel::queueFileWrite("misc", {progress.bytes, progress.bytes + sizeof progress.bytes});
}
