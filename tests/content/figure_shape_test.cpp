// The figures of the generated atlas read as what they are: no frame that carries a body or an
// attack box is a plain filled box, and the hero's walk moves through at least six pictures.
#include "tests/atlas/atlas_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using qel::Atlas;

// Animations that are meant to be plain shapes: beams, blasts, flames, shots, crates and other
// things that are not figures.
const char* const NotFigures[] = {
    "Bullets/",
    "Particles/",
    "Sniper/Blast",
    "Sniper/Left/Blast",
    "Sniper/Right/Blast",
    "SplashBlast/",
    "PillarBlast/",
    "FactoryBoss/Laser",
    "Flame/",
    "Ember/",
    "Drip/",
    "Steam/",
    "Crate/",
    "Hoplite/Weapons/",
    "FlashBeam/",
    "Archibald/Bubble",
    "Door/",
    "TeslaCoil/Arc",
};

bool figureAnimation(const std::string& path) {
    return std::none_of(std::begin(NotFigures), std::end(NotFigures),
                        [&](const char* p) { return path.rfind(p, 0) == 0; });
}

bool carriesBodyOrAttack(const Atlas::Frame& f) {
    return std::any_of(f.hitboxes.begin(), f.hitboxes.end(), [](const Atlas::Hitbox& b) {
        return b.hasName("PlayerHit") || b.hasName("EnemyHit") || b.hasName("EnemyHurt") ||
               b.hasName("EnemyBlock") || b.hasName("EnemyImmune");
    });
}

class FigureShape : public atlastest::GeneratedSheet {
protected:
    struct Verdict {
        int colours = 0;
        int fillPercent = 0; // how much of its bounding box the largest shape fills
    };

    // Looks at a frame's picture: its colours, and its largest connected shape (drawn pixels
    // touching each other).
    Verdict judge(const Atlas::Frame& f) const {
        const int w = f.x2 - f.x1, h = f.y2 - f.y1;
        std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, 0);
        std::set<std::uint32_t> colours;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t at = (static_cast<std::size_t>(f.y1 + y) * sheetW + f.x1 + x) * 4;
                if (sheet[at + 3] < 0x20)
                    continue;
                std::uint32_t v = 0;
                std::memcpy(&v, &sheet[at], 4);
                v |= 0xFF000000u; // opaque marker, so no colour reads as empty
                px[static_cast<std::size_t>(y) * w + x] = v;
                colours.insert(v);
            }
        Verdict v;
        v.colours = static_cast<int>(colours.size());
        std::vector<bool> seen(px.size(), false);
        int best = 0;
        for (int start = 0; start < w * h; ++start) {
            if (seen[start] || px[start] == 0)
                continue;
            std::vector<int> todo = {start};
            seen[start] = true;
            int count = 0, x1 = w, y1 = h, x2 = -1, y2 = -1;
            while (!todo.empty()) {
                const int i = todo.back();
                todo.pop_back();
                ++count;
                const int x = i % w, y = i / w;
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                x2 = std::max(x2, x);
                y2 = std::max(y2, y);
                for (const auto& [nx, ny] :
                     {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const int n = ny * w + nx;
                    if (!seen[n] && px[n] != 0) {
                        seen[n] = true;
                        todo.push_back(n);
                    }
                }
            }
            if (count > best) {
                best = count;
                const int box = (x2 - x1 + 1) * (y2 - y1 + 1);
                v.fillPercent = count * 100 / box;
            }
        }
        return v;
    }
};

TEST_F(FigureShape, NoFrameWithABodyOrAttackIsAFilledBox) {
    int checked = 0;
    std::set<std::string> plain, shapes;
    for (const auto& [path, anim] : all) {
        if (!figureAnimation(path))
            continue;
        for (std::size_t i = 0; i < anim->frames.size(); ++i) {
            const Atlas::Frame& f = anim->frames[i];
            if (!carriesBodyOrAttack(f))
                continue;
            ++checked;
            const Verdict v = judge(f);
            // A filled box: the largest shape fills nearly its whole bounding box.
            if (v.colours < 4 || v.fillPercent >= 90) {
                plain.insert(path);
                shapes.insert(path + " frame " + std::to_string(i) + " (" +
                              std::to_string(v.colours) + " colours, largest shape fills " +
                              std::to_string(v.fillPercent) + "% of its box)");
            }
        }
    }
    EXPECT_GT(checked, 1500);
    std::string list;
    for (const std::string& s : shapes)
        list += "\n  " + s;
    EXPECT_TRUE(plain.empty()) << plain.size() << " animations drawn as filled boxes:" << list;
}

TEST_F(FigureShape, ExceptionsNameRealAnimations) {
    // A stale entry in the list of non-figures would silently exempt a future figure.
    for (const char* prefix : NotFigures)
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const auto& e) {
            return e.first.rfind(prefix, 0) == 0;
        })) << prefix;
}

// The frame pictures of an animation, by where they lie on the sheet.
std::set<std::tuple<int, int, int, int>> pictures(const Atlas::Animation& anim) {
    std::set<std::tuple<int, int, int, int>> out;
    for (const Atlas::Frame& f : anim.frames)
        out.insert({f.x1, f.y1, f.x2, f.y2});
    return out;
}

bool hasBody(const Atlas::Frame& f) {
    return std::any_of(f.hitboxes.begin(), f.hitboxes.end(), [](const Atlas::Hitbox& b) {
        return b.hasName("PlayerHit") || b.hasName("EnemyHit") || b.hasName("EnemyImmune") ||
               b.hasName("EnemyBlock");
    });
}

// A frame whose attack comes out: a knock-back or stun box, or a harming box reaching well past
// the front of the body.
bool strikes(const Atlas::Frame& f) {
    int front = -1000000;
    for (const Atlas::Hitbox& b : f.hitboxes)
        if (b.type == Atlas::Hitbox::Rectangle &&
            (b.hasName("EnemyHit") || b.hasName("EnemyImmune") || b.hasName("EnemyBlock")))
            front = std::max(front, b.values[2]);
    for (const Atlas::Hitbox& b : f.hitboxes) {
        if (b.hasName("EnemyKnockback") || b.hasName("EnemyStun"))
            return true;
        if (b.hasName("EnemyHurt") && b.type == Atlas::Hitbox::Rectangle && front > -1000000 &&
            b.values[2] > front + 3)
            return true;
    }
    return false;
}

TEST_F(FigureShape, IdlesBreathe) {
    int idles = 0;
    std::string still;
    for (const auto& [path, anim] : all) {
        if (!figureAnimation(path) || anim->name.rfind("Idle", 0) != 0 || !anim->loop ||
            anim->frames.empty() || !hasBody(anim->frames.front()))
            continue;
        ++idles;
        if (pictures(*anim).size() < 2)
            still += "\n  " + path;
    }
    EXPECT_GE(idles, 20);
    EXPECT_TRUE(still.empty()) << "idles with one picture:" << still;
}

// Attacks whose box is out on their first frame, where a wind-up picture would delay the blow
// the game times by it.
const char* const StrikeAtOnce[] = {"Ninja/Left/Attack", "Ninja/Right/Attack", "Roller/Left/Kick",
                                    "Roller/Right/Kick"};

TEST_F(FigureShape, AttacksWindUpBeforeTheyStrike) {
    int attacks = 0;
    std::string sudden;
    for (const auto& [path, anim] : all) {
        // Looping attacks (a flame, a slide) go on from the animation that wound them up.
        if (!figureAnimation(path) || path.rfind("Zarnok/", 0) == 0 || anim->loop ||
            std::find(std::begin(StrikeAtOnce), std::end(StrikeAtOnce), path) !=
                std::end(StrikeAtOnce))
            continue;
        const auto first = std::find_if(anim->frames.begin(), anim->frames.end(),
                                        [](const Atlas::Frame& f) { return strikes(f); });
        if (first == anim->frames.end())
            continue;
        ++attacks;
        const bool windsUp = std::any_of(anim->frames.begin(), first, [&](const Atlas::Frame& f) {
            return f.x1 != first->x1 || f.y1 != first->y1 || f.x2 != first->x2 || f.y2 != first->y2;
        });
        if (!windsUp)
            sudden += "\n  " + path;
    }
    EXPECT_GE(attacks, 6);
    EXPECT_TRUE(sudden.empty()) << "attacks without a wind-up picture:" << sudden;
}

TEST_F(FigureShape, HeroWalksShowAtLeastSixPictures) {
    int walks = 0;
    for (const auto& [path, anim] : all) {
        if (path.rfind("Zarnok/", 0) != 0 || !anim->loop ||
            (anim->name.rfind("Walk", 0) != 0 && anim->name.rfind("Run", 0) != 0))
            continue;
        ++walks;
        std::set<std::tuple<int, int, int, int>> pictures;
        for (const Atlas::Frame& f : anim->frames)
            pictures.insert({f.x1, f.y1, f.x2, f.y2});
        EXPECT_GE(pictures.size(), 6u) << path;
    }
    // Three skins, two sides.
    EXPECT_GE(walks, 6);
}

} // namespace
