// Painted art of the stage maps: textured tiles with edges and corners, animated tiles, and the
// parallax backdrop pictures behind the stages. Everything is drawn from a pattern name and a few
// colours, so tilesets.txt stays the only source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace contentgen::art {

constexpr int kTile = 16;

// RGBA pixels, top row first, as stb_image_write takes them; colours go in as 0xAARRGGBB with
// straight alpha.
struct Canvas {
    int width;
    int height;
    std::vector<std::uint8_t> rgba;

    Canvas(int w, int h);
    void set(int x, int y, std::uint32_t argb);
    std::uint32_t get(int x, int y) const;
    // Lays a colour over the pixel by its alpha.
    void blend(int x, int y, std::uint32_t argb);
    // The game blends with premultiplied alpha: scales every colour by its alpha before saving.
    void premultiply();
};

// The sides of a terrain tile where it meets no other terrain and so shows an edge.
enum Side : unsigned { Top = 1, Right = 2, Bottom = 4, Left = 8 };
constexpr unsigned kEdgeVariants = 16;
// Inner tiles (no open side) come in this many pictures with their details scattered differently,
// so that a large area does not repeat one tile.
constexpr unsigned kInnerVariants = 3;
// Inner tiles deep inside thick ground come darker, in two steps of depth with two pictures each,
// named "<name>~d1", "<name>~d2" (the first step) and "<name>~d3", "<name>~d4", after the inner
// pictures; kDeepFrom and kDeeperFrom count the terrain cells above an inner cell.
constexpr unsigned kDeepVariants = 4;
constexpr int kDeepFrom = 3;
constexpr int kDeeperFrom = 6;

// The tile name suffix of an edge variant: "" with no open side, else "~" and the letters of the
// open sides in the order t r b l ("~tl" is a top-left corner).
std::string edgeSuffix(unsigned open);

// Whether the pattern is one of the painted tile patterns below (a surface over a body is
// written "<surface>+<body>", e.g. "turf+dirt").
bool knowsTile(const std::string& pattern);
// Paints a 16 x 16 tile at (x0, y0) with the given open sides; the variant moves the details.
void paintTile(Canvas& canvas, int x0, int y0, const std::string& pattern,
               const std::vector<std::uint32_t>& colors, unsigned open, unsigned variant = 0);

// One parallax layer of a setting's backdrop.
struct BackdropLayer {
    std::string name;
    std::string pattern;
    double parallaxX = 0.0;
    double parallaxY = 0.0;
    std::vector<std::uint32_t> colors;
};

bool knowsBackdrop(const std::string& pattern);
// The picture size that covers the game's view (game/view.h) wherever the camera goes on a map of
// the given pixel size, when the picture is centred on the map and moves with the layer's
// parallax.
void backdropSize(const BackdropLayer& layer, int mapWidth, int mapHeight, int& width, int& height);
// The layer with its parallax lowered where needed, so that on a map this large its picture stays
// within kLargestPicture (the texture size every GL 3 driver takes).
constexpr int kLargestPicture = 2048;
BackdropLayer fitted(const BackdropLayer& layer, int mapWidth, int mapHeight);
void paintBackdrop(Canvas& canvas, const BackdropLayer& layer, std::uint32_t seed);

} // namespace contentgen::art
