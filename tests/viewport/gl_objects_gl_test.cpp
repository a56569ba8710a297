// The renderer's OpenGL owners on a real context: shader programs and their messages, the
// uniform cache, framebuffers, GPU meshes and the line batch. Calls are counted by swapping
// entries of the loader's table.
#include "viewport/render_test_support.h"

#include "scene/primitives.h"
#include "viewport/framebuffer.h"
#include "viewport/gpu_mesh.h"
#include "viewport/line_batch.h"
#include "viewport/shader_program.h"

namespace kivo {
namespace {

// Live shader and program objects made through the table.
struct ObjectCounts {
    // The counters are static because a hooked entry point is a plain function pointer with
    // nowhere to keep state. SetUp zeroes them for each test.
    static inline int shaders = 0;
    static inline int programs = 0;
    static inline int uniformLookups = 0;
    // These hold the real entry points saved in SetUp. Each counting wrapper forwards to them
    // after counting.
    static inline PFNGLCREATESHADERPROC createShader = nullptr;
    static inline PFNGLDELETESHADERPROC deleteShader = nullptr;
    static inline PFNGLCREATEPROGRAMPROC createProgram = nullptr;
    static inline PFNGLDELETEPROGRAMPROC deleteProgram = nullptr;
    static inline PFNGLGETUNIFORMLOCATIONPROC getUniformLocation = nullptr;
    // APIENTRY gives the wrapper the calling convention of the table's function pointer type, so
    // it can replace a slot.
    static GLuint APIENTRY countCreateShader(GLenum type) {
        ++shaders;
        return createShader(type);
    }
    static void APIENTRY countDeleteShader(GLuint shader) {
        --shaders;
        deleteShader(shader);
    }
    static GLuint APIENTRY countCreateProgram() {
        ++programs;
        return createProgram();
    }
    static void APIENTRY countDeleteProgram(GLuint program) {
        --programs;
        deleteProgram(program);
    }
    static GLint APIENTRY countGetUniformLocation(GLuint program, const GLchar* name) {
        ++uniformLookups;
        return getUniformLocation(program, name);
    }
};

// Saves the table's entry points before any test swaps in a wrapper. If they were saved after the
// swap, the wrappers would call themselves instead of the driver.
class GlObjects : public test::GlSuite {
protected:
    void SetUp() override {
        GlSuite::SetUp();
        ObjectCounts::shaders = ObjectCounts::programs = ObjectCounts::uniformLookups = 0;
        ObjectCounts::createShader = glCreateShader;
        ObjectCounts::deleteShader = glDeleteShader;
        ObjectCounts::createProgram = glCreateProgram;
        ObjectCounts::deleteProgram = glDeleteProgram;
        ObjectCounts::getUniformLocation = glGetUniformLocation;
    }
};

// In this minimal pair uMVP and uColor are used, while uUnused is declared but never read. A
// linked program therefore has no active location for uUnused.
const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uMVP;
out vec3 vPosition;
void main() { vPosition = aPosition; gl_Position = uMVP * vec4(aPosition, 1.0); }
)";
const char* const kFragment = R"(#version 330 core
in vec3 vPosition;
uniform vec4 uColor;
uniform float uUnused;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";

TEST_F(GlObjects, BuildFailuresNameProgramAndStageAndLeaveNoObjects) {
    // Counting creations and deletions through the table shows whether a failed build leaves any
    // shader or program object alive.
    test::GlHook createShader(glCreateShader, &ObjectCounts::countCreateShader);
    test::GlHook deleteShader(glDeleteShader, &ObjectCounts::countDeleteShader);
    test::GlHook createProgram(glCreateProgram, &ObjectCounts::countCreateProgram);
    test::GlHook deleteProgram(glDeleteProgram, &ObjectCounts::countDeleteProgram);

    // Both stages compile, but they disagree on the type of the value passed between them.
    const char* const unlinkable = R"(#version 330 core
in vec4 vPosition;
out vec4 fragColor;
void main() { fragColor = vPosition; }
)";
    // Each case breaks one step. The vertex shader lacks a semicolon, the fragment shader has a
    // dangling operator, and the third pair compiles but cannot link because its interfaces
    // disagree. The error message must start with prefix.
    const struct {
        const char* vertex;
        const char* fragment;
        const char* prefix;
    } cases[] = {
        {"#version 330 core\nvoid main() { gl_Position = vec4(0.0) }\n", kFragment, "grid (vertex): "},
        {kVertex, "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0) + ; }\n", "grid (fragment): "},
        {kVertex, unlinkable, "grid (link): "},
    };
    for (const auto& c : cases) {
        ShaderProgram program;
        // A working program with one cached location comes first, so the failing rebuild must also
        // delete the old program and empty its cache.
        ASSERT_TRUE(program.build("first", kVertex, kFragment, nullptr));
        program.uniformLocation("uColor");
        std::string error;
        EXPECT_FALSE(program.build("grid", c.vertex, c.fragment, &error));
        // rfind starting at position 0 can only match at the start, so this checks that the
        // message begins with the prefix.
        EXPECT_EQ(error.rfind(c.prefix, 0), 0u) << error;
        // The message must be longer than the prefix, showing that the driver's log was appended.
        EXPECT_GT(error.size(), std::string(c.prefix).size()) << "the driver's log follows";
        EXPECT_EQ(program.id, 0u);
        EXPECT_TRUE(program.uniformLocations.empty());
        // Zero live shaders and programs means the old program and every object made during the
        // failed build were deleted.
        EXPECT_EQ(ObjectCounts::shaders, 0) << c.prefix;
        EXPECT_EQ(ObjectCounts::programs, 0) << c.prefix;
        // A second failing build with a null error pointer must also fail cleanly, so the error
        // argument is optional.
        EXPECT_FALSE(program.build("grid", c.vertex, c.fragment, nullptr));
    }
}

TEST_F(GlObjects, UniformLocationsAreAskedForOncePerProgramAndName) {
    test::GlHook lookups(glGetUniformLocation, &ObjectCounts::countGetUniformLocation);
    test::GlHook createProgram(glCreateProgram, &ObjectCounts::countCreateProgram);
    test::GlHook deleteProgram(glDeleteProgram, &ObjectCounts::countDeleteProgram);
    ShaderProgram program;
    ASSERT_TRUE(program.build("test", kVertex, kFragment, nullptr));
    // Declared but unused: the driver drops it and answers -1, which is cached too.
    EXPECT_EQ(program.uniformLocation("uUnused"), -1);
    EXPECT_EQ(program.uniformLocation("uUnused"), -1);
    EXPECT_GE(program.uniformLocation("uColor"), 0);
    program.use();
    program.setVec4("uColor", glm::vec4(1.0f));
    program.setFloat("uUnused", 2.0f);
    // Two lookups so far, one each for uUnused and uColor. The repeated uUnused query and both
    // setters are answered from the cache.
    EXPECT_EQ(ObjectCounts::uniformLookups, 2);

    // Rebuilding deletes the first program and forgets its locations.
    ASSERT_TRUE(program.build("test", kVertex, kFragment, nullptr));
    // Only one program is alive: the rebuild deleted the first program.
    EXPECT_EQ(ObjectCounts::programs, 1);
    EXPECT_NE(program.id, 0u);
    EXPECT_TRUE(program.uniformLocations.empty());
    EXPECT_GE(program.uniformLocation("uColor"), 0);
    // The third lookup is uColor asked for again, because the rebuild emptied the cache.
    EXPECT_EQ(ObjectCounts::uniformLookups, 3);

    // The move hands the id to the new owner and leaves the source at zero, so the program is
    // deleted only once.
    ShaderProgram moved = std::move(program);
    EXPECT_EQ(program.id, 0u);
    EXPECT_NE(moved.id, 0u);
    // release deletes the program, which brings the live count back to zero.
    moved.release();
    EXPECT_EQ(ObjectCounts::programs, 0);
    // A deleted program stays alive while it is current, so unbinding it lets the driver free it
    // before the next test.
    glUseProgram(0);
}

// Records the format and internal format of each glTexImage2D call and then forwards the call, so
// the test can see which pixel formats Framebuffer::create allocates.
struct TexImageCapture {
    static inline std::vector<GLenum> formats;
    static inline std::vector<GLint> internalFormats;
    static inline PFNGLTEXIMAGE2DPROC original = nullptr;
    static void APIENTRY capture(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                                 GLint border, GLenum format, GLenum type, const void* pixels) {
        formats.push_back(format);
        internalFormats.push_back(internalFormat);
        original(target, level, internalFormat, width, height, border, format, type, pixels);
    }
};

TEST_F(GlObjects, FramebuffersFollowTheirDescription) {
    TexImageCapture::formats.clear();
    // The real entry point is saved before the hook is installed, so capture forwards to the
    // driver and not to itself.
    TexImageCapture::original = glTexImage2D;
    test::GlHook texImage(glTexImage2D, &TexImageCapture::capture);

    Framebuffer target;
    // The description is read as width, height, samples, depth, colour format. A zero size is
    // expected to come out as 1 by 1.
    ASSERT_TRUE(target.create({0, 0, 1, true, GL_RGBA8}));
    EXPECT_EQ(target.desc.width, 1);
    EXPECT_EQ(target.desc.height, 1);
    EXPECT_NE(target.colorTexture, 0u);
    EXPECT_NE(target.depthRenderbuffer, 0u);
    EXPECT_EQ(target.colorRenderbuffer, 0u);
    // Recreating without depth frees the depth renderbuffer. The R8 colour format is uploaded with
    // GL_RED.
    ASSERT_TRUE(target.create({32, 16, 1, false, GL_R8}));
    EXPECT_EQ(target.depthRenderbuffer, 0u);
    // Exactly two uploads are expected, one for each single-sampled create. The multisampled
    // target created later uses no texture.
    ASSERT_EQ(TexImageCapture::formats.size(), 2u);
    EXPECT_EQ(TexImageCapture::formats[0], GLenum(GL_RGBA));
    EXPECT_EQ(TexImageCapture::formats[1], GLenum(GL_RED));

    // Multisampled colour resolves into a single-sampled texture.
    Framebuffer msaa;
    // With 4 samples the colour lives in a renderbuffer and no texture is made, so its pixels can
    // only be read after a resolve.
    ASSERT_TRUE(msaa.create({32, 16, 4, true, GL_RGBA8}));
    EXPECT_EQ(msaa.colorTexture, 0u);
    EXPECT_NE(msaa.colorRenderbuffer, 0u);
    Framebuffer resolved;
    ASSERT_TRUE(resolved.create({32, 16, 1, true, GL_RGBA8}));
    msaa.bind();
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    msaa.resolveTo(resolved);
    const test::Image image = test::readFramebuffer(resolved.fbo, 32, 16);
    // The image is top row first, so (31, 0) is the top right and (0, 15) the bottom left. Green
    // at one corner and no red at the other show the clear reached the whole resolved target.
    EXPECT_EQ(image.at(31, 0).g, 255);
    EXPECT_EQ(image.at(0, 15).r, 0);

    // A size beyond the driver's limit is incomplete and leaves nothing behind.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // A width one texel beyond GL_MAX_TEXTURE_SIZE must fail. The failed create must also leave
    // every name at zero, including those the earlier successful create had made.
    EXPECT_FALSE(resolved.create({maxSize + 1, 4, 1, true, GL_RGBA8}));
    EXPECT_EQ(resolved.fbo, 0u);
    EXPECT_EQ(resolved.colorTexture, 0u);
    EXPECT_EQ(resolved.depthRenderbuffer, 0u);
}

TEST_F(GlObjects, GpuMeshHoldsTrianglesAndEdges) {
    GpuMesh gpu;
    // The cube has 6 quads of 2 triangles each, giving 36 indices, and 12 edges of 2 indices each,
    // giving 24.
    gpu.upload(makeCube(2.0f));
    EXPECT_EQ(gpu.triangleIndexCount, 6 * 2 * 3);
    EXPECT_EQ(gpu.edgeIndexCount, 12 * 2);
    const uint32_t vao = gpu.triangleVao;

    // No faces: nothing to draw, names kept for the next upload.
    Mesh points;
    points.addVertex({0, 0, 0});
    points.addVertex({1, 0, 0});
    // Two vertices and no faces drop both counts to zero, but the existing vertex array name is
    // reused.
    gpu.upload(points);
    EXPECT_EQ(gpu.triangleVao, vao);
    EXPECT_EQ(gpu.triangleIndexCount, 0);
    EXPECT_EQ(gpu.edgeIndexCount, 0);
    // Not an entry point the program needs, so it is not in the loader's table.
    const auto getBufferParameteriv =
        reinterpret_cast<PFNGLGETBUFFERPARAMETERIVPROC>(SDL_GL_GetProcAddress("glGetBufferParameteriv"));
    ASSERT_NE(getBufferParameteriv, nullptr);
    GLint size = 0;
    // 24 bytes is two positions of three 4-byte floats. The edge buffer was refilled with the new
    // points even though there are no edges to index.
    glBindBuffer(GL_ARRAY_BUFFER, gpu.edgeVbo);
    getBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(size, 2 * 12) << "the edge buffer still holds the positions";
    // Both draws run with zero index counts.
    gpu.drawTriangles();
    gpu.drawEdges();

    GpuMesh moved = std::move(gpu);
    // The moved-from mesh holds zero names, so only moved deletes them, and release then zeroes
    // its own names.
    EXPECT_EQ(gpu.triangleVao, 0u);
    moved.release();
    EXPECT_EQ(moved.triangleVao, 0u);
    EXPECT_EQ(moved.edgeEbo, 0u);
}

TEST(LineBatch, CirclesSegmentsAndAnEmptyDraw) {
    std::vector<ColorVertex> vertices;
    const glm::vec4 color(1, 0, 0, 1);
    LineBatch::addCircle(vertices, glm::mat4(1.0f), 1, 1.0f, color);
    // The 48 vertices are 24 segments with two ends each. Vertex 11 ends the sixth segment, a
    // quarter turn from the start, and vertex 12 starts the seventh at the same point. With axis 1
    // that point is +Z.
    ASSERT_EQ(vertices.size(), 48u);
    EXPECT_NEAR(glm::distance(vertices[0].position, glm::vec3(1, 0, 0)), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::distance(vertices[11].position, glm::vec3(0, 0, 1)), 0.0f, 1e-6f);  // end of the sixth
    EXPECT_NEAR(glm::distance(vertices[12].position, glm::vec3(0, 0, 1)), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::distance(vertices[47].position, glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
    vertices.clear();
    // With axis 0 the quarter-turn point is +Z, and with axis 2 it is +Y, each at the radius of 2.
    LineBatch::addCircle(vertices, glm::mat4(1.0f), 0, 2.0f, color);
    EXPECT_NEAR(glm::distance(vertices[12].position, glm::vec3(0, 0, 2)), 0.0f, 1e-6f);
    vertices.clear();
    LineBatch::addCircle(vertices, glm::mat4(1.0f), 2, 2.0f, color);
    EXPECT_NEAR(glm::distance(vertices[12].position, glm::vec3(0, 2, 0)), 0.0f, 1e-6f);

    // Points go through the matrix with w dropped: no perspective division.
    vertices.clear();
    glm::mat4 m(2.0f);
    // Column 3 translates by (1, 2, 3) with w 5. So (1, 1, 1) maps to 2·(1, 1, 1) + (1, 2, 3) =
    // (3, 4, 5), and the origin maps to (1, 2, 3). Dividing by w = 5 would have changed both.
    m[3] = glm::vec4(1, 2, 3, 5);
    LineBatch::addSegment(vertices, m, glm::vec3(1, 1, 1), glm::vec3(0), color);
    EXPECT_EQ(vertices[0].position, glm::vec3(3, 4, 5));
    EXPECT_EQ(vertices[1].position, glm::vec3(1, 2, 3));
    EXPECT_EQ(vertices[1].color, color);

    // Drawing nothing creates nothing (and needs no context).
    LineBatch batch;
    // An empty draw returns before any buffer is made, so both names stay zero.
    batch.draw({}, GL_LINES);
    EXPECT_EQ(batch.vao, 0u);
    EXPECT_EQ(batch.vbo, 0u);
}

}  // namespace
}  // namespace kivo
