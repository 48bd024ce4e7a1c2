// The foreground crop (everything that is not near-white, plus a margin) and
// its 64-bit difference hash, on which visually similar images are found.
#pragma once

#include <string>
#include <string_view>

#include "analysis/image.h"

namespace velmora::analysis {

// The foreground of the image's sample (make_sample).
Image crop_foreground(const Image& image);

// The same crop cut from a sample that is already made.
Image crop_sample(const Image& sample);

// Difference hash: grey, resized to 9 × 8, bit (r, c) set when pixel (r, c)
// is brighter than its right neighbour; 16 lower-case hexadecimal digits.
std::string dhash(const Image& image);

// Number of differing bits between two hexadecimal texts read as numbers
// (either case; an empty text is 0). Throws std::invalid_argument on a
// character that is not a hexadecimal digit.
int hamming_hex(std::string_view a, std::string_view b);

}  // namespace velmora::analysis
