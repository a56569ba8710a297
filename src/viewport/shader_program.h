// A compiled and linked GLSL program with a cache of uniform locations by name. Building reports
// compile and link failures as "<program> (vertex|fragment|link): <driver log>" and never leaves a
// program object behind. Calls OpenGL only through the loader's table; does not bind programs itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <glm/glm.hpp>

namespace kivo {

// Compiles one stage (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER). Returns the shader object, or 0 with
// `error` (when given) set to the program name, the stage and the driver's log.
uint32_t compileShaderStage(uint32_t stageType, const char* source, const std::string& programName,
                            std::string* error);

// Lets the location cache be searched with a string_view, so setting a uniform by a literal name
// allocates nothing once the name is cached.
struct UniformNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};

// Move-only owner of one program object.
struct ShaderProgram {
    uint32_t id = 0;
    // Includes names the driver did not find (-1), so each name is asked for once per program.
    std::unordered_map<std::string, int32_t, UniformNameHash, std::equal_to<>> uniformLocations;

    ShaderProgram() = default;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    ShaderProgram(ShaderProgram&& other) noexcept;
    ShaderProgram& operator=(ShaderProgram&& other) noexcept;
    ~ShaderProgram();

    // Releases the current program, then compiles both stages and links them. On failure `id`
    // stays 0 and no shader or program object is left.
    bool build(const std::string& programName, const char* vertexSource, const char* fragmentSource,
               std::string* error);
    void use() const;
    int32_t uniformLocation(std::string_view name);
    // The setters expect the program to be in use.
    void setMat3(std::string_view name, const glm::mat3& value);
    void setMat4(std::string_view name, const glm::mat4& value);
    void setVec2(std::string_view name, const glm::vec2& value);
    void setVec3(std::string_view name, const glm::vec3& value);
    void setVec4(std::string_view name, const glm::vec4& value);
    void setInt(std::string_view name, int32_t value);
    void setFloat(std::string_view name, float value);
    // Harmless before the loader ran: deletes only when glDeleteProgram is loaded.
    void release();
};

}  // namespace kivo
