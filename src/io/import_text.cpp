#include "io/import_text.h"

#include <cstdint>

namespace kivo {

namespace {

// Length of the well-formed UTF-8 sequence starting at `i`, or 0 when none starts there.
// On failure `invalidLength` is the length of the maximal subpart to replace (at least 1).
size_t validSequenceLength(const std::string& text, size_t i, size_t* invalidLength) {
    const auto byteAt = [&](size_t k) { return uint8_t(text[k]); };
    const uint8_t lead = byteAt(i);
    *invalidLength = 1;
    if (lead < 0x80) return 1;

    size_t length = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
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
        const uint8_t next = byteAt(i + k);
        const uint8_t min = (k == 1) ? low : uint8_t(0x80);
        const uint8_t max = (k == 1) ? high : uint8_t(0xBF);
        if (next < min || next > max) return 0;
        *invalidLength = k + 1;
    }
    return length;
}

}  // namespace

std::string cleanImportedText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t invalidLength = 1;
        const size_t length = validSequenceLength(text, i, &invalidLength);
        if (length > 0) {
            out.append(text, i, length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            i += invalidLength;
        }
    }
    return out;
}

}  // namespace kivo
