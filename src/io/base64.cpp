/*
 * Converts bytes to and from standard Base64. The encoder maps each 24-bit group to four alphabet
 * characters and pads the tail with "=". The decoder looks each character up in a 256-entry table
 * built at compile time and shifts six bits at a time into an accumulator, emitting whole bytes as
 * they form.
 */
#include "io/base64.h"

#include <array>

namespace kivo {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int8_t kSkip = -1;
constexpr int8_t kInvalid = -2;

// Value of every byte: 0 … 63, kSkip for the ignored characters, kInvalid for the rest.
constexpr std::array<int8_t, 256> makeDecodeTable() {
    std::array<int8_t, 256> table{};
    for (auto& entry : table) entry = kInvalid;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    table['\n'] = kSkip;
    table['\r'] = kSkip;
    table[' '] = kSkip;
    // Because "=" is skipped like whitespace, padding that is misplaced or missing changes
    // nothing; leftover bits at the end are simply dropped.
    table['='] = kSkip;
    return table;
}

constexpr std::array<int8_t, 256> kDecodeTable = makeDecodeTable();

}  // namespace

std::string base64Encode(const std::vector<uint8_t>& bytes) {
    const size_t n = bytes.size();
    std::string text;
    text.reserve((n + 2) / 3 * 4);
    size_t i = 0;
    // Whole groups come first: for example, "Man" (0x4D 0x61 0x6E) gives 0x4D616E and the text
    // "TWFu".
    for (; i + 3 <= n; i += 3) {
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += kAlphabet[group & 63];
    }
    const size_t left = n - i;
    if (left == 1) {
        text += kAlphabet[bytes[i] >> 2];
        // One leftover byte gives two characters from its 8 bits plus 4 zero bits; for example,
        // 0x4D becomes "TQ==".
        text += kAlphabet[(bytes[i] & 3) << 4];
        text += "==";
    } else if (left == 2) {
        const uint32_t group = (uint32_t(bytes[i]) << 8) | bytes[i + 1];
        text += kAlphabet[(group >> 10) & 63];
        text += kAlphabet[(group >> 4) & 63];
        text += kAlphabet[(group << 2) & 63];
        text += '=';
    }
    return text;
}

bool base64Decode(const std::string& text, std::vector<uint8_t>* out) {
    out->clear();
    out->reserve(text.size() / 4 * 3);
    uint32_t accumulator = 0;
    int pendingBits = 0;
    for (const char c : text) {
        const int8_t value = kDecodeTable[static_cast<unsigned char>(c)];
        if (value == kSkip) continue;
        if (value == kInvalid) return false;
        // pendingBits is below 8 between characters, so the accumulator holds at most 13 bits here
        // and cannot overflow.
        accumulator = (accumulator << 6) | uint32_t(value);
        pendingBits += 6;
        // For example, decoding "TQ" collects 12 bits, emits the top 8 as 0x4D and keeps 4
        // pending.
        if (pendingBits >= 8) {
            pendingBits -= 8;
            out->push_back(uint8_t((accumulator >> pendingBits) & 0xFF));
        }
        accumulator &= (1u << pendingBits) - 1;  // keep only the bits not yet emitted
    }
    return true;
}

}  // namespace kivo
