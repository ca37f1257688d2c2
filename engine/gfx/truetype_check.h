// A bounds check of a TrueType file before stb_truetype reads it. stb follows the file's table
// directory, offsets and counts without comparing them with the file's size, so a truncated or
// damaged font would make it read outside the bytes it was given. This walks every read that
// initialising the font and baking the given code points makes (table directory, the tables stb
// needs, the character map lookups of those code points and the outlines of the glyphs they
// reach) and refuses the font when one would fall outside its table or the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qel::gfx {

// Empty when stb may initialise the font and bake these code points from it; otherwise why not.
std::string trueTypeDamage(const std::uint8_t* data, std::size_t size,
                           const std::vector<std::uint32_t>& codePoints);

} // namespace qel::gfx
