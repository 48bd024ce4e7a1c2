// process_image: one file → its complete ImageRecord.
#pragma once

#include "image_record.h"

#include <filesystem>

namespace velmora::scanner {

// Fingerprint, decode, measure, hash, judge and thumbnail one file.
// Throws ImageIOError / UnidentifiedImageError for the per-file failures.
// Safe to call from several threads at once on different files.
ImageRecord process_image(const std::filesystem::path& path);

}  // namespace velmora::scanner
