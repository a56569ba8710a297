#include "support/editor_harness.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

#include "app/screenshot.h"
#include "io/files.h"
#include "viewport/gl_loader.h"

namespace kivo::test {

Rgb Image::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return {-1, -1, -1};
    }
    const unsigned char* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2]};
}

bool Image::save(const std::string& path) const {
    // The file format stores the bottom row first.
    std::vector<unsigned char> bottomUp(rgba.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::copy_n(rgba.data() + y * row, row, bottomUp.data() + (height - 1 - y) * row);
    }
    const std::string file = encodeScreenshotBmp(width, height, bottomUp.data());
    return writeFileAtomic(path, file.data(), file.size(), nullptr);
}

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

int brightest(const Image& image, int x0, int y0, int x1, int y1) {
    int best = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgb c = image.at(x, y);
            best = std::max(best, (c.r + c.g + c.b) / 3);
        }
    }
    return best;
}

EditorHarness::EditorHarness(const std::string& home) : dataHome(home.empty() ? ownDataHome.path : home) {
    // SDL's preference folder, and so the layout file, lives under this folder.
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    // SDL_OpenURL runs xdg-open from PATH: this stand-in only records the address, so no test
    // ever starts a real browser.
    const std::string bin = dataHome + "/fake-browser";
    const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + openedUrlsFile() + "'\n";
    std::error_code ignored;
    std::filesystem::create_directories(bin, ignored);
    if (writeFileAtomic(bin + "/xdg-open", script.data(), script.size(), nullptr)) {
        chmod((bin + "/xdg-open").c_str(), 0755);
        const char* path = std::getenv("PATH");
        setenv("PATH", (bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
    }
}

std::string EditorHarness::openedUrlsFile() const { return dataHome + "/opened-urls.txt"; }

EditorHarness::~EditorHarness() { app.shutdown(); }

bool EditorHarness::start(std::string* error) {
    if (!app.initialize(error)) {
        return false;
    }
    // The start-up splash would cover every window; a test that wants it clears this again.
    app.editor->splash.done = true;
    return true;
}

std::string EditorHarness::layoutFile() const { return app.iniPath; }

void EditorHarness::mouseMove(float x, float y) {
    mouseX = x;
    mouseY = y;
}

void EditorHarness::mouseButton(int button, bool down) {
    queued.push_back([=](ImGuiIO& io) { io.AddMouseButtonEvent(button, down); });
}

void EditorHarness::key(ImGuiKey k, bool down) {
    queued.push_back([=](ImGuiIO& io) { io.AddKeyEvent(k, down); });
}

void EditorHarness::character(unsigned int c) {
    queued.push_back([=](ImGuiIO& io) { io.AddInputCharacter(c); });
}

void EditorHarness::frame(bool captureFrame) {
    app.pollEvents();
    // Fed after the platform backend's own new frame, so the test's mouse wins over whatever
    // pointer position the backend reads from the display.
    const auto feed = [this] {
        ImGuiIO& io = ImGui::GetIO();
        // Every test frame lasts a sixtieth of a second of interface time, however slow the
        // machine, so double clicks, hover delays and fades happen at the same frames each run.
        io.DeltaTime = 1.0f / 60.0f;
        io.AddFocusEvent(true);
        if (mouseX >= 0) {
            io.AddMousePosEvent(mouseX, mouseY);
        }
        for (const auto& event : queued) {
            event(io);
        }
        queued.clear();
    };
    const auto read = [this, captureFrame] {
        if (!captureFrame) {
            return;
        }
        int width = 0, height = 0;
        SDL_GetWindowSizeInPixels(app.window, &width, &height);
        std::vector<unsigned char> bottomUp(static_cast<size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        image.width = width;
        image.height = height;
        image.rgba.resize(bottomUp.size());
        const size_t row = static_cast<size_t>(width) * 4;
        for (int y = 0; y < height; ++y) {
            std::copy_n(bottomUp.data() + (height - 1 - y) * row, row, image.rgba.data() + y * row);
        }
    };
    app.drawFrame(feed, read);
}

void EditorHarness::frames(int count) {
    for (int i = 0; i < count; ++i) {
        frame();
    }
}

void EditorHarness::click(float x, float y) {
    mouseMove(x, y);
    frame();
    mouseButton(0, true);
    frame();
    mouseButton(0, false);
    frame();
}

void EditorHarness::drag(float fromX, float fromY, float toX, float toY, int steps) {
    mouseMove(fromX, fromY);
    frame();
    mouseButton(0, true);
    frame();
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        mouseMove(fromX + (toX - fromX) * t, fromY + (toY - fromY) * t);
        frame();
    }
    mouseButton(0, false);
    frame();
}

const Image& EditorHarness::capture() {
    frame(true);
    return image;
}

}  // namespace kivo::test
