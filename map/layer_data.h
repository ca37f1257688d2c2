// A tile layer's data written as a string: base64, optionally zlib- or gzip-compressed, decoded
// into gids, and the check that the cells fit the map. Internal to map/.
#pragma once

#include "map/tilemap.h"
#include "map/tokenizer.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Decodes a tile layer's data written as a string into its gids. Empty when that worked, else
// why not, whole ("... is not supported", the character refused and its line, which the lexer
// of the map's text counts, compressed data that fails its format's checks, or bytes that are
// not a whole number of tile ids).
std::string decodeLayerData(Tilemap::Layer& layer, std::size_t cells, std::int64_t budget,
                            const Lexer& lexer);

// Why a tile layer's data does not fit it, empty when it does. Cells are looked up by the map's
// width, so a layer that states its size must have the map's size and exactly that many cells.
// A layer that states none takes the map's size; shorter data is filled with empty cells
// later, longer data has cells outside the map.
std::string layerSizeMismatch(const Tilemap::Layer& layer, const Tilemap& map);
