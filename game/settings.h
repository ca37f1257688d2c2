// The player's options, read from and written to two text files in the write directory:
// "graphics" (display, read before the window opens) and "options" (audio, display aids, assist,
// language, controls). Also holds the progress record stored as "misc".
//
// File syntax: one setting per line: key, colon, blank, values separated by blanks (a no-break
// space, in UTF-8 or Latin-1, is a blank too); a line ends with LF, CR LF, CR or LF CR, as the
// map reader counts lines; a UTF-8 byte-order mark before the first is passed over. Keys and
// words match ignoring case; booleans are "on" or "off"; integers read with atoi semantics. A
// word not understood (an unknown one, or one holding a byte no word has) gives the key's
// default, logged with its line, key, value and default. A key reads its values from its own
// line only, so a value missing or malformed costs that key alone. Unrecognised keys, and a
// line holding a control byte (logged with its line), are skipped. A file the game does not
// read (UTF-16, binary, or more than white space past kMaxFileBytes) gives the defaults, is
// logged and is never replaced by them.
//
// Some options live in the objects they drive: the volumes in the AudioSystem, the language in
// the L10N table (both reached through attach(); null skips them) and the controller layout and
// bindings in the current player's PlayerInput.
#pragma once

#include "game/progress.h"

#include <physfs.h>

#include <cstdint>
#include <string>
#include <string_view>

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
    // Writes "graphics", then "options". A file that cannot be written is skipped, as is one
    // the last load could not read as text (UTF-16, binary): it is not replaced.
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

    // The next token of a line into `token`, line keeping what follows: skips blanks (no-break
    // spaces too), then collects bytes up to the next ':' or blank (consumed) or the end of the
    // line. At most 255 bytes are kept, UTF-8 characters whole; the rest of a longer token is
    // consumed. At the end of the line with nothing left, token becomes empty and the result
    // is false.
    bool readToken(std::string_view& line);
    // Reads pad button, pad axis, pad direction and key scancode of one action of the current
    // player. A value outside its valid range is replaced by the action's default (logged).
    void readBinding(std::string_view& line, int action);

    // The bytes save() writes into each file.
    std::string graphicsText();
    std::string optionsText();

    bool optionsLoaded = false;
    bool show_hud = true;
    std::int32_t show_timer = 0; // 0 off, 1 on, 2 real-time attack
    bool show_tutorials = true;
    bool health_numbers = false;
    std::int32_t skin = 0; // 0 Modern, 1 Classic, 2 Western
    bool play_music_in_background = true;
    std::int32_t window_mode = 0;  // 0 windowed, 1 desktop fullscreen
    std::int32_t stretch_mode = 1; // 0 pixel exact, 1 aspect fit, 2 fill
    std::int32_t overscan_scale = 100;
    bool vsync = false;
    std::int32_t window_size[2] = {kDefaultWindowWidth, kDefaultWindowHeight}; // width, height
    std::int32_t assist_game_speed = 100;                                      // percent
    bool assist_invincibility = false;
    bool assist_infinite_ammo = false;
    bool assist_double_jump = false;
    bool assist_respawn = true;
    bool controller_init = false;
    ProgressRecord progress;
    char token[256] = {};

    AudioSystem* audio = nullptr;
    L10N* l10n = nullptr;

    // A settings file is a few hundred bytes, and players add comments and blank lines; one
    // with more than this before its trailing white space is not one, and is left as it is.
    static constexpr std::int64_t kMaxFileBytes = 1024 * 1024;
    static constexpr std::int32_t kDefaultWindowWidth = 1280;
    static constexpr std::int32_t kDefaultWindowHeight = 720;
    // The smallest window the game keeps (the Resolution page offers 320 x 240 and the game's
    // size fields never go below 320 x 224); the largest is far past any display.
    static constexpr std::int32_t kMinWindowWidth = 320;
    static constexpr std::int32_t kMinWindowHeight = 224;
    static constexpr std::int32_t kMaxWindowSide = 16384;

private:
    // A value of the line being read that the game does not understand, for load() to log.
    struct Misread {
        bool any = false;
        bool word = false;    // a word not understood; else numbers out of range or malformed
        std::string value;    // the word, as a log line shows it
        std::string fallback; // the default used in its place
    };
    Misread misread_;
    // The last load of the file found bytes it cannot read as text; save() leaves it alone.
    bool keepGraphics_ = false;
    bool keepOptions_ = false;
    enum class FileKind { Graphics, Options };
    bool load(const char* name, FileKind kind);
    bool readGraphicsKey(std::string_view& line);
    bool readOptionsKey(std::string_view& line);
    // "on" or "off"; anything else gives fallback, noted as not understood.
    bool readOnOff(std::string_view& line, bool fallback);
    void notUnderstood(std::string_view value, std::string_view fallback);
    int readInt(std::string_view& line);
    // Prints one line into token (at most 255 bytes) and appends it to out.
    void appendLine(std::string& out, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
};
