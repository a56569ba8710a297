#include "viewport/gl_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/gl_test_context.h"

namespace kivo {
namespace {

using test::GlTestContext;

// Hands out a distinct fake address per name and generation, refusing one name.
struct FakeLookup {
    static inline const char* refused = nullptr;
    static inline uintptr_t generation = 0;
    static void* lookup(const char* name) {
        if (refused && std::strcmp(name, refused) == 0) return nullptr;
        return reinterpret_cast<void*>(generation * 0x10000 + std::hash<std::string>{}(name) % 0xFFF0 + 8);
    }
    static void* expected(const char* name, uintptr_t gen) {
        return reinterpret_cast<void*>(gen * 0x10000 + std::hash<std::string>{}(name) % 0xFFF0 + 8);
    }
};

TEST(GlLoader, StopsAtTheFirstMissingNameAndKeepsLaterSlots) {
    FakeLookup::refused = nullptr;
    FakeLookup::generation = 1;
    const char* missing = nullptr;
    ASSERT_TRUE(loadGlFunctions(&FakeLookup::lookup, &missing));
    EXPECT_EQ(reinterpret_cast<void*>(glRenderbufferStorageMultisample),
              FakeLookup::expected("glRenderbufferStorageMultisample", 1));

    FakeLookup::refused = "glBlendFuncSeparate";
    FakeLookup::generation = 2;
    EXPECT_FALSE(loadGlFunctions(&FakeLookup::lookup, &missing));
    EXPECT_STREQ(missing, "glBlendFuncSeparate");
    EXPECT_EQ(reinterpret_cast<void*>(glBlendFunc), FakeLookup::expected("glBlendFunc", 2));
    EXPECT_EQ(glBlendFuncSeparate, nullptr);
    // Slots after the missing one keep what they held.
    EXPECT_EQ(reinterpret_cast<void*>(glDepthFunc), FakeLookup::expected("glDepthFunc", 1));

    const char* none = nullptr;
    EXPECT_FALSE(loadGlFunctions([](const char*) -> void* { return nullptr; }, &none));
    EXPECT_STREQ(none, "glGetError");
    EXPECT_FALSE(loadGlFunctions([](const char*) -> void* { return nullptr; }, nullptr));
    FakeLookup::refused = nullptr;
}

// A real window with an OpenGL 3.3 core context on the test's X display.
TEST(GlLoader, ResolvesEveryEntryPointOnARealCoreContext) {
    // The context's creation loads the table; it fails naming the first entry point missing.
    GlTestContext gl;
    std::string error;
    ASSERT_TRUE(gl.create(&error)) << error;

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    int major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    EXPECT_GE(major * 10 + minor, 33) << version;
    int profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT) << version;

    // Draw through the table: clear to a colour and read it back.
    glViewport(0, 0, 64, 48);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace kivo
