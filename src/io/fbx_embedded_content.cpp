/*
 * Works on FBX file text. Binary FBX is recognised by its leading magic string. In ASCII FBX, each
 * Content: key at the start of a line is found and its value is read as a run of comma-separated
 * quoted strings. An entry with an unterminated string or a string that is not well-formed Base64
 * is erased from its key to the end of its value, and the number of erased entries is returned.
 */
#include "io/fbx_embedded_content.h"

#include <cstring>

namespace kivo {

namespace {

bool isBase64Letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool isWellFormedBase64(const std::string& text, size_t begin, size_t end) {
    const size_t length = end - begin;
    // Padded Base64 comes in groups of four, so an empty or ragged string counts as damaged; at
    // most two trailing "=" are accepted.
    if (length == 0 || length % 4 != 0) return false;
    size_t padding = 0;
    while (padding < 2 && text[end - 1 - padding] == '=') ++padding;
    for (size_t i = begin; i < end - padding; ++i) {
        if (!isBase64Letter(text[i])) return false;
    }
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

bool isBinaryFbx(const std::string& bytes) {
    static const char kMagic[] = "Kaydara FBX Binary";
    // compare clips the count at the end of the text, so an input shorter than the magic compares
    // unequal.
    return bytes.compare(0, sizeof(kMagic) - 1, kMagic) == 0;
}

int dropDamagedEmbeddedContent(std::string& text) {
    static const char kKey[] = "Content:";
    const size_t keyLength = sizeof(kKey) - 1;
    int dropped = 0;
    size_t search = 0;
    while ((search = text.find(kKey, search)) != std::string::npos) {
        const size_t keyStart = search;
        search += keyLength;
        // Only a key at the start of a line (after indentation) names an entry.
        size_t lineStart = keyStart;
        while (lineStart > 0 && (text[lineStart - 1] == ' ' || text[lineStart - 1] == '\t')) --lineStart;
        // A key in the middle of a line is skipped; search has already moved past it.
        if (lineStart > 0 && text[lineStart - 1] != '\n' && text[lineStart - 1] != '\r') continue;

        // The value: quoted strings separated by commas, possibly over several lines.
        size_t pos = search;
        size_t valueEnd = search;
        bool damaged = false;
        while (true) {
            while (pos < text.size() && (isBlank(text[pos]) || text[pos] == ',')) ++pos;
            if (pos >= text.size() || text[pos] != '"') break;
            const size_t close = text.find('"', pos + 1);
            // Without a closing quote the rest of the text is taken as the value, and all of it is
            // erased.
            if (close == std::string::npos) {
                damaged = true;
                valueEnd = text.size();
                break;
            }
            damaged = damaged || !isWellFormedBase64(text, pos + 1, close);
            pos = close + 1;
            valueEnd = pos;
        }
        if (!damaged) continue;
        text.erase(keyStart, valueEnd - keyStart);
        // Searching resumes where the erased entry began, because the text that followed it now
        // starts there.
        search = keyStart;
        ++dropped;
    }
    return dropped;
}

}  // namespace kivo
