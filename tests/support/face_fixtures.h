// The portrait the face tests use (the astronaut portrait of scikit-image's
// sample data, a public-domain photograph, cropped to her head: tests/data)
// and what the tests make of it: eyes painted shut, the face blurred, the
// picture turned.
#pragma once

#include "analysis/image.h"
#include "domain/photo.h"

namespace velmora::test_support {

// The portrait (288 × 288, one open-eyed face) enlarged `scale` times.
analysis::Image portrait(int scale = 1);

// The picture with the eyes of `face` painted over in the skin's colour,
// each with a dark lid line along its middle; the eyes are found by the
// landmark model.
analysis::Image eyes_painted_shut(const analysis::Image& picture, const Face& face);

// The picture with the region of `face` blurred.
analysis::Image face_blurred(const analysis::Image& picture, const Face& face);

// The picture turned a quarter to the left (EXIF orientation 6 turns it back).
analysis::Image rotated_left(const analysis::Image& picture);

}  // namespace velmora::test_support
