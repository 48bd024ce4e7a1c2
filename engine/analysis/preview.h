// The picture the loupe and compare show: the original file, upright, as
// 8-bit RGB, at a requested size. Large formats shrink while they load and a
// RAW file gives its embedded preview when that is large enough, so that a
// screen-sized picture costs a fraction of a full decode.
#pragma once

#include <filesystem>

#include "analysis/image.h"

namespace velmora::analysis {

// At most `max_side` pixels on the long side, never enlarged; 0 asks for the
// full resolution. EXIF orientation is applied. Throws ImageIOError or
// UnidentifiedImageError like open_source_image.
Image decode_preview(const std::filesystem::path& path, int max_side);

}  // namespace velmora::analysis
