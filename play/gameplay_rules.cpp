/*
 * Computes small answers for the play scene from its arguments alone and keeps nothing between
 * calls. The clock and tutorial functions build text, with the naming of keys left to the caller's
 * callback. collectibleByte picks a character at the place collectiblePosition works out, and
 * completionDigestMatches hashes seven such bytes. Seed, walk and digest therefore belong
 * together: a change to the seed or the walk changes the bytes that are hashed.
 */
#include "play/gameplay_rules.h"

#include "engine/input.h"
#include "game/md5.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace gameplay {

std::string formatSpeedrunTime(double seconds) {
    const double t = seconds;
    const int h = static_cast<int>(std::floor(t / 3600.0));
    const int m = static_cast<int>(std::fmod(std::floor(t / 60.0), 60.0));
    const int s = static_cast<int>(std::fmod(std::floor(t), 60.0));
    // Hundredths are cut off, not rounded, so they cannot carry into the seconds: 59.999 gives 59
    // and 99.
    const int c = static_cast<int>(std::floor((t - std::floor(t)) * 100.0));
    char text[50];
    if (h < 1)
        std::snprintf(text, sizeof text, "%0d:%02d.%02d", m, s, c);
    else
        std::snprintf(text, sizeof text, "%0d:%02d:%02d.%0d", h, m, s, c);
    return text;
}

std::string expandTutorialTokens(std::string_view text,
                                 const std::function<std::string(std::string_view)>& keyName) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // A token: '%', one character in the brace's place (not looked at), the name, '}'.
        if (text[i] == '%') {
            // In "Hold %{down}" the '%' is at 5, the name starts at 7 and close is 11. A '%' as
            // the last character counts as unterminated.
            const std::size_t close =
                i + 2 <= text.size() ? text.find('}', i + 2) : std::string_view::npos;
            if (close == std::string_view::npos)
                break;
            std::string name = keyName(text.substr(i + 2, close - i - 2));
            for (char& ch : name)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            out += name;
            i = close + 1;
            continue;
        }
        out += text[i];
        ++i;
    }
    return out;
}

namespace {

// The low eight action bits of a recorded press, without bit 0.
std::uint64_t pressBits(const PlayerInput& player, int k) {
    return player.recentPress(k) & 0xFEu;
}

constexpr std::uint64_t bit(InputAction action) {
    return actionMask(action);
}

constexpr std::uint32_t kCollectibleSeed = 0x2545F491u;

// Zero maps to zero, so the walk needs a seed other than 0 to get anywhere.
std::uint32_t xorshift32(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

} // namespace

// After masking, a press must equal its one action exactly: a second action in bits 1 to 7 breaks
// the match, while bit 0 and the bits from 8 up are ignored.
bool hiddenSequenceMatches(const PlayerInput& player) {
    // Compared oldest first, one fixed action per press.
    return pressBits(player, 10) == bit(InputAction::Down) &&
           pressBits(player, 9) == bit(InputAction::Left) &&
           pressBits(player, 8) == bit(InputAction::Up) &&
           pressBits(player, 7) == bit(InputAction::Right) &&
           pressBits(player, 6) == bit(InputAction::Jump) &&
           pressBits(player, 5) == bit(InputAction::Jump) &&
           pressBits(player, 4) == bit(InputAction::Attack) &&
           pressBits(player, 3) == bit(InputAction::Shoot) &&
           pressBits(player, 2) == bit(InputAction::Down) &&
           pressBits(player, 1) == bit(InputAction::Attack);
}

std::uint32_t collectiblePosition(std::uint32_t stage) {
    std::uint32_t x = kCollectibleSeed;
    for (std::uint32_t i = 0; i < stage; ++i)
        x = xorshift32(x);
    return x % 20u;
}

std::uint8_t collectibleByte(std::string_view name, std::uint32_t stage) {
    // Keeps the modulo below from dividing by zero. Stage 0 takes no steps and reads position 5,
    // the seed mod 20, so a name of four characters gives its second one.
    if (name.empty())
        return 0;
    return static_cast<std::uint8_t>(name[collectiblePosition(stage) % name.size()]);
}

bool completionDigestMatches(const std::array<std::uint8_t, 7>& stageBytes) {
    const Md5Digest digest = md5Digest(stageBytes.data(), 7);
    // The digest of the characters the seven stages' collectibles give, word by word.
    if (digest.words[0] != 0x5DCAD262u)
        return false;
    if (digest.words[1] != 0x15355C0Fu)
        return false;
    if (digest.words[2] != 0xB623AE78u)
        return false;
    return digest.words[3] == 0x612838F8u;
}

} // namespace gameplay
