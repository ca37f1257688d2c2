/*
 * Rolls the credit lines upwards while cast sprites with their names fade in and out beside them,
 * and ends on a closing line that comes to rest. load starts the music and makes one hidden sprite
 * per cast record. update advances two clocks, scroll for the text and elapsed for the cast, and
 * draw works out positions and colours from them through the static functions. Holding confirm
 * long enough stops the music and marks the scene as exiting.
 */
#include "frontend/credits_scene.h"

#include "engine/audio.h"
#include "frontend/end_scene_support.h"
#include "game/qorva.h"
#include "game/qorva_logic.h"
#include "world/component.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

using qel::gfx::HorizontalAlign;
using qel::gfx::SpriteBatch;
using qel::gfx::VerticalAlign;

namespace {

// The roll, top to bottom. Empty records leave a gap of one line.
constexpr std::array<std::string_view, 197> kCreditLines = {
    "",
    "",
    "",
    "",
    "",
    "QORVA",
    "",
    "A GAME BY AMBERMOTH",
    "",
    "CHARACTER CREATED BY",
    "ADA ABERNATHY",
    "",
    "MUSIC BY",
    "BRUNO ORTLIEB",
    "",
    "",
    "",
    "",
    "DEVELOPMENT",
    "DORIAN FARRIS",
    "",
    "BOX ART",
    "EMIL TALLIS",
    "",
    "PETS",
    "BISCUIT",
    "PEPPER",
    "MOCHI",
    "",
    "",
    "SPECIAL THANKS",
    "GUSTAV KESTREL",
    "IVO BRASK",
    "JUNO PELL",
    "LENA GRELL",
    "MILO UDDEN",
    "OSKAR LUNDQVIST",
    "RUNE CORVIN",
    "SELMA QUILLAN",
    "",
    "",
    "PLAY TESTERS",
    "UNA HOLLOWAY",
    "VIKTOR VOSS",
    "XAVER MARROW",
    "ZENO DALLOW",
    "",
    "",
    "ADDITIONAL TESTING",
    "ADA RASK",
    "CELIA ISAKSEN",
    "DORIAN WREN",
    "FENNA NYGARD",
    "HILDE EKBERG",
    "",
    "",
    "TRANSLATION",
    "IVO STRAND",
    "KASPAR JARVO",
    "MILO ABERNATHY",
    "NORA ORTLIEB",
    "PIA FARRIS",
    "RUNE TALLIS",
    "",
    "",
    "ADDITIONAL HELP",
    "TOBIAS KESTREL",
    "VIKTOR BRASK",
    "WILMA PELL",
    "",
    "",
    "CROWD-FUNDING BACKERS",
    "YARA GRELL",
    "ZENO UDDEN",
    "BRUNO LUNDQVIST",
    "DORIAN CORVIN",
    "EMIL QUILLAN",
    "GUSTAV HOLLOWAY",
    "HILDE VOSS",
    "JUNO MARROW",
    "LENA DALLOW",
    "MILO RASK",
    "OSKAR ISAKSEN",
    "PIA WREN",
    "SELMA NYGARD",
    "UNA EKBERG",
    "VIKTOR STRAND",
    "XAVER JARVO",
    "ZENO ABERNATHY",
    "ADA ORTLIEB",
    "CELIA FARRIS",
    "DORIAN TALLIS",
    "FENNA KESTREL",
    "HILDE BRASK",
    "IVO PELL",
    "KASPAR GRELL",
    "LENA UDDEN",
    "NORA LUNDQVIST",
    "PIA CORVIN",
    "RUNE QUILLAN",
    "TOBIAS HOLLOWAY",
    "UNA VOSS",
    "WILMA MARROW",
    "YARA DALLOW",
    "ZENO RASK",
    "BRUNO ISAKSEN",
    "CELIA WREN",
    "EMIL NYGARD",
    "GUSTAV EKBERG",
    "HILDE STRAND",
    "JUNO JARVO",
    "LENA ABERNATHY",
    "MILO ORTLIEB",
    "OSKAR FARRIS",
    "PIA TALLIS",
    "SELMA KESTREL",
    "UNA BRASK",
    "VIKTOR PELL",
    "XAVER GRELL",
    "YARA UDDEN",
    "ADA LUNDQVIST",
    "CELIA CORVIN",
    "DORIAN QUILLAN",
    "FENNA HOLLOWAY",
    "GUSTAV VOSS",
    "IVO MARROW",
    "KASPAR DALLOW",
    "LENA RASK",
    "NORA ISAKSEN",
    "OSKAR WREN",
    "RUNE NYGARD",
    "TOBIAS EKBERG",
    "UNA STRAND",
    "WILMA JARVO",
    "YARA ABERNATHY",
    "ZENO ORTLIEB",
    "BRUNO FARRIS",
    "CELIA TALLIS",
    "EMIL KESTREL",
    "GUSTAV BRASK",
    "HILDE PELL",
    "JUNO GRELL",
    "KASPAR UDDEN",
    "MILO LUNDQVIST",
    "OSKAR CORVIN",
    "PIA QUILLAN",
    "SELMA HOLLOWAY",
    "TOBIAS VOSS",
    "VIKTOR MARROW",
    "XAVER DALLOW",
    "YARA RASK",
    "ADA ISAKSEN",
    "BRUNO WREN",
    "DORIAN NYGARD",
    "FENNA EKBERG",
    "GUSTAV STRAND",
    "IVO JARVO",
    "KASPAR ABERNATHY",
    "LENA ORTLIEB",
    "NORA FARRIS",
    "OSKAR TALLIS",
    "RUNE KESTREL",
    "TOBIAS BRASK",
    "UNA PELL",
    "WILMA GRELL",
    "XAVER UDDEN",
    "ZENO LUNDQVIST",
    "BRUNO CORVIN",
    "CELIA QUILLAN",
    "EMIL HOLLOWAY",
    "FENNA VOSS",
    "HILDE MARROW",
    "JUNO DALLOW",
    "KASPAR RASK",
    "MILO ISAKSEN",
    "NORA WREN",
    "PIA NYGARD",
    "SELMA EKBERG",
    "TOBIAS STRAND",
    "VIKTOR JARVO",
    "XAVER ABERNATHY",
    "YARA ORTLIEB",
    "ADA FARRIS",
    "BRUNO TALLIS",
    "DORIAN KESTREL",
    "FENNA BRASK",
    "GUSTAV PELL",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "THANK YOU FOR PLAYING.",
};

// Each row gives the time in seconds, x, y, name, first animation and second animation. Rows with
// equal times share the screen, as the three at 35 do. An empty last field leaves the sprite on
// its first animation. The array size must match the rows, because missing ones would become blank
// records due at time 0.
constexpr std::array<CreditsScene::CastRecord, 27> kCast = {{
    {15, 270, 80, "RAT", "Rat/Right/Walk", "Rat/Right/Idle"},
    {15, 330, 160, "BIRD", "Bird/LeftOffset/Fly", "Bird/LeftOffset/StartDive"},
    {25, 330, 80, "BILL", "Runner/Left/Run", "Runner/Left/FallStart"},
    {25, 270, 160, "LINDA", "Gunner/Right/Idle", "Gunner/Right/Run"},
    {35, 350, 80, "KURT", "Flamer/Left/Idle", "Flamer/Left/Ready"},
    {35, 300, 120, "CHUCK", "Mortar/Left/Idle", "Mortar/Right/Reverse"},
    {35, 250, 160, "ROY", "Roller/Left/Idle", "Roller/Left/Raise"},
    {45, 300, 140, "TECHMAN", "Techman/Right/Idle", "Techman/Right/Walk"},
    {55, 300, 140, "HARD HAT RICK", "ConstructionWorker/Left/Idle",
     "ConstructionWorker/Left/Throw"},
    {65, 300, 140, "SKIP RIGGINS", "HoverBoss/Left/StandIdle", "HoverBoss/Left/StandToHover"},
    {75, 260, 100, "PROTECTOR 101", "Defender/Right/Idle", "Defender/Right/Laser"},
    {75, 340, 135, "O. NINJA-JOHN", "Olivia/Left/LandHold", "Olivia/Left/Stand"},
    {75, 280, 190, "COGEX", "Cogsmith/Right/Idle", "Cogsmith/Right/Whip"},
    {85, 330, 60, "STOCKBOT", "Hopper/Left/Idle", ""},
    {85, 250, 120, "ZEBRIN", "DJ/Idle", "DJ/IdleToHeadBang"},
    {85, 330, 160, "BIG GRUMBO", "ClubBoss/Left/Idle", "ClubBoss/Left/Punch"},
    {95, 330, 100, "FLY", "Fly/Right/FlyOffset", ""},
    {95, 260, 140, "GATOR", "Gator/Left/Idle", "Gator/Left/Pounce"},
    {105, 300, 140, "ARCHIBALD", "Archibald/Left/HeadSpawn", "Archibald/Left/HeadBlink"},
    {115, 300, 140, "MASTER FENG", "NinjaBoss/Left/Spawn", "NinjaBoss/Left/Despawn"},
    {125, 240, 100, "FOREBOT", "FactoryBot/Idle", "FactoryBot/Pound"},
    {125, 320, 190, "ORB", "FactoryBoss/BaseOffset", ""},
    {135, 330, 100, "LADY HADES", "Hades/Offset/Idle", "Hades/Offset/IdleReverse"},
    {135, 250, 180, "THE HOPLITE", "Hoplite/Spear/Left/Walk", "Hoplite/Spear/Left/Taunt"},
    {145, 300, 140, "AGENT ARTEMIS", "Sniper/Right/Idle", "Sniper/Right/Taunt"},
    {155, 300, 140, "M.R. BOSS", "FinalBoss/Right/Idle", "FinalBoss/Right/Laugh"},
    {165, 300, 140, "PONDRIX", "Pondrix/Offset", ""},
}};

void drawLine(SpriteBatch& batch, const qel::Font& font, std::string_view text, glm::vec2 at,
              std::uint32_t colour) {
    // The length is passed along because a string_view need not end in a zero byte. at.x is the
    // middle of the line and at.y its top.
    batch.drawString(font, at, text.data(), static_cast<std::uint32_t>(text.size()), colour,
                     HorizontalAlign::Center, VerticalAlign::Top);
}

} // namespace

// The table has static storage, so the span stays valid after any scene is gone; castRecords works
// the same way.
std::span<const std::string_view> CreditsScene::creditLines() {
    return kCreditLines;
}

std::span<const CreditsScene::CastRecord> CreditsScene::castRecords() {
    return kCast;
}

CreditsScene::CreditsScene() {
    if (gameInstance)
        atlas = gameInstance->content.get<qel::Atlas>("sprites/sprites.atlas");
}

CreditsScene::~CreditsScene() = default;

void CreditsScene::load() {
    if (gameInstance && gameInstance->audio) {
        // The scene keeps the instance so that handleInput can stop it; the track plays once,
        // without looping.
        music = gameInstance->audio->getSound("music/credits.wav")->createInstance(AudioBus::Music);
        music->play(false);
    }
    // Emptied first so that a repeated load does not list each record twice.
    cast.clear();
    for (std::size_t i = 0; i < kCast.size(); ++i) {
        const CastRecord& record = kCast[i];
        Sprite* raw = addSprite(nullptr, atlas, static_cast<Actor*>(nullptr),
                                std::string(record.firstAnimation), 0);
        raw->x = record.x;
        raw->y = record.y;
        // Hidden until update finds the clock inside the record's time window.
        raw->visible = false;
        // The entry keeps the row number, by which update and draw find the record again.
        cast.push_back({static_cast<std::int32_t>(i), raw});
    }
    if (gameInstance)
        buttonsImage = gameInstance->content.get<qel::gfx::Texture2D>("images/buttons.png",
                                                                      endscene::nearestFilter);
}

void CreditsScene::update(double dt, bool otherHasFocus, bool covered) {
    EntityScene::update(dt, otherHasFocus, covered);
    // Both clocks run on even when the scene is covered or has lost focus. scroll is not capped
    // here, because the closing line still moves by it after the roll has stopped.
    scroll += dt * kScrollSpeed;
    elapsed += dt;
    for (const CastEntry& entry : cast) {
        const CastRecord& record = kCast[static_cast<std::size_t>(entry.castIndex)];
        // draw repeats this test for the name and colour, so the two must stay alike or a name
        // would show without its sprite.
        const bool shown = record.appearTime <= elapsed && elapsed <= record.appearTime + kCastStay;
        entry.sprite->visible = shown;
        // The second animation starts in the step that crosses the three-second mark, once.
        const double change = record.appearTime + 3.0;
        // For a record at 15 the change falls at 18: a step from 17.99 to 18.01 starts it, and the
        // next step does not, since 18 is no longer past its beginning. The record must still be
        // shown then, so kCastStay has to be at least three seconds.
        if (shown && !record.secondAnimation.empty() && change > elapsed - dt && elapsed >= change)
            entry.sprite->play(std::string(record.secondAnimation), 0.0);
    }
}

void CreditsScene::handleInput(double dt) {
    // draw hands the same timer to the prompt, so the prompt follows the hold measured here.
    if (endscene::stepHoldTimer(holdTimer, dt, endscene::confirmHeld())) {
        endscene::stopMusic(music.get());
        exiting = true;
    }
}

std::size_t CreditsScene::firstVisibleLine(double scroll) {
    return static_cast<std::size_t>(std::max(0.0, scroll / kScrollSpeed - 16.0));
}

std::size_t CreditsScene::lastVisibleLine(double scroll) {
    // One past the last line to draw, capped so that the roll leaves out the closing line.
    // firstVisibleLine has no cap, so late in the roll this can be the smaller of the two; draw's
    // loop then runs zero times.
    return std::min<std::size_t>(firstVisibleLine(scroll) + 16, kClosingLine);
}

float CreditsScene::lineY(std::size_t index, double scroll) {
    return static_cast<float>(20.0 * static_cast<double>(index) + 244.0 -
                              std::min(scroll, kScrollStop));
}

std::uint32_t CreditsScene::lineColour(float y) {
    // Lines change colour over the top 40 units: y 40 or more takes palette entry 5, y 20 gives
    // 2.5 and so entry 2, and y 0 or less takes entry 0. The palette therefore needs at least six
    // entries.
    const float f = std::clamp(y / 40.0f, 0.0f, 1.0f);
    return kPalette[static_cast<std::size_t>(5.0f * f)];
}

float CreditsScene::closingLineY(double scroll) {
    // Starts at 224 when scroll reaches kClosingStart, is at 174 after 50 more units, and rests at
    // 112 from 112 units on.
    return static_cast<float>(std::max(224.0 - (scroll - kClosingStart), 112.0));
}

std::uint32_t CreditsScene::castColour(double appearTime, double elapsed) {
    // Fades in over the first second and out over the last, with full white between. A record at
    // 15 has f 0.5 at 15.5, which makes c 127 and the result 0x7F7F7F7F.
    double f = 1.0;
    if (elapsed < appearTime + 1.0)
        f = std::clamp(elapsed - appearTime, 0.0, 1.0);
    else if (elapsed > appearTime + kCastStay - 1.0)
        f = 1.0 - std::clamp(elapsed - (appearTime + kCastStay - 1.0), 0.0, 1.0);
    else
        return 0xFFFFFFFF;
    // Alpha and the three colour bytes get the same level, so they fade together.
    const auto c = static_cast<std::uint32_t>(255.0 * f);
    return (c << 24) | (c << 16) | (c << 8) | c;
}

void CreditsScene::draw(double frameTime) {
    if (!gameInstance || !gameInstance->spriteBatch)
        return;
    endscene::clearTo(25, 20, 20);
    SpriteBatch& batch = *gameInstance->beginScreenPass(SpriteBatch::None);
    const qel::Font* font = gameInstance->textFont();

    // Without a font the text is left out, but the sprites and the prompt are still drawn.
    if (font) {
        // The roll; the closing line is drawn on its own below.
        const std::size_t last = lastVisibleLine(scroll);
        for (std::size_t i = firstVisibleLine(scroll); i < last; ++i) {
            // Skipping an empty line keeps its gap, as y comes from the index.
            if (kCreditLines[i].empty())
                continue;
            const float y = lineY(i, scroll);
            drawLine(batch, *font, kCreditLines[i], {120.00001f, y}, lineColour(y));
        }
        if (scroll > kClosingStart)
            drawLine(batch, *font, kCreditLines[kClosingLine], {200.0f, closingLineY(scroll)},
                     0xFFFFFFFF);
    }

    for (const CastEntry& entry : cast) {
        const CastRecord& record = kCast[static_cast<std::size_t>(entry.castIndex)];
        if (!(record.appearTime <= elapsed && elapsed <= record.appearTime + kCastStay))
            continue;
        const std::uint32_t colour = castColour(record.appearTime, elapsed);
        // Set before EntityScene::draw below, so that the sprite fades in step with its name.
        entry.sprite->color = colour;
        if (font)
            drawLine(batch, *font, record.name, {record.x, record.y + 4.0f}, colour);
    }
    EntityScene::draw(frameTime);

    // Uses the batch opened above, so it has to come before end.
    endscene::drawHoldPrompt(batch, buttonsImage.get(), holdTimer, endscene::kShadow);
    batch.end();
}
