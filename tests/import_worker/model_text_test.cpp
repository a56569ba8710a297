/*
 * Checks that model bytes in UTF-8 (with or without a byte order mark) or UTF-16 (either byte
 * order, with or without a mark) come out as UTF-8 text, and that the function reports which kind
 * it found. It also checks that a material library loses every statement that comes before its
 * first named material.
 */
#include "import_worker/model_text.h"

#include <string>

#include <gtest/gtest.h>

namespace kivo {
namespace {

TEST(ModelText, EncodingsBecomeUtf8) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
        // The UTF-16 flag that modelTextAsUtf8 is expected to write back; it is true for every
        // UTF-16 case, whether or not the bytes start with a mark.
        bool utf16;
    } cases[] = {
        {"plain", "v 1 2 3\n", "v 1 2 3\n", false},
        {"UTF-8 mark", "\xEF\xBB\xBFv 1\n", "v 1\n", false},
        {"mark only", "\xEF\xBB\xBF", "", false},
        {"UTF-16 LE mark", std::string("\xFF\xFEv\0 \0" "1\0", 8), "v 1", true},
        {"UTF-16 BE mark", std::string("\xFE\xFF\0v\0 \0" "1", 8), "v 1", true},
        {"UTF-16 LE without mark", std::string("o\0 \0" "A\0\n\0", 8), "o A\n", true},
        {"UTF-16 BE without mark", std::string("\0o\0 \0" "A\0\n", 8), "o A\n", true},
        {"non-ASCII and a surrogate pair", std::string("\xFF\xFE\xFC\x00\x3D\xD8\x00\xDE", 8),
         "\xC3\xBC\xF0\x9F\x98\x80", true},
        {"unpaired surrogate", std::string("\xFF\xFE\x3D\xD8" "a\0", 6), "\xEF\xBF\xBD" "a", true},
        {"odd last byte", std::string("\xFF\xFE" "a\0b", 5), "a", true},
        {"binary with a few zeros", std::string("ab\0cd\0ef", 8), std::string("ab\0cd\0ef", 8), false},
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of the expected value, so the check below fails unless
        // the call actually writes it.
        bool utf16 = !c.utf16;
        EXPECT_EQ(modelTextAsUtf8(c.bytes, &utf16), c.text) << c.what;
        EXPECT_EQ(utf16, c.utf16) << c.what;
    }
}

TEST(ModelText, MaterialStatementsBeforeTheFirstMaterialAreDropped) {
    // Lines map_Kd a.png, the indented continuation and Kd 1 0 0 with its CR all precede newmtl
    // Red and are dropped; the mark goes too, while the comment and the blank line stay.
    EXPECT_EQ(cleanMaterialLibrary("\xEF\xBB\xBF# made by hand\nmap_Kd a.png\n  a\nKd 1 0 0\r\n\n"
                                   "newmtl Red\nKd 1 0 0\nmap_Kd b.png\nnewmtl Blue\n"),
              "# made by hand\n\nnewmtl Red\nKd 1 0 0\nmap_Kd b.png\nnewmtl Blue\n");
    // A bare newmtl with no name starts no material, so its Kd is dropped as well; a tab-separated
    // newmtl counts.
    EXPECT_EQ(cleanMaterialLibrary("newmtl\nKd 1 0 0\n\tnewmtl\tA\nd 1"), "\tnewmtl\tA\nd 1");
    // With no material at all, nothing is left.
    EXPECT_EQ(cleanMaterialLibrary("Kd 1 0 0"), "");
}

}  // namespace
}  // namespace kivo
