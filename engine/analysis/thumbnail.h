// The JPEG thumbnail stored for each catalogue row.
#pragma once

#include <vector>

#include "analysis/image.h"

namespace velmora::analysis {

inline constexpr int THUMB_BOX = 480;
inline constexpr int THUMB_QUALITY = 88;

// The image fitted into the THUMB_BOX square, as JPEG bytes.
std::vector<unsigned char> make_thumbnail_bytes(const Image& image);

// A baseline JPEG of an RGB image at THUMB_QUALITY, in memory, without metadata.
std::vector<unsigned char> encode_thumbnail(const Image& image);

// Whether `bytes` are a whole JPEG of width x height: its start and end
// markers, and a header that the JPEG loader reads as that size. Only the
// header is read; no pixel is decoded.
bool is_jpeg_of(const std::vector<unsigned char>& bytes, int width, int height);

}  // namespace velmora::analysis
