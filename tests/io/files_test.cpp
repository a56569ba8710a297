/*
 * Tests the file helpers: extension and name handling on path strings, whole-file binary reads,
 * and writes that go to a .tmp file beside the target and then replace the target. Each failure
 * case checks the exact message and that the output variable and any existing file are left as
 * they were.
 */
#include "io/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/test_support.h"

namespace kivo {
namespace {

using test::TempDir;

TEST(PathHelpers, EnsureExtension) {
    struct Case {
        const char* path;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"scene", ".kivo", "scene.kivo"},
        {"scene.KiVo", ".kivo", "scene.KiVo"},
        {"a", ".kivo", "a.kivo"},
        {"scene.kivo.bak", ".kivo", "scene.kivo.bak.kivo"},
        {"", ".kivo", ".kivo"},
        {"dir/Ünïcode.KIVO", ".kivo", "dir/Ünïcode.KIVO"},
    };
    // The extension match ignores case and looks only at the last extension, so scene.kivo.bak
    // gets .kivo added, and an empty path becomes the bare extension.
    for (const Case& c : cases) EXPECT_EQ(ensureExtension(c.path, c.extension), c.expected) << c.path;
}

TEST(PathHelpers, NamesStemsAndExtensions) {
    EXPECT_EQ(fileStemOf("/x/Level 2.kivo"), "Level 2");
    EXPECT_EQ(fileNameOf("/x/Level 2.kivo"), "Level 2.kivo");
    // A leading dot alone is not an extension, and .. is not split either.
    EXPECT_EQ(fileStemOf(".hidden"), ".hidden");
    EXPECT_EQ(fileStemOf(".."), "..");
    // A path that ends in a separator has an empty name.
    EXPECT_EQ(fileNameOf("/x/folder/"), "");
    EXPECT_EQ(fileNameOf("/"), "");
    EXPECT_EQ(fileStemOf("archive.tar.gz"), "archive.tar");
    // replaceExtension accepts the new extension with or without its dot, and an empty one removes
    // the old extension.
    EXPECT_EQ(replaceExtension("model.fbx", "mtl"), "model.mtl");
    EXPECT_EQ(replaceExtension("model.fbx", ".obj"), "model.obj");
    EXPECT_EQ(replaceExtension("model.fbx", ""), "model");
    EXPECT_EQ(fileNameOf("/tmp/Błąd 日本.png"), "Błąd 日本.png");
    EXPECT_EQ(pathToUtf8(utf8ToPath("a/é/b")), "a/é/b");
    EXPECT_TRUE(utf8ToPath("").empty());
}

TEST(ReadFile, ReadsWholeFilesInBinary) {
    TempDir dir;
    // A NUL, a CR LF pair and a high byte must all come back unchanged, which rules out a
    // text-mode read or a read that stops at NUL.
    std::string bytes("a\0b\r\n\xff", 6);
    test::writeText(dir.file("data.bin"), bytes);
    std::string out, error;
    ASSERT_TRUE(readFile(dir.file("data.bin"), &out, &error));
    EXPECT_EQ(out, bytes);

    test::writeText(dir.file("empty"), "");
    // The output is pre-filled to show that an empty file clears it rather than leaving the old
    // value.
    out = "old";
    ASSERT_TRUE(readFile(dir.file("empty"), &out, &error));
    EXPECT_EQ(out, "");
}

TEST(ReadFile, RefusesMissingFilesFoldersAndSpecialFiles) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    // A missing file, a folder, a named pipe and an endless device all fail with the same open
    // message.
    const std::string paths[] = {dir.file("missing.txt"), dir.path, dir.file("pipe"), "/dev/zero"};
    for (const std::string& path : paths) {
        std::string out = "untouched", error;
        EXPECT_FALSE(readFile(path, &out, &error)) << path;
        EXPECT_EQ(error, "Cannot open file for reading: " + path);
        // On failure the output keeps its old value, and a null error pointer is accepted.
        EXPECT_EQ(out, "untouched");
        EXPECT_FALSE(readFile(path, &out, nullptr));
    }
}

// The system stops reading a path at a NUL byte, so such a path would name another file.
TEST(ReadFileAndWriteFileAtomic, RefusePathsWithANulByte) {
    TempDir dir;
    test::writeText(dir.file("name"), "old");
    // The part before the NUL names an existing file, so these calls must refuse the path rather
    // than read or overwrite that file.
    const std::string path = dir.file("name") + std::string("\0.png", 5);
    std::string out = "untouched", error;
    EXPECT_FALSE(readFile(path, &out, &error));
    EXPECT_EQ(error, "Cannot open file for reading: " + path);
    EXPECT_EQ(out, "untouched");
    EXPECT_FALSE(writeFileAtomic(path, "new", 3, &error));
    EXPECT_EQ(error, "Cannot open file for writing: " + path);
    EXPECT_EQ(test::readText(dir.file("name")), "old");
}

TEST(WriteFileAtomic, WritesReplacesAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string target = dir.file("Main.kivo");
    std::string error;
    ASSERT_TRUE(writeFileAtomic(target, "first", 5, &error));
    EXPECT_EQ(test::readText(target), "first");
    ASSERT_TRUE(writeFileAtomic(target, "second!", 7, &error));
    EXPECT_EQ(test::readText(target), "second!");
    // Null data with a length of zero writes an empty file.
    ASSERT_TRUE(writeFileAtomic(target, nullptr, 0, &error));
    EXPECT_EQ(test::readText(target), "");
    // The temporary file is the target's name plus .tmp, and a successful write leaves none
    // behind.
    EXPECT_FALSE(test::fileExists(target + ".tmp"));
}

TEST(WriteFileAtomic, OverwritesAStaleTemporaryFile) {
    TempDir dir;
    const std::string target = dir.file("scene.kivo");
    // The leftover is longer than the new contents, so a stale tail would show if the temporary
    // file were not truncated first.
    test::writeText(target + ".tmp", "stale leftover that is longer");
    ASSERT_TRUE(writeFileAtomic(target, "new", 3, nullptr));
    EXPECT_EQ(test::readText(target), "new");
    EXPECT_FALSE(test::fileExists(target + ".tmp"));
}

TEST(WriteFileAtomic, MissingFolderFailsAndCreatesNothing) {
    TempDir dir;
    const std::string target = dir.file("no/such/folder/file.txt");
    std::string error;
    EXPECT_FALSE(writeFileAtomic(target, "x", 1, &error));
    EXPECT_EQ(error, "Cannot open file for writing: " + target);
    // No folders are created on the way to the target.
    EXPECT_FALSE(test::fileExists(dir.file("no")));
}

TEST(WriteFileAtomic, FailedReplaceKeepsTheTargetAndNamesThePath) {
    TempDir dir;
    // A non-empty folder cannot be replaced by a file: the rename fails, the target stays.
    const std::string target = dir.file("occupied");
    // The inner folder keeps the target folder non-empty, so the rename cannot replace it.
    std::filesystem::create_directories(target + "/inner");
    std::string error;
    EXPECT_FALSE(writeFileAtomic(target, "data", 4, &error));
    // Only the prefix is fixed, because the system's reason follows it; rfind at position 0 is a
    // starts-with test.
    EXPECT_EQ(error.rfind("Failed to replace " + target + ": ", 0), 0u) << error;
    EXPECT_TRUE(std::filesystem::is_directory(target + "/inner"));
    // After the failed rename the temporary file is removed too.
    EXPECT_FALSE(test::fileExists(target + ".tmp"));
}

}  // namespace
}  // namespace kivo
