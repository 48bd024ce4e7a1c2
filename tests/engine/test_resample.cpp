// fit_inside sizes and the resampler's exact arithmetic, checked against a
// plain one-pixel-at-a-time evaluation of the same formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/errors.h"
#include "analysis/resample.h"
#include "image_fixtures.h"

using namespace velmora;
using analysis::Image;

namespace {

// Weights of output i of an n → m axis, straight from the definition.
std::vector<std::pair<int, int>> reference_weights(int n, int m, int i) {
    const double scale = static_cast<double>(n) / m;
    const double fs = std::max(scale, 1.0);
    const double support = 3 * fs;
    const double center = (i + 0.5) * scale;
    const int lo = std::max(0, static_cast<int>(center - support + 0.5));
    const int hi = std::min(n, static_cast<int>(center + support + 0.5));
    auto sinc = [](double x) {
        return x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    };
    std::vector<double> w;
    double sum = 0;
    for (int j = lo; j < hi; ++j) {
        const double x = (j - center + 0.5) / fs;
        w.push_back(-3 <= x && x < 3 ? sinc(x) * sinc(x / 3) : 0.0);
        sum += w.back();
    }
    std::vector<std::pair<int, int>> taps;
    for (int j = lo; j < hi; ++j) {
        double v = w[j - lo];
        if (sum != 0) v /= sum;
        taps.emplace_back(j, static_cast<int>(v >= 0 ? v * (1 << 22) + 0.5 : v * (1 << 22) - 0.5));
    }
    return taps;
}

int apply(const std::vector<std::pair<int, int>>& taps, auto sample) {
    std::int32_t acc = 1 << 21;
    for (auto [j, k] : taps) acc += sample(j) * k;
    return std::clamp(acc >> 22, 0, 255);
}

// Width pass then height pass, each skipped when its size is unchanged.
Image reference_resize(const Image& in, int w, int h) {
    Image mid = in;
    if (w != in.width) {
        mid = Image(w, in.height, in.channels);
        for (int x = 0; x < w; ++x) {
            const auto taps = reference_weights(in.width, w, x);
            for (int y = 0; y < in.height; ++y)
                for (int c = 0; c < in.channels; ++c)
                    mid.row(y)[x * in.channels + c] = static_cast<std::uint8_t>(
                        apply(taps, [&](int j) { return int{in.row(y)[j * in.channels + c]}; }));
        }
    }
    if (h == in.height) return mid;
    Image out(w, h, in.channels);
    for (int y = 0; y < h; ++y) {
        const auto taps = reference_weights(in.height, h, y);
        for (std::size_t i = 0; i < mid.stride(); ++i)
            out.row(y)[i] = static_cast<std::uint8_t>(apply(taps, [&](int j) { return int{mid.row(j)[i]}; }));
    }
    return out;
}

// Runs a test on the vector path (where the processor has one) and on the
// plain path, which must give the same bits.
class ResamplePath : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { analysis::allow_vector_resampling(GetParam()); }
    void TearDown() override { analysis::allow_vector_resampling(true); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(EveryMachine, ResamplePath, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "vector" : "plain"; });

TEST(FitInside, Sizes) {
    struct Case {
        int w, h, box, out_w, out_h;
    };
    const Case cases[] = {
        {100, 50, 480, 480, 240},    {4000, 3000, 480, 480, 360}, {3000, 4000, 480, 360, 480},
        {6000, 4000, 480, 480, 320}, {480, 360, 480, 480, 360},   {333, 1000, 480, 160, 480},
        {777, 777, 480, 480, 480},   {4000, 3000, 512, 512, 384}, {1024, 3, 512, 512, 2},  // 1.5 → 2
        {1024, 5, 512, 512, 2},  // 2.5 → 2: halves go to the even neighbour
        {1023, 1, 512, 512, 1},
    };
    for (const auto& c : cases) {
        const analysis::Size size = analysis::fit_size(c.w, c.h, c.box, c.box);
        EXPECT_EQ(size, (analysis::Size{c.out_w, c.out_h})) << c.w << "x" << c.h << " into " << c.box;
    }
}

TEST(FitInside, TooElongatedIsAPerFileFailure) {
    EXPECT_THROW(analysis::fit_size(1024, 1, 512, 512), analysis::UnidentifiedImageError);  // 0.5 → 0
    EXPECT_THROW(analysis::fit_size(1, 5000, 480, 480), analysis::UnidentifiedImageError);
    EXPECT_THROW(analysis::fit_inside(Image(2000, 1, 3), 512, 512), analysis::UnidentifiedImageError);
}

TEST_P(ResamplePath, HandComputedCases) {
    // 2 → 1: both taps weigh exactly one half, so the output is the average
    // rounded half up: (1 + a + b) >> 1.
    Image two(2, 1, 3);
    two.data = {10, 10, 0, 13, 11, 255, 0, 0, 0};
    two.data.resize(6);
    const Image one = analysis::resize(two, 1, 1);
    EXPECT_EQ(one.data, (analysis::Pixels{12, 11, 128}));

    // A step 0,0,255,255 halved. Output 0 has centre 1, filter scale 2 and
    // taps at x = -0.25, 0.25, 0.75, 1.25 with K = 0.890067, 0.890067,
    // 0.270190, -0.132871 (sum 1.917453): 255 × 0.137319 / 1.917453 = 18.26;
    // output 1 mirrors it: 236.74.
    Image step(4, 1, 1);
    step.data = {0, 0, 255, 255};
    const Image halved = analysis::resize(step, 2, 1);
    EXPECT_EQ(halved.data, (analysis::Pixels{18, 237}));

    // Enlarging one pixel repeats it; a uniform picture stays uniform at any size.
    EXPECT_EQ(analysis::resize(Image(1, 1, 1), 5, 3).data, analysis::Pixels(15, 0));
    const Image grey = test_support::solid_image(37, 23, {147, 147, 147});
    for (auto [w, h] : {std::pair{512, 318}, {5, 3}, {37, 200}, {9, 8}}) {
        const Image out = analysis::resize(grey, w, h);
        EXPECT_TRUE(std::all_of(out.data.begin(), out.data.end(), [](auto v) { return v == 147; }));
    }
}

TEST(Resample, UnchangedSizeIsACopy) {
    const Image in = test_support::pattern_image(48, 36);
    EXPECT_EQ(analysis::fit_inside(in, 48, 48).data, in.data);
}

TEST_P(ResamplePath, MatchesThePlainArithmeticBitForBit) {
    struct Case {
        int in_w, in_h, channels, out_w, out_h;
    };
    const Case cases[] = {
        {1500, 1000, 3, 512, 341},  // strong reduction, both axes
        {37, 23, 3, 512, 318},      // enlargement
        {100, 300, 3, 300, 50},     // one axis grows, the other shrinks
        {640, 480, 3, 512, 480},    // width only
        {640, 480, 3, 640, 300},    // height only
        {512, 384, 3, 480, 360},    // sample to thumbnail
        {77, 61, 1, 9, 8},          // grey, hash size
        {3, 2, 3, 700, 5},          // padded reads near the end of a tiny buffer
        {1, 1, 3, 4, 4},
        // Full-size photos to the sample, a few rows each: long tap runs
        {6000, 24, 3, 512, 9},
        {5640, 20, 3, 512, 7},
        {4000, 18, 3, 512, 9},
        {5473, 13, 3, 511, 5},  // odd sizes
        {1001, 7, 3, 3, 7},     // very strong reduction: hundreds of taps
        {45, 9, 3, 1999, 9},    // strong enlargement: weights near 1
        {333, 9, 4, 100, 9},    // four channels
    };
    for (const auto& c : cases) {
        const Image in = test_support::pattern_image(c.in_w, c.in_h, c.channels);
        const Image fast = analysis::resize(in, c.out_w, c.out_h);
        const Image slow = reference_resize(in, c.out_w, c.out_h);
        ASSERT_EQ(fast.width, c.out_w);
        ASSERT_EQ(fast.height, c.out_h);
        EXPECT_EQ(fast.data, slow.data) << c.in_w << "x" << c.in_h << " -> " << c.out_w << "x" << c.out_h;
    }
}
