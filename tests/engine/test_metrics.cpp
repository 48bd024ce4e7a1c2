// The four measurements and the quality score: worked figures, the exact
// grey and edge arithmetic, and the 2-decimal rounding.
#include <gtest/gtest.h>

#include "analysis/metrics.h"
#include "image_fixtures.h"

using namespace velmora;
using analysis::Image;
using analysis::ImageMetrics;

namespace {

ImageMetrics metrics_of(int w, int h, test_support::Rgb colour) {
    return analysis::image_metrics(test_support::solid_image(w, h, colour));
}

void expect_metrics(const ImageMetrics& m, double brightness, double contrast, double saturation,
                    double blur) {
    EXPECT_DOUBLE_EQ(m.brightness, brightness);
    EXPECT_DOUBLE_EQ(m.contrast, contrast);
    EXPECT_DOUBLE_EQ(m.saturation, saturation);
    EXPECT_DOUBLE_EQ(m.blur_score, blur);
}

}  // namespace

TEST(Metrics, UniformPictures) {
    // The unfiltered border keeps v while the inner edge pixels are 0.
    expect_metrics(metrics_of(800, 600, {128, 128, 128}), 128, 0, 0, 147.64);  // sample 512 × 384
    expect_metrics(metrics_of(300, 300, {128, 128, 128}), 128, 0, 0, 126.75);  // sample 512 × 512
    expect_metrics(metrics_of(400, 300, {255, 255, 255}), 255, 0, 0, 585.97);
    expect_metrics(metrics_of(64, 48, {0, 0, 0}), 0, 0, 0, 0);
    // Solid red: full saturation; grey (255·19595 + 32768) >> 16 = 76.
    expect_metrics(metrics_of(40, 30, {255, 0, 0}), 76, 0, 255, 52.05);
    // The fixed-point grey rounds (10, 110, 210) to 92 where 0.299R + 0.587G + 0.114B = 91.4999…;
    // S = trunc(150 / 200 × 255) = 191 for (200, 100, 50).
    EXPECT_DOUBLE_EQ(metrics_of(40, 30, {10, 110, 210}).brightness, 92);
    EXPECT_DOUBLE_EQ(metrics_of(40, 30, {200, 100, 50}).saturation, 191);
}

TEST(Metrics, EdgeFilterOnAHandMadeSample) {
    // 3 × 3 grey samples: only the centre is filtered, the border is copied.
    Image bright = test_support::solid_image(3, 3, {0, 0, 0});
    test_support::fill_rect(bright, 1, 1, 2, 2, {100, 100, 100});
    // Edge values eight 0s and clamp(800) = 255: (255² − 255²/9) / 9 = 6422.22.
    EXPECT_DOUBLE_EQ(analysis::sample_metrics(bright).blur_score, 6422.22);
    // A dark centre gives a negative response, clamped to 0; the border of
    // eight 100s remains: (8·100² − 800²/9) / 9 = 987.65.
    Image dark = test_support::solid_image(3, 3, {100, 100, 100});
    test_support::fill_rect(dark, 1, 1, 2, 2, {0, 0, 0});
    const ImageMetrics m = analysis::sample_metrics(dark);
    EXPECT_DOUBLE_EQ(m.blur_score, 987.65);
    EXPECT_DOUBLE_EQ(m.brightness, 88.89);  // 800 / 9
    EXPECT_DOUBLE_EQ(m.contrast, 31.43);    // √987.654…
    // Too narrow for the 3 × 3 filter: every pixel is border.
    Image strip(2, 5, 3);
    strip.data = {0,   0,   0,   255, 255, 255, 0,   0,   0,   255, 255, 255, 0,   0,   0,
                  255, 255, 255, 0,   0,   0,   255, 255, 255, 0,   0,   0,   255, 255, 255};
    EXPECT_DOUBLE_EQ(analysis::sample_metrics(strip).blur_score, 16256.25);
}

TEST(Metrics, QualityScore) {
    struct Case {
        int w, h;
        ImageMetrics m;
        double score;
    };
    const Case cases[] = {
        {4000, 3000, {120, 50, 60, 400}, 190.43},  // 107.89 + 36 + 37.5 + 10.8 − 1.76
        {4000, 3000, {0, 0, 0, 0}, 7.84},          // 36 − 28.16
        {100, 100, {0, 0, 0, 0}, 1},               // floor
        {6000, 5000, {128, 70, 90, 1e6}, 260.7},   // every term at its cap, no penalty
        {1000, 1000, {127, 0, 0, 0}, 2.78},        // 3 − 0.22
        {1000, 1000, {129, 0, 0, 0}, 2.78},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(analysis::quality_score(c.w, c.h, c.m), c.score) << c.score;
}

TEST(Metrics, RoundingToTwoDecimals) {
    struct Case {
        double in, out;
    };
    // 2.675 and 1.005 are stored just below the half; 0.125 and 0.375 are exact
    // halves and go to the even digit.
    const Case cases[] = {{2.675, 2.67},      {1.005, 1.0},      {0.125, 0.12},        {0.375, 0.38},
                          {147.6415, 147.64}, {585.966, 585.97}, {7.8400000001, 7.84}, {0, 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(analysis::round2(c.in), c.out) << c.in;
}
