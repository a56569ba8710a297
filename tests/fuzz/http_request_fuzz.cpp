// libFuzzer entry point for the preview server's request handling over bytes: the request
// parser and the served-path check. Whatever a peer sends, a path that passes the check must
// stay inside the served folder, and the parser's answer must be consistent with itself.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "web/http_request.h"
#include "web/served_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    (void)kivo::requestHeadComplete(received);
    const kivo::ParsedRequest request = kivo::parseRequest(received);
    if (request.verdict != kivo::RequestVerdict::Serve) {
        if (!request.path.empty()) __builtin_trap();
        return 0;
    }
    if (request.path.empty() || request.path.back() == '/') __builtin_trap();
    if (request.path.size() > size + 10) __builtin_trap();  // decoding never grows the text
    if (!kivo::mimeTypeForPath(request.path)) __builtin_trap();

    std::string relative;
    if (!kivo::confineRequestPath(request.path, &relative)) return 0;
    if (relative.empty() || relative.find('\0') != std::string::npos || relative.find('\\') != std::string::npos) {
        __builtin_trap();
    }
    const std::filesystem::path root = "/srv/site";
    const std::filesystem::path joined = (root / relative).lexically_normal();
    const std::filesystem::path inside = joined.lexically_relative(root);
    if (inside.empty() || *inside.begin() == ".." || joined.native().rfind("/srv/site/", 0) != 0) __builtin_trap();
    return 0;
}
