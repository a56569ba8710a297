// The preview server's request handling over plain bytes: when a request head is complete, how
// its request line reads (method, target, decoded path) and which Content-Type a path gets.
// No sockets and no files here; deciding whether a path may be served is served_path.h's job.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kivo {

// A head longer than this is answered from what arrived, without waiting for its end.
inline constexpr size_t kMaxRequestHeadBytes = 16383;

// True when the bytes received so far hold the end of the head ("\r\n\r\n") or exceed
// kMaxRequestHeadBytes, so the server should stop reading and answer.
bool requestHeadComplete(std::string_view received);

enum class RequestVerdict {
    Serve,             // GET or HEAD of `path`
    BadRequest,        // 400: the request line has no second blank
    MethodNotAllowed,  // 405: neither "GET" nor "HEAD" (case-sensitive)
};

struct ParsedRequest {
    RequestVerdict verdict = RequestVerdict::BadRequest;
    bool head = false;  // a HEAD request: the body is not sent
    // The target cut at its first "?" or "#", percent-decoded once, with "index.html" appended
    // when empty or ending in "/". Only set for Serve.
    std::string path;
};

// Reads the request line: the bytes up to the first CR LF, or all of them when there is none.
// Any byte sequence is accepted; nothing beyond the request line is looked at.
ParsedRequest parseRequest(std::string_view received);

// Replaces every "%" followed by two hexadecimal digits by that byte; any other "%", and "+",
// stay as they are.
std::string urlDecode(std::string_view text);

// Content-Type by the lower-cased extension of the path's file name ("application/octet-stream"
// when it has none or an unknown one).
const char* mimeTypeForPath(std::string_view path);

}  // namespace kivo
