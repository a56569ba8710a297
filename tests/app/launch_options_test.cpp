#include "app/launch_options.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace kivo {
namespace {

LaunchOptions parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "kivo");
    return parseLaunchOptions(static_cast<int>(arguments.size()), arguments.data());
}

TEST(LaunchOptions, NoArgumentsGiveTheDefaults) {
    const LaunchOptions o = parse({});
    EXPECT_EQ(o.projectPath, "");
    EXPECT_EQ(o.screenshotPath, "");
    EXPECT_EQ(o.frames, 30);
}

TEST(LaunchOptions, FrameNumbers) {
    const int32_t most = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* text;
        int32_t frames;
    };
    const Case cases[] = {
        {"5", 5}, {"0", 1}, {"1", 1}, {"-7", 1}, {"many", 1}, {"", 1}, {"12abc", 12}, {" 3", 3},
        // Past the int32 range the frame could never be reached: the largest number stands in.
        {"2147483647", most}, {"2147483648", most}, {"99999999999999999999999", most},
        {"-99999999999999999999999", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse({"--screenshot", "out.bmp", "--frames", c.text}).frames, c.frames) << '"' << c.text << '"';
    }
}

TEST(LaunchOptions, PathsAndFlags) {
    EXPECT_EQ(parse({"--screenshot", "-odd.bmp"}).screenshotPath, "-odd.bmp");
    // A flag with nothing after it is ignored.
    const LaunchOptions last = parse({"scene.kivo", "--screenshot"});
    EXPECT_EQ(last.screenshotPath, "");
    EXPECT_EQ(last.projectPath, "scene.kivo");
    EXPECT_EQ(parse({"--frames"}).frames, 30);
    // The later of two positional paths wins; empty and dashed arguments are skipped.
    const LaunchOptions two = parse({"a.kivo", "", "-v", "--unknown", "b.kivo"});
    EXPECT_EQ(two.projectPath, "b.kivo");
    // The argument after a flag is the flag's, never a path.
    const LaunchOptions mixed = parse({"--frames", "3", "--screenshot", "shot.bmp", "level.kivo"});
    EXPECT_EQ(mixed.frames, 3);
    EXPECT_EQ(mixed.screenshotPath, "shot.bmp");
    EXPECT_EQ(mixed.projectPath, "level.kivo");
    // Flags are exact and case-sensitive.
    EXPECT_EQ(parse({"--Screenshot", "x.bmp"}).projectPath, "x.bmp");
}

}  // namespace
}  // namespace kivo
