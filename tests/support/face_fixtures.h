// The portrait the face tests use (the astronaut portrait of scikit-image's
// sample data, a public-domain photograph, cropped to her head: tests/data)
// and what the tests make of it: eyes painted shut, the face blurred, the
// picture turned.
#pragma once

#include "analysis/image.h"
#include "domain/photo.h"

namespace velmora::test_support {

// The portrait (288 × 288, one open-eyed face) enlarged `scale` times.
scanner::Image portrait(int scale = 1);

// The picture with the eyes of `face` painted over in the skin's colour,
// each with a dark lid line along its middle; the eyes are found by the
// landmark model.
scanner::Image eyes_painted_shut(const scanner::Image& picture, const Face& face);

// The picture with the region of `face` blurred.
scanner::Image face_blurred(const scanner::Image& picture, const Face& face);

// The picture turned a quarter to the left (EXIF orientation 6 turns it back).
scanner::Image rotated_left(const scanner::Image& picture);

}  // namespace velmora::test_support
