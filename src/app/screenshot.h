// The screenshot file: a 32-bit uncompressed BMP of the window's pixels as OpenGL reads them.
#pragma once

#include <string>

namespace kivo {

// `rgba` holds width × height pixels of four bytes, bottom row first (as glReadPixels gives
// them). Returns the whole file: a 54-byte header, then blue, green, red and 255 per pixel.
std::string encodeScreenshotBmp(int width, int height, const unsigned char* rgba);

}  // namespace kivo
