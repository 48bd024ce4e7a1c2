// A decoded raster: interleaved 8-bit samples, rows from top to bottom.
// Analysis images are RGB (3 channels) or grey (1 channel).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/pixel_buffer.h"

namespace velmora::analysis {

// Interleaved samples, in memory of their own (see pixel_buffer.h).
using Pixels = std::vector<std::uint8_t, PixelAllocator<std::uint8_t>>;

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;
    Pixels data;

    Image() = default;
    Image(int w, int h, int c)
        : width(w), height(h), channels(c), data(static_cast<std::size_t>(w) * h * c) {}

    std::size_t stride() const { return static_cast<std::size_t>(width) * channels; }
    std::uint8_t* row(int y) { return data.data() + y * stride(); }
    const std::uint8_t* row(int y) const { return data.data() + y * stride(); }
    std::size_t pixel_count() const { return static_cast<std::size_t>(width) * height; }
};

// Width and height of a raster.
struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

}  // namespace velmora::analysis
