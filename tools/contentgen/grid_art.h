// Small pictures of the sprite step drawn as pixel grids: rows of palette characters, one
// character per pixel, with a palette per animation (pickups, shots, props, HUD pips). Also two
// shaded painters for round things: "ball" (a lit sphere) and "burst" (a jagged, toned blast).
#pragma once

#include "pixel_image.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace contentgen::grid {

// One palette entry: a fixed colour, or the animation's body colour scaled by factor.
struct Entry {
    std::uint32_t colour = 0;
    bool body = false;
    float factor = 1.0f;
};

using Palette = std::map<char, Entry>;

// Parses "C=#RRGGBB[AA]", "C=body" or "C=body*F" into the palette; '.' is reserved for
// transparent. False with why set when malformed.
bool parseEntry(const std::string& word, Palette& palette, std::string& why);

struct Grid {
    bool present = false;
    int x = 0, y = 0;     // top-left, relative to the pivot
    bool atCorner = true; // no position given: the picture's top-left corner
    bool front = false;   // on a figure's frame: drawn over the figure (a desk before it)
    std::vector<std::string> rows;
};

// Parses "grid [X,Y [keep] [front]]": a new grid (or, with keep, the inherited rows moved) at
// X,Y; front puts it over the frame's figure instead of under it.
bool parsePlacement(const std::vector<std::string>& words, Grid& grid, std::string& why);

// Draws the grid with its palette; pivotX/pivotY place pivot-relative positions. Characters
// missing from the palette are an error reported through why (returns false).
bool draw(PixelImage& image, const Grid& grid, const Palette& palette, int pivotX, int pivotY,
          std::uint32_t body, std::string& why);

// True for the shaded painters this file draws ("ball", "burst").
bool isShape(const std::string& kind);
// Draws a shaded shape inside the inclusive corners (x1,y1)-(x2,y2).
void drawShape(PixelImage& image, const std::string& kind, int x1, int y1, int x2, int y2,
               std::uint32_t colour);

} // namespace contentgen::grid
