// libFuzzer target: any bytes as map text. The reader must end cleanly (valid or not) and a map
// it accepts must survive its own operations.
#include "engine/log.h"
#include "map/tilemap.h"
#include "map/tokenizer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Log::instance()->echo = false;
        return true;
    }();
    (void)quiet;
    // The text is handed over without a terminating NUL, so reads past its end are caught.
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    Lexer lexer(text);
    for (std::size_t i = 0; i <= size + 1; ++i) {
        lexer.next();
        if (lexer.current.kind == TokenKind::End || lexer.current.kind == TokenKind::Error)
            break;
    }

    Tilemap map;
    if (!map.parse(text))
        return 0;
    for (const auto& [name, property] : map.properties) {
        map.getInt(name, 0);
        map.getFloat(name, 0.0f);
        map.getColor(name, 0);
        map.getBool(name, false);
    }
    for (const auto& [name, layer] : map.layers) {
        for (const auto& object : layer.objects)
            object.getFloat("x", 0.0f);
    }
    map.update(0.016);
    map.update(1e9);
    glm::vec3 centre(0.0f);
    map.clampCamera(224.0f, centre, 100.0f, 100.0f, 400.0f);
    return 0;
}
