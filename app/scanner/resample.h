// Resizing for the analysis: Lanczos (three lobes) with fixed-point
// arithmetic, one axis at a time, antialiased when reducing. The verdict
// thresholds were tuned on exactly these numbers, so the arithmetic is fixed.
#pragma once

#include "image.h"

namespace velmora::scanner {

// The box of the sample that the measurements, the crop and the hash use.
inline constexpr int SAMPLE_BOX = 512;

// The size that fit_inside gives: the limiting side becomes exactly the box
// side, the other keeps the aspect ratio (rounded half to even). Throws
// UnidentifiedImageError when that other side rounds to 0 pixels.
Size fit_size(int width, int height, int box_width, int box_height);

// Resamples to exactly width × height; the aspect ratio is not kept.
// An unchanged size gives a copy.
Image resize(const Image& image, int width, int height);

// Scales the image so that it fits the box with its limiting side touching
// it; small images are enlarged.
Image fit_inside(const Image& image, int box_width, int box_height);

// fit_inside with the SAMPLE_BOX square.
Image make_sample(const Image& image);

}  // namespace velmora::scanner
