// The display decode: bounded size, EXIF orientation, full resolution, and
// the RAW path without an embedded preview.
#include <gtest/gtest.h>

#include "analysis/errors.h"
#include "analysis/preview.h"
#include "image_fixtures.h"

using namespace velmora;
using namespace velmora::test_support;

TEST(Preview, SizeAndOrientation) {
    TempDir dir("velmora-preview-");
    write_image(dir / "wide.jpg", pattern_image(1200, 800), Format::jpeg);
    write_image(dir / "turned.jpg", pattern_image(1200, 800), Format::jpeg, {.orientation = 6});
    write_image(dir / "small.png", pattern_image(300, 200), Format::png);
    struct Case {
        const char* file;
        int max_side;
        int width, height;
    } cases[] = {
        {"wide.jpg", 600, 600, 400},  {"wide.jpg", 0, 1200, 800},   {"turned.jpg", 600, 400, 600},
        {"turned.jpg", 0, 800, 1200}, {"small.png", 600, 300, 200},  // never enlarged
    };
    for (const Case& c : cases) {
        const analysis::Image image = analysis::decode_preview(dir / c.file, c.max_side);
        EXPECT_EQ(image.channels, 3) << c.file;
        EXPECT_EQ(image.width, c.width) << c.file << " " << c.max_side;
        EXPECT_EQ(image.height, c.height) << c.file << " " << c.max_side;
    }
}

TEST(Preview, RawWithoutEmbeddedPreviewIsDevelopedAndBadFilesThrow) {
    TempDir dir("velmora-preview-raw-");
    write_dng(dir / "shot.dng", 64, 48, 4000, 8000, 3000);
    const analysis::Image image = analysis::decode_preview(dir / "shot.dng", 32);
    EXPECT_EQ(std::max(image.width, image.height), 32);
    // Fitted to a screen it is developed at half size when that covers it;
    // at 100 % whole, and never from the camera's small preview.
    write_dng(dir / "camera.dng", 1200, 800, 4000, 8000, 3000, 64);
    const analysis::Image fitted = analysis::decode_preview(dir / "camera.dng", 500);
    EXPECT_EQ(std::pair(fitted.width, fitted.height), std::pair(500, 333));
    const analysis::Image whole = analysis::decode_preview(dir / "camera.dng", 0);
    EXPECT_EQ(std::pair(whole.width, whole.height), std::pair(1200, 800));
    write_bytes(dir / "broken.jpg", "not a picture");
    EXPECT_THROW(analysis::decode_preview(dir / "broken.jpg", 600), analysis::UnidentifiedImageError);
}
