/*
 * Pure functions over request bytes and paths for the preview server. requestHeadComplete decides
 * when to stop reading, parseRequest reads the method and target from the first line, and
 * urlDecode turns the target into a path. mimeTypeForPath picks a Content-Type from that path's
 * extension.
 */
#include "web/http_request.h"

#include "io/files.h"

namespace kivo {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The extension as the standard path library takes it from the file name: from its last dot,
// none for a name whose only dot is its first byte, and none for "." and "..".
std::string lowerExtension(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "." || name == "..") return {};
    const size_t dot = name.find_last_of('.');
    // A dot at position 0 gives no extension, so ".htaccess" has none while "lib/three.module.js"
    // gives ".js".
    if (dot == std::string_view::npos || dot == 0) return {};
    return asciiLower(std::string(name.substr(dot)));
}

}  // namespace

bool requestHeadComplete(std::string_view received) {
    // Answering starts after 16384 bytes even with no blank line, which caps how much one request
    // can buffer.
    return received.size() > kMaxRequestHeadBytes || received.find("\r\n\r\n") != std::string_view::npos;
}

ParsedRequest parseRequest(std::string_view received) {
    ParsedRequest request;
    const size_t lineEnd = received.find("\r\n");
    const std::string_view line = lineEnd == std::string_view::npos ? received : received.substr(0, lineEnd);

    const size_t firstBlank = line.find(' ');
    // A line without two blanks keeps the default BadRequest verdict with an empty path.
    if (firstBlank == std::string_view::npos) return request;
    const size_t secondBlank = line.find(' ', firstBlank + 1);
    if (secondBlank == std::string_view::npos) return request;

    const std::string_view method = line.substr(0, firstBlank);
    // The comparison is case-sensitive, so "get" is refused with MethodNotAllowed.
    request.head = method == "HEAD";
    if (!request.head && method != "GET") {
        request.verdict = RequestVerdict::MethodNotAllowed;
        return request;
    }

    // The target lies between the two blanks; anything after the second blank is never read.
    std::string_view target = line.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    // The query or fragment is cut before decoding, so an encoded "%3F" stays part of the path.
    const size_t cut = target.find_first_of("?#");
    if (cut != std::string_view::npos) target = target.substr(0, cut);
    request.path = urlDecode(target);
    // "/" becomes "/index.html", and an empty target becomes "index.html".
    if (request.path.empty() || request.path.back() == '/') request.path += "index.html";
    request.verdict = RequestVerdict::Serve;
    return request;
}

std::string urlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A "%" needs two more bytes after it; "%4" at the end of the text is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // "%2F" gives '/' and "%41" gives 'A'; a pair like "%zz" fails the hex test and
                // stays literal.
                out.push_back(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

const char* mimeTypeForPath(std::string_view path) {
    struct Row {
        const char* extension;
        const char* type;
    };
    static constexpr Row kTypes[] = {
        {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"}, {".mjs", "text/javascript; charset=utf-8"},
        {".json", "application/json"}, {".glb", "model/gltf-binary"}, {".gltf", "model/gltf+json"},
        {".css", "text/css; charset=utf-8"}, {".png", "image/png"}, {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"}, {".wasm", "application/wasm"}, {".txt", "text/plain; charset=utf-8"},
    };
    // Lower-casing first lets "IMAGE.PNG" match the ".png" row.
    const std::string extension = lowerExtension(path);
    for (const Row& row : kTypes) {
        if (extension == row.extension) return row.type;
    }
    return "application/octet-stream";
}

}  // namespace kivo
