#include "import_worker/fbx_embedded_content.h"

#include <algorithm>
#include <cstring>

namespace kivo {

namespace {

bool isBase64Letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool isWellFormedBase64(const std::string& text, size_t begin, size_t end) {
    const size_t length = end - begin;
    if (length == 0 || length % 4 != 0) return false;
    size_t padding = 0;
    while (padding < 2 && text[end - 1 - padding] == '=') ++padding;
    for (size_t i = begin; i < end - padding; ++i) {
        if (!isBase64Letter(text[i])) return false;
    }
    return true;
}

// The text format is read token by token, regardless of lines: these characters end a bare
// token, ';' starts a comment that runs to the end of the line, and quoted strings have no
// escapes. The loader stops at the first zero byte.
bool isLineEnd(char c) {
    return c == '\n' || c == '\r' || c == '\f';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || isLineEnd(c);
}

bool endsBareToken(char c) {
    return isBlank(c) || c == ',' || c == '{' || c == '}' || c == ':' || c == '"' || c == ';';
}

size_t skipComment(const std::string& text, size_t pos, size_t end) {
    while (pos < end && !isLineEnd(text[pos])) ++pos;
    return pos;
}

// Scans the value of a "Content:" entry that starts at `pos`: every data token up to the next
// key or bracket. Stores where the value ends and returns whether the loader would mishandle
// it: a quoted token that is not well-formed base64, an unclosed quote or a bare (unquoted)
// token, whose length the loader miscounts.
bool contentValueIsDamaged(const std::string& text, size_t pos, size_t end, size_t* valueEnd) {
    bool damaged = false;
    *valueEnd = pos;
    while (true) {
        while (pos < end && (isBlank(text[pos]) || text[pos] == ',' || text[pos] == ';')) {
            pos = text[pos] == ';' ? skipComment(text, pos, end) : pos + 1;
        }
        if (pos >= end || text[pos] == '{' || text[pos] == '}' || text[pos] == ':') break;
        if (text[pos] == '"') {
            const size_t close = text.find('"', pos + 1);
            if (close == std::string::npos || close >= end) {
                *valueEnd = text.size();
                return true;
            }
            damaged = damaged || !isWellFormedBase64(text, pos + 1, close);
            pos = close + 1;
            *valueEnd = pos;
            continue;
        }
        size_t tokenEnd = pos;
        while (tokenEnd < end && !endsBareToken(text[tokenEnd])) ++tokenEnd;
        if (tokenEnd < end && text[tokenEnd] == ':') break;  // the next entry's key
        damaged = true;
        pos = tokenEnd;
        *valueEnd = pos;
    }
    return damaged;
}

}  // namespace

bool isBinaryFbx(const std::string& bytes) {
    static const char kMagic[] = "Kaydara FBX Binary";
    return bytes.compare(0, sizeof(kMagic) - 1, kMagic) == 0;
}

int dropDamagedEmbeddedContent(std::string& text) {
    static const char kKey[] = "Content:";
    const size_t keyLength = sizeof(kKey) - 1;
    const size_t end = std::min(text.find('\0'), text.size());
    // Kept bytes are gathered in one pass; erasing entries in place would move the rest of the
    // file once per damaged entry.
    std::string kept;
    size_t copied = 0;  // text before this offset is already in `kept`
    int dropped = 0;
    size_t pos = 0;
    while (pos < end) {
        const char c = text[pos];
        if (c == ';') {
            pos = skipComment(text, pos, end);
        } else if (c == '"') {
            const size_t close = text.find('"', pos + 1);
            if (close == std::string::npos) break;
            pos = close + 1;
        } else if (endsBareToken(c)) {
            ++pos;
        } else if (text.compare(pos, keyLength, kKey) == 0) {
            size_t valueEnd = pos + keyLength;
            if (contentValueIsDamaged(text, pos + keyLength, end, &valueEnd)) {
                kept.append(text, copied, pos - copied);
                copied = valueEnd;
                ++dropped;
            }
            pos = valueEnd;
        } else {
            while (pos < end && !endsBareToken(text[pos])) ++pos;
        }
    }
    if (dropped > 0) {
        kept.append(text, copied, std::string::npos);
        text = std::move(kept);
    }
    return dropped;
}

}  // namespace kivo
