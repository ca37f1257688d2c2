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
#include <cstdarg>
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

// atoi semantics (optional sign, then digits; anything else ends the number, nothing gives 0),
// saturating instead of overflowing.
int parseInt(const char* text) {
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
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

// The length of the white space that text starts with: an ASCII blank, or a no-break space as
// editors put one (U+00A0 in UTF-8, or the Latin-1 byte A0 standing alone); 0 when none.
std::size_t whiteSpaceLength(std::string_view text) {
    if (text.empty())
        return 0;
    const auto c = static_cast<unsigned char>(text[0]);
    if (isWhiteSpace(text[0]) || c == 0xA0)
        return 1;
    return c == 0xC2 && text.size() > 1 && static_cast<unsigned char>(text[1]) == 0xA0 ? 2 : 0;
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

// A value as a log line shows it: printable ASCII as it is, any other byte as \xHH, at most 24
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

// The defaults of every setting the files hold.
const Settings& defaults() {
    static const Settings settings{};
    return settings;
}

const char* onOff(bool value) {
    return value ? "on" : "off";
}

// The record of the player whose options the files hold.
PlayerInput& optionsPlayer() {
    return Input::instance().players[currentPlayer < Input::kPlayers ? currentPlayer : 0];
}

struct BindingKey {
    const char* key;
    int action;
};

// In the order the writer puts them.
constexpr BindingKey kBindingKeys[] = {
    {"controls_up", 1},   {"controls_down", 2},   {"controls_left", 4},  {"controls_right", 3},
    {"controls_jump", 5}, {"controls_attack", 6}, {"controls_shoot", 7}, {"controls_pause", 15},
};

enum class Volume { Master, Music, Sound };

struct VolumeKey {
    const char* key;
    Volume volume;
};

constexpr VolumeKey kVolumeKeys[] = {
    {"master_volume", Volume::Master},
    {"music_volume", Volume::Music},
    {"sound_volume", Volume::Sound},
};

float volumeOf(const AudioSystem& audio, Volume which) {
    switch (which) {
    case Volume::Master:
        return audio.masterVolume;
    case Volume::Music:
        return audio.musicVolume;
    case Volume::Sound:
        return audio.soundVolume;
    }
    return 0.0f;
}

// value is the file's percentage.
void setVolumeOf(AudioSystem& audio, Volume which, int value) {
    const float volume = volumeFromPercent(value);
    switch (which) {
    case Volume::Master:
        audio.setMasterVolume(volume);
        break;
    case Volume::Music:
        audio.setMusicVolume(volume);
        break;
    case Volume::Sound:
        audio.setSoundVolume(volume);
        break;
    }
}

} // namespace

Settings* Settings::instance() {
    static Settings* settings = new Settings();
    return settings;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool Settings::readToken(std::string_view& line) {
    std::size_t at = 0;
    while (const std::size_t space = whiteSpaceLength(line.substr(at)))
        at += space;
    if (at == line.size()) {
        // Nothing but blanks was left: an empty value, never the previous token again.
        line = {};
        token[0] = '\0';
        return false;
    }
    std::size_t length = 0;
    bool cut = false;
    while (at < line.size()) {
        const std::string_view rest = line.substr(at);
        if (rest[0] == ':') {
            ++at;
            break;
        }
        if (const std::size_t space = whiteSpaceLength(rest)) {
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
    line.remove_prefix(at);
    if (cut)
        Log::instance()->write("Settings: a token longer than %zu characters was cut short\n",
                               sizeof token - 1);
    return true;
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

void Settings::notUnderstood(std::string_view value, std::string_view fallback) {
    misread_.any = true;
    misread_.word = true;
    misread_.value = shown(value);
    misread_.fallback = fallback;
}

int Settings::readInt(std::string_view& line) {
    readToken(line);
    return parseInt(token);
}

void Settings::readBinding(std::string_view& line, int action) {
    int button = readInt(line);
    int axis = readInt(line);
    int direction = readInt(line);
    int scancode = readInt(line);
    if (action < 0 || action >= PlayerInput::kActions)
        return;

    // The poll indexes buttons, axes and the key state with these; a damaged or edited file
    // must not put anything out of range there.
    const PadBinding padDefault = Input::defaultPadBinding(action);
    const KeyBinding keyDefault = Input::defaultKeyBinding(action);
    bool replaced = false;
    if (button < -1 || button > 16) {
        button = padDefault.button;
        replaced = true;
    }
    if (axis < -1 || axis >= PlayerInput::kAxes) {
        axis = padDefault.axis;
        replaced = true;
    }
    if (direction < -1 || direction > 1) {
        direction = padDefault.direction;
        replaced = true;
    }
    if (scancode < 0 || scancode >= Input::kKeys) {
        scancode = keyDefault.scancode;
        replaced = true;
    }
    if (replaced)
        Log::instance()->write("Settings: binding of action %d out of range, default used\n",
                               action);

    PlayerInput& player = optionsPlayer();
    player.padBindings[action] = PadBinding{button, axis, static_cast<std::int8_t>(direction)};
    player.keyBindings[action].scancode = scancode;
}

bool Settings::readGraphicsKey(std::string_view& line) {
    const std::string_view key = token;
    if (equalsIgnoreCase(key, "vsync")) {
        vsync = readOnOff(line, defaults().vsync);
    } else if (equalsIgnoreCase(key, "window_mode")) {
        window_mode = std::clamp(readInt(line), 0, 1);
    } else if (equalsIgnoreCase(key, "window_size")) {
        const int width = readInt(line);
        const int height = readInt(line);
        // A size no window can have (a file cut short, an edit gone wrong) must never block a
        // start: the default is used, and written back at the next save.
        if (width < kMinWindowWidth || height < kMinWindowHeight || width > kMaxWindowSide ||
            height > kMaxWindowSide) {
            window_size[0] = kDefaultWindowWidth;
            window_size[1] = kDefaultWindowHeight;
            misread_.any = true;
            misread_.fallback =
                std::to_string(kDefaultWindowWidth) + " " + std::to_string(kDefaultWindowHeight);
        } else {
            window_size[0] = width;
            window_size[1] = height;
        }
    } else if (equalsIgnoreCase(key, "stretch_mode")) {
        stretch_mode = std::clamp(readInt(line), 0, 2);
    } else if (equalsIgnoreCase(key, "overscan_scale")) {
        overscan_scale = std::clamp(readInt(line), 50, 150);
    } else if (equalsIgnoreCase(key, "fixed_timestep")) {
        readToken(line); // accepted for older files, not used
    } else {
        return false;
    }
    return true;
}

bool Settings::readOptionsKey(std::string_view& line) {
    const std::string key = token; // the value reads overwrite token
    const auto is = [&key](const char* name) { return equalsIgnoreCase(key, name); };
    const Settings& preset = defaults();
    static const PlayerInput presetPlayer{};

    for (const VolumeKey& v : kVolumeKeys) {
        if (is(v.key)) {
            const int value = readInt(line);
            if (audio)
                setVolumeOf(*audio, v.volume, value);
            return true;
        }
    }
    for (const BindingKey& b : kBindingKeys) {
        if (is(b.key)) {
            readBinding(line, b.action);
            return true;
        }
    }

    if (is("play_music_in_background")) {
        play_music_in_background = readOnOff(line, preset.play_music_in_background);
    } else if (is("lang")) {
        readToken(line);
        if (l10n) {
            const std::optional<std::uint32_t> language = l10n->findLanguage(token);
            // The first language is the default.
            l10n->currentLanguage = language.value_or(0);
            if (!language)
                notUnderstood(token, l10n->languageCount() > 0 ? l10n->languageNames[0]
                                                               : std::string_view("none"));
        }
    } else if (is("show_hud")) {
        show_hud = readOnOff(line, preset.show_hud);
    } else if (is("show_timer")) {
        static const char* const timerNames[] = {"off", "on", "rta"};
        readToken(line);
        show_timer = -1;
        for (int i = 0; i < 3; ++i)
            if (equalsIgnoreCase(token, timerNames[i]))
                show_timer = i;
        if (show_timer < 0) {
            show_timer = preset.show_timer;
            notUnderstood(token, timerNames[preset.show_timer]);
        }
    } else if (is("show_tutorials")) {
        show_tutorials = readOnOff(line, preset.show_tutorials);
    } else if (is("health_numbers")) {
        health_numbers = readOnOff(line, preset.health_numbers);
    } else if (is("skin")) {
        // A locked skin falls back to the default one.
        const int value = readInt(line);
        const bool completed = progress.has(ProgressFlag::GameCompleted);
        if (value <= 0)
            skin = 0;
        else if (value == 1)
            skin = completed && progress.has(ProgressFlag::ClassicSkin) ? 1 : 0;
        else
            skin = completed && progress.has(ProgressFlag::WesternSkin) ? 2 : 0;
    } else if (is("assist_invincibility")) {
        assist_invincibility = readOnOff(line, preset.assist_invincibility);
    } else if (is("assist_infinite_ammo")) {
        assist_infinite_ammo = readOnOff(line, preset.assist_infinite_ammo);
    } else if (is("assist_double_jump")) {
        assist_double_jump = readOnOff(line, preset.assist_double_jump);
    } else if (is("assist_respawn")) {
        assist_respawn = readOnOff(line, preset.assist_respawn);
    } else if (is("assist_game_speed")) {
        assist_game_speed = std::clamp(readInt(line), 50, 100);
    } else if (is("button_layout")) {
        optionsPlayer().buttonLayout = static_cast<std::uint8_t>(std::clamp(readInt(line), 0, 2));
    } else if (is("swap_confirm_cancel")) {
        optionsPlayer().swapConfirmCancel = readOnOff(line, presetPlayer.swapConfirmCancel);
    } else if (is("controller_init")) {
        controller_init = readOnOff(line, preset.controller_init);
    } else if (is("controls_stick")) {
        optionsPlayer().stickMode = static_cast<std::uint8_t>(std::clamp(readInt(line), 0, 2));
    } else {
        return false;
    }
    return true;
}

bool Settings::load(const char* name, FileKind kind) {
    // A save still queued must land before the file is read back.
    qel::flushFileWrites();
    bool& keep = kind == FileKind::Graphics ? keepGraphics_ : keepOptions_;
    keep = false;
    // A file that is there but cannot be opened is no missing one: it is left for the player to
    // mend, and the session runs on the defaults without writing it.
    const auto notOpened = [&](const std::string& why) {
        keep = true;
        Log::instance()->write("Settings: \"%s\" cannot be opened (%s); the defaults are used and "
                               "the file is left as it is\n",
                               name, why.c_str());
        return false;
    };
    PHYSFS_Stat stat;
    if (PHYSFS_stat(name, &stat) && stat.filetype == PHYSFS_FILETYPE_DIRECTORY)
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
        keep = true;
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
    std::string bytes(static_cast<std::size_t>(kept), '\0');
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
    std::string_view text = bytes;
    // A UTF-8 byte-order mark, as some editors write, is no part of the first key.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    for (int number = 1; !text.empty(); ++number) {
        std::string_view line = qel::takeLine(text);
        if (const unsigned char byte = strayControlByte(line)) {
            Log::instance()->write("Settings: \"%s\" line %d holds the control byte 0x%02X; "
                                   "that line is skipped\n",
                                   name, number, byte);
            continue;
        }
        // An unknown key, or a line with no key, is passed over.
        if (!readToken(line))
            continue;
        const std::string key = token;
        misread_ = Misread();
        if (kind == FileKind::Graphics)
            readGraphicsKey(line);
        else
            readOptionsKey(line);
        if (misread_.word)
            Log::instance()->write("Settings: \"%s\" line %d: the value \"%s\" of \"%s\" is not "
                                   "understood; its default, %s, is used and replaces it at the "
                                   "next save\n",
                                   name, number, misread_.value.c_str(), key.c_str(),
                                   misread_.fallback.c_str());
        else if (misread_.any)
            Log::instance()->write("Settings: \"%s\" line %d: the value of \"%s\" is out of "
                                   "range or malformed; its default, %s, is used and replaces it "
                                   "at the next save\n",
                                   name, number, key.c_str(), misread_.fallback.c_str());
    }
    return true;
}

bool Settings::loadGraphics() {
    return load("graphics", FileKind::Graphics);
}

bool Settings::loadOptions() {
    optionsLoaded = true;
    return load("options", FileKind::Options);
}

// ---------------------------------------------------------------------------------------------
// Writing

void Settings::appendLine(std::string& out, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int printed = std::vsnprintf(token, sizeof token, format, args);
    va_end(args);
    if (printed <= 0)
        return;
    std::size_t length = static_cast<std::size_t>(printed);
    if (length >= sizeof token) {
        // Cut short to what the buffer holds; the line still ends with its line feed so the
        // next setting stays on a line of its own.
        length = sizeof token - 1;
        token[length - 1] = '\n';
    }
    out.append(token, length);
}

#define QORVA_KEY(name) static_cast<int>(sizeof(name) - 1), name

std::string Settings::graphicsText() {
    std::string out;
    appendLine(out, "%.*s: %s\n", QORVA_KEY("vsync"), onOff(vsync));
    appendLine(out, "%.*s: %d\n", QORVA_KEY("window_mode"), window_mode);
    appendLine(out, "%.*s: %d %d\n", QORVA_KEY("window_size"), window_size[0], window_size[1]);
    appendLine(out, "%.*s: %d\n", QORVA_KEY("stretch_mode"), stretch_mode);
    appendLine(out, "%.*s: %d\n", QORVA_KEY("overscan_scale"), overscan_scale);
    return out;
}

std::string Settings::optionsText() {
    std::string out;
    if (audio) {
        for (const VolumeKey& v : kVolumeKeys) {
            appendLine(out, "%.*s: %d\n", static_cast<int>(std::string_view(v.key).size()), v.key,
                       volumePercent(volumeOf(*audio, v.volume)));
        }
    }
    appendLine(out, "%.*s: %s\n", QORVA_KEY("play_music_in_background"),
               onOff(play_music_in_background));
    if (l10n && l10n->currentLanguage < l10n->languageNames.size()) {
        // The name is a view into the table's text, not a terminated string.
        const std::string_view name = l10n->languageNames[l10n->currentLanguage];
        appendLine(out, "%.*s: %.*s\n", QORVA_KEY("lang"), static_cast<int>(name.size()),
                   name.data());
    }
    appendLine(out, "%.*s: %s\n", QORVA_KEY("show_hud"), onOff(show_hud));
    static const char* const timerNames[] = {"off", "on", "rta"};
    if (show_timer >= 0 && show_timer <= 2)
        appendLine(out, "%.*s: %s\n", QORVA_KEY("show_timer"), timerNames[show_timer]);
    appendLine(out, "%.*s: %s\n", QORVA_KEY("show_tutorials"), onOff(show_tutorials));
    appendLine(out, "%.*s: %s\n", QORVA_KEY("health_numbers"), onOff(health_numbers));
    if (skin != 0)
        appendLine(out, "%.*s: %d\n", QORVA_KEY("skin"), skin);
    appendLine(out, "%.*s: %s\n", QORVA_KEY("assist_invincibility"), onOff(assist_invincibility));
    appendLine(out, "%.*s: %s\n", QORVA_KEY("assist_infinite_ammo"), onOff(assist_infinite_ammo));
    appendLine(out, "%.*s: %s\n", QORVA_KEY("assist_double_jump"), onOff(assist_double_jump));
    appendLine(out, "%.*s: %s\n", QORVA_KEY("assist_respawn"), onOff(assist_respawn));
    appendLine(out, "%.*s: %d\n", QORVA_KEY("assist_game_speed"), assist_game_speed);

    const PlayerInput& player = optionsPlayer();
    appendLine(out, "%.*s: %d\n", QORVA_KEY("button_layout"), player.buttonLayout);
    appendLine(out, "%.*s: %s\n", QORVA_KEY("swap_confirm_cancel"),
               onOff(player.swapConfirmCancel));
    appendLine(out, "%.*s: %s\n", QORVA_KEY("controller_init"), onOff(controller_init));
    for (const BindingKey& b : kBindingKeys) {
        const PadBinding& pad = player.padBindings[b.action];
        appendLine(out, "%.*s: %d %d %d %d\n", static_cast<int>(std::string_view(b.key).size()),
                   b.key, pad.button, pad.axis, static_cast<int>(pad.direction),
                   player.keyBindings[b.action].scancode);
    }
    appendLine(out, "%.*s: %d\n", QORVA_KEY("controls_stick"), player.stickMode);
    return out;
}

#undef QORVA_KEY

void Settings::save() {
    // Each file is built whole in memory and replaces the old one in one step, so a failed
    // write leaves the previous file as it was. A failure of one file does not stop the other.
    // The writer thread does the disk work: a skin picked up in play never stalls a frame.
    // A file that could not be read as text is left as it is.
    if (!keepGraphics_) {
        const std::string graphics = graphicsText();
        qel::queueFileWrite("graphics", {graphics.begin(), graphics.end()});
    }
    if (!keepOptions_) {
        const std::string options = optionsText();
        qel::queueFileWrite("options", {options.begin(), options.end()});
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
