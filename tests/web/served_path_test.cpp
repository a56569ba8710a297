#include "web/served_path.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kivo {
namespace {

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
        std::string relative = "untouched";
        EXPECT_EQ(confineRequestPath(c.decoded, &relative), c.allowed) << c.decoded.substr(0, 40);
        if (c.allowed) {
            EXPECT_EQ(relative, c.relative);
        }
    }
}

TEST(ResolveServedFile, RegularFilesInsideOnlyAndNoLinksOut) {
    test::TempDir dir;
    const std::string root = dir.file("site");
    std::filesystem::create_directories(root + "/lib");
    std::filesystem::create_directories(dir.file("outside"));
    test::writeText(root + "/index.html", "page");
    test::writeText(dir.file("outside/secret.txt"), "secret");
    std::filesystem::create_symlink(dir.file("outside/secret.txt"), root + "/leak.txt");
    std::filesystem::create_symlink(dir.file("outside"), root + "/out");
    std::filesystem::create_symlink(root + "/index.html", root + "/alias.html");
    std::filesystem::create_symlink("lib", root + "/inner");
    test::writeText(root + "/lib/a.js", "js");

    struct Case {
        std::string relative;
        ServedFileVerdict verdict;
    };
    const Case cases[] = {
        {"index.html", ServedFileVerdict::File},   {"alias.html", ServedFileVerdict::File},
        {"inner/a.js", ServedFileVerdict::File},   {"leak.txt", ServedFileVerdict::Forbidden},
        {"out/secret.txt", ServedFileVerdict::Forbidden}, {"lib", ServedFileVerdict::NotFound},
        {"missing.html", ServedFileVerdict::NotFound},   {"out", ServedFileVerdict::NotFound},
    };
    for (const Case& c : cases) {
        std::string full;
        EXPECT_EQ(resolveServedFile(root, c.relative, &full), c.verdict) << c.relative;
        if (c.verdict == ServedFileVerdict::File) {
            EXPECT_EQ(full, root + "/" + c.relative);
        }
    }
    // A served folder given through a link of its own still serves its files.
    std::filesystem::create_symlink(root, dir.file("site-link"));
    EXPECT_EQ(resolveServedFile(dir.file("site-link"), "index.html", nullptr), ServedFileVerdict::File);
    EXPECT_EQ(resolveServedFile(dir.file("site-link"), "leak.txt", nullptr), ServedFileVerdict::Forbidden);
}

}  // namespace
}  // namespace kivo
