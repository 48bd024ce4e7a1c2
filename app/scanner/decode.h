// Decoding a source file into the upright 8-bit RGB raster that every
// measurement is taken on: libvips first, LibRaw as the fallback for RAW files.
#pragma once

#include <cstdint>
#include <filesystem>

#include "image.h"

namespace velmora::scanner {

// Images with more pixels than this are refused before their pixels are
// decoded, so that a decompression bomb cannot exhaust memory.
inline constexpr std::int64_t MAX_IMAGE_PIXELS = 178'956'970;

// The file's first image, identified from its content, turned upright by its
// EXIF orientation, as 3-channel 8-bit RGB (alpha dropped without blending,
// no colour management). Throws ImageIOError when the file cannot be read or
// its data is damaged or cut short, UnidentifiedImageError when the content
// is not recognised or too large. Files with a RAW extension that libvips
// cannot read are developed with LibRaw instead.
Image open_source_image(const std::filesystem::path& path);

}  // namespace velmora::scanner
