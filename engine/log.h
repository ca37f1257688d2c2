// The process-wide log: printf-style lines, optionally echoed to standard output, the last lines
// kept in memory so that main can write them to a file at exit.
#pragma once

#include <SDL.h>

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

class Log {
public:
    static Log* instance();

    void write(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // As write, but a line that is still among the kept lines is not written again: for faults
    // that would otherwise repeat every frame (a missing animation or file).
    void writeOnce(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    SDL_mutex* mutex;
    char buffer[256];
    bool echo = true;
    std::vector<std::string> history;
    std::uint32_t limit = 200;

    // A copy of the kept lines, taken under the mutex.
    std::vector<std::string> lines();

private:
    Log();
    void writeArgs(const char* format, va_list args, bool once);
    void append(); // the formatted buffer, under the mutex
};
