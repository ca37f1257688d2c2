// The content generator's plumbing: each kind of content registers one step; main runs them in
// order. Steps write through writeOutput so that unchanged files keep their bytes and times.
#pragma once

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace contentgen {

// The blank-separated words of a line of an asset text.
inline std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

struct Context {
    std::filesystem::path assets; // source tree (assets/)
    std::filesystem::path out;    // content tree (build/content/)
    // Files bound for the five archives ("font/...", "images/...", "maps/...", "shaders/...",
    // "sprites/...") are written here; the archive step packs staging/<name>/ into
    // out/<name>.epk, so they never appear as loose files in the content tree.
    std::filesystem::path staging; // build/content-staging/
    // When set, the sprite step also writes a review picture of every animation here.
    std::filesystem::path contactSheet = {};
    // When not empty, the review picture shows only the paths starting with one of these.
    std::vector<std::string> contactSheetOnly = {};
};

using StepFn = bool (*)(const Context&);

// Steps run by ascending order; archive packing runs last so it sees every loose file.
enum StepOrder : int {
    OrderText = 100,
    OrderImages = 200,
    OrderSprites = 300,
    OrderFont = 400,
    OrderShaders = 500,
    OrderAudio = 600,
    OrderMaps = 700,
    OrderArchives = 1000,
};

struct StepRegistration {
    StepRegistration(const char* name, int order, StepFn fn);
};

// Writes bytes to out/relative (creating folders); leaves the file alone when it already holds
// exactly these bytes. Returns false (and prints why) when the file cannot be written.
bool writeOutput(const Context& ctx, const std::string& relative, std::string_view bytes);
bool writeOutput(const Context& ctx, const std::string& relative,
                 const std::vector<std::uint8_t>& bytes);

// Same, for a file bound for an archive: relative starts with the archive's folder name.
bool writeStaged(const Context& ctx, const std::string& relative, std::string_view bytes);
bool writeStaged(const Context& ctx, const std::string& relative,
                 const std::vector<std::uint8_t>& bytes);

// Reads a whole source file; false when it cannot be read.
bool readSource(const std::filesystem::path& path, std::string& text);

// Writes every effect's render at the level of its file, before it is rounded to 16 bits, into
// `folder` as "<name>.f32" (mono 32-bit floats): what the effect files are checked against.
bool writeUnroundedEffects(const std::filesystem::path& assets,
                           const std::filesystem::path& folder);

// Prints a generator error as "contentgen: <what>".
void fail(const std::string& what);

} // namespace contentgen
