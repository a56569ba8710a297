/*
 * Compiles a vertex and a fragment stage, links them into one program object, and owns that object
 * through ShaderProgram. build releases any previous program, compiles the vertex stage, then the
 * fragment stage, then links, and deletes both shader objects right after the link. Any failure
 * deletes whatever was created and fills the error text. The uniform setters resolve names through
 * uniformLocation, which caches each driver answer. release deletes the program and also empties
 * that cache, so no location outlives the program it came from.
 */
#include "viewport/shader_program.h"

#include <utility>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "viewport/gl_loader.h"

namespace kivo {

namespace {

// The driver's log of a shader or program, up to its first NUL.
template <typename GetIv, typename GetLog>
std::string readInfoLog(uint32_t object, GetIv getIv, GetLog getLog) {
    // The reported length counts the terminating NUL, so 0 or 1 means an empty log; the buffer
    // always keeps at least one byte so data() and back() stay valid.
    GLint length = 0;
    getIv(object, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> buffer(length < 2 ? 1 : static_cast<size_t>(length), '\0');
    getLog(object, static_cast<GLsizei>(buffer.size()), nullptr, buffer.data());
    // Forces termination even if the driver filled the buffer to its last byte, so the string
    // constructor stops inside the buffer.
    buffer.back() = '\0';
    return std::string(buffer.data());
}

}  // namespace

uint32_t compileShaderStage(uint32_t stageType, const char* source, const std::string& programName,
                            std::string* error) {
    const GLuint shader = glCreateShader(stageType);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    const std::string log = readInfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
    // Only the vertex stage gets its own label; any other stageType is reported as fragment.
    if (error) *error = programName + (stageType == GL_VERTEX_SHADER ? " (vertex): " : " (fragment): ") + log;
    glDeleteShader(shader);
    return 0;
}

ShaderProgram::ShaderProgram(ShaderProgram&& other) noexcept
    : id(std::exchange(other.id, 0u)), uniformLocations(std::move(other.uniformLocations)) {
    // A moved-from map is left in an unspecified state; clearing it makes the source an empty
    // program with no stale locations, and its id is already 0.
    other.uniformLocations.clear();
}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& other) noexcept {
    if (this != &other) {
        // Frees this object's own program before taking over the other's, so the old program
        // object is not leaked.
        release();
        id = std::exchange(other.id, 0u);
        uniformLocations = std::move(other.uniformLocations);
        other.uniformLocations.clear();
    }
    return *this;
}

ShaderProgram::~ShaderProgram() { release(); }

bool ShaderProgram::build(const std::string& programName, const char* vertexSource, const char* fragmentSource,
                          std::string* error) {
    release();
    const uint32_t vertex = compileShaderStage(GL_VERTEX_SHADER, vertexSource, programName, error);
    if (!vertex) return false;
    const uint32_t fragment = compileShaderStage(GL_FRAGMENT_SHADER, fragmentSource, programName, error);
    if (!fragment) {
        glDeleteShader(vertex);
        return false;
    }
    id = glCreateProgram();
    glAttachShader(id, vertex);
    glAttachShader(id, fragment);
    glLinkProgram(id);
    // Deleting attached shaders only flags them in GL; they are freed once the program is deleted,
    // and the link has already used them, so no stage object outlives build.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (ok) return true;
    const std::string log = readInfoLog(id, glGetProgramiv, glGetProgramInfoLog);
    if (error) *error = programName + " (link): " + log;
    // Deletes the program that failed to link, so id is 0 again and nothing is left behind.
    release();
    return false;
}

void ShaderProgram::use() const { glUseProgram(id); }

int32_t ShaderProgram::uniformLocation(std::string_view name) {
    const auto found = uniformLocations.find(name);
    if (found != uniformLocations.end()) return found->second;
    std::string key(name);
    const int32_t location = glGetUniformLocation(id, key.c_str());
    // Stores -1 answers as well; emplace cannot collide here because the find above just missed.
    uniformLocations.emplace(std::move(key), location);
    return location;
}

void ShaderProgram::setMat3(std::string_view name, const glm::mat3& value) {
    glUniformMatrix3fv(uniformLocation(name), 1, GL_FALSE, glm::value_ptr(value));
}

void ShaderProgram::setMat4(std::string_view name, const glm::mat4& value) {
    glUniformMatrix4fv(uniformLocation(name), 1, GL_FALSE, glm::value_ptr(value));
}

void ShaderProgram::setVec2(std::string_view name, const glm::vec2& value) {
    glUniform2f(uniformLocation(name), value.x, value.y);
}

void ShaderProgram::setVec3(std::string_view name, const glm::vec3& value) {
    glUniform3f(uniformLocation(name), value.x, value.y, value.z);
}

void ShaderProgram::setVec4(std::string_view name, const glm::vec4& value) {
    glUniform4f(uniformLocation(name), value.x, value.y, value.z, value.w);
}

void ShaderProgram::setInt(std::string_view name, int32_t value) { glUniform1i(uniformLocation(name), value); }

void ShaderProgram::setFloat(std::string_view name, float value) { glUniform1f(uniformLocation(name), value); }

void ShaderProgram::release() {
    // Checking the function pointer lets a destructor run before the loader has filled it without
    // calling through null.
    if (id != 0 && glDeleteProgram) glDeleteProgram(id);
    id = 0;
    uniformLocations.clear();
}

}  // namespace kivo
