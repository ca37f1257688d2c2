// Music tracks written in the notation described at the top of assets/audio/music.txt, rendered
// through the synthesiser into looping stereo PCM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace contentgen {

struct SongSource {
    std::string name;
    std::string text; // the track's own lines, "track" line included
    int firstLine = 1;
};

// Frames per MS ADPCM block of the stored music. Loop points sit on block starts, as FAudio
// loops compressed buffers from block to block.
constexpr std::uint32_t kLoopBlock = 2048;

struct RenderedSong {
    std::vector<std::int16_t> pcm; // interleaved stereo
    std::uint32_t loopBegin = 0;   // frames
    std::uint32_t loopEnd = 0;
};

// Splits a music file into its tracks ("track <name>" starts one).
bool splitSongs(const std::string& text, std::vector<SongSource>& songs, std::string& error);

// Parses and renders one track; error names the line at fault.
bool renderSong(const SongSource& source, RenderedSong& out, std::string& error);

} // namespace contentgen
