// Pixels a GL test reads back (from a framebuffer or a screenshot file), probes of their colours,
// and saving a failing test's image for a person to look at (at test_support's artifactPath).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivo::test {

// Channels as 0..255 values; expected colours may fall between the integers.
struct Rgb {
    double r = 0, g = 0, b = 0;
};

// RGBA8 pixels, top row first.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // (-1, -1, -1) outside the image.
    Rgb at(int x, int y) const;
};

// Colour attachment 0 of `fbo` (0 for the window), read with OpenGL and turned top row first.
Image readFramebuffer(uint32_t fbo, int width, int height);
// Writes the image as a PNG file; false when it cannot be written.
bool writePng(const Image& image, const std::string& path);

// Whether every channel of the two colours differs by at most `tolerance`.
bool near(Rgb a, Rgb b, double tolerance = 3);
double maxChannelDifference(const Rgb& a, const Rgb& b);
// Brightest grey level (integer mean of the channels) in columns [x0, x1) of rows [y0, y1):
// antialiased text shows its colour as the peak.
int brightest(const Image& image, int x0, int y0, int x1, int y1);
// The pixel of a square window around (x, y) closest to `expected`, as its distance.
double nearestInWindow(const Image& image, int x, int y, int radius, const Rgb& expected);
// True when some pixel of the window around (x, y) is `color` laid over `background` with a
// coverage of at least `minCoverage` (thin lines under multisampling cover pixels partly).
bool blendInWindow(const Image& image, int x, int y, int radius, const Rgb& color, const Rgb& background,
                   double minCoverage = 0.45, double tolerance = 6.0);

}  // namespace kivo::test
