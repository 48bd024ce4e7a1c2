/*
 * Crops a picture to what stands out from white, and hashes pictures so that they can be compared
 * by bit distance. crop_sample scans the sample for the bounding box of its foreground and copies
 * that box out with a margin. dhash packs brightness comparisons from a tiny grey raster into 64
 * bits, and hamming_hex counts the bits in which two such texts differ.
 */
#include "analysis/foreground.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "analysis/grey.h"
#include "analysis/resample.h"

namespace velmora::analysis {

namespace {

// A pixel is foreground when the grey of its difference from white exceeds this.
constexpr int WHITE_TOLERANCE = 12;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument(std::string("not a hexadecimal digit: '") + c + "'");
}

}  // namespace

Image crop_foreground(const Image& image) { return crop_sample(make_sample(image)); }

Image crop_sample(const Image& sample) {
    int left = sample.width, top = sample.height, right = 0, bottom = 0;
    for (int y = 0; y < sample.height; ++y) {
        const std::uint8_t* p = sample.row(y);
        // The walk takes three bytes a pixel, so the sample has to be RGB.
        for (int x = 0; x < sample.width; ++x, p += 3) {
            if (luma(255 - p[0], 255 - p[1], 255 - p[2]) <= WHITE_TOLERANCE) continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    }
    // A foreground pixel raises right to at least 1, so 0 means that none was found and the sample
    // is returned whole.
    if (right == 0) return sample;
    // A short side of 400 gives 10 pixels; below 360 the margin is 8.
    const int margin = std::max(8, std::min(sample.width, sample.height) / 40);
    left = std::max(0, left - margin);
    top = std::max(0, top - margin);
    right = std::min(sample.width, right + margin);
    bottom = std::min(sample.height, bottom + margin);
    Image crop(right - left, bottom - top, sample.channels);
    for (int y = 0; y < crop.height; ++y)
        std::memcpy(crop.row(y), sample.row(top + y) + static_cast<std::size_t>(left) * sample.channels,
                    crop.stride());
    return crop;
}

std::string dhash(const Image& image) {
    // Nine columns give the eight neighbour pairs that each row needs.
    const Image small = resize(to_grey(image), 9, 8);
    std::uint64_t bits = 0;
    for (int r = 0; r < 8; ++r) {
        const std::uint8_t* row = small.row(r);
        for (int c = 0; c < 8; ++c) bits = (bits << 1) | (row[c] > row[c + 1] ? 1u : 0u);
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, bits >>= 4) text[i] = HEX[bits & 15];
    return text;
}

int hamming_hex(std::string_view a, std::string_view b) {
    // Digits are compared from the right, so leading zeros do not matter.
    if (a.size() < b.size()) std::swap(a, b);
    // For "1f" and "3" the offset is 1: 1 against 0 differs in one bit, f against 3 in two, so the
    // distance is 3.
    const std::size_t offset = a.size() - b.size();
    int distance = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int other = i < offset ? 0 : hex_digit(b[i - offset]);
        distance += std::popcount(static_cast<unsigned>(hex_digit(a[i]) ^ other));
    }
    return distance;
}

}  // namespace velmora::analysis
