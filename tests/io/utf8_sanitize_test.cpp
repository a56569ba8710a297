/*
 * Runs sanitizeUtf8 and isValidUtf8 over a table of inputs. Valid text, including an embedded NUL
 * byte, must come back unchanged, and each invalid part becomes one replacement sequence. The
 * sanitized output must always validate.
 */
#include "io/utf8_sanitize.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

TEST(Utf8Sanitize, KeepsValidTextAndReplacesEachInvalidPart) {
    const std::string kReplacement = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},  // ä € emoji
        {"a\xFF" "b", "a" + kReplacement + "b"},                      // Latin-1 style byte
        {"\xC3", kReplacement},                                       // truncated at the end
        {"\xE2\x82" "x", kReplacement + "x"},                         // truncated 3-byte form: one mark
        {"\xC0\xAF", kReplacement + kReplacement},                    // overlong '/'
        {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // UTF-16 surrogate
        {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},  // above U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(sanitizeUtf8(input), expected);
        EXPECT_TRUE(isValidUtf8(sanitizeUtf8(input)));
        // Input counts as valid exactly when sanitizing leaves it unchanged, so each row also pins
        // isValidUtf8 on the raw bytes.
        EXPECT_EQ(isValidUtf8(input), input == expected);
    }
}

}  // namespace
}  // namespace kivo
