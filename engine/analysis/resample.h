// Resizing for the analysis: Lanczos (three lobes) with fixed-point
// arithmetic, one axis at a time, antialiased when reducing. The verdict
// thresholds were tuned on exactly these numbers, so the arithmetic is fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "analysis/image.h"

namespace velmora::analysis {

// The box of the sample that the measurements, the crop and the hash use.
inline constexpr int SAMPLE_BOX = 512;

// The size that fit_inside gives: the limiting side becomes exactly the box
// side, the other keeps the aspect ratio (rounded half to even). Throws
// UnidentifiedImageError when that other side rounds to 0 pixels.
Size fit_size(int width, int height, int box_width, int box_height);

// Resamples to exactly width × height; the aspect ratio is not kept.
// An unchanged size gives a copy.
Image resize(const Image& image, int width, int height);

// Resamples an image whose rows arrive one at a time, top to bottom, so that
// the full-size image never needs to be held. Only the rows that the result
// depends on are worked on.
class RowResizer {
public:
    RowResizer(int in_width, int in_height, int channels, int out_width, int out_height);
    ~RowResizer();
    RowResizer(const RowResizer&) = delete;
    RowResizer& operator=(const RowResizer&) = delete;

    // Source row y; `readable` is how many bytes may be read from `row` on
    // (at least the row itself). Rows come in order; should they start over
    // from the top, the result is made again from them.
    void add_row(int y, const std::uint8_t* row, std::size_t readable);

    // The resampled image, once every row has been added.
    Image finish();

private:
    struct Plan;
    std::unique_ptr<Plan> plan_;
};

// Whether the resampler may use the processor's vector instructions where it
// has them (the default). Both paths give the same bits; turning this off
// lets the plain path be checked on every machine. Read when a RowResizer is
// made.
void allow_vector_resampling(bool allowed);

// Scales the image so that it fits the box with its limiting side touching
// it; small images are enlarged.
Image fit_inside(const Image& image, int box_width, int box_height);

// fit_inside with the SAMPLE_BOX square.
Image make_sample(const Image& image);

}  // namespace velmora::analysis
