/*
 * Checks how a shader is built from a text file split by "!vertex" and "!fragment" markers, and
 * when its program is linked. Loading compiles the stages and leaves needsLink set; the first
 * apply links and makes the program current. Uniform look-ups go through a cache that lasts until
 * the next link, so the tests apply before they ask for a location. Results are read from the
 * shader's fields, from GL itself and from counts of log messages.
 */
#include "engine/content.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/sprite_batch.h"
#include "tests/support/gl_fixture.h"

#include <string>

namespace {

using qel::gfx::Shader;

// The #version line directly follows the opening bracket because GLSL wants it ahead of any other
// code in the stage. Projection and Scale both feed gl_Position; an unused uniform could be
// dropped by the linker and report -1.
const char* const Vertex = R"(#version 150 core
uniform mat4 Projection;
uniform float Scale;
in vec4 in_Position;
void main() { gl_Position = Projection * in_Position * Scale; }
)";

const char* const Fragment = R"(#version 150 core
uniform vec4 Colour;
out vec4 out_Color;
void main() { out_Color = Colour; }
)";

class ShaderTest : public qtest::GlTest {
protected:
    // Loads a sectioned file through the content manager, as the game does.
    qel::ContentHandle<Shader> load(const std::string& name, const std::string& text) {
        putFile(name, text);
        // The callback binds the attribute slots. GL honours such bindings at the next link, so
        // they must be in place before the first apply.
        return content.get<Shader>(
            name, [](Shader& shader) { qel::gfx::SpriteBatch::bindAttributes(shader); });
    }

    qel::ContentManager content;
};

TEST_F(ShaderTest, LinksOnceOnFirstApply) {
    auto shader =
        load("two.glsl", std::string("!vertex main\n") + Vertex + "!fragment\n" + Fragment);
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->name, "two.glsl");
    EXPECT_NE(shader->vertexShader, 0u);
    EXPECT_NE(shader->fragmentShader, 0u);
    EXPECT_EQ(shader->geometryShader, 0u);
    EXPECT_TRUE(shader->needsLink);
    // One message for each of the two stages, and no link yet.
    EXPECT_EQ(logCount("compiled and attached to program"), 2);
    EXPECT_EQ(logCount("linked"), 0);

    shader->apply();
    shader->apply();
    EXPECT_FALSE(shader->needsLink);
    EXPECT_EQ(logCount("(two.glsl) linked"), 1);
    EXPECT_EQ(logCount("Error"), 0);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), shader->program);
    EXPECT_EQ(glGetAttribLocation(shader->program, "in_Position"), 0);
}

TEST_F(ShaderTest, UniformNamesReachGlZeroEnded) {
    auto shader = load("two.glsl", std::string("!vertex\n") + Vertex + "!fragment\n" + Fragment);
    shader->apply();
    const GLint scale = shader->getUniformLocation("Scale");
    // Must stop the test here: with -1 the comparison below could pass on two failed look-ups.
    ASSERT_GE(scale, 0);
    // A view into a longer text must be looked up by its own characters only.
    const std::string text = "ScaleAndMore";
    EXPECT_EQ(shader->getUniformLocation(std::string_view(text).substr(0, 5)), scale);
    const std::string projection = "ProjectionScale";
    EXPECT_GE(shader->getUniformLocation(std::string_view(projection).substr(0, 10)), 0);
    EXPECT_EQ(shader->getUniformLocation("Missing"), -1);
    // Scale, Projection and Missing make three; the second look-up of Scale through the view
    // shares the first one's entry.
    EXPECT_EQ(shader->uniformLocations.size(), 3u) << "one entry per name, -1 cached too";
    EXPECT_TRUE(shader->uniformLocations.contains("Missing"));
}

TEST_F(ShaderTest, UniformCacheLivesUntilTheNextLink) {
    auto shader = load("two.glsl", std::string("!vertex\n") + Vertex + "!fragment\n" + Fragment);
    shader->apply();
    shader->getUniformLocation("Colour");
    // A stale cached value is returned as it is: the cache, not GL, answers.
    shader->uniformLocations["Colour"] = 1234;
    EXPECT_EQ(shader->getUniformLocation("Colour"), 1234);
    shader->apply();
    EXPECT_EQ(shader->getUniformLocation("Colour"), 1234) << "no relink, no new look-up";

    // Vertex has no in_Extra, which GL accepts; the call serves to set needsLink again.
    shader->bindAttribLocation(3, "in_Extra");
    EXPECT_TRUE(shader->needsLink);
    shader->apply();
    // Linking may move uniforms, so the planted 1234 has to go with the rest of the cache.
    EXPECT_TRUE(shader->uniformLocations.empty());
    EXPECT_EQ(shader->getUniformLocation("Colour"),
              glGetUniformLocation(shader->program, "Colour"));
}

TEST_F(ShaderTest, MissingStagesAndErrorsAreLogged) {
    auto fragmentOnly = load("frag.glsl", std::string("!fragment\n") + Fragment);
    fragmentOnly->apply();
    EXPECT_EQ(logCount("Warning: Shader program"), 1);
    EXPECT_EQ(logCount("(frag.glsl) has no Vertex shader"), 1);

    clearLog();
    auto broken =
        load("broken.glsl", std::string("!vertex\nnot glsl at all\n!fragment\n") + Fragment);
    EXPECT_EQ(logCount("Error (broken.glsl): "), 1);
    EXPECT_NE(broken->vertexShader, 0u) << "a failed stage is attached all the same";
    broken->apply();
    // The count runs on from the load: one compile error plus one link error.
    EXPECT_EQ(logCount("Error (broken.glsl): "), 2) << "and the link fails";
    // Using the unlinked program is refused by GL; the game goes on.
    while (glGetError() != GL_NO_ERROR) {
    }

    clearLog();
    putFile("none.glsl", "no sections here\n");
    auto none = content.get<Shader>("none.glsl");
    ASSERT_TRUE(none);
    // Without any section no program is created, and apply then logs nothing, not even the
    // missing-stage warning.
    EXPECT_EQ(none->program, 0u);
    none->apply();
    EXPECT_EQ(logCount("Shader program"), 0);
}

TEST_F(ShaderTest, RepeatedStageReplacesTheEarlierOne) {
    auto shader = load("twice.glsl", std::string("!vertex\nbroken\n!vertex\n") + Vertex +
                                         "!fragment\n" + Fragment);
    shader->apply();
    GLint attached = 0;
    glGetProgramiv(shader->program, GL_ATTACHED_SHADERS, &attached);
    // One vertex and one fragment stage: the broken vertex stage must be gone, or the link checked
    // below would fail.
    EXPECT_EQ(attached, 2);
    GLint linked = 0;
    glGetProgramiv(shader->program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
}

// The game's own shader files, as generated into the shaders archive.
TEST_F(ShaderTest, GameShadersBuildWithTheUniformsTheirCallersSet) {
    const std::pair<const char*, std::vector<const char*>> files[] = {
        {"shaders/basic.glsl", {"Projection", "Tex"}},
        {"shaders/dither.glsl", {"Projection", "Tex", "Threshold", "Fade"}},
    };
    for (const auto& [path, uniforms] : files) {
        // Each file starts from an empty log, so a message counts against the path that caused it.
        clearLog();
        auto shader =
            content.get<Shader>(path, [](Shader& s) { qel::gfx::SpriteBatch::bindAttributes(s); });
        ASSERT_TRUE(shader) << path;
        shader->apply();
        EXPECT_EQ(logCount("Error"), 0) << path;
        EXPECT_EQ(logCount("Warning"), 0) << path;
        for (const char* uniform : uniforms)
            EXPECT_GE(shader->getUniformLocation(uniform), 0) << path << ' ' << uniform;
        EXPECT_EQ(glGetAttribLocation(shader->program, "in_Texcoord"), 1) << path;
    }
}

} // namespace
