// libFuzzer target for the binary content readers: every input is read as a sprite atlas, as a
// bitmap font and as a TrueType font. All must survive any input without reading out of bounds,
// allocating without limit or looping forever.
#include "engine/gfx/atlas.h"
#include "engine/gfx/font.h"
#include "engine/log.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qel::Atlas atlas;
    atlas.load(data, size);
    // Walk what was read: lookups must hold on any tree.
    for (const qel::Atlas::Folder& folder : atlas.folders)
        for (const qel::Atlas::Animation& animation : folder.animations)
            atlas.getAnimation(folder.name + "/" + animation.name);

    qel::Font font;
    font.loadBMFont(data, size);
    font.sortGlyphs();
    // Measure the input itself as text, exactly as long as it is.
    font.measureString(reinterpret_cast<const char*>(data), static_cast<std::uint32_t>(size));
    for (const qel::Font::Glyph& glyph : font.glyphs)
        font.glyphTexture(glyph);

    // What the check lets through is baked by stb. Its refusals are not echoed, run after run.
    Log::instance()->echo = false;
    qel::Font trueType;
    std::vector<std::uint8_t> coverage;
    trueType.bakeTrueType(data, size, coverage);
    return 0;
}
