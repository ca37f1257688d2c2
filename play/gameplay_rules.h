// The play scene's small fixed rules that need no scene: the HUD clock text, the keyboard form of
// tutorial texts, the hidden input sequence, the stage collectible's character pick and the
// completion test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct PlayerInput;

namespace gameplay {

// The speed-run clock as the HUD prints it: "m:ss.cc" below an hour, else "h:mm:ss.cc".
std::string formatSpeedrunTime(double seconds);

// The keyboard form of a tutorial text: every "%{name}" token (the character after '%' is not
// looked at) becomes keyName(name) upper-cased; the rest is copied. An unterminated token copies
// nothing more.
std::string expandTutorialTokens(std::string_view text,
                                 const std::function<std::string(std::string_view)>& keyName);

// The ten presses typed in the "Code" trigger that unlock the stage select, oldest first.
bool hiddenSequenceMatches(const PlayerInput& player);

// The character of a collectible trigger's name that stage s stores: a xorshift32 walk of s steps
// from a fixed seed picks position value mod 20. A shorter name is read modulo its length;
// an empty one gives 0.
std::uint8_t collectibleByte(std::string_view name, std::uint32_t stage);
// The position collectibleByte reads for stage s (before wrapping to the name's length).
std::uint32_t collectiblePosition(std::uint32_t stage);

// Whether the MD5 of the seven per-stage bytes equals the completion digest.
bool completionDigestMatches(const std::array<std::uint8_t, 7>& stageBytes);

} // namespace gameplay
