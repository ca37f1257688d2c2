// The tables of the seven stages and three run modes that the front-end pages share, with
// look-ups that never index past them, and the one way a page starts a stage.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qel {
class SceneManager;
}

namespace stagetable {

inline constexpr std::uint32_t kStageCount = 7;
inline constexpr std::uint32_t kLastStage = kStageCount - 1;

// Map names by stage index.
inline constexpr std::array<std::string_view, kStageCount> kMaps = {
    "intro", "rooftop", "club", "sewer", "factory", "mansion", "office"};
// Text keys of the stage names by stage index.
inline constexpr std::array<std::string_view, kStageCount> kKeys = {
    "STAGE_CONSTRUCTION", "STAGE_ROOFTOPS", "STAGE_CLUB", "STAGE_SEWER",
    "STAGE_REFINERY",     "STAGE_MANSION",  "STAGE_FINAL"};
// Text keys of the run modes: 0 normal, 1 hardcore, 2 assist.
inline constexpr std::array<std::string_view, 3> kModeKeys = {"MODE_NORMAL", "MODE_HARDCORE",
                                                              "MODE_ASSIST"};

// A stage index the tables hold: anything past the last stage (a run that has cleared every
// stage stores 7) means the last stage.
constexpr std::uint32_t clampStage(std::uint32_t index) {
    return index < kStageCount ? index : kLastStage;
}
constexpr std::string_view mapName(std::uint32_t index) {
    return kMaps[clampStage(index)];
}
constexpr std::string_view stageKey(std::uint32_t index) {
    return kKeys[clampStage(index)];
}
// An unknown mode shows as normal.
constexpr std::string_view modeKey(std::int32_t mode) {
    return mode >= 0 && mode < 3 ? kModeKeys[static_cast<std::uint32_t>(mode)] : kModeKeys[0];
}

// Every scene of the stack leaves and a loading scene brings up the stage's play scene, entered
// at its first checkpoint.
void startStage(qel::SceneManager& manager, std::string_view map);

} // namespace stagetable
