/*
 * Reads back and inspects rendered pixels. readFramebuffer copies a framebuffer into an Image with
 * rows ordered top-down, and at returns one pixel as doubles. The remaining functions compare
 * colours by their largest per-channel difference. They check one pixel, the closest pixel within
 * a square window, or a pixel that lies partway along the blend from a background to a colour.
 */
#include "support/pixels.h"

#include <algorithm>
#include <cmath>

#include <stb_image_write.h>

#include "viewport/gl_loader.h"

namespace kivo::test {

Rgb Image::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        // Outside the image every channel is -1, which is at least 1 away from any real colour, so
        // it fails any tolerance below 1.
        return {-1, -1, -1};
    }
    const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    return {double(p[0]), double(p[1]), double(p[2])};
}

Image readFramebuffer(uint32_t fbo, int width, int height) {
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Alignment 1 keeps rows packed at exactly width times 4 bytes, the stride the copy below
    // assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(bottomUp.size());
    const size_t row = static_cast<size_t>(width) * 4;
    // OpenGL returns the bottom row first, so image row y takes read row height-1-y: with height
    // 48, image row 0 is read row 47.
    for (int y = 0; y < height; ++y) {
        std::copy_n(bottomUp.data() + (height - 1 - y) * row, row, image.rgba.data() + y * row);
    }
    return image;
}

bool writePng(const Image& image, const std::string& path) {
    if (image.width <= 0 || image.height <= 0) return false;
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) != 0;
}

bool near(Rgb a, Rgb b, double tolerance) {
    return maxChannelDifference(a, b) <= tolerance;
}

double maxChannelDifference(const Rgb& a, const Rgb& b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

int brightest(const Image& image, int x0, int y0, int x1, int y1) {
    int best = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgb c = image.at(x, y);
            // Brightness is the integer mean of the three channels. The range is half-open, from
            // x0 to x1-1, and an empty range gives 0.
            best = std::max(best, static_cast<int>(c.r + c.g + c.b) / 3);
        }
    }
    return best;
}

double nearestInWindow(const Image& image, int x, int y, int radius, const Rgb& expected) {
    // When no pixel of the window lies inside the image, 1e9 comes back.
    double best = 1e9;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
            best = std::min(best, maxChannelDifference(image.at(px, py), expected));
        }
    }
    return best;
}

bool blendInWindow(const Image& image, int x, int y, int radius, const Rgb& color, const Rgb& background,
                   double minCoverage, double tolerance) {
    // Each pixel is projected onto the line from background to colour. Its coverage is the
    // fraction of the way along, clamped to 0..1, and it passes when it is at least minCoverage
    // along and within tolerance of that mix. With background 20 and colour 220 in every channel,
    // a pixel of 120 gives coverage 60000/120000 = 0.5, mix 120, difference 0.
    const double dr = color.r - background.r, dg = color.g - background.g, db = color.b - background.b;
    const double length2 = dr * dr + dg * dg + db * db;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
            const Rgb p = image.at(px, py);
            const double coverage = std::clamp(
                ((p.r - background.r) * dr + (p.g - background.g) * dg + (p.b - background.b) * db) / length2, 0.0, 1.0);
            const Rgb mixed{background.r + coverage * dr, background.g + coverage * dg, background.b + coverage * db};
            if (coverage >= minCoverage && maxChannelDifference(p, mixed) <= tolerance) return true;
        }
    }
    return false;
}

}  // namespace kivo::test
