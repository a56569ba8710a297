/*
 * Checks that the embedded image table holds exactly three RGBA PNGs in a fixed order, each at its
 * own width and height, and that the fourth web file carries the same bytes as the wordmark.
 */
#include "editor/brand_images.h"

#include <gtest/gtest.h>

#include "support/embedded_file_checks.h"
#include "web/embedded_files.h"

namespace kivo {
namespace {

using test::expectRgbaPng;
using test::rowText;

TEST(BrandImages, IconWordmarkAndLogoAtTheirSizes) {
    size_t count = 0;
    // The count comes back through the out-parameter; the ASSERT below stops the test before any
    // row is indexed if there are not exactly three.
    const EmbeddedFile* rows = embeddedImageFiles(&count);
    ASSERT_EQ(count, 3u);
    EXPECT_STREQ(rows[0].name, "icon_256.png");
    EXPECT_STREQ(rows[1].name, "wordmark.png");
    EXPECT_STREQ(rows[2].name, "logo_with_text.png");
    expectRgbaPng(rows[0], 256, 256);
    expectRgbaPng(rows[1], 512, 152);
    expectRgbaPng(rows[2], 441, 512);

    size_t webCount = 0;
    const EmbeddedFile* web = embeddedWebFiles(&webCount);
    EXPECT_EQ(rowText(web[3]), rowText(rows[1]));  // the page shows the editor's wordmark
}

}  // namespace
}  // namespace kivo
