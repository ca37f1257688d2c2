// The player's options, read from and written to two text files in the write directory:
// "graphics" (display, read before the window opens) and "options" (audio, display aids, assist,
// language, controls). Also holds the progress record stored as "misc".
//
// File syntax: one setting per line: key, colon, blank, values separated by blanks; a line ends
// with LF, CR LF, CR or LF CR, as the map reader counts lines. Blanks are ASCII white space and
// the no-break and wide spaces editors and keyboards put in (U+00A0, also as the Latin-1 byte
// A0, U+2007, U+202F, U+3000); a UTF-8 byte-order mark at the start of a line is a blank too, and
// blanks may stand before the colon. Keys and words match ignoring case; booleans are "on" or
// "off"; integers read with atoi semantics (a malformed one reads as 0) and are kept in their
// key's range. A key reads its values from its own line only, so a value missing or malformed
// costs that key alone. Every value not taken exactly as written (a word not understood, a
// malformed or out-of-range number) is logged with its line, key, what was read and what is
// used; so is a key the file does not know, and a line holding a control byte, both then
// passed over. A line starting with '#' is a comment. A file the game does not read (UTF-16,
// binary, more than white space past kMaxFileBytes, or one that cannot be opened) gives the
// defaults, is logged and is never replaced by them.
//
// A save writes each file the last load read back as it was but for the values of the keys it
// knows, each rewritten where it stands: comments, blank lines, unknown keys, skipped lines and
// what follows a value stay; a key the file lacks is added at its end.
//
// Some options live in the objects they drive: the volumes in the AudioSystem, the language in
// the L10N table (both reached through attach(); null skips them) and the controller layout and
// bindings in the current player's PlayerInput.
#pragma once

#include "game/progress.h"

#include <physfs.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class SettingsFile : std::uint8_t { Graphics, Options };

enum class SettingType : std::uint8_t {
    OnOff,    // "on" or "off"
    Number,   // one whole number, brought into its range
    Size,     // width and height, each in its range, else the default size
    Choice,   // one of the key's words, stored as its index
    Language, // the name of a language of the text table
    Binding,  // pad button, pad axis, pad direction and key scancode of one action
    Unused,   // accepted for older files, neither used nor written
};

// Every key of the two files, in the order a save adds them to a file that lacks them.
enum class SettingId : std::uint8_t {
    Vsync,
    WindowMode,
    WindowSize,
    StretchMode,
    OverscanScale,
    FixedTimestep,
    MasterVolume,
    MusicVolume,
    SoundVolume,
    PlayMusicInBackground,
    Lang,
    ShowHud,
    ShowTimer,
    ShowTutorials,
    HealthNumbers,
    Skin,
    AssistInvincibility,
    AssistInfiniteAmmo,
    AssistDoubleJump,
    AssistRespawn,
    AssistGameSpeed,
    ButtonLayout,
    SwapConfirmCancel,
    ControllerInit,
    ControlsUp,
    ControlsDown,
    ControlsLeft,
    ControlsRight,
    ControlsJump,
    ControlsAttack,
    ControlsShoot,
    ControlsPause,
    ControlsStick,
    Count
};

struct SettingRange {
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
};

// One key: where it lives, how its value reads, the values it keeps and its default. The reader,
// the writer and the option pages all take ranges and defaults from here.
struct SettingKey {
    SettingId id;
    std::string_view name;
    SettingsFile file;
    SettingType type;
    SettingRange range = {};       // Number: the values kept; Size: the width's
    std::int32_t fallback = 0;     // the default: on 1, off 0; a number; a word's index; the width
    SettingRange heightRange = {}; // Size
    std::int32_t heightFallback = 0;              // Size
    std::span<const std::string_view> words = {}; // Choice, in the order of their values
    std::int32_t action = -1;                     // Binding: the action it binds
};

inline constexpr std::string_view kTimerWords[] = {"off", "on", "rta"};

namespace settingkeys {
using enum SettingId;
constexpr SettingsFile G = SettingsFile::Graphics;
constexpr SettingsFile O = SettingsFile::Options;
constexpr SettingType OnOff = SettingType::OnOff;
constexpr SettingType Number = SettingType::Number;
constexpr SettingType Binding = SettingType::Binding;

inline constexpr SettingKey kAll[] = {
    {.id = Vsync, .name = "vsync", .file = G, .type = OnOff, .fallback = 0},
    {.id = WindowMode, .name = "window_mode", .file = G, .type = Number, .range = {0, 1}},
    // The smallest window the game keeps (the Resolution page offers 320 x 240 and the game's
    // size fields never go below 320 x 224); the largest is far past any display.
    {.id = WindowSize,
     .name = "window_size",
     .file = G,
     .type = SettingType::Size,
     .range = {320, 16384},
     .fallback = 1280,
     .heightRange = {224, 16384},
     .heightFallback = 720},
    {.id = StretchMode,
     .name = "stretch_mode",
     .file = G,
     .type = Number,
     .range = {0, 2},
     .fallback = 1},
    {.id = OverscanScale,
     .name = "overscan_scale",
     .file = G,
     .type = Number,
     .range = {50, 150},
     .fallback = 100},
    {.id = FixedTimestep, .name = "fixed_timestep", .file = G, .type = SettingType::Unused},
    // The volumes' defaults are the mixer's own.
    {.id = MasterVolume,
     .name = "master_volume",
     .file = O,
     .type = Number,
     .range = {0, 100},
     .fallback = 100},
    {.id = MusicVolume,
     .name = "music_volume",
     .file = O,
     .type = Number,
     .range = {0, 100},
     .fallback = 80},
    {.id = SoundVolume,
     .name = "sound_volume",
     .file = O,
     .type = Number,
     .range = {0, 100},
     .fallback = 80},
    {.id = PlayMusicInBackground,
     .name = "play_music_in_background",
     .file = O,
     .type = OnOff,
     .fallback = 1},
    {.id = Lang, .name = "lang", .file = O, .type = SettingType::Language},
    {.id = ShowHud, .name = "show_hud", .file = O, .type = OnOff, .fallback = 1},
    {.id = ShowTimer,
     .name = "show_timer",
     .file = O,
     .type = SettingType::Choice,
     .words = kTimerWords},
    {.id = ShowTutorials, .name = "show_tutorials", .file = O, .type = OnOff, .fallback = 1},
    {.id = HealthNumbers, .name = "health_numbers", .file = O, .type = OnOff},
    // 0 Modern, 1 Classic, 2 Western; a locked skin reads as 0.
    {.id = Skin, .name = "skin", .file = O, .type = Number, .range = {0, 2}},
    {.id = AssistInvincibility, .name = "assist_invincibility", .file = O, .type = OnOff},
    {.id = AssistInfiniteAmmo, .name = "assist_infinite_ammo", .file = O, .type = OnOff},
    {.id = AssistDoubleJump, .name = "assist_double_jump", .file = O, .type = OnOff},
    {.id = AssistRespawn, .name = "assist_respawn", .file = O, .type = OnOff, .fallback = 1},
    {.id = AssistGameSpeed,
     .name = "assist_game_speed",
     .file = O,
     .type = Number,
     .range = {50, 100},
     .fallback = 100},
    {.id = ButtonLayout, .name = "button_layout", .file = O, .type = Number, .range = {0, 2}},
    {.id = SwapConfirmCancel, .name = "swap_confirm_cancel", .file = O, .type = OnOff},
    {.id = ControllerInit, .name = "controller_init", .file = O, .type = OnOff},
    {.id = ControlsUp, .name = "controls_up", .file = O, .type = Binding, .action = 1},
    {.id = ControlsDown, .name = "controls_down", .file = O, .type = Binding, .action = 2},
    {.id = ControlsLeft, .name = "controls_left", .file = O, .type = Binding, .action = 4},
    {.id = ControlsRight, .name = "controls_right", .file = O, .type = Binding, .action = 3},
    {.id = ControlsJump, .name = "controls_jump", .file = O, .type = Binding, .action = 5},
    {.id = ControlsAttack, .name = "controls_attack", .file = O, .type = Binding, .action = 6},
    {.id = ControlsShoot, .name = "controls_shoot", .file = O, .type = Binding, .action = 7},
    {.id = ControlsPause, .name = "controls_pause", .file = O, .type = Binding, .action = 15},
    {.id = ControlsStick, .name = "controls_stick", .file = O, .type = Number, .range = {0, 2}},
};

constexpr bool inIdOrder() {
    for (std::size_t i = 0; i < std::size(kAll); ++i)
        if (static_cast<std::size_t>(kAll[i].id) != i)
            return false;
    return std::size(kAll) == static_cast<std::size_t>(Count);
}
static_assert(inIdOrder(), "one key per SettingId, in the enum's order");
} // namespace settingkeys

inline constexpr std::span<const SettingKey> kSettingKeys = settingkeys::kAll;

constexpr const SettingKey& settingKey(SettingId id) {
    return settingkeys::kAll[static_cast<std::size_t>(id)];
}

class AudioSystem;
class L10N;

class Settings {
public:
    // The process-wide record, made with the defaults on the first call.
    static Settings* instance();

    Settings() = default;

    // Reads "graphics" (through a symbolic link too); false when the file is missing (nothing
    // changes), or is there but cannot be opened or read as text (nothing changes, logged, and
    // save() leaves the file alone).
    bool loadGraphics();
    // Sets optionsLoaded, then reads "options"; false as loadGraphics.
    bool loadOptions();
    // Writes "graphics", then "options", each into the text its last load read. A file that
    // cannot be written is skipped, as is one the last load could not open or read as text
    // (UTF-16, binary): it is not replaced.
    void save();

    // Reads "misc" into progress; a missing, short or damaged file gives an all-zero record.
    void loadProgress();
    // Seals the check byte and writes "misc".
    void saveProgress();
    // The same without waiting for the disk (for play): queued for the background writer.
    void saveProgressInBackground();

    // The objects that hold the volumes and the language. Either may be null: their keys are
    // then not written, and read but ignored.
    void attach(AudioSystem* audio, L10N* l10n) {
        this->audio = audio;
        this->l10n = l10n;
    }

    // The next token of a line into `token`, line keeping what follows: skips blanks (the
    // Unicode spaces above too), then collects bytes up to the next ':' or blank (consumed) or
    // the end of the line. At most 255 bytes are kept, UTF-8 characters whole; the rest of a longer
    // token is consumed. At the end of the line with nothing left, token becomes empty and the
    // result is false.
    bool readToken(std::string_view& line);
    // Reads pad button, pad axis, pad direction and key scancode of one action of the current
    // player. A value outside its valid range is replaced by the action's default, noted for
    // the load's log line.
    void readBinding(std::string_view& line, int action);

    // The bytes save() writes into each file.
    std::string graphicsText() const { return fileText(SettingsFile::Graphics); }
    std::string optionsText() const { return fileText(SettingsFile::Options); }

    bool optionsLoaded = false;
    bool show_hud = settingKey(SettingId::ShowHud).fallback != 0;
    std::int32_t show_timer = settingKey(SettingId::ShowTimer).fallback; // 0 off, 1 on, 2 rta
    bool show_tutorials = settingKey(SettingId::ShowTutorials).fallback != 0;
    bool health_numbers = settingKey(SettingId::HealthNumbers).fallback != 0;
    std::int32_t skin = settingKey(SettingId::Skin).fallback; // 0 Modern, 1 Classic, 2 Western
    bool play_music_in_background = settingKey(SettingId::PlayMusicInBackground).fallback != 0;
    // 0 windowed, 1 desktop fullscreen
    std::int32_t window_mode = settingKey(SettingId::WindowMode).fallback;
    // 0 pixel exact, 1 aspect fit, 2 fill
    std::int32_t stretch_mode = settingKey(SettingId::StretchMode).fallback;
    std::int32_t overscan_scale = settingKey(SettingId::OverscanScale).fallback;
    bool vsync = settingKey(SettingId::Vsync).fallback != 0;
    std::int32_t window_size[2] = {settingKey(SettingId::WindowSize).fallback,
                                   settingKey(SettingId::WindowSize).heightFallback};
    std::int32_t assist_game_speed = settingKey(SettingId::AssistGameSpeed).fallback; // percent
    bool assist_invincibility = settingKey(SettingId::AssistInvincibility).fallback != 0;
    bool assist_infinite_ammo = settingKey(SettingId::AssistInfiniteAmmo).fallback != 0;
    bool assist_double_jump = settingKey(SettingId::AssistDoubleJump).fallback != 0;
    bool assist_respawn = settingKey(SettingId::AssistRespawn).fallback != 0;
    bool controller_init = settingKey(SettingId::ControllerInit).fallback != 0;
    ProgressRecord progress;
    char token[256] = {};

    AudioSystem* audio = nullptr;
    L10N* l10n = nullptr;

    // A settings file is a few hundred bytes, and players add comments and blank lines; one
    // with more than this before its trailing white space is not one, and is left as it is.
    static constexpr std::int64_t kMaxFileBytes = 1024 * 1024;

private:
    // What the line being read gives in place of its value, for load() to log.
    struct Misread {
        bool any = false;
        std::string reason; // why, as a log line says it: "is not understood"
        std::string used;   // what is used instead: "its default, on", "150"
    };
    // The value of a known key where the last load read it: bytes begin..end of the file's
    // text, which the save replaces with the key's value. Every other byte is written back.
    struct ValueSpan {
        SettingId key;
        std::size_t begin = 0;
        std::size_t end = 0;
        // What goes before a value where the line had none: its colon, its blank, or nothing.
        std::string_view lead;
    };
    struct FileState {
        bool read = false; // the last load read it: the save writes into its text
        bool keep = false; // the last load could not read it: the save leaves it alone
        std::string text;
        std::vector<ValueSpan> values;
        std::string lineEnd; // the first line end of the file, for the lines a save adds
    };
    FileState files_[2];
    Misread misread_;
    // Past the last byte of the token readToken read last.
    const char* tokenEnd_ = nullptr;

    bool load(SettingsFile file);
    // The key of a line into token; blanks may stand between it and its colon. False when the
    // line has no colon after the key.
    bool readKey(std::string_view& line);
    void readValue(const SettingKey& key, std::string_view& line);
    // "on" or "off"; anything else gives fallback, noted as not understood.
    bool readOnOff(std::string_view& line, bool fallback);
    void notUnderstood(std::string_view value, std::string_view fallback);
    void note(std::string reason, std::string used);
    // The value of an on/off (0 or 1), number or choice key; none when its owner is not
    // attached.
    std::optional<int> valueOf(SettingId id) const;
    void setValue(SettingId id, int value);
    // The value a save writes for the key; false when it writes none (no owner, an unused key).
    bool valueText(const SettingKey& key, std::string& out) const;
    std::string fileText(SettingsFile file) const;
};
