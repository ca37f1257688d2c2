// The play scene's fixed rules: names and paths, the HUD clock, tutorial tokens, the hidden input
// sequence, and the collectible characters of the shipped stages against the completion digest.
#include "engine/file_io.h"
#include "engine/input.h"
#include "map/tilemap.h"
#include "play/gameplay_rules.h"
#include "tests/support/fs_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(PlaySceneRules, NamesAndPathsGetTheirPrefixAndSuffixOnce) {
    struct Case {
        std::string (*fn)(std::string_view);
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {gameplay::normaliseMapName, "intro", "maps/intro.lua"},
        {gameplay::normaliseMapName, "maps/intro", "maps/intro.lua"},
        {gameplay::normaliseMapName, "intro.lua", "maps/intro.lua"},
        {gameplay::normaliseMapName, "maps/intro.lua", "maps/intro.lua"},
        {gameplay::musicPath, "boss", "music/boss.wav"},
        {gameplay::musicPath, "music/boss.wav", "music/boss.wav"},
        {gameplay::musicPath, "a.wav", "music/a.wav"},
        {gameplay::musicPath, ".wav", "music/.wav.wav"},
        {gameplay::overlayPath, "explosion", "images/explosion.png"},
        {gameplay::overlayPath, "images/x.png", "images/x.png"},
        {gameplay::overlayPath, ".png", "images/.png.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.in), c.out) << c.in;
}

TEST(PlaySceneRules, SpeedrunClockText) {
    EXPECT_EQ(gameplay::formatSpeedrunTime(0.0), "0:00.00");
    EXPECT_EQ(gameplay::formatSpeedrunTime(59.999), "0:59.99");
    EXPECT_EQ(gameplay::formatSpeedrunTime(61.25), "1:01.25");
    EXPECT_EQ(gameplay::formatSpeedrunTime(3725.5), "1:02:05.50");
}

TEST(PlaySceneRules, TutorialTokensBecomeUpperCaseKeyNames) {
    const auto keyName = [](std::string_view name) -> std::string {
        if (name == "jump")
            return "z";
        if (name == "attack")
            return "x";
        return "";
    };
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"PRESS %{jump} TO JUMP", "PRESS Z TO JUMP"},
        {"%{jump}%{attack}!", "ZX!"}, // a token right after another one
        {"A %{other} B", "A  B"},     // unknown names vanish
        {"%(jump} x", "Z x"},         // the brace's place is not looked at
        {"100%", "100"},              // a lone sign at the end ends the text
        {"OPEN %{jump", "OPEN "},     // an unclosed token copies nothing more
        {"no tokens", "no tokens"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gameplay::expandTutorialTokens(c.in, keyName), c.out) << c.in;
}

// Records a sequence of presses the way the input poll does (newest at historyIndex + 1).
void press(PlayerInput& player, std::uint64_t mask) {
    player.history[((player.historyIndex % 10) + 10) % 10] = mask;
    player.historyIndex = static_cast<std::int8_t>((player.historyIndex + 9) % 10);
}

TEST(PlaySceneRules, HiddenSequenceIsTheLastTenPressesOnly) {
    const InputAction code[] = {InputAction::Down,   InputAction::Left,  InputAction::Up,
                                InputAction::Right,  InputAction::Jump,  InputAction::Jump,
                                InputAction::Attack, InputAction::Shoot, InputAction::Down,
                                InputAction::Attack};
    PlayerInput player;
    EXPECT_FALSE(gameplay::hiddenSequenceMatches(player));
    press(player, actionMask(InputAction::Jump));
    for (InputAction a : code)
        press(player, actionMask(a));
    EXPECT_TRUE(gameplay::hiddenSequenceMatches(player));

    // Bit 0 and actions above bit 7 held with a press do not disturb it.
    PlayerInput noisy;
    for (InputAction a : code)
        press(noisy, actionMask(a) | 1u | actionMask(InputAction::Pause));
    EXPECT_TRUE(gameplay::hiddenSequenceMatches(noisy));

    // One more press moves the window; two actions in one press do not match one step.
    press(player, actionMask(InputAction::Up));
    EXPECT_FALSE(gameplay::hiddenSequenceMatches(player));
    PlayerInput doubled;
    for (InputAction a : code)
        press(doubled, actionMask(a) | (a == InputAction::Shoot ? actionMask(InputAction::Up) : 0));
    EXPECT_FALSE(gameplay::hiddenSequenceMatches(doubled));
}

TEST(PlaySceneRules, CollectibleReadsShortNamesSafely) {
    EXPECT_EQ(gameplay::collectibleByte("", 3), 0);
    const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (std::uint32_t s = 0; s < 7; ++s) {
        const std::uint32_t position = gameplay::collectiblePosition(s);
        ASSERT_LT(position, 20u);
        EXPECT_EQ(gameplay::collectibleByte(name, s), name[position]);
        EXPECT_EQ(gameplay::collectibleByte("ab", s), "ab"[position % 2]);
    }
}

class ShippedStages : public qtest::FsTest {};

// Taking every stage's collectible completes the game; missing one does not.
TEST_F(ShippedStages, CollectiblesOfTheSevenStagesPassTheCompletionTest) {
    const char* stages[] = {"intro", "rooftop", "club", "sewer", "factory", "mansion", "office"};
    std::array<std::uint8_t, 7> bytes{};
    for (std::uint32_t s = 0; s < 7; ++s) {
        const auto text = qel::readFile(std::string("maps/") + stages[s] + ".lua");
        ASSERT_TRUE(text.has_value()) << stages[s];
        Tilemap map;
        ASSERT_TRUE(
            map.parse(std::string_view(reinterpret_cast<const char*>(text->data()), text->size())))
            << stages[s];
        const Tilemap::Layer* triggers = map.findLayer("Triggers");
        ASSERT_NE(triggers, nullptr) << stages[s];
        int found = 0;
        for (const Tilemap::MapObject& object : triggers->objects) {
            if (object.type != "trA")
                continue;
            ++found;
            EXPECT_GE(object.name.size(), 20u) << stages[s];
            bytes[s] = gameplay::collectibleByte(object.name, s);
        }
        EXPECT_EQ(found, 1) << stages[s];
    }
    EXPECT_TRUE(gameplay::completionDigestMatches(bytes));
    for (std::size_t s = 0; s < 7; ++s) {
        std::array<std::uint8_t, 7> missing = bytes;
        missing[s] = 0;
        EXPECT_FALSE(gameplay::completionDigestMatches(missing)) << s;
    }
}

} // namespace
