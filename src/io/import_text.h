// Text taken from model files (names, paths, loader messages) is not trusted to be UTF-8;
// it is repaired here before it enters the scene or a message.
#pragma once

#include <string>

namespace kivo {

// The text unchanged when it is well-formed UTF-8; otherwise every maximal invalid
// subsequence is replaced by U+FFFD.
std::string cleanImportedText(const std::string& text);

}  // namespace kivo
