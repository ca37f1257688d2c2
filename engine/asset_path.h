// Short asset names as stages, actors and the game class write them ("zap", "boss", "intro")
// turned into the content paths the content manager and the audio system load.
#pragma once

#include <string>
#include <string_view>

enum class AssetKind {
    Sound,   // "audio/" ... ".wav"
    Music,   // "music/" ... ".wav"
    Overlay, // "images/" ... ".png"
    Map,     // "maps/" ... ".lua"
};

// The kind's folder in front unless the name already starts with it (case-sensitive), its
// extension behind unless the name already ends with it and is longer than it: "zap" ->
// "audio/zap.wav", "music/boss.wav" -> "music/boss.wav", ".wav" -> "audio/.wav.wav". A map
// looks at the joined path instead, so ".lua" alone gives "maps/.lua".
std::string assetPath(AssetKind kind, std::string_view name);
