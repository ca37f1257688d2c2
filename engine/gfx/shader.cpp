/*
 * Turns one sectioned text into a linked GL program. load reads the file, splitShaderSections cuts
 * it into sources at its "!" lines, and compileStage compiles each source and attaches it to a
 * program created at first need. Compiling a stage or binding an attribute sets needsLink; the
 * linking itself waits until apply or link is called, and it drops the cached uniform locations.
 * Compile and link errors go to the log instead of being returned by load. The GL calls need a
 * current context.
 */
#include "engine/gfx/shader.h"

#include "engine/log.h"

namespace qel::gfx {

namespace {

// substr clamps to the line's length, so a line shorter than the prefix compares unequal instead
// of reading past its end.
bool startsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

// The stage a header line opens; false for any other line.
bool headerStage(std::string_view line, ShaderStage& stage) {
    // Only the beginning of the line is compared, so text after the stage name, such as a line end
    // or a remark, does not matter.
    if (startsWith(line, "!vertex"))
        stage = ShaderStage::Vertex;
    else if (startsWith(line, "!geometry"))
        stage = ShaderStage::Geometry;
    else if (startsWith(line, "!fragment"))
        stage = ShaderStage::Fragment;
    else
        return false;
    return true;
}

// Reads lines from a text, each up to and including its "\n"; at end() once the last byte has
// been consumed.
class LineReader {
public:
    // The reader keeps a view, so the text must outlive it. For "a\nb" next gives "a\n", then "b";
    // after that it gives empty views, because start then equals the size.
    explicit LineReader(std::string_view text) : text_(text) {}
    bool atEnd() const { return pos_ >= text_.size(); }
    std::string_view next() {
        const std::size_t start = pos_;
        const std::size_t newline = text_.find('\n', pos_);
        pos_ = newline == std::string_view::npos ? text_.size() : newline + 1;
        return text_.substr(start, pos_ - start);
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The info log of a shader or program, without its trailing line end.
std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return "\n";
    // GL counts the terminating zero in the length it reports but not in the length it writes, so
    // the buffer is made for the former and then cut to the latter.
    std::string text(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    if (isProgram)
        glGetProgramInfoLog(object, length, &written, text.data());
    else
        glGetShaderInfoLog(object, length, &written, text.data());
    text.resize(static_cast<std::size_t>(written > 0 ? written : 0));
    // Log lines end in a line end; some drivers leave it off.
    if (text.empty() || text.back() != '\n')
        text.push_back('\n');
    return text;
}

} // namespace

std::vector<ShaderSection> splitShaderSections(std::string_view text) {
    std::vector<ShaderSection> sections;
    LineReader reader(text);
    std::string_view line = reader.next();
    // The loop tests for the end before looking at a line, so a header that is the text's last
    // line opens nothing.
    while (!reader.atEnd()) {
        ShaderStage stage;
        if (!headerStage(line, stage)) {
            line = reader.next();
            continue;
        }
        ShaderSection section{stage, {}};
        // A line beginning "!" leaves this loop still held in line, and the outer loop then tests
        // that same line as a possible header. Reading another line before that test would lose
        // the section it opens.
        while (!reader.atEnd()) {
            line = reader.next();
            if (startsWith(line, "!"))
                break;
            section.source.append(line);
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

Shader::Shader(std::string name) : name(std::move(name)) {}

// GL only marks a shader for deletion while it is attached to a program, so each stage is detached
// first. A zero handle means the stage or program was never created.
Shader::~Shader() {
    for (GLuint* stage : {&vertexShader, &geometryShader, &fragmentShader}) {
        if (*stage == 0)
            continue;
        if (program != 0)
            glDetachShader(program, *stage);
        glDeleteShader(*stage);
    }
    if (program != 0)
        glDeleteProgram(program);
}

void Shader::load(PHYSFS_File* file) {
    std::string text;
    char chunk[4096];
    for (;;) {
        // PHYSFS_readBytes gives 0 at the end of the file and a negative value on failure; both
        // end the loop, and the text read so far is compiled.
        const PHYSFS_sint64 got = PHYSFS_readBytes(file, chunk, sizeof chunk);
        if (got <= 0)
            break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    for (const ShaderSection& section : splitShaderSections(text)) {
        switch (section.stage) {
        case ShaderStage::Vertex:
            compileVertexShader(section.source);
            break;
        case ShaderStage::Geometry:
            compileGeometryShader(section.source);
            break;
        case ShaderStage::Fragment:
            compileFragmentShader(section.source);
            break;
        }
    }
}

void Shader::compileVertexShader(const std::string& source) {
    compileStage(vertexShader, GL_VERTEX_SHADER, "Vertex", source);
}

void Shader::compileGeometryShader(const std::string& source) {
    compileStage(geometryShader, GL_GEOMETRY_SHADER, "Geometry", source);
}

void Shader::compileFragmentShader(const std::string& source) {
    compileStage(fragmentShader, GL_FRAGMENT_SHADER, "Fragment", source);
}

// Replaces whatever the stage held before, which is why a later section for the same stage wins. A
// shader that failed to compile is logged and attached all the same, so the next link fails too
// and reports it.
void Shader::compileStage(GLuint& stage, GLenum type, const char* label,
                          const std::string& source) {
    if (program == 0)
        program = glCreateProgram();
    if (stage != 0) {
        glDetachShader(program, stage);
        glDeleteShader(stage);
    }
    stage = glCreateShader(type);
    const GLchar* text = source.c_str();
    glShaderSource(stage, 1, &text, nullptr);
    glCompileShader(stage);
    GLint status = GL_FALSE;
    glGetShaderiv(stage, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE)
        Log::instance()->write("Error (%s): %s", name.c_str(), infoLog(stage, false).c_str());
    else
        Log::instance()->write("%s shader %u compiled and attached to program %u\n", label, stage,
                               program);
    glAttachShader(program, stage);
    needsLink = true;
}

void Shader::bindAttribLocation(GLuint index, const char* attribute) {
    if (program == 0)
        program = glCreateProgram();
    // GL applies an attribute binding at the next link, so a program that is already linked has to
    // be linked again for it to count.
    glBindAttribLocation(program, index, attribute);
    needsLink = true;
}

void Shader::apply() {
    if (program == 0)
        return;
    link();
    glUseProgram(program);
}

bool Shader::link() {
    if (program == 0)
        return false;
    if (needsLink) {
        if (vertexShader == 0)
            Log::instance()->write("Warning: Shader program %u (%s) has no Vertex shader\n",
                                   program, name.c_str());
        if (fragmentShader == 0)
            Log::instance()->write("Warning: Shader program %u (%s) has no Fragment shader\n",
                                   program, name.c_str());
        // A new link may give the uniforms other locations, so the old ones must not be used any
        // more.
        uniformLocations.clear();
        glLinkProgram(program);
        GLint status = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &status);
        if (status != GL_TRUE)
            Log::instance()->write("Error (%s): %s", name.c_str(), infoLog(program, true).c_str());
        else
            Log::instance()->write("Shader program %u (%s) linked\n", program, name.c_str());
        linked = status == GL_TRUE;
        // Cleared after a failed link as well: a broken program is reported once, not on each
        // apply, until a stage or binding changes.
        needsLink = false;
    }
    return linked && vertexShader != 0 && fragmentShader != 0;
}

// A location of -1 is cached like any other, so a name asked for before the program is linked
// stays at -1 until the next link clears the map.
GLint Shader::getUniformLocation(std::string_view uniform) {
    if (auto found = uniformLocations.find(uniform); found != uniformLocations.end())
        return found->second;
    // GL reads the name up to a zero byte; a view into a longer string has none of its own.
    std::string key(uniform);
    const GLint location = program != 0 ? glGetUniformLocation(program, key.c_str()) : -1;
    uniformLocations.emplace(std::move(key), location);
    return location;
}

// An unknown uniform is skipped silently. glUniform calls act on the current program, not on this
// object's, hence the need to apply first.
void Shader::setUniform(std::string_view uniform, GLint value) {
    const GLint location = getUniformLocation(uniform);
    if (location >= 0)
        glUniform1i(location, value);
}

void Shader::setUniform(std::string_view uniform, float value) {
    const GLint location = getUniformLocation(uniform);
    if (location >= 0)
        glUniform1f(location, value);
}

// Takes 16 floats in column-major order, since GL is told not to transpose them.
void Shader::setUniformMatrix(std::string_view uniform, const float* matrix4x4) {
    const GLint location = getUniformLocation(uniform);
    if (location >= 0)
        glUniformMatrix4fv(location, 1, GL_FALSE, matrix4x4);
}

} // namespace qel::gfx

namespace qel {

template <>
std::unique_ptr<gfx::Shader> loadAsset<gfx::Shader>(ContentManager&, const std::string& path,
                                                    PHYSFS_File* file) {
    // Stage errors do not make the load fail: the caller still gets a shader, and link tells
    // whether it is usable.
    auto shader = std::make_unique<gfx::Shader>(path);
    shader->load(file);
    return shader;
}

} // namespace qel
