/*
 * Checks base64: the standard test vectors in both directions, a round trip over every byte value,
 * and how the decoder treats whitespace, stray padding, foreign characters and a lone character.
 */
#include "io/base64.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(Base64, EncodesRfc4648Vectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(bytesOf(plain)), encoded) << plain;
        // The vector is pre-filled to show that a successful decode replaces its contents instead
        // of appending to them.
        std::vector<uint8_t> decoded{1, 2, 3};
        EXPECT_TRUE(base64Decode(encoded, &decoded));
        EXPECT_EQ(decoded, bytesOf(plain)) << encoded;
    }
}

TEST(Base64, RoundTripsEveryByteValue) {
    std::vector<uint8_t> bytes;
    // These are 769 bytes; because 7 is odd, any 256 steps cover every byte value, and 769 leaves
    // one byte after whole groups of three, so the text ends in padding.
    for (int i = 0; i < 256 * 3 + 1; ++i) bytes.push_back(uint8_t(i * 7 + 3));
    const std::string text = base64Encode(bytes);
    // Every started group of three bytes gives four characters: (769 + 2) / 3 * 4 = 1028.
    EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    std::vector<uint8_t> decoded;
    ASSERT_TRUE(base64Decode(text, &decoded));
    EXPECT_EQ(decoded, bytes);
}

TEST(Base64, DecoderSkipsWhitespaceAndPaddingAnywhere) {
    const std::vector<uint8_t> expected = bytesOf("foobar!");
    // Spaces, CR, LF and '=' are ignored wherever they stand, so all five texts decode to the same
    // seven bytes.
    for (const char* text : {"Zm9vYmFyIQ", "Zm9vYmFyIQ==", "Zm9v\nYmFy\r\nIQ==", "Z m 9 v YmFyIQ", "Zm=9vYm==FyIQ"}) {
        std::vector<uint8_t> decoded;
        EXPECT_TRUE(base64Decode(text, &decoded)) << text;
        EXPECT_EQ(decoded, expected) << text;
    }
}

TEST(Base64, DecoderStopsAtForeignCharacters) {
    std::vector<uint8_t> decoded;
    // A tab is refused although other whitespace is skipped, and the call returns false while
    // still keeping the output it had produced.
    EXPECT_FALSE(base64Decode("Zm9v\tYmFy", &decoded));
    EXPECT_EQ(decoded, bytesOf("foo"));  // the bytes before the tab
    EXPECT_FALSE(base64Decode("Zm9v-_", &decoded));  // URL-safe alphabet is not accepted
    EXPECT_FALSE(base64Decode("Zm\xC3\xA9" "9v", &decoded));
    // The NUL is built in by length so that it reaches the decoder, which treats it as a foreign
    // character.
    EXPECT_FALSE(base64Decode(std::string("Zm\0v", 4), &decoded));
}

TEST(Base64, SingleCharacterGivesNoByte) {
    std::vector<uint8_t> decoded{9};
    // One character holds only six bits, less than a byte, so the call succeeds with an empty
    // result and clears the old 9.
    EXPECT_TRUE(base64Decode("Q", &decoded));
    EXPECT_TRUE(decoded.empty());
}

}  // namespace
}  // namespace kivo
