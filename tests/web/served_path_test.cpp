/*
 * Tests the two steps that serve a file from a folder: confineRequestPath turns a percent-decoded
 * request path into a path relative to the served folder or refuses it, and openServedFile opens
 * that relative path under a root and sorts the outcome into File, Forbidden or NotFound. Each
 * test walks a table of cases with EXPECT, so one failing case does not hide the others.
 */
#include "web/served_path.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kivo {
namespace {

// Input is already decoded once, so any %2e, %5c or %00 that is still present is a second layer of
// encoding and is refused, while %25 stays literal. The last two cases place the length limit on
// the whole string, leading slash included: kMaxServedPathBytes bytes pass and one more byte
// fails.
TEST(ConfineRequestPath, HostilePathsAreRefusedAndInnerOnesNormalised) {
    struct Case {
        std::string decoded;
        bool allowed;
        std::string relative;
    };
    const Case cases[] = {
        {"/index.html", true, "index.html"},
        {"/a/../index.html", true, "index.html"},
        {"/./lib//three.module.min.js", true, "lib/three.module.min.js"},
        {"/my file.png", true, "my file.png"},
        {"/..hidden", false, ""},  // the leading-dots rule is textual
        {"/../secret.txt", false, ""},
        {"/a/../../x", false, ""},
        {"/..", false, ""},
        {"/a/b/../../..", false, ""},
        {"/a\\b", false, ""},
        {"/..\\..\\x", false, ""},
        {std::string("/index.html\0.png", 16), false, ""},
        {"//etc/passwd", false, ""},
        {"/C:/Windows/win.ini", false, ""},
        {"/C:x", false, ""},
        {"index.html", false, ""},
        {"http://evil/x", false, ""},
        {"", false, ""},
        {"/%2e%2e/x", false, ""},  // a second round of encoding, seen after the first decoding
        {"/%2E%2e%2Fx", false, ""},
        {"/a%5cb", false, ""},
        {"/a%00b", false, ""},
        {"/100%25.txt", true, "100%25.txt"},  // a literal percent sign stays usable
        {"/" + std::string(kMaxServedPathBytes, 'a'), false, ""},
        {"/" + std::string(kMaxServedPathBytes - 1, 'a'), true, std::string(kMaxServedPathBytes - 1, 'a')},
    };
    for (const Case& c : cases) {
        // A sentinel value, so an accepted path whose output was never written shows up as a
        // mismatch.
        std::string relative = "untouched";
        // Only the first 40 bytes go into the failure message, which keeps the over-long cases
        // readable.
        EXPECT_EQ(confineRequestPath(c.decoded, &relative), c.allowed) << c.decoded.substr(0, 40);
        if (c.allowed) {
            EXPECT_EQ(relative, c.relative);
        }
    }
}

TEST(OpenServedFile, RegularFilesInsideOnlyAndNoLinksOut) {
    // The root holds links that stay inside it and links that lead out, so link resolution can be
    // checked against each verdict.
    test::TempDir dir;
    const std::string root = dir.file("site");
    std::filesystem::create_directories(root + "/lib");
    std::filesystem::create_directories(dir.file("outside"));
    test::writeText(root + "/index.html", "page");
    test::writeText(dir.file("outside/secret.txt"), "secret");
    std::filesystem::create_symlink(dir.file("outside/secret.txt"), root + "/leak.txt");
    std::filesystem::create_symlink("../outside/secret.txt", root + "/relative-leak.txt");
    std::filesystem::create_symlink(dir.file("outside"), root + "/out");
    std::filesystem::create_symlink("index.html", root + "/alias.html");
    std::filesystem::create_symlink(root + "/index.html", root + "/absolute-alias.html");
    std::filesystem::create_symlink("lib", root + "/inner");
    std::filesystem::create_symlink("loop", root + "/loop");
    test::writeText(root + "/lib/a.js", "js");
    // A named pipe is neither a regular file nor a folder, so it tests the non-regular case.
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0600), 0);

    struct Case {
        std::string relative;
        ServedFileVerdict verdict;
        uint64_t size;
    };
    const Case cases[] = {
        {"index.html", ServedFileVerdict::File, 4},
        {"alias.html", ServedFileVerdict::File, 4},
        {"inner/a.js", ServedFileVerdict::File, 2},
        {"leak.txt", ServedFileVerdict::Forbidden, 0},
        {"relative-leak.txt", ServedFileVerdict::Forbidden, 0},
        {"out/secret.txt", ServedFileVerdict::Forbidden, 0},
        {"absolute-alias.html", ServedFileVerdict::Forbidden, 0},  // absolute links are never followed
        {"lib", ServedFileVerdict::NotFound, 0},
        {"missing.html", ServedFileVerdict::NotFound, 0},
        {"out", ServedFileVerdict::Forbidden, 0},
        {"loop", ServedFileVerdict::NotFound, 0},
        {"pipe", ServedFileVerdict::NotFound, 0},  // answered at once, not blocked on the open
        {"index.html/x", ServedFileVerdict::NotFound, 0},
    };
    for (const Case& c : cases) {
        // Both outputs start empty, so the fd check below shows that no descriptor is handed out
        // unless the verdict is File.
        int fd = -1;
        uint64_t size = 0;
        EXPECT_EQ(openServedFile(root, c.relative, &fd, &size), c.verdict) << c.relative;
        if (c.verdict == ServedFileVerdict::File) {
            EXPECT_GE(fd, 0);
            EXPECT_EQ(size, c.size) << c.relative;
            ::close(fd);
        } else {
            EXPECT_EQ(fd, -1) << c.relative;
        }
    }
    // A served folder given through a link of its own still serves its files.
    std::filesystem::create_symlink(root, dir.file("site-link"));
    // The root may itself be reached through a link while links inside it are still checked, and
    // both out-pointers may be null.
    EXPECT_EQ(openServedFile(dir.file("site-link"), "index.html", nullptr, nullptr), ServedFileVerdict::File);
    EXPECT_EQ(openServedFile(dir.file("site-link"), "leak.txt", nullptr, nullptr), ServedFileVerdict::Forbidden);
    // A missing root gives NotFound, not Forbidden.
    EXPECT_EQ(openServedFile(dir.file("no-such-folder"), "index.html", nullptr, nullptr), ServedFileVerdict::NotFound);
}

}  // namespace
}  // namespace kivo
