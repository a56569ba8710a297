/*
 * Turns the raw bytes of OBJ and MTL files into UTF-8 text. A byte-order mark is looked for first,
 * then a zero-byte pattern in the first kModelTextSniffSize bytes. The chosen encoding decides
 * between dropping a prefix and converting UTF-16 code units. modelTextKind runs the same
 * detection on an opening alone, modelTextAsUtf8 does the conversion, and cleanMaterialLibrary
 * converts before dropping the lines ahead of the first material.
 */
#include "import_worker/model_text.h"

#include <cstddef>
#include <cstdint>

namespace kivo {

namespace {

// Encodes one code point in 1 to 4 bytes; the only caller passes values up to 0x10FFFF with
// surrogates already replaced. For example, U+00E9 gives 0xC3 0xA9.
void appendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

// Unpaired surrogates become U+FFFD; an odd last byte is dropped.
std::string utf16ToUtf8(const std::string& bytes, size_t start, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() / 2);
    // Reads the two bytes at `at` as one code unit in the chosen byte order; the loop bound keeps
    // at + 1 inside the text.
    const auto unit = [&](size_t at) {
        const auto a = uint8_t(bytes[at]);
        const auto b = uint8_t(bytes[at + 1]);
        return bigEndian ? uint32_t(a << 8 | b) : uint32_t(b << 8 | a);
    };
    for (size_t at = start; at + 1 < bytes.size(); at += 2) {
        const uint32_t u = unit(at);
        // A high surrogate is paired only when a whole second unit follows. For example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (u >= 0xD800 && u < 0xDC00 && at + 3 < bytes.size()) {
            const uint32_t low = unit(at + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        // Lone high or low surrogates land here and become U+FFFD; every other unit is its own
        // code point.
        appendUtf8(out, (u >= 0xD800 && u < 0xE000) ? 0xFFFD : u);
    }
    return out;
}

// Text without a byte-order mark is taken for UTF-16 when, among its first bytes, nearly every
// second byte is zero and the others are not (the pattern of ASCII text in UTF-16).
int utf16ByZeroBytes(std::string_view bytes) {
    // Short input is rounded down to an even length so that both byte positions count whole units;
    // for example, 9 bytes give a sample of 8.
    const size_t sample = bytes.size() < kModelTextSniffSize ? bytes.size() & ~size_t(1) : kModelTextSniffSize;
    if (sample < 4) return 0;
    size_t zeroEven = 0, zeroOdd = 0;
    for (size_t i = 0; i < sample; ++i) {
        if (bytes[i] == '\0') ++(i % 2 == 0 ? zeroEven : zeroOdd);
    }
    const size_t half = sample / 2;
    // With a full 512-byte sample, half is 256, so at least 231 odd bytes must be zero and no even
    // byte may be.
    if (zeroOdd * 10 >= half * 9 && zeroEven == 0) return 1;  // little endian
    if (zeroEven * 10 >= half * 9 && zeroOdd == 0) return 2;  // big endian
    return 0;
}

// 0 for UTF-8, 1 for little-endian UTF-16, 2 for big-endian; `start` is where the text begins.
int textEncoding(std::string_view bytes, size_t* start) {
    *start = 0;
    // A UTF-8 mark yields encoding 0 with start 3, so the caller cuts it off; a UTF-16 mark gives
    // start 2 for the converter.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        *start = 3;
        return 0;
    }
    if (bytes.substr(0, 2) == "\xFF\xFE") {
        *start = 2;
        return 1;
    }
    if (bytes.substr(0, 2) == "\xFE\xFF") {
        *start = 2;
        return 2;
    }
    // Without a mark the start stays 0, so detected UTF-16 is converted from its first byte.
    return utf16ByZeroBytes(bytes);
}

}  // namespace

ModelTextKind modelTextKind(std::string_view opening) {
    size_t start = 0;
    // Only the sniff-sized prefix is passed, which is all that textEncoding's checks look at, so
    // the answer matches what modelTextAsUtf8 decides for the whole text.
    const int encoding = textEncoding(opening.substr(0, kModelTextSniffSize), &start);
    return {encoding != 0, encoding == 0 ? start : 0};
}

std::string modelTextAsUtf8(std::string bytes, bool* wasUtf16) {
    if (wasUtf16) *wasUtf16 = false;
    size_t start = 0;
    const int utf16 = textEncoding(bytes, &start);
    // UTF-8 text comes back as given, with only its mark removed.
    if (utf16 == 0) return start == 0 ? bytes : bytes.substr(start);
    if (wasUtf16) *wasUtf16 = true;
    return utf16ToUtf8(bytes, start, utf16 == 2);
}

std::string cleanMaterialLibrary(std::string bytes) {
    std::string text = modelTextAsUtf8(std::move(bytes));
    std::string out;
    out.reserve(text.size());
    // Once set, inMaterial is never cleared, so every line from the first newmtl statement on is
    // kept.
    bool inMaterial = false;
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        // lineEnd includes the newline, so each appended line keeps its own terminator; the last
        // line may have none.
        lineEnd = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
        if (!inMaterial) {
            size_t i = lineStart;
            while (i < lineEnd && (text[i] == ' ' || text[i] == '\t')) ++i;
            // Whitespace-only lines, CR-ended lines and comment lines count as blank and are kept
            // even before the first material.
            const bool blank = i == lineEnd || text[i] == '\n' || text[i] == '\r' || text[i] == '#';
            // A line opens a material only when "newmtl" is followed by a space or tab, so
            // "newmtlx" or a bare "newmtl" does not.
            inMaterial = text.compare(i, 6, "newmtl") == 0 && i + 6 < lineEnd &&
                         (text[i + 6] == ' ' || text[i + 6] == '\t');
            if (!inMaterial && !blank) {
                lineStart = lineEnd;
                continue;
            }
        }
        out.append(text, lineStart, lineEnd - lineStart);
        lineStart = lineEnd;
    }
    return out;
}

}  // namespace kivo
