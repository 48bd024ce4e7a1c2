// 8-bit luma with the fixed-point BT.601 weights that the measurements,
// the foreground mask and the hash share.
#pragma once

#include <cstdint>

#include "analysis/image.h"

namespace velmora::analysis {

inline std::uint8_t luma(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return static_cast<std::uint8_t>((r * 19595 + g * 38470 + b * 7471 + 32768) >> 16);
}

// Grey version of an RGB image; a grey image is returned as it is.
Image to_grey(const Image& image);

}  // namespace velmora::analysis
