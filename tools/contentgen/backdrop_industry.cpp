// The backdrops of the outdoor work sites: the construction site's cranes, the refinery and its
// pipe racks, the roof's steel beams.
#include "backdrop_kit.h"

#include <algorithm>
#include <cmath>

namespace contentgen::art::kit {

// Paints four kinds of outdoor scenery back to front, so a later shape covers an earlier one.
// Colours come from k by position, with the optional ones derived or substituted, and units are
// placed by an x cursor or a fixed step. Variation comes from rnd, keyed by an item index, a
// number for the trait and the seed s; two traits sharing a number would vary together. Cranes,
// refinery and pipe rack measure their heights from horizon, while the beams fill the whole canvas
// first.
void paintCranes(Canvas& c, const std::vector<u32>& k, u32 s) {
    // steel, frame
    Picture p{c};
    const u32 steel = colorAt(k, 0);
    const u32 frame = colorAt(k, 1, shade(steel, -0.2));
    const int base = horizon(c) + 16;
    // Skeletons of unfinished buildings.
    for (int x = -20, i = 0; x < c.width; ++i) {
        const int w = 60 + static_cast<int>(rnd(i, 0, s) * 60);
        const int floors = 3 + static_cast<int>(rnd(i, 1, s) * 5);
        const int top = base - floors * 18;
        for (int f = 0; f <= floors; ++f) {
            p.rect(x, top + f * 18, w, 3, frame);
            p.rect(x, top + f * 18 + 3, w, 1, shade(frame, -0.2));
        }
        for (int cx = x; cx <= x + w; cx += 20)
            p.rect(cx, top, 3, base - top + 8, frame);
        // top + 18 * (floors - 2) works out as base - 36, so the brace climbs two storeys in the
        // first bay however tall the frame is.
        if (rnd(i, 2, s) < 0.6) // a braced bay
            p.line(x, base, x + 20, top + 18 * (floors - 2), frame);
        p.rect(x, base, w, 8, shade(frame, -0.1));
        x += w + 30 + static_cast<int>(rnd(i, 3, s) * 60);
    }
    // Tower cranes.
    for (int x = 60 + static_cast<int>(rnd(9, 9, s) * 80), i = 0; x < c.width; ++i) {
        const int mastTop = std::max(base - 150 - static_cast<int>(rnd(i, 4, s) * 30), 8);
        lattice(p, x, mastTop, x, base + 8, 5, steel, true);
        const int jibLeft = x - 50;
        const int jibRight = x + 110 + static_cast<int>(rnd(i, 5, s) * 40);
        lattice(p, jibLeft, mastTop - 6, jibRight, 0, 4, steel, false);
        p.rect(jibLeft, mastTop - 4, 14, 9, shade(steel, -0.3)); // counterweight
        p.rect(x - 3, mastTop - 1, 10, 7, shade(steel, 0.1));    // cab
        p.rect(x - 1, mastTop + 1, 5, 3, alpha(0xFFFFE090u, 200));
        p.line(x + 2, mastTop - 6, x + 2, mastTop - 20, steel);
        p.line(x + 2, mastTop - 20, jibLeft + 4, mastTop - 6, steel);
        p.line(x + 2, mastTop - 20, jibRight - 4, mastTop - 6, steel);
        // For draws from 0 up to 1 the hook hangs 40 to 99 pixels right of the mast, while the jib
        // reaches at least 110, so the cable starts under the jib.
        const int hookX = x + 40 + static_cast<int>(rnd(i, 6, s) * 60);
        const int hookY = mastTop + 30 + static_cast<int>(rnd(i, 7, s) * 60);
        p.line(hookX, mastTop - 2, hookX, hookY, shade(steel, -0.2));
        p.rect(hookX - 2, hookY, 5, 3, steel);
        if (rnd(i, 8, s) < 0.6) // a load of girders on the hook
            p.rect(hookX - 16, hookY + 3, 33, 3, shade(steel, 0.15));
        c.set(jibRight - 1, mastTop - 7, 0xFFFF4030u);
        x += 260 + static_cast<int>(rnd(i, 9, s) * 160);
    }
}

// Lays down a solid ground strip, then lets an x cursor place one unit after another: the first
// draw picks the kind, and each branch moves the cursor on by its own width.
void paintRefinery(Canvas& c, const std::vector<u32>& k, u32 s) {
    // silhouette, lights, flame
    Picture p{c};
    const u32 body = colorAt(k, 0);
    const u32 light = colorAt(k, 1, 0xFFFF4030u);
    const u32 flame = colorAt(k, 2, 0xFFFFA030u);
    const int base = horizon(c);
    p.rect(0, base - 20, c.width, c.height, body);
    for (int x = -10, i = 0; x < c.width; ++i) {
        const double kind = rnd(i, 0, s);
        const u32 col = shade(body, (rnd(i, 1, s) - 0.5) * 0.1);
        if (kind < 0.35) { // a distillation column with platforms
            const int w = 10 + static_cast<int>(rnd(i, 2, s) * 8);
            const int h = 90 + static_cast<int>(rnd(i, 3, s) * 70);
            p.rect(x, base - h, w, h, col);
            p.rect(x, base - h - 3, w, 3, shade(col, 0.08));
            // Platforms stop at base - 20, where the ground strip begins. The railing posts stand
            // on the deck's end pixels, x - 3 and x + w + 2.
            for (int y = base - h + 14; y < base - 20; y += 22) {
                p.rect(x - 3, y, w + 6, 2, shade(col, 0.15));
                p.rect(x - 3, y - 5, 1, 5, shade(col, 0.1));
                p.rect(x + w + 2, y - 5, 1, 5, shade(col, 0.1));
            }
            c.set(x + w / 2, base - h - 4, light);
            x += w + 6;
        } else if (kind < 0.55) { // a spherical tank on legs
            const int r = 14 + static_cast<int>(rnd(i, 2, s) * 8);
            // The legs start at the sphere's centre height and are drawn first, so the disc hides
            // their tops and no gap shows where they meet the curve.
            p.rect(x + 3, base - r - 16, 2, r + 16, col);
            p.rect(x + 2 * r - 5, base - r - 16, 2, r + 16, col);
            p.disc(x + r, base - r - 16, r, col);
            p.disc(x + r - r / 3, base - r - 16 - r / 3, r / 3.0, alpha(shade(col, 0.15), 120));
            x += 2 * r + 8;
        } else if (kind < 0.75) { // a flare stack
            const int h = 120 + static_cast<int>(rnd(i, 3, s) * 50);
            p.rect(x, base - h, 5, h, col);
            lattice(p, x - 3, base - h + 10, x, base, 3, shade(col, 0.05), true);
            p.glow(x + 2.5, base - h - 8, 16, flame, 110);
            p.disc(x + 2.5, base - h - 6, 3.5, flame);
            p.disc(x + 2.5, base - h - 10, 2.2, mix(flame, 0xFFFFFFE0u, 0.5));
            x += 24;
        } else { // a wide storage tank
            const int w = 40 + static_cast<int>(rnd(i, 2, s) * 30);
            const int h = 30 + static_cast<int>(rnd(i, 3, s) * 20);
            p.rect(x, base - h, w, h, col);
            p.disc(x + w / 2.0, base - h + 4, w / 2.0, col);
            for (int y = base - h + 6; y < base; y += 6)
                p.rect(x, y, w, 1, shade(col, 0.06));
            x += w + 6;
        }
        x += static_cast<int>(rnd(i, 7, s) * 14);
    }
    // Pipe bridges between the units.
    for (int y : {base - 40, base - 54})
        p.rect(0, y, c.width, 2, shade(body, 0.08));
}

// The supports go first and the pipes run across them. The three upper runs lie between the
// cross-arms at base - 160 and base - 110; the fourth lies lower and carries the valves.
void paintPiperack(Canvas& c, const std::vector<u32>& k, u32 s) {
    // pipe, support
    Picture p{c};
    const u32 pipe = colorAt(k, 0);
    const u32 support = colorAt(k, 1, shade(pipe, -0.3));
    const int base = horizon(c) + 24;
    static const double round[] = {-0.45, 0.1, 0.35, 0.25, 0.1, 0.0, -0.1, -0.2, -0.3, -0.45};
    struct Run {
        int y, d;
    };
    const Run runs[] = {{base - 150, 10}, {base - 132, 6}, {base - 120, 8}, {base - 60, 10}};
    for (int x = 20; x < c.width; x += 110) {
        p.rect(x, base - 160, 6, 170, support);
        p.rect(x, base - 160, 1, 170, shade(support, 0.2));
        p.rect(x - 10, base - 160, 26, 3, support);
        p.rect(x - 10, base - 110, 26, 3, support);
    }
    int n = 0;
    for (const Run& r : runs) {
        const u32 col = shade(pipe, (rnd(n++, 0, s) - 0.5) * 0.3);
        // The index stretches the ten-step profile over the run's thickness: a run 6 thick uses
        // entries 0, 1, 3, 5, 6 and 8. As j stays below r.d, the index stays below 10.
        for (int j = 0; j < r.d; ++j)
            p.rect(0, r.y + j, c.width, 1, shade(col, round[j * 10 / r.d]));
        for (int x = static_cast<int>(rnd(n, 1, s) * 40); x < c.width; x += 70) {
            p.rect(x, r.y - 1, 3, r.d + 2, shade(col, -0.15));
            p.rect(x, r.y - 1, 1, r.d + 2, shade(col, 0.2));
        }
    }
    // Valve wheels and a ladder now and then.
    for (int x = 50; x < c.width; x += 150) {
        p.rect(x + 3, base - 72, 2, 12, shade(pipe, -0.2));
        p.disc(x + 4, base - 76, 5, shade(0xFFC03020u, -0.1));
        p.disc(x + 4, base - 76, 3, 0);
        // Writes 0 into the hub with set, using the disc's own pixel-centre test, so the wheel of
        // radius 5 keeps a rim about 2 wide. Whatever was painted behind the hub goes too.
        for (int y = base - 76 - 3; y < base - 76 + 3; ++y)
            for (int xx = x + 1; xx < x + 8; ++xx)
                if (std::hypot(xx + 0.5 - (x + 4), y + 0.5 - (base - 76)) < 3)
                    c.set(xx, y, 0);
    }
}

void paintBeams(Canvas& c, const std::vector<u32>& k, u32 s) {
    // top, bottom, beam colours...
    gradient(c, {colorAt(k, 0), colorAt(k, 1)}, 0, c.height);
    Picture p{c};
    // The cast comes before the subtraction, so a list shorter than two gives a negative number
    // instead of wrapping round, and max lifts it to 1; the % beams below must not see 0.
    const int beams = std::max(static_cast<int>(k.size()) - 2, 1);
    for (int i = 0; i < 7; ++i) {
        const u32 col = colorAt(k, 2 + i % beams, 0xFFFF40C0u);
        const double sx = c.width * (0.08 + 0.14 * i);
        const double angle = (rnd(i, 0, s) - 0.5) * 1.0;
        for (int y = 6; y < c.height; ++y) {
            const double cx = sx + std::tan(angle) * y;
            const double half = 2 + y * 0.16;
            for (int x = static_cast<int>(cx - half); x <= cx + half; ++x) {
                const double edge = 1.0 - std::fabs(x - cx) / half;
                // edge is 1 on the centre line and falls off towards the sides. Along the centre
                // the alpha fades from about 60 at the top to 24 at the bottom.
                c.blend(x, y, alpha(col, static_cast<int>(60 * edge * (1.0 - 0.6 * y / c.height))));
            }
        }
        p.rect(static_cast<int>(sx) - 3, 2, 7, 5, 0xFF181820u); // the spot
        p.rect(static_cast<int>(sx) - 2, 6, 5, 1, mix(col, 0xFFFFFFFFu, 0.5));
    }
    // A mirror ball throwing flecks.
    const double bx = c.width * 0.5;
    p.line(static_cast<int>(bx), 0, static_cast<int>(bx), 14, 0xFF505060u);
    for (int y = 14; y < 34; ++y)
        for (int x = static_cast<int>(bx) - 10; x <= bx + 10; ++x) {
            const double d = std::hypot(x + 0.5 - bx, y + 0.5 - 24);
            // Halving x and y makes facets of 2 by 2 pixels; the darker ones within 6 of the
            // centre on the left half turn white as the highlight.
            if (d < 10)
                c.set(x, y,
                      ((x / 2 + y / 2) % 2) ? 0xFFC8C8D8u
                                            : (d < 6 && x < bx ? 0xFFFFFFFFu : 0xFF707088u));
        }
    for (int i = 0; i < 140; ++i)
        c.blend(static_cast<int>(rnd(i, 1, s) * c.width), static_cast<int>(rnd(i, 2, s) * c.height),
                alpha(colorAt(k, 2 + i % beams), 200));
}

} // namespace contentgen::art::kit
