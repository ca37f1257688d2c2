/*
 * Formats a line into one shared 256-byte buffer, then echoes and stores it, holding the mutex
 * throughout so that threads cannot mix their text. Messages are cut to 255 characters and must
 * bring their own newline. If the lock fails, the line is dropped.
 */
#include "engine/log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

Log::Log() : mutex(SDL_CreateMutex()), buffer{} {}

Log* Log::instance() {
    // Never destroyed: lines may still be written while static objects are torn down.
    static Log* log = new Log();
    return log;
}

void Log::write(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeArgs(format, args, false);
    va_end(args);
}

void Log::writeOnce(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeArgs(format, args, true);
    va_end(args);
}

void Log::writeArgs(const char* format, va_list args, bool once) {
    if (SDL_LockMutex(mutex) != 0)
        return;
    std::vsnprintf(buffer, sizeof buffer, format, args);
    // Compares the text after cutting, so long messages alike in their first 255 characters count
    // as one.
    if (!once || std::find(history.begin(), history.end(), buffer) == history.end())
        append();
    SDL_UnlockMutex(mutex);
}

void Log::append() {
    if (echo) {
        std::printf("%s", buffer);
        std::fflush(stdout);
    }
    history.emplace_back(buffer);
    if (history.size() > limit)
        history.erase(history.begin());
}

std::vector<std::string> Log::lines() {
    if (SDL_LockMutex(mutex) != 0)
        return {};
    std::vector<std::string> copy = history;
    SDL_UnlockMutex(mutex);
    return copy;
}
