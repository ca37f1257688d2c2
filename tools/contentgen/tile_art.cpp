// Procedural pixel art for the stage tiles. A tile is painted in three passes: the body texture
// (period 16, so equal tiles join without seams), the surface on an open top, then the edge pass
// that rounds open corners, lights the top-left rims, shades the bottom-right ones and outlines
// every pixel that borders air in a darker shade of its own colour. The backdrops behind the
// stages are painted in backdrop_art.cpp.
#include "tile_art.h"

#include "art_kit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace contentgen::art {

namespace {

using namespace kit;

// ---------------------------------------------------------------------------------------------
// Tiles

struct Tile {
    // Zero is transparent, so a pixel that a painter leaves alone counts as air. The grate's gaps,
    // the margins of a barrel and the space around a cable rely on this.
    std::array<u32, kTile * kTile> px{};
    // When false, finishEdges returns at once, so the tile loses its corner rounding and rim
    // lighting as well as the outline.
    bool outline = true; // the edge pass outlines pixels next to air
    // paintTile sets this from the variant number before the body painter runs. The texture seed
    // does not include the variant, so variants share one texture and differ only where a painter
    // reads this field.
    u32 feature = 0;     // seeds the scattered details (pebbles, cracks) of this variant

    // Maps any coordinate into 0 to 15. The second modulo is needed because % keeps the sign in
    // C++: -1 % 16 is -1, plus 16 gives 15. A detail that runs off one side comes back on the
    // opposite one, where an equal neighbour continues it.
    static int wrap(int v) { return ((v % kTile) + kTile) % kTile; }
    u32 get(int x, int y) const { return px[static_cast<std::size_t>(wrap(y) * kTile + wrap(x))]; }
    void set(int x, int y, u32 c) { px[static_cast<std::size_t>(wrap(y) * kTile + wrap(x))] = c; }
    void clear(int x, int y) { set(x, y, 0); }
    // Translucent pixels count as solid too; only an alpha of zero is air.
    bool solid(int x, int y) const { return channel(get(x, y), 24) != 0; }
    // Shades what is already painted and leaves transparent pixels alone, so cracks and shadows
    // can be laid across holes and carved tops without filling them.
    void tone(int x, int y, double k) {
        if (solid(x, y))
            set(x, y, shade(get(x, y), k));
    }
    void fill(u32 c) { px.fill(c); }
    void rect(int x, int y, int w, int h, u32 c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                set(i, j, c);
    }
};

using Painter = std::function<void(Tile&, const std::vector<u32>&, u32 seed, unsigned open)>;

// Bodies ---------------------------------------------------------------------------------------

void dirt(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 base = colorAt(c, 0);
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            // Smooth noise gives broad patches, and halving x and y makes the second term a grain
            // of two by two pixels. The weights add up to 1, so subtracting 0.5 centres the blend
            // on the base colour.
            const double n = noise(x, y, 4, 16, s) * 0.6 + rnd(x / 2, y / 2, s + 1) * 0.4;
            double k = (n - 0.5) * 0.3;
            // Two darker strata per tile, broken into steps five pixels wide: columns 0 to 4
            // darken rows 6 and 14, columns 5 to 9 darken rows 5 and 13.
            if ((y + (x / 5) % 2) % 8 == 6)
                k -= 0.08;
            t.set(x, y, shade(base, k));
        }
    }
    const u32 stone = mix(base, 0xFF9A948Cu, 0.45);
    // Pebbles two or three pixels wide, placed by the variant. One that starts at column 15 wraps
    // round to column 0, so it is completed by the equal tile beside it. The last pixel set is a
    // shadow in the soil under the stone.
    for (int i = 0; i < 3; ++i) {
        const int px = static_cast<int>(hash(i, 0, t.feature) % 16);
        const int py = static_cast<int>(hash(i, 1, t.feature) % 16);
        const int w = 2 + static_cast<int>(hash(i, 2, t.feature) % 2);
        t.rect(px, py, w, 2, stone);
        t.set(px, py, shade(stone, 0.35));
        t.set(px + w - 1, py + 1, shade(stone, -0.35));
        t.set(px + w / 2, py + 2, shade(base, -0.3));
    }
    for (int i = 0; i < 5; ++i)
        t.tone(static_cast<int>(hash(i, 5, t.feature) % 16),
               static_cast<int>(hash(i, 6, t.feature) % 16), -0.35);
}

void bricks(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 brick = colorAt(c, 0);
    const u32 mortar = colorAt(c, 1, shade(brick, -0.45));
    for (int y = 0; y < kTile; ++y) {
        const int row = y / 4;
        // Odd courses shift by four pixels, half of the eight-pixel brick pitch, which gives the
        // usual staggered joints.
        const int off = (row % 2) * 4;
        for (int x = 0; x < kTile; ++x) {
            // The brick index is taken modulo 2 so that a brick cut by the tile's edge keeps one
            // tone. In a shifted course, columns 12 to 15 give 16 / 8 = 2, which becomes 0, the
            // same index as columns 0 to 3.
            const int bx = ((x + off) / 8) % 2;
            const int inX = (x + off) % 8;
            const int inY = y % 4;
            // The last row and last column of each cell are mortar, which leaves bricks of seven
            // by three pixels. The bevel tests below rely on that size: column 6 and row 2 are the
            // brick's far edges.
            if (inY == 3 || inX == 7) {
                t.set(x, y, shade(mortar, (rnd(x, y, s) - 0.5) * 0.15));
                continue;
            }
            // The first term is the same for a whole brick and sets it apart from its neighbours;
            // the second is fine grain per pixel.
            double k = (rnd(row, bx, s + 7) - 0.5) * 0.22 + (rnd(x, y, s) - 0.5) * 0.08;
            if (inY == 0)
                k += 0.14;
            if (inY == 2)
                k -= 0.1;
            if (inX == 6)
                k -= 0.1;
            if (inX == 0)
                k += 0.05;
            t.set(x, y, shade(brick, k));
        }
    }
    // A chipped brick and a stain, so a wall of them is not a printout.
    t.set(3, 5, shade(mortar, -0.1));
    t.set(12, 9, shade(brick, -0.25));
    t.set(13, 9, shade(brick, -0.2));
}

void stoneblocks(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 base = colorAt(c, 0);
    for (int y = 0; y < kTile; ++y) {
        const int row = y / 8;
        // A block is as wide as the tile, so the second course shifts by half a block: the upright
        // joint is at column 15 in the upper course and at column 7 in the lower one.
        const int off = (row % 2) * 8;
        for (int x = 0; x < kTile; ++x) {
            const int inX = (x + off) % 16;
            const int inY = y % 8;
            double k = (noise(x, y, 4, 16, s) - 0.5) * 0.16 + (rnd(x, y, s) - 0.5) * 0.06 +
                       (rnd(row, (x + off) / 16, s + 3) - 0.5) * 0.1;
            if (inY == 7 || inX == 15) {
                t.set(x, y, shade(base, -0.45));
                continue;
            }
            // The chain lets one bevel apply per pixel, with the top edge winning at the corners,
            // so highlights and shadows do not add up there.
            if (inY == 0)
                k += 0.2;
            else if (inX == 0)
                k += 0.12;
            else if (inY == 6)
                k -= 0.2;
            else if (inX == 14)
                k -= 0.14;
            t.set(x, y, shade(base, k));
        }
    }
    // The crack starts at row 2 or row 10 and drops one row, so it stays clear of the mortar rows
    // 7 and 15. Its columns run from 0 to 11 at most, so it does not wrap either.
    const int cx = static_cast<int>(t.feature % 10);
    const int cy = static_cast<int>((t.feature >> 8) % 2) * 8 + 2;
    t.tone(cx, cy, -0.3);
    t.tone(cx + 1, cy + 1, -0.3);
    t.tone(cx + 2, cy + 1, -0.25);
}

void concrete(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 base = colorAt(c, 0);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            double k = (noise(x, y, 8, 16, s) - 0.5) * 0.12 + (rnd(x, y, s + 2) - 0.5) * 0.07;
            // Sparse dark pits; the threshold picks the top few hundredths of the random range.
            if (rnd(x, y, s + 4) > 0.94)
                k -= 0.22;
            t.set(x, y, shade(base, k));
        }
    // Form-tie holes and a hairline crack.
    for (auto [x, y] : {std::pair{3, 4}, std::pair{11, 12}}) {
        // The lower pair is lightened because light from the top left falls on the far lip of a
        // hole. Reversing the signs would make it look like a bump.
        t.tone(x, y, -0.45);
        t.tone(x + 1, y, -0.35);
        t.tone(x, y + 1, 0.15);
        t.tone(x + 1, y + 1, 0.15);
    }
    const int crack[][2] = {{6, 8}, {7, 9}, {7, 10}, {8, 11}, {9, 11}, {10, 12}};
    // The shift is -4 to 4 across and -3 to 3 down. With the crack's own points at columns 6 to 10
    // and rows 8 to 12, the result stays within columns 2 to 14 and rows 5 to 15, so no piece of
    // it wraps to the far side.
    const int cx = static_cast<int>(t.feature % 9) - 4;
    const int cy = static_cast<int>((t.feature >> 8) % 7) - 3;
    for (const auto& p : crack)
        t.tone(p[0] + cx, p[1] + cy, -0.3);
    // A dark right column against the next tile's lighter left one reads as the joint between two
    // cast slabs.
    for (int y = 0; y < kTile; ++y) {
        t.tone(15, y, -0.12);
        t.tone(0, y, 0.06);
    }
}

void steelplate(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 base = colorAt(c, 0);
    // The random term depends on x alone, so it draws vertical brushed streaks down the plate;
    // every eighth row is a faint seam.
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            t.set(x, y, shade(base, (rnd(x, 0, s) - 0.5) * 0.06 + (y % 8 == 7 ? -0.06 : 0.0)));
    // Raised diamond treads, their direction alternating cell by cell, lit from the top left.
    for (int cy = 0; cy < 2; ++cy)
        for (int cx = 0; cx < 2; ++cx) {
            const bool rising = (cx + cy) % 2 == 0;
            for (int i = 0; i < 4; ++i) {
                const int x = cx * 8 + 2 + i;
                // In a rising cell the stroke climbs from row 5 to row 2 as i goes from 0 to 3; in
                // the others it falls from row 2 to row 5. Each lit pixel has a dark one beneath
                // it, which is what makes the tread look raised.
                const int y = cy * 8 + (rising ? 5 - i : 2 + i);
                t.tone(x, y, 0.38);
                t.tone(x, y + 1, -0.3);
                if (i == 3 || (rising && i == 0))
                    t.tone(x + 1, y + (rising ? 0 : 1), -0.22);
            }
        }
}

void girder(Tile& t, const std::vector<u32>& c, u32, unsigned) {
    const u32 steel = colorAt(c, 0);
    static const double flange[] = {0.3, 0.12, -0.18};
    static const double lower[] = {0.18, 0.0, -0.22};
    for (int x = 0; x < kTile; ++x) {
        for (int y = 0; y < 3; ++y) {
            t.set(x, y, shade(steel, flange[y]));
            t.set(x, 13 + y, shade(steel, lower[y]));
        }
        // The web is darkest on the row right under the upper flange, as a cast shadow, and then
        // darkens slightly towards the bottom.
        for (int y = 3; y < 13; ++y)
            t.set(x, y, shade(steel, y == 3 ? -0.45 : -0.22 - (y - 3) * 0.01));
    }
    // A lightening hole in the web and rivets on the flanges.
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) {
            const double dx = x - 7.5;
            const double dy = y - 7.5;
            const double d = dx * dx + dy * dy;
            // The centre lies between pixels, so the hole is six pixels across with its corners
            // left in: an offset of (2.5, 1.5) gives 8.5 and is cleared, (2.5, 2.5) gives 12.5 and
            // is kept. The cleared pixels are air to finishEdges, which outlines the hole.
            if (d < 9.5)
                t.clear(x, y);
        }
    // The rivets sit eight pixels apart, so their spacing stays even across joined tiles: 2, 10,
    // then 18, which is column 2 of the next one.
    for (int x : {2, 10}) {
        t.set(x, 1, shade(steel, 0.5));
        t.set(x + 1, 1, shade(steel, -0.3));
        t.set(x, 14, shade(steel, 0.4));
        t.set(x + 1, 14, shade(steel, -0.35));
    }
    t.set(0, 8, shade(steel, -0.1));
    t.set(15, 8, shade(steel, -0.35));
}

void planks(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 wood = colorAt(c, 0);
    for (int y = 0; y < kTile; ++y) {
        const int row = y / 4;
        // Scatters the butt joints so that they do not line up: rows 0 to 3 get columns 3, 10, 1
        // and 8.
        const int joint = (row * 7 + 3) % 16;
        for (int x = 0; x < kTile; ++x) {
            // The sine makes two full waves in 16 pixels, so the grain meets itself at the tile's
            // sides. Noise added to the phase bends the lines, and row * 5 shifts them from one
            // board to the next.
            double k =
                std::sin((x + row * 5) * 2.0 * kPi / 16.0 * 2 + noise(x, y, 4, 16, s) * 3) * 0.06 +
                (rnd(row, 0, s) - 0.5) * 0.16;
            if (y % 4 == 0)
                k += 0.16;
            if (y % 4 == 3)
                k -= 0.32;
            if (x == joint)
                k -= 0.35;
            if (x == (joint + 1) % 16)
                k += 0.1;
            t.set(x, y, shade(wood, k));
        }
        // A nail two pixels left of the joint. Adding 14 modulo 16 subtracts 2 without going
        // negative: joint 1 gives column 15.
        t.tone((joint + 14) % 16, row * 4 + 1, -0.4);
    }
}

void ceramic(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 a = colorAt(c, 0);
    const u32 grout = colorAt(c, 1, shade(a, -0.35));
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            if (x % 8 == 7 || y % 8 == 7) {
                t.set(x, y, grout);
                continue;
            }
            // Alternate squares are slightly darker, a checkerboard that continues into the
            // neighbours because there are two squares each way.
            double k = ((x / 8 + y / 8) % 2 ? -0.06 : 0.0) + (rnd(x, y, s) - 0.5) * 0.05;
            const int ix = x % 8;
            const int iy = y % 8;
            // A glint on the two short diagonals next to the square's top-left corner, leaving the
            // corner pixel itself plain so that the glaze looks rounded.
            if (ix + iy == 1 || ix + iy == 2)
                k += 0.35;
            if (ix == 6 || iy == 6)
                k -= 0.12;
            t.set(x, y, shade(a, k));
        }
}

void marble(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 base = colorAt(c, 0);
    const u32 vein = colorAt(c, 1, shade(base, -0.35));
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            // Veins follow the zero crossings of this wave. Across 16 columns the phase grows by
            // one turn and down 16 rows by two, so veins meet at the joins, while the noise makes
            // them wander. Below, the band up to 0.16 is the vein's core and the band up to 0.3
            // its soft border.
            const double v = std::sin((x + 2 * y) * 2 * kPi / 16.0 + noise(x, y, 4, 16, s) * 4.0);
            u32 col = shade(base, (noise(x, y, 8, 16, s + 5) - 0.5) * 0.12);
            if (std::fabs(v) < 0.16)
                col = mix(col, vein, 0.75);
            else if (std::fabs(v) < 0.3)
                col = mix(col, vein, 0.25);
            if (y == 0 || x == 0)
                col = shade(col, 0.15);
            if (y == 15 || x == 15)
                col = shade(col, -0.2);
            t.set(x, y, col);
        }
}

void panel(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 base = colorAt(c, 0);
    const u32 led = colorAt(c, 1, shade(base, 0.5));
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            double k = (rnd(x, y, s) - 0.5) * 0.06 + (noise(x, y, 8, 16, s) - 0.5) * 0.08;
            // Two plates, each eight rows high, with a lit top edge and a dark bottom one. The
            // fasteners and lights set after the loop must come later or the plates would cover
            // them.
            const int iy = y % 8;
            if (iy == 0)
                k += 0.18;
            if (iy == 7)
                k -= 0.35;
            if (x == 0)
                k += 0.1;
            if (x == 15)
                k -= 0.25;
            t.set(x, y, shade(base, k));
        }
    for (int y : {2, 10}) {
        t.set(2, y, shade(base, 0.4));
        t.set(13, y, shade(base, 0.4));
    }
    t.set(7, 4, led);
    t.set(8, 4, shade(led, 0.3));
    t.set(11, 12, mix(led, base, 0.4));
}

void grate(Tile& t, const std::vector<u32>& c, u32, unsigned) {
    const u32 metal = colorAt(c, 0);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            // Two frame rows at the top and bottom, and between them bars two pixels wide. Columns
            // where x % 4 is 2 or 3 are not painted there, so the background shows through and the
            // edge pass treats the gaps as air.
            if (y < 2 || y > 13) {
                t.set(x, y, shade(metal, y == 0 ? 0.3 : y == 15 ? -0.3 : 0.0));
            } else if (x % 4 < 2) {
                t.set(x, y, shade(metal, x % 4 == 0 ? 0.18 : -0.18));
            }
        }
    for (int x = 1; x < 16; x += 8)
        t.set(x, 1, shade(metal, 0.5));
}

void pipes(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 metal = colorAt(c, 0);
    const u32 flange = colorAt(c, 1, shade(metal, -0.15));
    // Brightness by row, from top to bottom, for a pipe lying on its side. The peak is at row 4,
    // above the middle, to agree with the light from above.
    static const double round[] = {-0.5,  -0.2,  0.12,  0.38, 0.48,  0.32,  0.16,  0.06,
                                   -0.02, -0.08, -0.14, -0.2, -0.26, -0.34, -0.42, -0.55};
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            // The collar fills the first three columns, so a run of tiles shows one collar per
            // tile and a single tile does not need to know where the pipe ends.
            const bool ring = x < 3;
            u32 col = shade(ring ? flange : metal,
                            round[y] + (ring && x == 0 ? 0.12 : 0) + (ring && x == 2 ? -0.15 : 0));
            if (!ring && rnd(x, y, s) > 0.92)
                col = mix(col, 0xFF8A4A20u, 0.4); // rust
            t.set(x, y, col);
        }
    t.set(1, 3, shade(flange, 0.6));
    t.set(1, 12, shade(flange, 0.2));
}

void corrugated(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 metal = colorAt(c, 0);
    static const double rib[] = {0.26, 0.08, -0.08, -0.26};
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            // The random term changes every four rows, which gives short vertical streaks on top
            // of the ribs. The ribs repeat every four columns and so continue into the next tile.
            double k = rib[x % 4] + (rnd(x, y / 4, s) - 0.5) * 0.06;
            if (y == 0)
                k += 0.2;
            if (y == 15)
                k -= 0.25;
            t.set(x, y, shade(metal, k));
        }
    for (int x = 1; x < 16; x += 4) {
        t.set(x, 1, shade(metal, 0.55));
        t.set(x, 14, shade(metal, 0.3));
    }
    // Rust is mixed into the pixel already there, so the shading of the rib still shows through
    // it.
    t.set(9, 6, mix(t.get(9, 6), 0xFF8A4A20u, 0.5));
    t.set(9, 7, mix(t.get(9, 7), 0xFF8A4A20u, 0.35));
}

void truss(Tile& t, const std::vector<u32>& c, u32, unsigned) {
    const u32 metal = colorAt(c, 0);
    static const double chord[] = {0.35, 0.05, -0.3};
    for (int x = 0; x < kTile; ++x)
        for (int y = 0; y < 3; ++y) {
            t.set(x, y, shade(metal, chord[y]));
            t.set(x, 13 + y, shade(metal, chord[y]));
        }
    for (int y = 3; y < 13; ++y) {
        // Integer steps take d from 0 on row 3 to 7 on row 12. With the mirrored strand at 15 - d,
        // the two braces start at the outer corners and meet at columns 7 and 8, forming a V
        // between the chords.
        const int d = (y - 3) * 7 / 9;
        for (int w = 0; w < 2; ++w) {
            t.set(d + w, y, shade(metal, w == 0 ? 0.2 : -0.1));
            t.set(15 - d - w, y, shade(metal, w == 0 ? -0.1 : 0.2));
        }
    }
}

// Surfaces (on an open top) -------------------------------------------------------------------

void turf(Tile& t, u32 grass, u32 s) {
    for (int x = 0; x < kTile; ++x) {
        // About a third of the columns keep their full height; the others lose one or two pixels,
        // which leaves a ragged line of blades. finishEdges later finds the first solid pixel of
        // each column, so the rim light follows this line.
        const int top = rnd(x, 0, s) < 0.35 ? 0 : 1 + static_cast<int>(rnd(x, 1, s) * 2);
        const int bottom = 4 + (rnd(x, 2, s) < 0.45 ? 1 : 0) + (rnd(x, 3, s) < 0.2 ? 1 : 0);
        for (int y = 0; y < top; ++y)
            t.clear(x, y);
        // The tip is the brightest, then each row down is 0.06 darker. The grass replaces the body
        // to a depth of row 4, 5 or 6, and the tone after the loop adds its shadow on the soil
        // below.
        for (int y = top; y <= bottom; ++y) {
            double k = y == top ? 0.32 : (y - top) * -0.06 + (rnd(x, y, s) - 0.5) * 0.12;
            if ((x + y) % 5 == 0)
                k += 0.12;
            t.set(x, y, shade(grass, k));
        }
        t.tone(x, bottom + 1, -0.25);
    }
}

void gravel(Tile& t, u32 stone, u32 s) {
    // Pebbles of two by two pixels, each lit on its top-left pixel, on an uneven top.
    for (int x = 0; x < kTile; ++x) {
        // Halving x gives both columns of a pair the same height, so the top is uneven by whole
        // pebbles.
        const int top = rnd(x / 2, 9, s) < 0.35 ? 1 : 0;
        for (int y = 0; y < top; ++y)
            t.clear(x, y);
        for (int y = top; y < 6; ++y) {
            // Every second layer of pebbles shifts by one pixel, so they lie in a staggered pack.
            // The same shift has to appear in the two corner tests below, or the highlights would
            // fall on the wrong pixel of a pebble.
            const int px = (x + (y / 2) % 2) / 2;
            const double level = rnd(px, y / 2, s);
            double k = level < 0.3 ? -0.25 : level < 0.7 ? 0.0 : 0.2;
            if ((x + (y / 2) % 2) % 2 == 0 && y % 2 == 0)
                k += 0.22;
            if ((x + (y / 2) % 2) % 2 == 1 && y % 2 == 1)
                k -= 0.18;
            t.set(x, y, shade(stone, k));
        }
        t.tone(x, 6, -0.3);
    }
}

void moss(Tile& t, u32 slime, u32 s) {
    for (int x = 0; x < kTile; ++x) {
        const int top = rnd(x / 2, 0, s) < 0.3 ? 1 : 0;
        int bottom = 2 + (rnd(x, 1, s) < 0.5 ? 1 : 0);
        // Without a drip the slime ends at row 2 or 3. A drip adds two to five rows, so it ends
        // somewhere from row 4 to row 8.
        if (rnd(x, 2, s) < 0.22)
            bottom += 2 + static_cast<int>(rnd(x, 3, s) * 4); // a drip
        for (int y = 0; y < top; ++y)
            t.clear(x, y);
        for (int y = top; y <= bottom; ++y)
            t.set(x, y, shade(slime, y == top ? 0.3 : (rnd(x, y, s) - 0.5) * 0.15 - y * 0.02));
        // The lowest pixel is repainted: a bright bead on drips that reach past row 4, and a
        // slightly dark edge on the shorter ones.
        t.set(x, bottom, shade(slime, bottom > 4 ? 0.45 : -0.1));
        t.tone(x, bottom + 1, -0.2);
    }
}

void hazard(Tile& t, u32 yellow, u32) {
    const u32 black = 0xFF201C1Cu;
    for (int x = 0; x < kTile; ++x) {
        for (int y = 0; y < 4; ++y) {
            // Diagonal bands four pixels wide that move one pixel left on each row down. A yellow
            // and a black band take eight pixels together, so the pattern fits twice into a tile
            // and joins its neighbours.
            const bool stripe = ((x + y) / 4) % 2 == 0;
            double k = y == 0 ? 0.25 : y == 3 ? -0.15 : 0.0;
            t.set(x, y, shade(stripe ? yellow : black, k));
        }
        t.tone(x, 4, -0.4);
    }
}

void carpet(Tile& t, u32 cloth, u32 s) {
    const u32 trim = mix(cloth, 0xFFE0B850u, 0.55);
    for (int x = 0; x < kTile; ++x) {
        for (int y = 0; y < 7; ++y) {
            double k = (rnd(x, y, s) - 0.5) * 0.1;
            if (y == 0)
                k += 0.28;
            // On row 2 the motif marks columns 1, 5, 9 and 13, and on row 3 columns 3, 7, 11 and
            // 15, a small zigzag that repeats across tiles.
            if ((y == 2 || y == 3) && (x + (y == 3 ? 2 : 0)) % 4 == 1)
                k += 0.22; // a small woven motif
            u32 col = shade(cloth, k);
            if (y == 5)
                col = shade(trim, (x % 2) ? 0.1 : -0.05);
            if (y == 6)
                col = shade(cloth, -0.4);
            t.set(x, y, col);
        }
        t.tone(x, 7, -0.3);
    }
}

void coping(Tile& t, u32 stone, u32 s) {
    for (int x = 0; x < kTile; ++x) {
        for (int y = 0; y < 5; ++y) {
            double k = (rnd(x, y, s) - 0.5) * 0.1;
            if (y == 0)
                k += 0.3;
            if (y == 4)
                k -= 0.35;
            // The dark last column is the joint between two slabs, so every tile along a ledge
            // reads as a separate coping stone.
            if (x == 15)
                k -= 0.4;
            if (x == 0 && y < 4)
                k += 0.1;
            t.set(x, y, shade(stone, k));
        }
        t.tone(x, 5, -0.35);
    }
}

void neon(Tile& t, u32 light, u32) {
    for (int x = 0; x < kTile; ++x) {
        t.set(x, 0, shade(light, -0.55));
        t.set(x, 1, mix(light, 0xFFFFFFFFu, 0.55));
        t.set(x, 2, light);
        // The light spills onto the body below the tube, with a weight of 0.4 on row 3 falling to
        // 0.08 on row 7. It reads the pixels already there, so the body has to be painted first.
        for (int y = 3; y < 8; ++y)
            t.set(x, y, mix(t.get(x, y), light, 0.4 - (y - 3) * 0.08));
    }
}

// Objects and animated tiles -------------------------------------------------------------------

void crate(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 wood = colorAt(c, 0);
    const u32 band = colorAt(c, 1, shade(wood, -0.4));
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            double k = (rnd(x / 3, y, s) - 0.5) * 0.1;
            if (y % 5 == 0)
                k -= 0.3;
            t.set(x, y, shade(wood, k));
        }
    // Two-pixel bands run just inside all four sides. The upright ones are set after the level
    // ones for each i, and the brace and corner rivets follow, so later parts lie on top.
    for (int i = 0; i < kTile; ++i) {
        for (int w = 0; w < 2; ++w) {
            t.set(i, w + 1, shade(band, w ? -0.1 : 0.2));
            t.set(i, 13 + w, shade(band, w ? -0.2 : 0.05));
            t.set(w + 1, i, shade(band, w ? -0.05 : 0.15));
            t.set(13 + w, i, shade(band, w ? -0.25 : 0.0));
        }
    }
    for (int i = 3; i < 13; ++i) {
        t.set(i, 15 - i, shade(wood, 0.22));
        t.set(i + 1, 15 - i, shade(wood, -0.2));
    }
    for (auto [x, y] : {std::pair{1, 1}, std::pair{13, 1}, std::pair{1, 13}, std::pair{13, 13}})
        t.set(x, y, shade(band, 0.55));
}

void acunit(Tile& t, const std::vector<u32>& c, u32, unsigned) {
    const u32 body = colorAt(c, 0);
    const u32 fan = colorAt(c, 1, 0xFF303038u);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            t.set(x, y, shade(body, y == 1 ? 0.25 : y == 14 ? -0.25 : 0.0));
    for (int y = 3; y < 13; ++y)
        for (int x = 1; x < 5; ++x)
            t.set(x, y, shade(body, y % 2 ? -0.3 : 0.1));
    // The fan's centre is at (10.5, 7.5) and its reach is limited to the right part of the case,
    // which leaves the louvres in columns 1 to 4 untouched.
    for (int y = 2; y < 14; ++y)
        for (int x = 5; x < 16; ++x) {
            const double dx = x - 10.5;
            const double dy = y - 7.5;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d < 4.6) {
                const double a = std::atan2(dy, dx);
                // The quarter-turn modulo makes four blades, each 0.6 of 1.57 radians wide, and d
                // * 0.25 twists them as they go outwards. Adding pi keeps the angle from going
                // negative, since atan2 starts at -pi and fmod keeps the sign of its first
                // argument.
                const bool blade = std::fmod(a + kPi + d * 0.25, kPi / 2) < 0.6;
                t.set(x, y, blade ? shade(fan, 0.3) : fan);
            } else if (d < 5.6) {
                // The ring is dark at the top left and light at the bottom right, the reverse of a
                // raised rim, so the fan looks sunk into the case.
                t.set(x, y, shade(body, dx + dy < 0 ? -0.3 : 0.25));
            }
        }
    t.set(10, 7, shade(body, 0.4));
}

void speaker(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 box = colorAt(c, 0);
    const u32 cone = colorAt(c, 1, shade(box, 0.2));
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            t.set(x, y, shade(box, (rnd(x, y, s) - 0.5) * 0.1 + (x == 1 ? 0.15 : 0)));
    auto driver = [&](double cx, double cy, double r) {
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) {
                const double dx = x - cx;
                const double dy = y - cy;
                const double d = std::sqrt(dx * dx + dy * dy);
                if (d > r)
                    continue;
                // The outer pixel is a raised rim lit from the top left; inside it the cone
                // lightens from the centre outwards. The cap test that follows overrides both, so
                // with a radius of 1.9 the small driver consists of nothing but cap and rim.
                double k = d > r - 1 ? (dx + dy < 0 ? 0.35 : -0.35) : -0.35 + d / r * 0.4;
                if (d < 1.2)
                    k = 0.25;
                t.set(x, y, shade(cone, k));
            }
    };
    driver(7.5, 10.0, 4.9);
    driver(7.5, 3.0, 1.9);
}

void barrel(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 body = colorAt(c, 0);
    const u32 hoop = colorAt(c, 1, shade(body, -0.3));
    static const double round[] = {-0.4, -0.1, 0.15,  0.32,  0.38,  0.28,  0.18,  0.1,
                                   0.04, 0.0,  -0.06, -0.12, -0.18, -0.26, -0.34, -0.48};
    // Row 0 and columns 0 and 15 stay transparent, so the barrel is narrower than its tile and
    // gets an outline down both sides even where the neighbouring tile is closed.
    for (int y = 1; y < kTile; ++y)
        for (int x = 1; x < 15; ++x) {
            const bool band = y == 3 || y == 4 || y == 12 || y == 13;
            u32 col = shade(band ? hoop : body, round[x] + (band && (y == 3 || y == 12) ? 0.1 : 0));
            if (!band && rnd(x, y, s) > 0.93)
                col = shade(col, -0.2);
            t.set(x, y, col);
        }
    // Row 1 is the opening: dark across columns 4 to 11 with a light lip at each end. It is
    // painted after the staves, and the ooze, when a third colour is given, covers part of it.
    for (int x = 2; x < 14; ++x)
        t.set(x, 1, shade(body, x > 3 && x < 12 ? -0.35 : 0.2));
    if (c.size() > 2) { // ooze over the rim
        for (int x = 4; x < 11; ++x)
            t.set(x, 1, c[2]);
        // A single run down column 6, with a brighter drop at its end on row 5.
        for (int y = 2; y < 6; ++y)
            t.set(6, y, shade(c[2], y == 5 ? 0.3 : 0.0));
    }
}

void chest(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 wood = colorAt(c, 0);
    const u32 metal = colorAt(c, 1, 0xFFD0A040u);
    for (int y = 2; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            // Skips two pixels at each end of the lid's top row for a rounded lid. The straps
            // painted later start at column 2, so they do not fill these corners again.
            if (y == 2 && (x < 2 || x > 13))
                continue;
            double k = (rnd(x / 4, y, s) - 0.5) * 0.1 + (y < 7 ? 0.12 : -0.05);
            if (y == 6)
                k -= 0.4;
            if (y % 3 == 0 && y > 7)
                k -= 0.2;
            t.set(x, y, shade(wood, k));
        }
    // The straps come after the wood, and the lock plate after them; the keyhole goes last, on the
    // bottom right pixel of the plate.
    for (int y = 2; y < kTile; ++y)
        for (int x : {2, 3, 12, 13})
            t.set(x, y, shade(metal, x % 2 == 0 ? 0.2 : -0.2));
    t.rect(7, 6, 2, 3, shade(metal, 0.1));
    t.set(7, 6, shade(metal, 0.5));
    t.set(8, 8, 0xFF201010u);
}

void cabinet(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 body = colorAt(c, 0);
    const u32 handle = colorAt(c, 1, shade(body, 0.4));
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            const int iy = y % 5;
            double k = (rnd(x, y, s) - 0.5) * 0.04;
            if (iy == 0)
                k += 0.25;
            if (iy == 4)
                k -= 0.35;
            if (x == 0)
                k += 0.1;
            if (x == 15)
                k -= 0.2;
            // Everything is written one row lower, so the drawers fill rows 1 to 5, 6 to 10 and 11
            // to 15. At y = 15 the write wraps to row 0, which the loop at the end clears again;
            // removing that loop would leave a stray line on top.
            t.set(x, y + 1, shade(body, k));
        }
    for (int d = 0; d < 3; ++d) {
        // Rows 3, 8 and 13 are the middle rows of the three drawers; the paper label sits right
        // above each handle.
        const int y = d * 5 + 3;
        for (int x = 6; x < 10; ++x)
            t.set(x, y, shade(handle, x == 6 ? 0.3 : 0.0));
        t.set(7, y - 1, 0xFFE8E4D8u);
        t.set(8, y - 1, 0xFFE8E4D8u);
    }
    for (int x = 0; x < kTile; ++x)
        t.clear(x, 0);
}

void spikes(Tile& t, const std::vector<u32>& c, u32, unsigned) {
    const u32 metal = colorAt(c, 0);
    const u32 base = colorAt(c, 1, shade(metal, -0.35));
    for (int k = 0; k < 4; ++k) {
        for (int y = 2; y < 13; ++y) {
            // Half the extra width grows in integer steps: rows 2 to 6 give 0, a tip two pixels
            // wide, and rows 7 to 11 give 1, which fills the four-pixel cell.
            const int half = (y - 2) * 2 / 10; // 0..2
            for (int x = 0; x <= half * 2 + 1 && x < 4; ++x) {
                const int px = k * 4 + 1 - half + x;
                // The widest step begins one pixel left of its cell; this test keeps a spike from
                // painting over the one beside it, or from wrapping to the far side of the tile.
                if (px < k * 4 || px > k * 4 + 3)
                    continue;
                t.set(px, y, shade(metal, px - k * 4 < 2 ? 0.3 : -0.2));
            }
        }
        t.set(k * 4 + 1, 2, shade(metal, 0.6));
    }
    for (int x = 0; x < kTile; ++x)
        for (int y = 13; y < 16; ++y)
            t.set(x, y, shade(base, y == 13 ? 0.2 : y == 15 ? -0.3 : 0.0));
}

void liquid(Tile& t, const std::vector<u32>& c, u32 s, int phase) {
    const u32 deep = colorAt(c, 0);
    const u32 surface = colorAt(c, 1, shade(deep, 0.3));
    // The body lets what lies behind show through; only the surface line is opaque.
    const int body = std::min(channel(deep, 24), 0x80);
    // The edge pass would cut the corners of a pool and light its rims, which would show as breaks
    // between joined liquid tiles.
    t.outline = false;
    for (int x = 0; x < kTile; ++x) {
        // The crest moves between rows 1 and 4, with one wave per tile so that neighbours meet. A
        // phase moves it by four pixels, a quarter of the wave, so phases 0 to 3 form a loop that
        // returns to its start.
        const double crest = 2.5 + 1.5 * std::sin((x + phase * 4) * 2 * kPi / 16.0);
        for (int y = 0; y < kTile; ++y) {
            u32 col;
            if (y < crest - 1)
                col = 0; // air above the wave
            else if (y < crest)
                col = shade(surface, 0.55);
            else if (y < crest + 1)
                col = alpha(shade(surface, 0.15), 0xE0);
            else {
                // Runs from just above 0 under the surface line to just below 1 on the last row,
                // whatever the height of the crest in this column.
                const double depth = (y - crest) / (kTile - crest);
                // Ordered dither between the depth bands.
                const double d = depth * 3 + (((x + y) % 2) ? 0.25 : -0.25);
                // The checkerboard offset of a quarter either way makes the three bands interlock.
                // The steps give weights of about 0.22, 0.55 and 0.88; the next one would be 1.22,
                // hence the clamp. Alpha grows with depth by less than 0x28, so the liquid becomes
                // denser further down.
                col = alpha(mix(surface, deep, std::clamp(std::floor(d) / 3.0 + 0.55, 0.0, 1.0)),
                            body + static_cast<int>(depth * 0x28));
            }
            t.set(x, y, col);
        }
    }
    for (int i = 0; i < 3; ++i) { // glints drifting with the waves
        const int gx = static_cast<int>(hash(i, 0, s) % 16) + phase * 4;
        // Rows 6 to 13 lie below the surface line even where the wave is at its lowest, so a glint
        // does not break the crest.
        const int gy = 6 + static_cast<int>(hash(i, 1, s) % 8);
        t.set(gx, gy, alpha(shade(surface, 0.5), 0xD0));
        t.set(gx + 1, gy, alpha(shade(surface, 0.3), 0xC0));
    }
}

void fire(Tile& t, const std::vector<u32>& c, u32 s, int phase) {
    const u32 core = colorAt(c, 0, 0xFFFFF0A0u);
    const u32 mid = colorAt(c, 1, 0xFFFFA020u);
    const u32 outer = colorAt(c, 2, 0xFFC03010u);
    t.outline = false;
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            // Close to 1 in the middle columns and about 0.12 at the sides. It scales both the
            // heat and the noise, so the flame narrows at the sides whatever the noise does.
            const double shape = 1.0 - std::fabs(x - 7.5) / 8.5;
            // Sampling four rows further down per phase makes the pattern climb. The noise repeats
            // after 16 rows, so four phases close the loop.
            const double n = noise(x, y + phase * 4, 4, 16, s) * 0.5 +
                             noise(x + 3, y + phase * 4, 2, 16, s + 9) * 0.25;
            // Heat grows towards the bottom. On the last row by the centre it is 0.9 * 0.94 - 0.18
            // = 0.67 before noise, already the middle colour; at the sides it is about -0.07,
            // which stays transparent.
            const double f = (y / 15.0) * 0.9 * shape + n * shape - 0.18;
            if (f > 0.78)
                t.set(x, y, core);
            else if (f > 0.58)
                t.set(x, y, mid);
            else if (f > 0.42)
                t.set(x, y, outer);
            else if (f > 0.36)
                t.set(x, y, alpha(outer, 110));
        }
}

void lamp(Tile& t, const std::vector<u32>& c, u32, bool on) {
    const u32 housing = colorAt(c, 0);
    const u32 glow = colorAt(c, 1, 0xFFFFE080u);
    t.outline = false;
    if (on) { // a soft halo around the cage
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) {
                // The halo is painted first, so the housing and glass cover it. Its alpha falls
                // from 110 at the centre to 0 at a distance of 8, which keeps it within the tile.
                const double d = std::hypot(x + 0.5 - 8.0, y + 0.5 - 9.0);
                if (d < 8.0)
                    t.set(x, y, alpha(glow, static_cast<int>(110 * (1 - d / 8.0))));
            }
    }
    // Wall plate and arm.
    t.rect(5, 0, 6, 2, shade(housing, 0.2));
    t.rect(5, 1, 6, 1, shade(housing, -0.25));
    t.rect(7, 2, 2, 2, shade(housing, -0.1));
    // A rounded glass in a cage.
    for (int y = 4; y < 15; ++y)
        for (int x = 3; x < 13; ++x) {
            // The four corners are skipped to round the glass. On a lit lamp the halo remains
            // visible there; on an unlit one they are transparent.
            const bool corner = (y == 4 || y == 14) && (x == 3 || x == 12);
            if (corner)
                continue;
            const bool rim = y == 4 || y == 14 || x == 3 || x == 12;
            if (rim) {
                t.set(x, y, shade(housing, (x == 3 || y == 4) ? 0.15 : -0.35));
                continue;
            }
            // Measured from a point up and to the left of the glass's middle, so the white-hot
            // spot of a lit bulb, or the lightest part of a cold one, sits off centre.
            const double d = std::hypot(x + 0.5 - 7.0, y + 0.5 - 8.0);
            u32 bulb = on ? mix(0xFFFFFFFFu, glow, std::clamp(d / 5.0, 0.0, 1.0))
                          : shade(glow, -0.45 - d * 0.05);
            if (!on && x == 5 && y > 5 && y < 9)
                bulb = shade(glow, -0.1); // a glint on the cold glass
            t.set(x, y, bulb);
        }
    // The bars must follow the glass, which would otherwise paint over them.
    for (int y = 5; y < 14; ++y) { // cage bars
        t.set(6, y, shade(housing, on ? 0.0 : -0.1));
        t.set(9, y, shade(housing, on ? -0.1 : -0.2));
    }
    for (int x = 4; x < 12; ++x)
        t.set(x, 9, shade(housing, x < 7 ? 0.1 : -0.15));
}

void puff(Tile& t, const std::vector<u32>& c, u32, unsigned) {
    const u32 col = colorAt(c, 0);
    const double blobs[][3] = {{5.0, 9.0, 4.2}, {10.0, 7.5, 5.0}, {8.0, 11.0, 4.0}};
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            bool in = false;
            double light = 0;
            for (const auto& b : blobs) {
                const double dx = x + 0.5 - b[0];
                const double dy = y + 0.5 - b[1];
                if (dx * dx + dy * dy < b[2] * b[2]) {
                    in = true;
                    // Where circles overlap, the brightest one wins, so the puff reads as a single
                    // mass with lit bulges. Starting from 0 means the side away from the light
                    // keeps the plain colour instead of going dark.
                    light = std::max(light, -(dx + dy) / (b[2] * 2.5));
                }
            }
            if (in)
                t.set(x, y, shade(col, light * 0.6 - (y > 12 ? 0.15 : 0)));
        }
}

void silhouette(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 col = colorAt(c, 0);
    const u32 lit = colorAt(c, 1, shade(col, 0.3));
    // Shapes built of many such tiles stay one flat mass; outlines would draw the border of the
    // shape and light its rims.
    t.outline = false;
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            t.set(x, y, shade(col, (noise(x, y, 8, 16, s) - 0.5) * 0.08));
    // Windows sit on a grid, columns 1, 4, 7, 10 and 13 on rows 2, 6, 10 and 14, and about three
    // in ten are lit.
    for (int y = 2; y < kTile; y += 4)
        for (int x = 1; x < kTile; x += 3)
            if (rnd(x, y, s) < 0.3)
                t.set(x, y, lit);
}

void speckle(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 a = colorAt(c, 0);
    const u32 b = colorAt(c, 1, shade(a, 0.2));
    t.outline = false;
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            t.set(x, y, rnd(x, y, s) < 0.05 ? b : shade(a, (noise(x, y, 8, 16, s) - 0.5) * 0.06));
}

// A bar counter: a polished rail along the top, a dark front in vertical boards and a glowing
// strip at the foot; counters joined side by side make one long bar.
void counter(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 front = colorAt(c, 0);
    const u32 rail = colorAt(c, 1, shade(front, 0.5));
    const u32 glow = colorAt(c, 2, 0xFFFF40C0u);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            u32 col;
            if (y < 3)
                col = shade(rail, y == 0 ? 0.35 : y == 1 ? 0.05 : -0.3);
            else if (y == 3)
                col = shade(front, -0.5);
            else if (y >= 13)
                col = y == 13 ? mix(glow, 0xFFFFFFFFu, 0.3) : shade(glow, y == 14 ? -0.1 : -0.45);
            else
                col = shade(front, (x % 4 == 3   ? -0.25
                                    : x % 4 == 0 ? 0.1
                                                 : 0.0) +
                                       (rnd(x / 4, y, s) - 0.5) * 0.06);
            t.set(x, y, col);
        }
    // The column is between 2 and 13, which keeps the glint clear of the pixels that finishEdges
    // cuts from the top corners.
    t.set(static_cast<int>(t.feature % 12) + 2, 0, shade(rail, 0.7)); // a glint on the rail
}

// An office desk: a wooden top over a grey modesty panel with a drawer column on its left.
void desk(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 top = colorAt(c, 0);
    const u32 panel = colorAt(c, 1, 0xFF6A6E78u);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            u32 col;
            if (y < 3)
                col = shade(top, y == 0 ? 0.3 : y == 2 ? -0.3 : (rnd(x, y, s) - 0.5) * 0.1);
            else if (x < 6)
                col = shade(panel, (y - 3) % 4 == 0 ? -0.3 : (y - 3) % 4 == 1 ? 0.15 : 0.0);
            else
                col = shade(panel, (x == 6 ? -0.35 : -0.1) + (rnd(x, y / 3, s) - 0.5) * 0.05);
            t.set(x, y, col);
        }
    // Rows 5, 9 and 13, two below the dark line that starts each drawer at rows 3, 7 and 11.
    for (int d = 0; d < 3; ++d) { // drawer handles
        t.set(2, 5 + d * 4, 0xFFD8DCE0u);
        t.set(3, 5 + d * 4, 0xFFD8DCE0u);
    }
}

// A support post under a platform: a square steel tube with a bolted collar every tile.
void post(Tile& t, const std::vector<u32>& c, u32, unsigned) {
    const u32 metal = colorAt(c, 0);
    static const double round[] = {0.3, 0.12, -0.05, -0.2, -0.35};
    // The tube runs the full height of the tile in columns 6 to 10, so stacked posts join; the
    // collar painted afterwards is one pixel wider on each side.
    for (int y = 0; y < kTile; ++y)
        for (int x = 6; x < 11; ++x)
            t.set(x, y, shade(metal, round[x - 6]));
    for (int x = 5; x < 12; ++x) {
        t.set(x, 0, shade(metal, x == 5 ? 0.35 : 0.15));
        t.set(x, 1, shade(metal, -0.3));
    }
    t.set(6, 0, shade(metal, 0.6));
    t.set(10, 0, shade(metal, 0.6));
}

// A cable a platform hangs from: a taut line with a shackle glint.
void cable(Tile& t, const std::vector<u32>& c, u32, unsigned) {
    const u32 steel = colorAt(c, 0);
    // Both columns border transparent pixels, so the edge pass darkens an opaque cable along its
    // whole length; the colours here are what that pass starts from.
    for (int y = 0; y < kTile; ++y) {
        t.set(7, y, shade(steel, 0.15));
        t.set(8, y, shade(steel, -0.25));
    }
    t.set(7, 5, shade(steel, 0.55));
}

const std::map<std::string, Painter>& bodies() {
    // Built once, on the first call. The keys are the body names that patterns use. Painters for
    // animated tiles take a phase that the common signature lacks, so each frame gets its own name
    // and a small wrapper that fixes the phase.
    static const std::map<std::string, Painter> table = {
        {"dirt", dirt},
        {"brickwall", bricks},
        {"stoneblocks", stoneblocks},
        {"concrete", concrete},
        {"steelplate", steelplate},
        {"girder", girder},
        {"planks", planks},
        {"ceramic", ceramic},
        {"marble", marble},
        {"panel", panel},
        {"grate", grate},
        {"pipes", pipes},
        {"corrugated", corrugated},
        {"truss", truss},
        {"woodcrate", crate},
        {"acunit", acunit},
        {"speaker", speaker},
        {"barrel", barrel},
        {"chest", chest},
        {"cabinet", cabinet},
        {"spikerow", spikes},
        {"puff", puff},
        {"post", post},
        {"counter", counter},
        {"desk", desk},
        {"cable", cable},
        {"silhouette", silhouette},
        {"speckle", speckle},
        {"liquid0", [](Tile& t, const auto& c, u32 s, unsigned) { liquid(t, c, s, 0); }},
        {"liquid1", [](Tile& t, const auto& c, u32 s, unsigned) { liquid(t, c, s, 1); }},
        {"liquid2", [](Tile& t, const auto& c, u32 s, unsigned) { liquid(t, c, s, 2); }},
        {"liquid3", [](Tile& t, const auto& c, u32 s, unsigned) { liquid(t, c, s, 3); }},
        {"flame0", [](Tile& t, const auto& c, u32 s, unsigned) { fire(t, c, s, 0); }},
        {"flame1", [](Tile& t, const auto& c, u32 s, unsigned) { fire(t, c, s, 1); }},
        {"flame2", [](Tile& t, const auto& c, u32 s, unsigned) { fire(t, c, s, 2); }},
        {"flame3", [](Tile& t, const auto& c, u32 s, unsigned) { fire(t, c, s, 3); }},
        {"lamp-off", [](Tile& t, const auto& c, u32, unsigned) { lamp(t, c, 0, false); }},
        {"lamp-on", [](Tile& t, const auto& c, u32, unsigned) { lamp(t, c, 0, true); }},
    };
    return table;
}

using Surface = void (*)(Tile&, u32, u32);
// Names that may stand before the plus sign in a pattern. These painters write over a finished
// body, and some of them clear pixels at its top.
const std::map<std::string, Surface>& surfaces() {
    static const std::map<std::string, Surface> table = {
        {"turf", turf},     {"gravel", gravel}, {"moss", moss}, {"hazard", hazard},
        {"carpet", carpet}, {"coping", coping}, {"neon", neon},
    };
    return table;
}

// Rounds open corners, lights and shades the rims and outlines the pixels that border air.
void finishEdges(Tile& t, unsigned open) {
    if (!t.outline)
        return; // liquids, flames and glows keep their soft borders
    // A closed side joins another tile, so it gets no rim and no outline, and equal tiles run into
    // each other without a line.
    const bool top = open & Top, right = open & Right, bottom = open & Bottom, left = open & Left;
    // Clears an L of three pixels: the top right call removes (15, 0), (14, 0) and (15, 1). Both
    // sides of a corner must be open, or a notch would appear where two tiles join.
    auto cut = [&](int cx, int cy, int dx, int dy) {
        t.clear(cx, cy);
        t.clear(cx + dx, cy);
        t.clear(cx, cy + dy);
    };
    if (top && left)
        cut(0, 0, 1, 1);
    if (top && right)
        cut(15, 0, -1, 1);
    if (bottom && left)
        cut(0, 15, 1, -1);
    if (bottom && right)
        cut(15, 15, -1, -1);
    // Taken after the corners are cut, so the search below sees the final silhouette, including
    // the tops that a surface has carved away.
    const Tile before = t;
    // Counts the steps from the border to the first solid pixel, or returns -1 if there is none
    // within the limit, in which case that row or column gets no rim.
    auto firstSolid = [&](int x, int y, int dx, int dy, int limit) {
        for (int i = 0; i < limit; ++i, x += dx, y += dy)
            if (before.solid(x, y))
                return i;
        return -1;
    };
    for (int i = 0; i < kTile; ++i) {
        if (top) {
            // The light goes below the first solid pixel because the outline will darken that one.
            // For a turf column with its top at row 2, d is 2, so rows 3 and 4 are lightened.
            if (int d = firstSolid(i, 0, 0, 1, 8); d >= 0) {
                t.tone(i, d + 1, 0.3);
                t.tone(i, d + 2, 0.1);
            }
        }
        if (left) {
            if (int d = firstSolid(0, i, 1, 0, 4); d >= 0)
                t.tone(d + 1, i, 0.2);
        }
        if (right) {
            if (int d = firstSolid(15, i, -1, 0, 4); d >= 0)
                t.tone(14 - d, i, -0.18);
        }
        if (bottom) {
            if (int d = firstSolid(i, 15, 0, -1, 4); d >= 0)
                t.tone(i, 14 - d, -0.25);
        }
    }
    // The outline reads colours and neighbours from this copy while writing to t, so the result
    // does not depend on the order in which pixels are visited.
    const Tile shaded = t;
    // The border tests must come first, since solid wraps: without them a pixel at column 15 would
    // look at column 0 of its own tile. Beyond a closed side there is no air; beyond an open side
    // there is.
    auto air = [&](int x, int y) {
        if (x < 0 && !left)
            return false;
        if (x > 15 && !right)
            return false;
        if (y < 0 && !top)
            return false;
        if (y > 15 && !bottom)
            return false;
        if (x < 0 || x > 15 || y < 0 || y > 15)
            return true;
        // Inside the tile a transparent pixel is air whatever sides are open, so holes and gaps
        // get outlines too.
        return !shaded.solid(x, y);
    };
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            // Translucent pixels are left without an outline, which would otherwise show as a hard
            // line in a soft area. Diagonal neighbours are not tested below, so the outline stays
            // one pixel thin.
            if (!shaded.solid(x, y) || channel(shaded.get(x, y), 24) < 255)
                continue;
            if (air(x - 1, y) || air(x + 1, y) || air(x, y - 1) || air(x, y + 1))
                t.set(x, y, shade(shaded.get(x, y), -0.62));
        }
}

} // namespace

// The width is widened before multiplying, so the size of a large canvas is not computed in int.
// Zero bytes make the canvas start fully transparent.
Canvas::Canvas(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}

// Unlike Tile::set this drops coordinates outside the canvas instead of wrapping them. Colours are
// packed as ARGB but stored as R, G, B, A bytes: 0xFF8A4A20 becomes 8A 4A 20 FF.
void Canvas::set(int x, int y, std::uint32_t c) {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    p[0] = static_cast<std::uint8_t>(c >> 16);
    p[1] = static_cast<std::uint8_t>(c >> 8);
    p[2] = static_cast<std::uint8_t>(c);
    p[3] = static_cast<std::uint8_t>(c >> 24);
}

// Puts the stored bytes back into a packed ARGB value. Outside the canvas it returns 0, the same
// as a transparent pixel.
std::uint32_t Canvas::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return argb(p[3], p[0], p[1], p[2]);
}

// Paints c over what is there, with colours not multiplied by alpha on either side. Red at alpha
// 128 over opaque blue gives red 128, blue 127 and full alpha.
void Canvas::blend(int x, int y, std::uint32_t c) {
    const int a = channel(c, 24);
    // Returning on zero alpha also keeps oa above zero, so the division in ch is always defined.
    if (a == 0 || x < 0 || y < 0 || x >= width || y >= height)
        return;
    const u32 under = get(x, y);
    const int ua = channel(under, 24);
    const double sa = a / 255.0;
    const double da = ua / 255.0 * (1 - sa);
    const double oa = sa + da;
    auto ch = [&](int s) {
        return static_cast<int>(std::lround((channel(c, s) * sa + channel(under, s) * da) / oa));
    };
    set(x, y, argb(static_cast<int>(std::lround(oa * 255)), ch(16), ch(8), ch(0)));
}

// Scales each colour byte by its alpha in place; adding 127 rounds to the nearest value. A second
// call would darken translucent pixels again, and blend expects unscaled colours, so this belongs
// after the last blend.
void Canvas::premultiply() {
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        for (int k = 0; k < 3; ++k)
            rgba[i + k] = static_cast<std::uint8_t>((rgba[i + k] * a + 127) / 255);
    }
}

// The letters come in a fixed order, so one set of open sides has exactly one name: Top and Left
// give "~tl". A tile closed on all sides has no suffix.
std::string edgeSuffix(unsigned open) {
    if (open == 0)
        return "";
    std::string out = "~";
    if (open & Top)
        out += 't';
    if (open & Right)
        out += 'r';
    if (open & Bottom)
        out += 'b';
    if (open & Left)
        out += 'l';
    return out;
}

// A pattern is a body name, or a surface and a body joined by the first plus sign, as in
// "turf+dirt"; both halves must exist. paintTile looks the names up with at, which throws on an
// unknown one, so check a pattern from outside here first.
bool knowsTile(const std::string& pattern) {
    const auto plus = pattern.find('+');
    if (plus == std::string::npos)
        return bodies().count(pattern) != 0;
    return surfaces().count(pattern.substr(0, plus)) != 0 &&
           bodies().count(pattern.substr(plus + 1)) != 0;
}

void paintTile(Canvas& canvas, int x0, int y0, const std::string& pattern,
               const std::vector<std::uint32_t>& colors, unsigned open, unsigned variant) {
    Tile t;
    const auto plus = pattern.find('+');
    // The seed comes from the pattern and colours and not from the position, variant or open
    // sides, so tiles of one kind share a texture that continues from one to the next.
    const u32 seed = seedOf(pattern, colors);
    // A deep picture is an inner one painted darker.
    const int depth =
        variant >= kInnerVariants ? 1 + static_cast<int>(variant - kInnerVariants) / 2 : 0;
    // Deep variants come in pairs that reuse the pictures of variants 1 and 2. Counted from
    // kInnerVariants, offsets 0 and 1 have depth 1 and offsets 2 and 3 have depth 2, so offset 3
    // is variant 2 at depth 2.
    if (depth > 0)
        variant = 1 + (variant - kInnerVariants) % 2;
    // Must be set after the variant has been reduced, so that a deep tile has the same details as
    // the inner tile it darkens, and before the body reads it.
    t.feature = hash(static_cast<int>(variant), 77, seed);
    if (plus == std::string::npos) {
        bodies().at(pattern)(t, colors, seed, open);
    } else {
        // The surface takes the first colour, the body the rest.
        const std::vector<u32> rest(colors.begin() + std::min<std::size_t>(1, colors.size()),
                                    colors.end());
        bodies().at(pattern.substr(plus + 1))(t, rest, seed, open);
        // Without an open top the body shows alone, though it still takes its colours from the
        // second one on. The surface runs after the body because it clears, shades and mixes
        // pixels of it.
        if (open & Top)
            surfaces().at(pattern.substr(0, plus))(t, colorAt(colors, 0), seed);
    }
    finishEdges(t, open);
    // The pixels replace those of the canvas, transparent ones included, so whatever was in this
    // cell before is gone. Each level of depth darkens by a further 0.16, after the edges are
    // finished, so the outlines darken too.
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            canvas.set(x0 + x, y0 + y, depth ? shade(t.get(x, y), -0.16 * depth) : t.get(x, y));
}

} // namespace contentgen::art
