/*
 * Tests the HTTP request helpers on in-memory strings, with no sockets involved.
 * requestHeadComplete decides when enough bytes have arrived. parseRequest turns the request line
 * into a verdict, a HEAD flag and a decoded path. urlDecode does the percent decoding seen in
 * those paths, and mimeTypeForPath picks the Content-Type for a served path. Each test walks a
 * table of cases and adds the input to any failure message.
 */
#include "web/http_request.h"

#include <string>

#include <gtest/gtest.h>

namespace kivo {
namespace {

// A head counts as complete once "\r\n\r\n" appears, or once the buffer is longer than
// kMaxRequestHeadBytes. In the second case the caller answers from what it has.
TEST(RequestHead, CompleteAtBlankLineOrPastTheLimit) {
    EXPECT_FALSE(requestHeadComplete(""));
    EXPECT_FALSE(requestHeadComplete("GET / HTTP/1.1\r\nHost: x\r\n"));
    EXPECT_FALSE(requestHeadComplete("\r\n\r"));
    EXPECT_TRUE(requestHeadComplete("\r\n\r\n"));
    EXPECT_TRUE(requestHeadComplete("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
    // The limit is exclusive: exactly kMaxRequestHeadBytes bytes with no blank line still waits,
    // and one byte more ends the wait.
    EXPECT_FALSE(requestHeadComplete(std::string(kMaxRequestHeadBytes, 'a')));
    EXPECT_TRUE(requestHeadComplete(std::string(kMaxRequestHeadBytes + 1, 'a')));
}

TEST(ParseRequest, RequestLineCases) {
    struct Case {
        std::string received;
        RequestVerdict verdict;
        bool head;
        std::string path;
    };
    // The path lies between the first and second blank of the first line, and any words after the
    // second blank are ignored. Text from the first '?' or '#' is cut. The rest is percent-decoded
    // once, with '+' kept. A trailing '/' gets "index.html" appended, so an empty path becomes
    // "index.html" without a slash. The method must be exactly "GET" or "HEAD", in upper case.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", RequestVerdict::Serve, false, "/index.html"},
        {"GET /lib/ HTTP/1.1\r\n\r\n", RequestVerdict::Serve, false, "/lib/index.html"},
        {"HEAD /game.json HTTP/1.1\r\nHost: a b c\r\n\r\n", RequestVerdict::Serve, true, "/game.json"},
        {"GET /scene.glb?v=123 HTTP/1.1\r\n\r\n", RequestVerdict::Serve, false, "/scene.glb"},
        {"GET /a#frag?x HTTP/1.1\r\n\r\n", RequestVerdict::Serve, false, "/a"},
        {"GET /my%20file.png HTTP/1.1\r\n\r\n", RequestVerdict::Serve, false, "/my file.png"},
        {"GET /a+b.txt HTTP/1.1\r\n\r\n", RequestVerdict::Serve, false, "/a+b.txt"},
        {"GET /%2e%2e/x HTTP/1.1\r\n\r\n", RequestVerdict::Serve, false, "/../x"},
        {"GET /%252e HTTP/1.1\r\n\r\n", RequestVerdict::Serve, false, "/%2e"},  // decoded once only
        {"GET ?x HTTP/1.1\r\n\r\n", RequestVerdict::Serve, false, "index.html"},
        {"GET / extra words HTTP/1.1\r\n\r\n", RequestVerdict::Serve, false, "/index.html"},
        // No line end at all: the whole buffer is the request line (an overlong head).
        {"GET /x HTTP/1.1", RequestVerdict::Serve, false, "/x"},
        {"POST / HTTP/1.1\r\n\r\n", RequestVerdict::MethodNotAllowed, false, ""},
        {"get / HTTP/1.1\r\n\r\n", RequestVerdict::MethodNotAllowed, false, ""},
        {"HEADER / HTTP/1.1\r\n\r\n", RequestVerdict::MethodNotAllowed, false, ""},
        {"GET /\r\n\r\n", RequestVerdict::BadRequest, false, ""},
        {"HEAD /\r\n\r\n", RequestVerdict::BadRequest, false, ""},
        {"\r\n\r\n", RequestVerdict::BadRequest, false, ""},
        {"", RequestVerdict::BadRequest, false, ""},
        // The second blank must be on the request line, not in a later header.
        {"GET /\r\nHost: a b\r\n\r\n", RequestVerdict::BadRequest, false, ""},
        {std::string("GET /a\0b HTTP/1.1\r\n\r\n", 21), RequestVerdict::Serve, false, std::string("/a\0b", 4)},
    };
    for (const Case& c : cases) {
        const ParsedRequest request = parseRequest(c.received);
        EXPECT_EQ(request.verdict, c.verdict) << c.received;
        // Head and path are only compared for Serve, so refused cases leave them unchecked.
        if (c.verdict == RequestVerdict::Serve) {
            EXPECT_EQ(request.head, c.head) << c.received;
            EXPECT_EQ(request.path, c.path) << c.received;
        }
    }
}

// Checks every prefix of one request, from empty to whole.
TEST(ParseRequest, EveryTruncationOfAValidRequestIsSafe) {
    const std::string full = "GET /dir/my%20scene.glb?v=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (size_t length = 0; length <= full.size(); ++length) {
        const std::string part = full.substr(0, length);
        const ParsedRequest request = parseRequest(part);
        // Until the second blank arrives the line is malformed; from then on the path is known.
        const bool hasSecondBlank = length > full.find(" HTTP");
        // For example, the part "GET /dir/my%20scene.glb?v=1" stops before the space at
        // full.find(" HTTP") and is BadRequest. One more byte takes in that space, and the verdict
        // becomes Serve.
        EXPECT_EQ(request.verdict, hasSecondBlank ? RequestVerdict::Serve : RequestVerdict::BadRequest) << length;
        if (hasSecondBlank) {
            EXPECT_EQ(request.path, "/dir/my scene.glb") << length;
        }
        // The only blank line in full is at its end, so every shorter prefix is incomplete.
        EXPECT_EQ(requestHeadComplete(part), length == full.size()) << length;
    }
}

// Only '%' followed by two hex digits of either case is decoded, and everything else is copied as
// is. In "%%41", the first '%' has no hex pair, so it stays, and "%41" becomes 'A'. A single pass
// turns "%252e" into "%2e", not '.'.
TEST(UrlDecode, PercentPairsOnly) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"%41%62", "Ab"}, {"%4a%4A", "JJ"}, {"%", "%"}, {"%4", "%4"}, {"%G1", "%G1"},
        {"a%", "a%"}, {"%%41", "%A"}, {"+", "+"}, {"%00", std::string(1, '\0')}, {"%ff", "\xff"},
        {"%2", "%2"}, {"%252e", "%2e"},
    };
    for (const Case& c : cases) EXPECT_EQ(urlDecode(c.in), c.out) << c.in;
}

// The extension is the text after the last dot of the final path segment, compared in lower case.
// A leading dot as in "/.html", a dot in a directory name, an empty extension after "/x." and an
// unknown one such as "gz" all give application/octet-stream.
TEST(MimeType, ByLowerCasedExtensionOfTheFileName) {
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"/index.html", "text/html; charset=utf-8"}, {"/A.HTM", "text/html; charset=utf-8"},
        {"/kivo-player.js", "text/javascript; charset=utf-8"}, {"/m.mjs", "text/javascript; charset=utf-8"},
        {"/game.json", "application/json"}, {"/scene.glb", "model/gltf-binary"},
        {"/s.GLTF", "model/gltf+json"}, {"/s.css", "text/css; charset=utf-8"}, {"/i.png", "image/png"},
        {"/i.jpg", "image/jpeg"}, {"/i.JPEG", "image/jpeg"}, {"/w.wasm", "application/wasm"},
        {"/lib/THREE_LICENSE.txt", "text/plain; charset=utf-8"}, {"/archive.tar.gz", "application/octet-stream"},
        {"/.html", "application/octet-stream"}, {"/noext", "application/octet-stream"},
        {"/dir.png/file", "application/octet-stream"}, {"/x.", "application/octet-stream"},
        {"/a/..", "application/octet-stream"},
    };
    // EXPECT_STREQ compares the text, since mimeTypeForPath returns a C string.
    for (const Case& c : cases) EXPECT_STREQ(mimeTypeForPath(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace kivo
