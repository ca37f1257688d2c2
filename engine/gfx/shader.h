// A GLSL program built from one sectioned text file: lines beginning "!vertex", "!geometry" or
// "!fragment" open the source of that stage. Linking is lazy: the first apply after a change.
#pragma once

#include "engine/content.h"

#include <GL/glew.h>
#include <physfs.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel::gfx {

enum class ShaderStage : std::uint8_t { Vertex, Geometry, Fragment };

struct ShaderSection {
    ShaderStage stage;
    std::string source; // every line kept whole with its line end
};

// Splits sectioned shader text into its sections in file order (a repeated stage appears twice;
// the later one wins when compiled). Lines outside a section are skipped; a line beginning "!"
// ends the current section and opens a new one only when it names a stage.
std::vector<ShaderSection> splitShaderSections(std::string_view text);

class Shader {
public:
    explicit Shader(std::string name = {});
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Reads the sectioned file and compiles each section in order.
    void load(PHYSFS_File* file);

    void compileVertexShader(const std::string& source);
    void compileGeometryShader(const std::string& source);
    void compileFragmentShader(const std::string& source);

    // Binds a vertex attribute to a location (creating the program when needed); relinks later.
    void bindAttribLocation(GLuint index, const char* attribute);

    // Links when a stage or binding changed since the last link, then makes the program current.
    void apply();
    // The link half of apply: true when the program has both a vertex and a fragment stage and
    // is linked (a stage that did not compile fails the link).
    bool link();

    // Cached per name until the next link; -1 when the program has no such active uniform.
    GLint getUniformLocation(std::string_view uniform);

    // Convenience setters: look the uniform up and set it on the current program (apply first).
    void setUniform(std::string_view uniform, GLint value);
    void setUniform(std::string_view uniform, float value);
    void setUniformMatrix(std::string_view uniform, const float* matrix4x4);

    std::string name; // the file path for loaded shaders; used in log lines
    std::map<std::string, GLint, std::less<>> uniformLocations;
    GLuint program = 0;
    GLuint vertexShader = 0;
    GLuint geometryShader = 0;
    GLuint fragmentShader = 0;
    bool needsLink = true;
    bool linked = false;

private:
    void compileStage(GLuint& stage, GLenum type, const char* label, const std::string& source);
};

} // namespace qel::gfx

namespace qel {
// A shader named by its path, with its sections compiled and not yet linked.
template <>
std::unique_ptr<gfx::Shader> loadAsset<gfx::Shader>(ContentManager& manager,
                                                    const std::string& path, PHYSFS_File* file);
} // namespace qel
