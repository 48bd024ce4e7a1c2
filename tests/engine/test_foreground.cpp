// The foreground crop, the difference hash and the hash distance.
#include <gtest/gtest.h>

#include <stdexcept>

#include "analysis/foreground.h"
#include "analysis/resample.h"
#include "image_fixtures.h"

using namespace velmora;
using analysis::Image;

namespace {

constexpr test_support::Rgb WHITE{255, 255, 255}, BLACK{0, 0, 0};

}  // namespace

TEST(Foreground, CropBoxAndMargin) {
    struct Case {
        const char* what;
        int width, height;   // a white picture
        int x0, y0, x1, y1;  // with this rectangle filled
        test_support::Rgb colour;
        int crop_width, crop_height;
    };
    const Case cases[] = {
        // Box column 0, row 0; margin 384 / 40 = 9.
        {"one corner pixel", 512, 384, 0, 0, 1, 1, BLACK, 10, 10},
        {"subject on white", 512, 384, 100, 50, 200, 150, {90, 60, 30}, 118, 118},
        {"clamped at the edges, margin 12", 512, 512, 480, 500, 512, 512, BLACK, 44, 24},
        {"all white", 800, 600, 0, 0, 0, 0, WHITE, 512, 384},
        {"difference grey 12 is background", 800, 600, 0, 0, 800, 600, {243, 243, 243}, 512, 384},
        {"difference grey 13 is foreground", 800, 600, 0, 0, 800, 600, {242, 242, 242}, 512, 384},
        {"all black", 800, 600, 0, 0, 800, 600, BLACK, 512, 384},
    };
    for (const auto& c : cases) {
        Image picture = test_support::solid_image(c.width, c.height, WHITE);
        test_support::fill_rect(picture, c.x0, c.y0, c.x1, c.y1, c.colour);
        const Image crop = analysis::crop_foreground(picture);
        EXPECT_EQ(crop.width, c.crop_width) << c.what;
        EXPECT_EQ(crop.height, c.crop_height) << c.what;
    }
    // The crop is cut from the sample, not from the full-size image.
    Image big = test_support::solid_image(2048, 1536, WHITE);
    test_support::fill_rect(big, 400, 200, 800, 600, BLACK);
    const Image crop = analysis::crop_foreground(big);
    EXPECT_LE(crop.width, 124);
    EXPECT_LE(crop.height, 124);
}

TEST(Foreground, DifferenceHash) {
    EXPECT_EQ(analysis::dhash(test_support::solid_image(300, 200, {90, 140, 30})), "0000000000000000");

    // Every row darker from left to right.
    Image darkening(90, 40, 3);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 90; ++x)
            for (int c = 0; c < 3; ++c) darkening.row(y)[x * 3 + c] = static_cast<std::uint8_t>(250 - 2 * x);
    EXPECT_EQ(analysis::dhash(darkening), "ffffffffffffffff");

    // Bit layout on a 9 × 8 grey picture (no resampling): row 0, column 0 is
    // the most significant bit, row 7, column 7 the least.
    Image first(9, 8, 1), last(9, 8, 1);
    first.data[0] = 1;
    last.data[7 * 9 + 7] = 1;
    EXPECT_EQ(analysis::dhash(first), "8000000000000000");
    EXPECT_EQ(analysis::dhash(last), "0000000000000001");
}

TEST(Foreground, HammingDistance) {
    EXPECT_EQ(analysis::hamming_hex("ffffffffffffffff", "ffffffffffffffff"), 0);
    EXPECT_EQ(analysis::hamming_hex("", "ffffffffffffffff"), 64);
    EXPECT_EQ(analysis::hamming_hex("", ""), 0);
    EXPECT_EQ(analysis::hamming_hex("000F", "f"), 0);  // compared as numbers, either case
    EXPECT_EQ(analysis::hamming_hex("8000000000000001", "0000000000000003"), 2);
    EXPECT_THROW(analysis::hamming_hex("12g4", "0"), std::invalid_argument);
}
