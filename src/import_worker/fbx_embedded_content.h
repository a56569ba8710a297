// Guards the FBX loader against damaged embedded images in text (ASCII) FBX files: the loader
// mishandles base64 it cannot decode and frees the image twice, so such content is taken out
// before loading. The image is then looked for on disk like any external one.
#pragma once

#include <string>

namespace kivo {

// True when the bytes start like a binary FBX file (which holds images as raw bytes).
bool isBinaryFbx(const std::string& bytes);

// Removes every "Content:" entry of a text FBX (wherever the key stands, outside strings and
// comments) whose value is not made of well-formed base64 strings only (whole groups of four
// from the base64 alphabet, '=' only as end padding). Returns how many entries were removed.
int dropDamagedEmbeddedContent(std::string& text);

}  // namespace kivo
