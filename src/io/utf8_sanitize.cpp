#include "io/utf8_sanitize.h"

namespace kivo {

namespace {

// Length of the well-formed sequence starting at `i`, or 0 when the bytes there are not one.
// For an invalid start, `*consumed` is set to the length of the maximal invalid subpart (at
// least 1), the unit that is replaced by one U+FFFD.
size_t validSequenceLength(const std::string& text, size_t i, size_t* consumed) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    *consumed = 1;
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if (i + k >= text.size()) return 0;
        const unsigned char next = byte(i + k);
        const bool ok = (k == 1) ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
        if (!ok) return 0;
        *consumed = k + 1;
    }
    return length;
}

}  // namespace

bool isValidUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        size_t consumed = 0;
        const size_t length = validSequenceLength(text, i, &consumed);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string sanitizeUtf8(const std::string& text) {
    if (isValidUtf8(text)) return text;
    std::string result;
    result.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size();) {
        size_t consumed = 0;
        const size_t length = validSequenceLength(text, i, &consumed);
        if (length > 0) {
            result.append(text, i, length);
            i += length;
        } else {
            result += "\xEF\xBF\xBD";
            i += consumed;
        }
    }
    return result;
}

}  // namespace kivo
