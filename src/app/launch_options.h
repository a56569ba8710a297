// What the command line asks of a run: a file to open, and the screenshot mode that writes
// one drawn frame to a BMP file and ends the program.
#pragma once

#include <cstdint>
#include <string>

namespace kivo {

struct LaunchOptions {
    std::string projectPath;     // the last positional argument, opened like a dropped file
    std::string screenshotPath;  // non-empty selects screenshot mode
    int32_t frames = 30;         // drawn frame (from 1) written in screenshot mode; 1 … INT32_MAX
};

// "--screenshot PATH" takes PATH unchanged (even one starting with '-'); "--frames N" takes N
// (anything below 2, or no number, gives 1; numbers past the int32 range give INT32_MAX);
// other arguments that are empty or start with '-' are ignored; anything else is the path.
LaunchOptions parseLaunchOptions(int argc, const char* const* argv);

}  // namespace kivo
