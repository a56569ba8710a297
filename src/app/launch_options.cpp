/*
 * Walks argv from index 1 left to right, so a later path replaces an earlier one and a repeated
 * option keeps its last value.
 */
#include "app/launch_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kivo {

namespace {

// Leading digits as `atol` reads them, but clamped instead of overflowing.
int32_t parseFrameNumber(const char* text) {
    errno = 0;
    const long long n = std::strtoll(text, nullptr, 10);
    // "0", "-7" and "abc" all give 1, since strtoll returns 0 when there are no digits.
    if (n < 2) {
        return 1;  // also an overflow towards minus infinity
    }
    // strtoll clamps an overflow to LLONG_MAX and sets ERANGE, so "99999999999999999999" and
    // "3000000000" both become INT32_MAX.
    if (errno == ERANGE || n > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(n);
}

}  // namespace

LaunchOptions parseLaunchOptions(int argc, const char* const* argv) {
    LaunchOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // An option given as the last argument has no value, so it falls through to the dash rule
        // and is ignored.
        const bool hasNext = i + 1 < argc;
        if (hasNext && std::strcmp(argument, "--screenshot") == 0) {
            options.screenshotPath = argv[++i];
        } else if (hasNext && std::strcmp(argument, "--frames") == 0) {
            options.frames = parseFrameNumber(argv[++i]);
        } else if (argument[0] == '\0' || argument[0] == '-') {
            continue;
        } else {
            options.projectPath = argument;
        }
    }
    return options;
}

}  // namespace kivo
