#include "analysis/metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "analysis/grey.h"
#include "analysis/resample.h"

namespace velmora::analysis {

namespace {

// Integer sums of values and squares; exact, so the statistics do not depend
// on the order of the pixels.
struct Sums {
    std::uint64_t n = 0, sum = 0, sum2 = 0;
    void add(std::uint64_t v) {
        ++n;
        sum += v;
        sum2 += v * v;
    }
    double mean() const { return static_cast<double>(sum) / static_cast<double>(n); }
    // Population variance, (Σx² − (Σx)²/n) / n.
    double variance() const {
        const double s = static_cast<double>(sum), count = static_cast<double>(n);
        return (static_cast<double>(sum2) - s * s / count) / count;
    }
};

// HSV saturation of one pixel: single-precision ratio, double product, truncated.
std::uint32_t hsv_saturation(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::uint8_t max = std::max({r, g, b});
    const std::uint8_t min = std::min({r, g, b});
    if (max == min) return 0;
    const float ratio = static_cast<float>(max - min) / static_cast<float>(max);
    return static_cast<std::uint32_t>(ratio * 255.0);
}

// Adds the 3×3 find-edges values (8 × centre − the 8 neighbours, clamped to
// 0…255) of the pixels of rows [y0, y1) and columns [x0, x1), every one of
// which has its 8 neighbours.
void add_edges(Sums& sums, const Image& grey, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* up = grey.row(y - 1);
        const std::uint8_t* row = grey.row(y);
        const std::uint8_t* down = grey.row(y + 1);
        for (int x = x0; x < x1; ++x) {
            const int neighbours =
                up[x - 1] + up[x] + up[x + 1] + row[x - 1] + row[x + 1] + down[x - 1] + down[x] + down[x + 1];
            sums.add(static_cast<std::uint64_t>(std::clamp(8 * row[x] - neighbours, 0, 255)));
        }
    }
}

// Sums of the find-edges image; the outermost rows and columns keep their
// grey values.
Sums edge_sums(const Image& grey) {
    Sums sums;
    const int w = grey.width, h = grey.height;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = grey.row(y);
        if (y == 0 || y == h - 1 || w < 3) {
            for (int x = 0; x < w; ++x) sums.add(row[x]);
            continue;
        }
        sums.add(row[0]);
        add_edges(sums, grey, 1, y, w - 1, y + 1);
        sums.add(row[w - 1]);
    }
    return sums;
}

}  // namespace

double round2(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return std::strtod(text, nullptr);
}

double edge_sharpness(const Image& grey, int x, int y, int width, int height) {
    // The image's outermost pixels lack neighbours: the region stops short of them.
    const int x0 = std::max(x, 1), y0 = std::max(y, 1);
    const int x1 = std::min(x + width, grey.width - 1), y1 = std::min(y + height, grey.height - 1);
    if (x1 <= x0 || y1 <= y0) return 0;
    Sums sums;
    add_edges(sums, grey, x0, y0, x1, y1);
    return round2(sums.variance());
}

ImageMetrics image_metrics(const Image& image) { return sample_metrics(make_sample(image)); }

ImageMetrics sample_metrics(const Image& sample) {
    const Image grey = to_grey(sample);
    Sums levels, saturation;
    for (std::uint8_t v : grey.data) levels.add(v);
    const std::uint8_t* p = sample.data.data();
    for (std::size_t i = 0; i < sample.pixel_count(); ++i, p += 3)
        saturation.add(hsv_saturation(p[0], p[1], p[2]));
    ImageMetrics m;
    m.brightness = round2(levels.mean());
    m.contrast = round2(std::sqrt(levels.variance()));
    m.saturation = round2(saturation.mean());
    m.blur_score = round2(edge_sums(grey).variance());
    return m;
}

double quality_score(int width, int height, const ImageMetrics& m) {
    const double megapixels = static_cast<double>(static_cast<std::int64_t>(width) * height) / 1'000'000;
    const double sharpness = std::min(std::log(1 + std::max(m.blur_score, 0.0)) * 18, 120.0);
    const double resolution = std::min(megapixels, 24.0) * 3;
    const double contrast = std::min(m.contrast, 70.0) * 0.75;
    const double saturation = std::min(m.saturation, 90.0) * 0.18;
    const double exposure_penalty = std::abs(m.brightness - 128) * 0.22;
    const double raw = sharpness + resolution + contrast + saturation - exposure_penalty;
    return round2(std::max(raw, 1.0));
}

}  // namespace velmora::analysis
