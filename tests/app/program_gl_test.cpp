// The real editor program, started as a user starts it, on the test's private X display.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "editor/brand_images.h"
#include "io/scene_file_reader.h"
#include "scene/scene_compare.h"
#include "support/editor_harness.h"
#include "support/test_support.h"

namespace kivo::test {
namespace {

constexpr int kWidth = 1440;
constexpr int kHeight = 900;
const Rgb kTitleColour{28, 28, 30};
const Rgb kSelectedTabColour{48, 48, 51};

// The program with a private home: its preference folder (and layout file) lands there.
struct Program {
    TempDir home;
    pid_t pid = -1;

    std::string layoutFile() const { return home.path + "/data/KIVO/KIVO 3D Studio/layout.ini"; }

    // `set` holds NAME=VALUE entries, `unset` names to remove from the environment.
    void start(const std::vector<std::string>& args, const std::vector<std::string>& set = {},
               const std::vector<std::string>& unset = {}) {
        pid = fork();
        if (pid != 0) {
            return;
        }
        // Own process group, so a stuck child (the message box) goes down with it.
        setpgid(0, 0);
        setenv("HOME", home.path.c_str(), 1);
        setenv("XDG_DATA_HOME", (home.path + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home.path + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home.path + "/cache").c_str(), 1);
        for (const std::string& entry : set) {
            const size_t equals = entry.find('=');
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        for (const std::string& name : unset) {
            unsetenv(name.c_str());
        }
        const int out = open((home.path + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((home.path + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(KIVO_EDITOR_PROGRAM));
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(KIVO_EDITOR_PROGRAM, argv.data());
        _exit(127);
    }

    // Exit code, or -1 when the program had to be killed after `seconds`.
    int wait(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(-pid, SIGKILL);
                waitpid(pid, &status, 0);
                pid = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int run(const std::vector<std::string>& args, const std::vector<std::string>& set = {},
            const std::vector<std::string>& unset = {}) {
        start(args, set, unset);
        return wait(120);
    }

    std::string out() const { return readText(home.path + "/stdout.txt"); }
    std::string err() const { return readText(home.path + "/stderr.txt"); }

    ~Program() {
        if (pid > 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

std::string shell(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), pipe)) {
            output += buffer;
        }
        pclose(pipe);
    }
    return output;
}

// Waits up to two minutes for a visible window whose title matches the pattern. Its id (empty when
// none came), and its place on the screen in x and y (-1 when unknown).
std::string findWindow(const std::string& titlePattern, int* x, int* y) {
    *x = *y = -1;
    const std::string window =
        shell("timeout 120 xdotool search --sync --onlyvisible --name '" + titlePattern + "' | head -1");
    if (window.empty()) return window;
    const std::string geometry = shell("xdotool getwindowgeometry --shell " + window);
    const size_t atX = geometry.find("X="), atY = geometry.find("Y=");
    if (atX != std::string::npos) std::sscanf(geometry.c_str() + atX, "X=%d", x);
    if (atY != std::string::npos) std::sscanf(geometry.c_str() + atY, "Y=%d", y);
    return window;
}

// The start-up splash takes Escape, however late the program draws its first frame; input sent
// after it waits in the program's queue behind it, so no guess at the splash's timing is needed.
// (Escape does nothing once the splash is gone.) Keys go to the focused window.
void dismissSplash(std::string window) {
    while (!window.empty() && std::isspace(static_cast<unsigned char>(window.back()))) window.pop_back();
    shell("xdotool windowfocus --sync " + window + " key Escape");
}

// The window's title as the X server has it.
std::string windowName(std::string window) {
    while (!window.empty() && std::isspace(static_cast<unsigned char>(window.back()))) window.pop_back();
    std::string name = shell("xdotool getwindowname " + window);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    return name;
}

bool endsWithMark(const std::string& title) { return title.size() > 2 && title.compare(title.size() - 2, 2, " *") == 0; }

// Waits, two minutes at most, until `shown` holds; whether it came.
bool waitFor(const std::function<bool()>& shown) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!shown()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// One step of real input: sends the xdotool command (what follows "xdotool") and waits until the
// program shows what the step must change. Input waits in the program's queue however late its
// frames come, but what a step acts on (a selection, a mode, a move in progress) must be there
// before the next step is sent. Whether it came.
bool sendThenWaitFor(const std::string& xdotoolArguments, const std::function<bool()>& shown) {
    shell("xdotool " + xdotoolArguments);
    return waitFor(shown);
}

// Reads a screenshot back as an image, top row first. Empty when the header is not the one
// the program writes.
Image readScreenshot(const std::string& path) {
    Image image;
    const std::vector<unsigned char> f = readBytes(path);
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') {
        return image;
    }
    auto u32 = [&](size_t at) { return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | f[at + 3] << 24; };
    const int width = u32(18), height = u32(22);
    if (u32(10) != 54 || f.size() != 54 + static_cast<size_t>(width) * height * 4) {
        return image;
    }
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* in = f.data() + 54 + (static_cast<size_t>(height - 1 - y) * width + x) * 4;
            unsigned char* out = image.rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
    return image;
}

// True when every pixel of the column range [x0, x1) in rows [y0, y1) has the colour.
bool filled(const Image& image, int x0, int x1, int y0, int y1, Rgb colour) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!near(image.at(x, y), colour)) {
                return false;
            }
        }
    }
    return true;
}

// Text over `background` in columns [x0, x1) of rows [y0, y1): its brightest pixel (by the mean
// of the channels; antialiased text shows its colour there), and the columns holding a pixel at
// least halfway from the background to that peak, the first and the last of them (none without
// text).
struct TextProbe {
    Rgb peak;
    int columns = 0, first = -1, last = -1;
};

TextProbe probeText(const Image& image, int x0, int x1, int y0, int y1, Rgb background) {
    auto level = [](Rgb c) { return (c.r + c.g + c.b) / 3; };
    TextProbe probe;
    probe.peak = background;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (level(image.at(x, y)) > level(probe.peak)) {
                probe.peak = image.at(x, y);
            }
        }
    }
    if (level(probe.peak) < level(background) + 40) {
        return probe;  // no text
    }
    const double half = (level(background) + level(probe.peak)) / 2;
    for (int x = x0; x < x1; ++x) {
        for (int y = y0; y < y1; ++y) {
            if (level(image.at(x, y)) >= half) {
                probe.first = probe.first < 0 ? x : probe.first;
                probe.last = x;
                ++probe.columns;
                break;
            }
        }
    }
    return probe;
}

void keepOnFailure(const std::string& screenshot, const char* name) {
    if (::testing::Test::HasFailure()) {
        std::filesystem::copy_file(screenshot, artifactPath(std::string(name) + ".bmp"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

// The work area lies between the 23-pixel menu bar and the 23-pixel status bar (y 23 .. 877).
// Default bars: Tools | viewport at x 244-245, viewport | right column at x 1129-1130, viewport
// over Explorer at y 688-689, Outliner over Properties at y 347-348.
TEST(EditorProgram, ScreenshotShowsTheDefaultLayout) {
    Program program;
    const std::string shot = program.home.file("shot.bmp");
    ASSERT_EQ(program.run({"--screenshot", shot, "--frames", "3"}), 0) << program.err();
    EXPECT_NE(program.out().find("Screenshot written to " + shot + "\n"), std::string::npos) << program.out();
    EXPECT_NE(program.out().find("OpenGL "), std::string::npos);

    const std::vector<unsigned char> bytes = readBytes(shot);
    ASSERT_EQ(bytes.size(), 54u + kWidth * kHeight * 4);
    for (size_t i = 57; i < bytes.size(); i += 4) {
        ASSERT_EQ(bytes[i], 255) << "alpha at " << i;
    }
    const Image image = readScreenshot(shot);
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);

    // Menu bar on top with the menu names up to x 460, status bar at the bottom with the mode
    // and the welcome message.
    EXPECT_TRUE(filled(image, 500, 1000, 2, 20, kTitleColour));
    EXPECT_GT(brightest(image, 0, 0, 460, 20), 200) << "menu names";
    EXPECT_TRUE(near(image.at(700, 888), kTitleColour));
    // The welcome message follows the mode label, from x 113 to about 360 in 15-pixel text. It is
    // bright for its first 8 s and dimmed after that, and the third frame of a start on a busy
    // machine can come later than that: either colour will do, but nothing else (an empty bar,
    // another message colour) and no less than a line of text across the place.
    const TextProbe welcome = probeText(image, 100, 400, 877, 900, kTitleColour);
    const Rgb freshMessage{229.5, 229.5, 229.5}, dimmedMessage{140.25, 140.25, 145.35};
    EXPECT_TRUE(near(welcome.peak, freshMessage, 4) || near(welcome.peak, dimmedMessage, 4))
        << "welcome message colour " << welcome.peak.r << ", " << welcome.peak.g << ", " << welcome.peak.b;
    EXPECT_GT(welcome.columns, 100) << "welcome message";
    EXPECT_LT(welcome.first, 125) << "welcome message";
    EXPECT_GT(welcome.last, 320) << "welcome message";
    // Splitter bars, each two pixels of the cleared background.
    EXPECT_TRUE(filled(image, 244, 246, 60, 860, kClearColour));
    EXPECT_TRUE(filled(image, 1129, 1131, 60, 860, kClearColour));
    EXPECT_TRUE(filled(image, 300, 1100, 688, 690, kClearColour));
    EXPECT_TRUE(filled(image, 1150, 1420, 347, 349, kClearColour));
    EXPECT_TRUE(near(image.at(243, 400), Rgb{15, 15, 18}) || near(image.at(243, 400), kPanelColour));
    // Title bars: Tools, Viewport, Explorer and Properties each start with a dark bar holding
    // their name, above the lighter panel body.
    struct TitleBar {
        const char* name;
        int x0, x1, top;
    } titleBars[] = {
        {"Tools", 4, 200, 24}, {"Viewport", 250, 1100, 24}, {"Explorer", 250, 1100, 690}, {"Properties", 1135, 1420, 349},
    };
    for (const TitleBar& bar : titleBars) {
        SCOPED_TRACE(bar.name);
        EXPECT_TRUE(near(image.at(bar.x1 - 40, bar.top + 11), kTitleColour));
        // At the window's left edge, left of the panels' contents and section headers (the
        // viewport's image fills its window).
        if (std::string(bar.name) != "Viewport") {
            EXPECT_TRUE(near(image.at(bar.x0 - 2, bar.top + 40), kPanelColour));
        }
        EXPECT_GT(brightest(image, bar.x0, bar.top, bar.x0 + 80, bar.top + 22), 180) << "name in the title bar";
    }
    // The shared node shows a tab strip with the Outliner's tab selected (lighter) and the
    // UV Editor's behind it.
    int selectedInFirst = 0, selectedInSecond = 0;
    for (int y = 28; y < 46; ++y) {  // above the line under the tab bar
        for (int x = 1135; x < 1200; ++x) {
            selectedInFirst += near(image.at(x, y), kSelectedTabColour) ? 1 : 0;
        }
        for (int x = 1260; x < 1320; ++x) {
            selectedInSecond += near(image.at(x, y), kSelectedTabColour) ? 1 : 0;
        }
    }
    // (A few antialiased letter pixels of the back tab may share the colour.)
    EXPECT_GT(selectedInFirst, 400);
    EXPECT_LT(selectedInSecond, 40);
    EXPECT_TRUE(near(image.at(1300, 200), kPanelColour)) << "Outliner body under the tabs";
    keepOnFailure(shot, "ScreenshotShowsTheDefaultLayout");
}

TEST(EditorProgram, AFailedScreenshotStillEndsWithCodeZero) {
    Program program;
    const std::string shot = program.home.file("missing-folder/shot.bmp");
    EXPECT_EQ(program.run({"--screenshot", shot, "--frames", "1"}), 0);
    EXPECT_NE(program.err().find("Screenshot failed: Cannot open file for writing: " + shot), std::string::npos)
        << program.err();
}

TEST(EditorProgram, StartFailuresPrintTheReasonAndEndWithCodeOne) {
    struct Case {
        const char* name;
        std::vector<std::string> set, unset;
        const char* message;
    };
    const Case cases[] = {
        {"no display", {"DISPLAY=:93"}, {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER"}, "KIVO 3D Studio: SDL_Init failed: "},
        {"no OpenGL window", {"SDL_VIDEO_DRIVER=dummy"}, {"DISPLAY", "WAYLAND_DISPLAY"},
         "KIVO 3D Studio: Could not create the window: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program program;
        EXPECT_EQ(program.run({}, c.set, c.unset), 1);
        EXPECT_EQ(program.err().rfind(c.message, 0), 0u) << program.err();
    }
}

// Mesa told to offer only OpenGL 3.0 refuses the 3.3 core context. The message box then
// waits on the display until a key dismisses it.
TEST(EditorProgram, OpenGlContextFailureExplainsTheRequirementInAMessageBox) {
    Program program;
    program.start({}, {"MESA_GL_VERSION_OVERRIDE=3.0"});
    std::string box;
    for (int i = 0; i < 200 && box.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The main window was never shown: the box is the other window with the product's name.
        box = shell("xwininfo -root -tree | grep '\"KIVO 3D Studio\"' | grep -v '1440x900' | awk '{print $1}' | head -1");
    }
    ASSERT_FALSE(box.empty()) << "no message box appeared; stderr: " << program.err();
    box.pop_back();
    shell("xdotool windowfocus --sync " + box + " key Return");
    EXPECT_EQ(program.wait(30), 1);
    const std::string err = program.err();
    EXPECT_EQ(err.rfind("KIVO 3D Studio: Could not create an OpenGL 3.3 context: ", 0), 0u) << err;
    const std::string requirement = "\nKIVO 3D Studio requires a GPU driver supporting OpenGL 3.3 or newer.\n";
    ASSERT_GE(err.size(), requirement.size());
    EXPECT_EQ(err.substr(err.size() - requirement.size()), requirement);
}

float firstRatio(const std::string& layout) {
    const size_t at = layout.find("Ratios=");
    return at == std::string::npos ? -1.0f : std::strtof(layout.c_str() + at + 7, nullptr);
}

// Real X input: drag the Tools splitter 100 pixels to the right, quit, and start again.
TEST(EditorProgram, DraggedSplitterIsThereAfterARestart) {
    Program program;
    program.start({});
    int x = -1, y = -1;
    const std::string window = findWindow("^KIVO 3D Studio - Untitled$", &x, &y);
    ASSERT_FALSE(window.empty()) << program.err();
    ASSERT_GE(x, 0);
    dismissSplash(window);
    char command[512];
    std::snprintf(command, sizeof(command),
                  "mousemove %d %d sleep 0.3 mousedown 1 sleep 0.3 mousemove %d %d sleep 0.3 "
                  "mousemove %d %d sleep 0.3 mousemove %d %d sleep 0.5 mouseup 1 sleep 0.3 mousemove %d %d",
                  x + 245, y + 400, x + 270, y + 400, x + 310, y + 400, x + 345, y + 400, x + 700, y + 300);
    // The layout file is written a few seconds of interface time after the arrangement changed.
    // Only then may the quit come: SDL could put it ahead of input still on its way.
    const float moved = 345.0f / kWidth;
    EXPECT_TRUE(sendThenWaitFor(command, [&] {
        return std::fabs(firstRatio(readText(program.layoutFile())) - moved) <= 2.0f / kWidth;
    })) << readText(program.layoutFile());
    // SDL turns SIGTERM into a quit request, the same path as closing the window.
    kill(program.pid, SIGTERM);
    ASSERT_EQ(program.wait(120), 0) << program.err();
    EXPECT_NEAR(firstRatio(readText(program.layoutFile())), 345.0f / kWidth, 2.0f / kWidth)
        << readText(program.layoutFile());

    const std::string shot = program.home.file("after.bmp");
    ASSERT_EQ(program.run({"--screenshot", shot, "--frames", "3"}), 0) << program.err();
    const Image image = readScreenshot(shot);
    EXPECT_TRUE(filled(image, 344, 346, 60, 860, kClearColour)) << "the bar is where it was left";
    EXPECT_TRUE(near(image.at(245, 400), kPanelColour));
    keepOnFailure(shot, "DraggedSplitterIsThereAfterARestart");
}

TEST(EditorProgram, SceneOnTheCommandLineOpensWithItsProject) {
    // The path is handled like a dropped scene file: its project opens and the scene becomes the
    // active one, which the manifest on disk then says.
    Program program;
    const std::string root = program.home.file("Game");
    std::string second;
    {
        Project project;
        ASSERT_TRUE(project.create(root, nullptr));
        ASSERT_TRUE(project.addScene("Second", &second, nullptr));
        EditorDocument scene;
        ASSERT_TRUE(scene.saveSceneAs(root + "/Scenes/Main.kivo", nullptr));
        ASSERT_TRUE(scene.saveSceneAs(second, nullptr));
        ASSERT_TRUE(project.setActiveScene(root + "/Scenes/Main.kivo", nullptr));
    }
    ASSERT_EQ(program.run({"--screenshot", program.home.file("shot.bmp"), "--frames", "2", second}), 0)
        << program.err();
    Project reopened;
    ASSERT_TRUE(reopened.open(root, nullptr));
    EXPECT_EQ(reopened.activeScene, "Scenes/Second.kivo");
}

// The program started on a fresh default scene saved as `name`.kivo in its home, its window
// found (the scene's name reaches the title after the first frame: the layout is built by then)
// and its splash dismissed.
struct SceneSession {
    std::string path, before, window;
    int x = -1, y = -1;
};
void startOnDefaultScene(Program& program, const std::string& name, SceneSession* session) {
    session->path = program.home.file(name + ".kivo");
    {
        EditorDocument scene;
        ASSERT_TRUE(scene.saveSceneAs(session->path, nullptr));
    }
    session->before = readText(session->path);
    program.start({session->path});
    session->window = findWindow("^KIVO 3D Studio - " + name, &session->x, &session->y);
    ASSERT_FALSE(session->window.empty()) << program.err();
    ASSERT_GE(session->x, 0);
    dismissSplash(session->window);
}

// Input waits in the program's queue until it gets to it: waits (two minutes at most) for the
// file to be written anew; whether it was.
bool waitForSave(const SceneSession& session) {
    return waitFor([&] { return readText(session.path) != session.before; });
}

// Once the scene is saved, the program is asked to quit, must end with code 0, and the saved
// scene is read back.
void quitAfterTheSave(Program& program, const SceneSession& session, SceneFileData* saved) {
    waitForSave(session);
    kill(program.pid, SIGTERM);
    ASSERT_EQ(program.wait(120), 0) << program.err();
    std::string error;
    ASSERT_TRUE(loadSceneFile(session.path, saved, &error, nullptr)) << error;
}

// Real X input in the viewport: a rectangle dragged over the middle of the image selects the
// default scene's objects there, Delete removes them and Ctrl+S writes the scene.
TEST(EditorProgram, RectangleSelectionInTheViewportThenDeleteAndSave) {
    Program program;
    SceneSession s;
    ASSERT_NO_FATAL_FAILURE(startOnDefaultScene(program, "Boxes", &s));
    // The default layout puts the image at x 246 ... 1129, y 46 ... 688: from its lower left
    // corner to below the toolbar, left of the axis gizmo. Ctrl is held for a while around S: sent
    // as one chord, a busy program now and then saw a bare S (the Scale key) and never saved.
    char command[512];
    std::snprintf(command, sizeof(command),
                  "mousemove %d %d sleep 0.3 mousedown 1 sleep 0.2 mousemove %d %d sleep 0.2 "
                  "mousemove %d %d sleep 0.2 mousemove %d %d sleep 0.4 mouseup 1 sleep 0.4 key Delete",
                  s.x + 262, s.y + 672, s.x + 400, s.y + 500, s.x + 700, s.y + 300, s.x + 1010, s.y + 110);
    ASSERT_TRUE(sendThenWaitFor(command, [&] { return endsWithMark(windowName(s.window)); }))
        << "nothing was deleted: " << windowName(s.window);
    shell("xdotool keydown ctrl sleep 0.3 key s sleep 0.3 keyup ctrl");
    SceneFileData saved;
    ASSERT_NO_FATAL_FAILURE(quitAfterTheSave(program, s, &saved));
    EditorDocument fresh;
    EXPECT_LT(saved.scene.objects.size(), fresh.state.scene.objects.size());
    for (const auto& object : saved.scene.objects) {
        EXPECT_NE(object->name, "Cube") << "the cube in the middle of the view was selected and deleted";
    }
}

// A quick move-and-click onto a toolbar button: xdotool sends the motion and the press before
// the program's next frame, so both reach its queue together. The press is the button's: "Perspective"
// turns the view orthographic, which the saved scene keeps with its camera.
TEST(EditorProgram, QuickClickOnAToolbarButtonPressesIt) {
    Program program;
    SceneSession s;
    ASSERT_NO_FATAL_FAILURE(startOnDefaultScene(program, "Quick", &s));
    // The pointer rests on the empty canvas (lower left of the image at x 246 ... 1129, y 46 ...
    // 688), then jumps onto "Perspective", the last button of the toolbar's row, flush right
    // 8 points inside the image, and clicks at once.
    char command[512];
    std::snprintf(command, sizeof(command),
                  "xdotool mousemove %d %d sleep 0.5 mousemove %d %d click 1 sleep 0.4 "
                  "keydown ctrl sleep 0.3 key s sleep 0.3 keyup ctrl sleep 0.6",
                  s.x + 300, s.y + 640, s.x + 1090, s.y + 64);
    shell(command);
    SceneFileData saved;
    ASSERT_NO_FATAL_FAILURE(quitAfterTheSave(program, s, &saved));
    EXPECT_TRUE(saved.camera.orthographic) << "the press did not reach the Perspective button";
}

// A frame that comes late finds all the input since the one before waiting, and the pointer
// already where it stopped. Each click and key must still act where the pointer was when it came.
// The program is stopped (a frame that takes as long as needed) while the pointer clicks the cube
// in the middle of the default view, Delete (a key of the viewport) is pressed there, and the
// pointer goes on to rest over the status bar; then it goes on.
TEST(EditorProgram, InputOfALateFrameActsWhereThePointerWasAtEachEvent) {
    Program program;
    SceneSession s;
    ASSERT_NO_FATAL_FAILURE(startOnDefaultScene(program, "Late", &s));
    const int restX = s.x + 700, restY = s.y + 889;
    char command[256];
    std::snprintf(command, sizeof(command), "xdotool mousemove %d %d click 1 key Delete mousemove %d %d", s.x + 690,
                  s.y + 380, restX, restY);
    kill(program.pid, SIGSTOP);
    shell(command);
    // The X server has sent the program every event once the pointer is seen at rest.
    const std::string rest = "x:" + std::to_string(restX) + " y:" + std::to_string(restY) + " ";
    const bool sent = waitFor([&] { return shell("xdotool getmouselocation").rfind(rest, 0) == 0; });
    kill(program.pid, SIGCONT);
    ASSERT_TRUE(sent) << shell("xdotool getmouselocation");
    ASSERT_TRUE(waitFor([&] { return endsWithMark(windowName(s.window)); }))
        << "nothing was deleted: " << windowName(s.window);
    shell("xdotool keydown ctrl sleep 0.3 key s sleep 0.3 keyup ctrl");
    SceneFileData saved;
    ASSERT_NO_FATAL_FAILURE(quitAfterTheSave(program, s, &saved));
    EditorDocument fresh;
    EXPECT_EQ(saved.scene.objects.size() + 1, fresh.state.scene.objects.size());
    for (const auto& object : saved.scene.objects) {
        EXPECT_NE(object->name, "Cube") << "the click selected the cube and Delete removed it";
    }
}

// A save in the middle of a UV move that is then cancelled: the file holds the moved UVs, the
// editor shows them back where they were, and the title must say that the two differ.
TEST(EditorProgram, SaveDuringAUvMoveThenCancelLeavesTheTitleMarked) {
    Program program;
    SceneSession s;
    ASSERT_NO_FATAL_FAILURE(startOnDefaultScene(program, "Layout", &s));
    auto marked = [&] { return endsWithMark(windowName(s.window)); };
    // The cube stands in the middle of the default view: click it, Tab into Edit Mode, show the
    // UV Editor's tab (beside the Outliner's, top right), and over its canvas select every UV
    // (A) and move them (G and the pointer). Nothing of that shows outside the window until the
    // UVs move, which marks the title.
    char command[768];
    std::snprintf(command, sizeof(command),
                  "mousemove %d %d sleep 0.3 click 1 sleep 0.3 key Tab sleep 0.3 "
                  "mousemove %d %d sleep 0.3 click 1 sleep 0.4 mousemove %d %d sleep 0.3 key a sleep 0.3 "
                  "key g sleep 0.2 mousemove %d %d sleep 0.2 mousemove %d %d",
                  s.x + 690, s.y + 380, s.x + 1280, s.y + 37, s.x + 1285, s.y + 268, s.x + 1300, s.y + 260,
                  s.x + 1320, s.y + 250);
    ASSERT_TRUE(sendThenWaitFor(command, marked)) << "the UVs did not move: " << windowName(s.window);
    // Ctrl is held for a while around S (a chord sent in one go is another test's subject).
    ASSERT_TRUE(sendThenWaitFor("keydown ctrl sleep 0.3 key s sleep 0.3 keyup ctrl",
                                [&] { return readText(s.path) != s.before && !marked(); }))
        << "Ctrl+S did not save during the move: " << windowName(s.window);
    EXPECT_TRUE(sendThenWaitFor("key Escape", marked)) << "the cancel left the title unmarked";
    EXPECT_EQ(windowName(s.window), "KIVO 3D Studio - Layout.kivo *");
    // (Quitting now asks about the unsaved changes; the program ends with the test.)
    // The file holds the moved UVs: the cube's differ from a fresh cube's.
    SceneFileData saved;
    std::string error;
    ASSERT_TRUE(loadSceneFile(s.path, &saved, &error, nullptr)) << error;
    EditorDocument fresh;
    const SceneObject* cube = saved.scene.findObject(2);
    ASSERT_NE(cube, nullptr);
    EXPECT_FALSE(sameMesh(*cube->mesh, *fresh.state.scene.findObject(2)->mesh)) << "the move did not reach the file";
}

// The file's inode: the atomic writer renames a new file over the old, so every save changes it.
ino_t inodeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Processes that keep the processor busy while they live, so the editor's frames run late and
// a burst of key events lands in one frame.
struct BusyLoops {
    std::vector<pid_t> pids;
    explicit BusyLoops(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
                _exit(127);
            }
            pids.push_back(pid);
        }
    }
    ~BusyLoops() {
        for (const pid_t pid : pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Real X input, as remote-desktop clients and macro tools send it: Ctrl goes down just before S,
// or is held and let go the moment S goes down, and comes up before S does. Every chord must
// save the scene; one that arrived as a bare S would pick the Scale tool and save nothing.
TEST(EditorProgram, CtrlSChordsSentInABurstSaveEveryTime) {
    Program program;
    const std::string path = program.home.file("Chords.kivo");
    {
        EditorDocument scene;
        ASSERT_TRUE(scene.saveSceneAs(path, nullptr));
    }
    program.start({path});
    int x = -1, y = -1;
    const std::string window = findWindow("^KIVO 3D Studio", &x, &y);
    ASSERT_FALSE(window.empty()) << program.err();
    shell("xdotool windowfocus --sync " + window);
    // Over the viewport, where a bare S would reach the Scale tool.
    shell("xdotool mousemove " + std::to_string(x + 700) + " " + std::to_string(y + 400));
    const char* const chords[] = {
        "xdotool key ctrl+s",
        "xdotool keydown ctrl; sleep 0.001; xdotool key s; xdotool keyup ctrl",
        "xdotool keydown --delay 0 ctrl sleep 0.1 keydown --delay 0 s keyup --delay 0 ctrl keyup s",
    };
    const BusyLoops load(4);
    for (int round = 0; round < 8; ++round) {
        for (const char* chord : chords) {
            SCOPED_TRACE(std::string(chord) + ", round " + std::to_string(round));
            const ino_t before = inodeOf(path);
            shell(chord);
            ASSERT_TRUE(waitFor([&] { return inodeOf(path) != before; })) << "the chord did not save the scene";
        }
    }
    kill(program.pid, SIGTERM);
    EXPECT_EQ(program.wait(120), 0) << program.err();
}

}  // namespace
}  // namespace kivo::test

namespace kivo::test {
namespace {

std::string embeddedIcon() {
    size_t count = 0;
    const EmbeddedFile* files = embeddedImageFiles(&count);
    for (size_t i = 0; i < count; ++i) {
        if (std::string(files[i].name) == "icon_256.png") {
            return std::string(reinterpret_cast<const char*>(files[i].data), files[i].size);
        }
    }
    return {};
}

// Every start registers the program as the handler of scene files, with its icon.
TEST(EditorProgram, StartRegistersTheSceneFileType) {
    Program program;
    const std::string shot = program.home.file("shot.bmp");
    ASSERT_EQ(program.run({"--screenshot", shot, "--frames", "1"}), 0) << program.err();
    const std::string data = program.home.path + "/data";
    const std::string entry = readText(data + "/applications/kivo3dstudio.desktop");
    EXPECT_NE(entry.find(std::string("\nExec=") + KIVO_EDITOR_PROGRAM + " %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=kivo3dstudio\n"), std::string::npos) << entry;
    const std::string package = readText(data + "/mime/packages/kivo3dstudio.xml");
    EXPECT_NE(package.find("<glob pattern=\"*.kivo\"/>"), std::string::npos) << package;
    EXPECT_TRUE(fileExists(data + "/mime/mime.cache"));
    const std::string list = readText(program.home.path + "/config/mimeapps.list");
    EXPECT_NE(list.find("[Default Applications]\napplication/x-kivo-project=kivo3dstudio.desktop;\n"), std::string::npos)
        << list;
    EXPECT_NE(list.find("[Added Associations]\napplication/x-kivo-project=kivo3dstudio.desktop;\n"), std::string::npos)
        << list;
    const std::string icon = embeddedIcon();
    ASSERT_FALSE(icon.empty());
    EXPECT_TRUE(readText(data + "/icons/hicolor/256x256/apps/kivo3dstudio.png") == icon);
    const std::string usualOut = program.out();
    const std::string usualErr = program.err();

    // A home that is a plain file: nothing can be registered, and the program says nothing of it.
    Program homeless;
    const std::string home = homeless.home.file("home");
    writeText(home, "not a folder");
    const std::string shot2 = homeless.home.file("shot.bmp");
    ASSERT_EQ(homeless.run({"--screenshot", shot2, "--frames", "1"}, {"HOME=" + home},
                           {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}),
              0)
        << homeless.err();
    EXPECT_EQ(readText(home), "not a folder");
    EXPECT_EQ(homeless.err(), usualErr);
    std::string out = homeless.out();
    const size_t at = out.find(shot2);
    if (at != std::string::npos) {
        out.replace(at, shot2.size(), shot);  // the screenshot line names its own file
    }
    EXPECT_EQ(out, usualOut);
}

}  // namespace
}  // namespace kivo::test
