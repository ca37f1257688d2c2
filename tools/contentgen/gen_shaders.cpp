// Shaders: the sectioned GLSL sources in assets/shaders/ go unchanged into the shaders archive.
#include "generator.h"

namespace {

bool generateShaders(const contentgen::Context& ctx) {
    static const char* const names[] = {"basic.glsl", "dither.glsl"};
    for (const char* name : names) {
        std::string text;
        if (!contentgen::readSource(ctx.assets / "shaders" / name, text))
            return false;
        if (!contentgen::writeStaged(ctx, std::string("shaders/") + name, text))
            return false;
    }
    return true;
}

contentgen::StepRegistration reg("shaders", contentgen::OrderShaders, generateShaders);

} // namespace
