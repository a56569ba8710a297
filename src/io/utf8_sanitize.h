// Repairs text that should be UTF-8 but may not be (names taken from file names on Linux are
// arbitrary bytes): every invalid sequence becomes U+FFFD, so JSON writers never refuse it.
#pragma once

#include <string>

namespace kivo {

// True when the text is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool isValidUtf8(const std::string& text);

// The text unchanged when valid; otherwise each maximal invalid subpart is replaced by U+FFFD.
std::string sanitizeUtf8(const std::string& text);

}  // namespace kivo
