// Base64 text for the texture bytes embedded in scene files: the standard alphabet with "="
// padding, no line breaks when encoding, and a tolerant decoder (whitespace, padding anywhere).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

// Four characters per three bytes, padded with "=".
std::string base64Encode(const std::vector<uint8_t>& bytes);

// Decodes into `out` (cleared first; must not be null). Line feeds, carriage returns, spaces and
// "=" are skipped wherever they stand; missing padding and a short last group are accepted.
// Any other non-alphabet character stops with false, `out` holding the bytes decoded so far.
bool base64Decode(const std::string& text, std::vector<uint8_t>* out);

}  // namespace kivo
