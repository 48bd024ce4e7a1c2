// A burst for the focus tests: one photo that is sharp at 100 % (the
// elephants painting of Debian's mate-backgrounds, cropped to 12 megapixels,
// never enlarged) and the same frame missed in the ways a camera misses it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/image.h"

namespace velmora::test_support {

// Where the burst's photo is installed.
std::filesystem::path focus_burst_source();

// The file names of the frames written, JPEG at quality 92. Every soft
// frame has a little more contrast than the sharp one (×1.05 to ×1.1 about
// mid grey), as a frame that missed focus often has: a measure that mistakes
// contrast for sharpness would rank it higher.
struct FocusBurst {
    std::string sharp;
    // Gaussian defocus of σ 1.5, 2 and 3 pixels, then a 7-pixel horizontal
    // motion smear, in that order.
    std::vector<std::string> soft;
};

// Writes the burst into `folder`. The frames are made once per process and
// copied from then on.
FocusBurst write_focus_burst(const std::filesystem::path& folder);

// The burst's sharp picture in memory, `width` × `height` pixels of the
// photo about the elephants' heads (at most the burst's crop).
analysis::Image sharp_picture(int width, int height);

// `picture` (RGB) with a Gaussian defocus of σ pixels.
analysis::Image defocused(const analysis::Image& picture, double sigma);

}  // namespace velmora::test_support
