#include "import_worker/fbx_embedded_content.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace kivo {
namespace {

TEST(FbxEmbeddedContent, DropsOnlyEntriesTheLoaderWouldMishandle) {
    struct Case {
        const char* text;
        const char* expected;
        int dropped;
    };
    const Case cases[] = {
        {"\tContent: \"QUJD\"\n", "\tContent: \"QUJD\"\n", 0},
        {"\tContent: ,\"QUJD\",\n\t\"REVGRw==\"\n}", "\tContent: ,\"QUJD\",\n\t\"REVGRw==\"\n}", 0},
        {"\tContent: \"QUJ@\"\n\tType: 1\n", "\t\n\tType: 1\n", 1},
        {"\tContent: \"QUJD\", \"QU\"\n}", "\t\n}", 1},
        {"\tContent: \"\"\n", "\t\n", 1},
        // Keys are tokens, not lines: an entry after other text on its line, or right after a
        // closing quote, is still an entry.
        {"Type: \"Clip\" Content: \"QUJ@\" }", "Type: \"Clip\"  }", 1},
        {"Type: \"Clip\"Content: \"@\"}", "Type: \"Clip\"}", 1},
        {"A:{Content:\"@\"}", "A:{}", 1},
        // Unquoted data in the value is miscounted by the loader.
        {"\tContent: \"QUJD\", x\n\tNext: 1\n", "\t\n\tNext: 1\n", 1},
        {"\tContent: 12\n", "\t\n", 1},
        // The value runs over comments and ends at the next key or bracket.
        {"\tContent: \"QUJD\", ; note\n \"@\"\n\tNext: 1\n", "\t\n\tNext: 1\n", 1},
        // Not entries: inside strings, comments, longer keys, after the end of the text.
        {"\tName: \"Content: @\"\n", "\tName: \"Content: @\"\n", 0},
        {"; Content: \"@\"\n", "; Content: \"@\"\n", 0},
        {"\tMyContent: \"@\"\n", "\tMyContent: \"@\"\n", 0},
        // An unclosed quote takes the rest of the file with it.
        {"A: 1\n\tContent: \"QUJD\n\tB: 2\n", "A: 1\n\t", 1},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(dropDamagedEmbeddedContent(text), c.dropped) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
    }

    // The loader reads up to the first zero byte only.
    std::string withZero("A: 1\n", 5);
    withZero += '\0';
    withZero += "Content: \"@\"\n";
    const std::string before = withZero;
    EXPECT_EQ(dropDamagedEmbeddedContent(withZero), 0);
    EXPECT_EQ(withZero, before);
}

TEST(FbxEmbeddedContent, ManyDamagedEntriesTakeLinearTime) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "  Content: \"!\"\n  Keep: 1\n";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dropDamagedEmbeddedContent(text), 200000);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(text.find("Content"), std::string::npos);
    EXPECT_EQ(text.size(), 200000u * std::string("  \n  Keep: 1\n").size());
    // Erasing each entry in place moves the rest of the file each time: minutes for this input.
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST(FbxEmbeddedContent, RecognisesBinaryFiles) {
    EXPECT_TRUE(isBinaryFbx(std::string("Kaydara FBX Binary  \0", 21)));
    EXPECT_FALSE(isBinaryFbx("; FBX 7.4.0 project file\n"));
    EXPECT_FALSE(isBinaryFbx("Kaydara"));
}

}  // namespace
}  // namespace kivo
