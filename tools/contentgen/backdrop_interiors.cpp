// The backdrops of the indoor settings: the club's wall, the sewer's tunnel and pipes, the
// mansion's wall and the office's windows.
#include "backdrop_kit.h"

#include <algorithm>
#include <cmath>

namespace contentgen::art::kit {

// Paints five indoor backdrops. Four start with a per-pixel wall whose pattern comes from x and y
// by division and remainder, then lay openings, fittings and furniture over it; the sewer pipes
// draw no wall of their own. Repeated items step across the width, and remainders of the item
// index choose their variant. set is used where a pixel is to be replaced, as with translucent
// glass, while Picture's shapes blend over what is there, so the order of steps matters.
void paintClubWall(Canvas& c, const std::vector<u32>& k, u32 s) {
    // wall, neon 1, neon 2, speaker
    Picture p{c};
    const u32 wall = colorAt(k, 0);
    const int top = c.height * 3 / 10;
    for (int y = top; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // Bricks are 16 by 6 with the last column and row as mortar, and odd rows shift by 8.
            // Keying rnd by brick column and row gives a whole brick one shade. In row 1, x = 7
            // gives 15 and falls on a joint.
            const int row = (y - top) / 6;
            const int off = (row % 2) * 8;
            const bool mortar = (y - top) % 6 == 5 || (x + off) % 16 == 15;
            c.set(x, y, shade(wall, mortar ? -0.35 : (rnd((x + off) / 16, row, s) - 0.5) * 0.15));
        }
    p.rect(0, top - 6, c.width, 6, shade(wall, -0.3)); // a steel beam along the top
    p.rect(0, top - 6, c.width, 1, shade(wall, 0.1));
    const u32 neon1 = colorAt(k, 1, 0xFFFF40C0u);
    const u32 neon2 = colorAt(k, 2, 0xFF40E0FFu);
    for (int x = 40, i = 0; x < c.width; x += 150, ++i) {
        const u32 col = i % 2 ? neon2 : neon1;
        const int y = top + 24;
        auto tube = [&](int x0, int y0, int x1, int y1) {
            // The halo is built from the outside in, reaching 3 pixels at alpha 30, 2 at 60 and 1
            // at 90, so it grows denser towards the middle. The pale core goes on last, or the
            // halo would tint it.
            for (int g = 3; g > 0; --g) {
                const u32 halo = alpha(col, 30 * g);
                for (int d = -g; d <= g; ++d) {
                    p.line(x0 + d, y0, x1 + d, y1, halo);
                    p.line(x0, y0 + d, x1, y1 + d, halo);
                }
            }
            p.line(x0, y0, x1, y1, mix(col, 0xFFFFFFFFu, 0.5));
        };
        // Five signs in turn, so that no sign shows twice in one view.
        switch (i % 5) {
        case 0: { // a star
            const double cx = x + 20, cy = y + 18;
            // Each stroke turns 144 degrees, joining a point to the next but one, so five strokes
            // close the star. The first runs from (x + 20, y + 2) to (x + 29, y + 30).
            for (int a = 0; a < 5; ++a) {
                const double a0 = -kPi / 2 + a * 4 * kPi / 5;
                const double a1 = a0 + 4 * kPi / 5;
                tube(static_cast<int>(cx + 16 * std::cos(a0)),
                     static_cast<int>(cy + 16 * std::sin(a0)),
                     static_cast<int>(cx + 16 * std::cos(a1)),
                     static_cast<int>(cy + 16 * std::sin(a1)));
            }
            break;
        }
        case 1: // a cocktail glass
            tube(x, y, x + 30, y);
            tube(x, y, x + 15, y + 18);
            tube(x + 30, y, x + 15, y + 18);
            tube(x + 15, y + 18, x + 15, y + 32);
            tube(x + 7, y + 32, x + 23, y + 32);
            break;
        case 2: // zigzag bars
            for (int b = 0; b < 3; ++b)
                tube(x, y + b * 10, x + 40, y + b * 10 + 4);
            break;
        case 3: // a pair of notes on a beam
            tube(x + 6, y + 4, x + 30, y);
            tube(x + 6, y + 4, x + 6, y + 28);
            tube(x + 30, y, x + 30, y + 24);
            for (int a = 0; a < 8; ++a) {
                const double t0 = a * kPi / 4, t1 = t0 + kPi / 4;
                for (const int hx : {0, 24})
                    tube(x + hx + static_cast<int>(6 * std::cos(t0)),
                         y + 28 - hx / 6 + static_cast<int>(4 * std::sin(t0)),
                         x + hx + static_cast<int>(6 * std::cos(t1)),
                         y + 28 - hx / 6 + static_cast<int>(4 * std::sin(t1)));
            }
            break;
        default: // a heart
            for (int a = 0; a < 16; ++a) {
                // Gives one coordinate of a point on the heart curve; hy is subtracted because y
                // grows downwards. k2 = 0 is the notch at y + 11, k2 = 8 the tip at y + 33, and k2
                // = 16 is the start again, so the last stroke closes the outline.
                const auto heart = [&](int k2, bool wantX) {
                    const double t = k2 * 2 * kPi / 16;
                    const double hx = 16 * std::pow(std::sin(t), 3);
                    const double hy = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) -
                                      std::cos(4 * t);
                    return static_cast<int>(wantX ? x + 20 + hx : y + 16 - hy);
                };
                tube(heart(a, true), heart(a, false), heart(a + 1, true), heart(a + 1, false));
            }
            break;
        }
    }
    // Speaker stacks of four builds in turn: three cabinets, a tall column, a wide bass bin
    // under a horn, two cabinets on a flight case.
    const u32 box = colorAt(k, 3, 0xFF202028u);
    // Cones are centred in equal slices of the height: 84 high with 4 cones puts them 10, 31, 52
    // and 73 down. The radius is limited by both width and slice, so cones do not touch. The
    // centre cap keeps a radius of at least 1, which matters for two cones in 23, where r * 0.22
    // is only 0.77.
    const auto cabinet = [&](int x, int y, int w, int h, int cones) {
        p.rect(x, y, w, h, box);
        p.rect(x, y, w, 1, shade(box, 0.25));
        p.rect(x + w - 1, y, 1, h, shade(box, -0.3));
        for (int n = 0; n < cones; ++n) {
            const int cy = y + h * (2 * n + 1) / (2 * cones);
            const double r = std::min(w, h / cones) * 0.32;
            p.disc(x + w / 2, cy, r, shade(box, 0.12));
            p.disc(x + w / 2, cy, r * 0.66, shade(box, -0.3));
            p.disc(x + w / 2, cy, std::max(1.0, r * 0.22), shade(box, 0.3));
        }
    };
    const int floor = horizon(c) + 24;
    for (int x = 100, i = 0; x < c.width; x += 200, ++i) {
        switch (i % 4) {
        case 0:
            for (int b = 0; b < 3; ++b)
                cabinet(x, floor - (b + 1) * 26, 30, 25, 1);
            break;
        case 1:
            cabinet(x + 4, floor - 84, 22, 84, 4);
            break;
        case 2:
            cabinet(x - 8, floor - 34, 46, 34, 1);
            p.rect(x + 2, floor - 52, 26, 18, shade(box, 0.05)); // a horn
            p.rect(x + 6, floor - 48, 18, 10, shade(box, -0.35));
            p.rect(x + 2, floor - 52, 26, 1, shade(box, 0.3));
            break;
        default:
            p.rect(x - 4, floor - 14, 38, 14, shade(box, 0.15)); // flight case
            p.rect(x - 4, floor - 8, 38, 1, shade(box, 0.45));
            for (int b = 0; b < 2; ++b)
                cabinet(x, floor - 14 - (b + 1) * 24, 30, 23, 2);
            break;
        }
    }
}

// The brick wall goes first, then the arches are cut into it, ringed and streaked; the ledge comes
// last and covers the arches' feet.
void paintTunnel(Canvas& c, const std::vector<u32>& k, u32 s) {
    // wall, darkness, slime
    Picture p{c};
    const u32 wall = colorAt(k, 0);
    const u32 dark = colorAt(k, 1, 0xFF080808u);
    const u32 slime = colorAt(k, 2, 0xFF60A040u);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const int row = y / 5;
            const int off = (row % 2) * 6;
            const bool mortar = y % 5 == 4 || (x + off) % 12 == 11;
            double kk = mortar ? -0.3 : (rnd((x + off) / 12, row, s) - 0.5) * 0.16;
            // The darkening is 0.3 on the top row, 0.15 at y = 25 and gone at y = 50, where max
            // stops it from turning into brightening.
            kk -= std::max(0.0, 0.3 - y * 0.006); // the vault darkens upwards
            c.set(x, y, shade(wall, kk));
        }
    const int base = horizon(c) + 16;
    for (int x = 30; x < c.width; x += 120) { // arched side tunnels
        const int w = 56;
        const int h = 70;
        const int top = base - h;
        for (int y = top - w / 2; y < base; ++y)
            for (int xx = x; xx < x + w; ++xx) {
                const double dx = xx + 0.5 - (x + w / 2.0);
                // From top down the opening is a plain rectangle 56 wide; above it only pixels
                // within 28 of the arch's centre count, which sets a half circle on it. The
                // half-pixel offset in dx keeps both sides alike.
                const bool inside =
                    y >= top || dx * dx + (y - top) * (y - top) < (w / 2.0) * (w / 2.0);
                if (!inside)
                    continue;
                const double depth = std::clamp(1.0 - (base - y) / 120.0, 0.0, 1.0);
                c.set(xx, y, mix(dark, shade(wall, -0.5), 0.25 * depth));
            }
        // The 41 blocks sit on a radius of 30, about 2.4 pixels apart, so the 3 pixel squares
        // overlap into an unbroken ring. Every fourth one is dark and reads as a joint.
        for (int a = 0; a <= 40; ++a) { // voussoir ring
            const double ang = kPi * a / 40;
            const int rx = static_cast<int>(x + w / 2.0 - std::cos(ang) * (w / 2.0 + 2));
            const int ry = static_cast<int>(top - std::sin(ang) * (w / 2.0 + 2));
            p.rect(rx - 1, ry - 1, 3, 3, shade(wall, a % 4 == 0 ? -0.3 : 0.15));
        }
        // Slime running from the arch.
        for (int d = 0; d < 4; ++d) {
            const int dx = x + 8 + d * 13;
            // x serves as the second key, so each arch gets its own four lengths.
            const int len = 6 + static_cast<int>(rnd(d, x, s) * 24);
            p.rect(dx, base - h - w / 2 + 6, 2, len, alpha(slime, 150));
        }
    }
    p.rect(0, base - 4, c.width, 12, shade(wall, -0.4)); // a walkway ledge
}

// One profile shades both directions: by row across the main pipe, and by column across the
// drains, which start at y0 + 12, directly under its last row.
void paintSewerPipes(Canvas& c, const std::vector<u32>& k, u32 s) {
    // pipe, slime
    Picture p{c};
    const u32 pipe = colorAt(k, 0);
    const u32 slime = colorAt(k, 1, 0xFF70B040u);
    static const double round[] = {-0.45, 0.05,  0.3,   0.38,  0.25,  0.12,
                                   0.02,  -0.08, -0.16, -0.24, -0.32, -0.45};
    const int y0 = c.height / 5;
    for (int j = 0; j < 12; ++j)
        p.rect(0, y0 + j, c.width, 1, shade(pipe, round[j]));
    for (int x = 0; x < c.width; x += 64) {
        p.rect(x, y0 - 2, 4, 16, shade(pipe, -0.2));
        p.rect(x, y0 - 2, 1, 16, shade(pipe, 0.2));
    }
    // The step is worked out before ++i, so the gap after a drain uses that drain's own index.
    for (int x = 70, i = 0; x < c.width; x += 140 + static_cast<int>(rnd(i, 0, s) * 80), ++i) {
        // A drain pipe down from the main, with an outlet dribbling slime.
        const int h = 50 + static_cast<int>(rnd(i, 1, s) * 50);
        for (int j = 0; j < 8; ++j)
            p.rect(x + j, y0 + 12, 1, h, shade(pipe, round[j * 12 / 8]));
        p.rect(x - 2, y0 + 12 + h, 12, 5, shade(pipe, -0.1));
        p.rect(x - 2, y0 + 12 + h, 12, 1, shade(pipe, 0.2));
        p.rect(x + 1, y0 + 17 + h, 6, 1, 0xFF101010u);
        // Every third row shifts by one pixel for a ragged edge, while the alpha falls from 200 to
        // 55 over the 30 rows.
        for (int d = 0; d < 30; ++d)
            p.rect(x + 3 + (d % 3 == 0 ? 1 : 0), y0 + 18 + h + d, 2, 1, alpha(slime, 200 - d * 5));
        // Rust streaks.
        p.rect(x + 2, y0 + 14, 1, h / 2, alpha(0xFF804020u, 120));
    }
}

// Paper and panelling come first, then the mouldings, then one bay per 200 pixels with a window, a
// picture and a light. Window shape and light both go by i % 3 and the picture by i % 4, so a
// whole bay repeats only after 12.
void paintMansionWall(Canvas& c, const std::vector<u32>& k, u32 s) {
    // paper, motif, wood, gold, curtain
    Picture p{c};
    const u32 paper = colorAt(k, 0);
    const u32 motif = colorAt(k, 1, shade(paper, 0.15));
    const u32 wood = colorAt(k, 2, 0xFF4A2A18u);
    const u32 gold = colorAt(k, 3, 0xFFC8A040u);
    const u32 curtain = colorAt(k, 4, 0xFF801828u);
    const int wainscot = c.height * 62 / 100;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            if (y >= wainscot) {
                const int px = x % 48;
                const int py = (y - wainscot) % 40;
                double kk = (rnd(x / 6, y, s) - 0.5) * 0.08;
                // Light on the left and top 3 pixels and dark on the right and bottom 3 make each
                // 48 by 40 panel look raised. The two add up where they cross: a top right corner
                // gets 0.12 - 0.25 = -0.13.
                if (px < 3 || py < 3)
                    kk += 0.12;
                if (px > 44 || py > 36)
                    kk -= 0.25;
                c.set(x, y, shade(wood, kk));
                continue;
            }
            // A damask repeat: a diamond lattice with a dot in each cell.
            const int mx = x % 16;
            const int my = y % 24;
            const int dx = std::abs(mx - 8);
            const int dy = std::abs(my - 12);
            // The first test draws the lattice: it holds for (dx, dy) at (8, 0), (4, 6) and (0,
            // 12), so the lines reach the tile's edges and join the next tile. The second is the
            // dot in the middle, the third sparse specks around it.
            const bool on = dx * 3 + dy * 2 == 24 || (dx <= 1 && dy <= 2) ||
                            (dx * 3 + dy * 2 < 10 && (dx + dy) % 3 == 0);
            c.set(x, y, on ? motif : shade(paper, (noise(x, y, 8, 64, s) - 0.5) * 0.08));
        }
    p.rect(0, 0, c.width, 8, shade(wood, 0.1)); // crown moulding
    p.rect(0, 8, c.width, 2, gold);
    p.rect(0, wainscot - 3, c.width, 3, shade(wood, 0.25));
    p.rect(0, wainscot - 4, c.width, 1, gold);
    // Tall windows (the night shows through) framed by curtains, and portraits between them; the
    // window shapes, the paintings and the lights under them each come in turn, so that none
    // shows twice in one view.
    for (int x = 50, i = 0; x < c.width; x += 200, ++i) {
        const int w = 48;
        const int top = 40;
        const int bottom = wainscot - 10;
        const int shape = i % 3; // arched, square with a transom, round-headed pair
        for (int y = top - w / 2; y < bottom; ++y)
            for (int xx = x; xx < x + w; ++xx) {
                const double dx = xx + 0.5 - (x + w / 2.0);
                // For the pair, |dx| stays below 24, so q is the signed distance from an arch
                // centre 12 pixels out from the middle, and radius 10 gives each half its own
                // round head. At dx = 20.5, q is 8.5.
                const double q = shape == 2 ? std::fmod(std::abs(dx), 24.0) - 12.0 : dx;
                const double r = shape == 2 ? 10.0 : w / 2.0;
                const bool arch = q * q + (y - top) * (y - top) < r * r;
                const bool inside = shape == 1 ? y >= top - 16 : (y >= top || arch);
                // set puts the low alpha into the picture itself; blending would only tint the
                // wallpaper. The pair keeps the 4 middle columns unglazed, behind the centre post.
                if (inside && !(shape == 2 && std::abs(dx) < 2.5))
                    c.set(xx, y, 0x30A0C0FFu); // glass
            }
        p.rect(x + w / 2 - 1, top - w / 2, 3, bottom - top + w / 2, wood);
        if (shape == 1)
            p.rect(x, top - 4, w, 3, wood); // the transom
        for (int y = top + 20; y < bottom; y += shape == 0 ? 30 : 22)
            p.rect(x, y, w, 2, wood);
        p.rect(x - 4, bottom, w + 8, 4, shade(wood, 0.2));
        for (int side = 0; side < 2; ++side) { // curtains with folds
            // Each curtain overlaps the glass by 6 pixels and must come after it, since both write
            // with set.
            const int cx = side ? x + w - 6 : x - 10;
            // The sine comes round about every 5 pixels, so 16 columns show three folds; adding
            // side shifts the folds of the right curtain.
            for (int y = top - w / 2 - 6; y < bottom + 10; ++y)
                for (int j = 0; j < 16; ++j)
                    c.set(cx + j, y, shade(curtain, std::sin(j * 1.2 + side) * 0.25 - 0.05));
        }
        p.rect(x - 14, top - w / 2 - 10, w + 28, 5, gold); // the rod
        const int fx = x + 110;
        const int fy = 50;
        const int kind = i % 4;
        const int fw = kind == 2 ? 48 : 32; // the landscape hangs wider
        p.rect(fx - 3, fy - 3, fw + 6, 50, gold);
        p.rect(fx - 2, fy - 2, fw + 4, 1, shade(gold, 0.4));
        switch (kind) {
        case 0: // a lady
            p.rect(fx, fy, 32, 44, 0xFF203020u);
            p.disc(fx + 16, fy + 16, 7, 0xFFD0A080u);
            p.rect(fx + 6, fy + 26, 20, 18, shade(curtain, -0.3));
            // The hair goes over the first face, then a smaller face set 6 lower goes over the
            // hair, which leaves the hair framing it.
            p.disc(fx + 16, fy + 12, 7, alpha(0xFF302018u, 220));
            p.disc(fx + 16, fy + 18, 5, 0xFFD0A080u);
            break;
        case 1: // a gentleman in a dark coat, grey at the temples
            p.rect(fx, fy, 32, 44, 0xFF302018u);
            p.rect(fx + 4, fy + 28, 24, 16, 0xFF181820u);
            p.rect(fx + 14, fy + 28, 4, 8, 0xFFE8E0D0u); // the collar
            p.disc(fx + 16, fy + 18, 6, 0xFFC89070u);
            p.rect(fx + 10, fy + 10, 12, 4, 0xFF9A9A9Au);
            p.rect(fx + 13, fy + 21, 6, 1, 0xFF6A4A3Au); // moustache
            break;
        case 2: // a landscape: sky, hills, a lake
            for (int y = 0; y < 44; ++y)
                for (int xx = 0; xx < fw; ++xx) {
                    // hill stays between 13 and 31, so y / hill never divides by zero and there is
                    // always land above the lake, which starts at row 34.
                    const double hill = 22 + 6 * std::sin(xx * 0.15) + 3 * std::sin(xx * 0.4);
                    const u32 col = y < hill ? mix(0xFF5A7090u, 0xFFC8A070u, y / hill)
                                    : y < 34 ? shade(0xFF3A5A30u, (y - hill) * 0.02)
                                             : 0xFF3A5A7Au;
                    c.set(fx + xx, fy + y, col);
                }
            break;
        default: // a still life: a vase of flowers on a table
            p.rect(fx, fy, 32, 44, 0xFF2A2430u);
            p.rect(fx, fy + 34, 32, 10, 0xFF5A3A20u);
            p.rect(fx + 12, fy + 22, 8, 12, 0xFF6A8AA0u);
            p.disc(fx + 12, fy + 16, 4, 0xFFC03040u);
            p.disc(fx + 20, fy + 14, 4, 0xFFE0C040u);
            p.disc(fx + 16, fy + 10, 4, 0xFFE0E0E0u);
            break;
        }
        const int cx = fx + fw / 2;
        if (i % 3 != 1) { // a candle sconce, single or three-armed
            const int arms = i % 3 == 0 ? 1 : 3;
            p.rect(cx - 2, fy + 66, 4, 8, gold);
            if (arms == 3)
                p.rect(cx - 12, fy + 66, 24, 2, gold);
            for (int a = 0; a < arms; ++a) {
                const int ax = cx + (arms == 1 ? 0 : (a - 1) * 11);
                p.rect(ax - 1, fy + 58, 2, 8, 0xFFF0E8D0u);
                p.glow(ax, fy + 56, arms == 1 ? 14 : 10, 0xFFFFD080u, 120);
                p.disc(ax, fy + 56, 1.5, 0xFFFFF0B0u);
            }
        } else { // a small shelf with a clock
            p.rect(cx - 12, fy + 72, 24, 3, shade(wood, 0.2));
            p.rect(cx - 6, fy + 58, 12, 14, shade(wood, -0.1));
            p.disc(cx, fy + 64, 4, 0xFFE8E0C8u);
            p.line(cx, fy + 64, cx, fy + 61, 0xFF202020u);
            p.line(cx, fy + 64, cx + 2, fy + 64, 0xFF202020u);
        }
    }
}

// Three bands are filled first: ceiling, glass and the wall below the sill. Reflections, frame and
// desks follow in that order, nearest last.
void paintOfficeWindows(Canvas& c, const std::vector<u32>& k, u32 s) {
    // frame, glass, ceiling, desk
    Picture p{c};
    const u32 frame = colorAt(k, 0);
    const u32 glass = colorAt(k, 1, 0x2880C0FFu);
    const u32 ceiling = colorAt(k, 2, shade(frame, -0.2));
    const u32 desk = colorAt(k, 3, 0xFF202428u);
    const int ceil = c.height / 7;
    const int sill = horizon(c) + 8;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            if (y < ceil)
                c.set(x, y, shade(ceiling, (y % 8 == 7 || x % 32 == 31) ? -0.25 : 0.0));
            else if (y >= sill)
                c.set(x, y, shade(frame, -0.35 + (rnd(x / 4, y / 4, s) - 0.5) * 0.06));
            else
                c.set(x, y, glass);
        }
    for (int x = 12; x < c.width; x += 64) // ceiling lights
        p.rect(x, ceil - 3, 24, 2, 0xFFF0F4FFu);
    // Reflections on the glass.
    for (int x = 0; x < c.width; x += 64)
        for (int d = 0; d < 14; ++d)
            p.line(x + 20 + d, sill - 1, x + 50 + d, ceil, alpha(0xFFFFFFFFu, d < 3 ? 26 : 12));
    // The reflections reach from x + 20 to x + 63 at most, so they stay clear of the posts at x
    // and x + 64.
    for (int x = 0; x < c.width; x += 64) {
        p.rect(x, ceil, 5, sill - ceil, frame);
        p.rect(x, ceil, 1, sill - ceil, shade(frame, 0.3));
        p.rect(x + 4, ceil, 1, sill - ceil, shade(frame, -0.3));
    }
    p.rect(0, ceil, c.width, 3, shade(frame, -0.1));
    p.rect(0, sill - 4, c.width, 4, frame);
    p.rect(0, sill - 4, c.width, 1, shade(frame, 0.3));
    // Desks with glowing screens and plants, seen against the window sill.
    for (int x = 20, i = 0; x < c.width; x += 90, ++i) {
        const int y = sill + 4;
        p.rect(x, y, 50, 3, desk);
        p.rect(x + 2, y + 3, 2, 20, desk);
        p.rect(x + 46, y + 3, 2, 20, desk);
        p.rect(x + 16, y - 14, 18, 12, shade(desk, -0.2));
        p.rect(x + 17, y - 13, 16, 10, 0xFF80C0E0u);
        p.rect(x + 24, y - 2, 2, 2, shade(desk, -0.2));
        // Only even desks have a plant, so the keys i and i + 1 never meet those of another plant.
        // The leaves start together at the pot's rim and fan out, their tips stepping 2 apart
        // before the random shift.
        if (i % 2 == 0) {
            p.rect(x + 60, y + 6, 8, 10, 0xFF705040u);
            for (int l = 0; l < 6; ++l)
                p.line(x + 64, y + 6, x + 58 + l * 2 + static_cast<int>(rnd(l, i, s) * 3),
                       y - 6 + static_cast<int>(rnd(l, i + 1, s) * 5), 0xFF306838u);
        }
    }
}

} // namespace contentgen::art::kit
