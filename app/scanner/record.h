// process_image: one file → its complete ImageRecord.
#pragma once

#include <filesystem>

#include "image_record.h"

namespace velmora::scanner {

// Fingerprint, decode, measure, hash, judge and thumbnail one file.
// Throws ImageIOError / UnidentifiedImageError for the per-file failures,
// among them a path that is not a regular file and an allocation that fails.
// Safe to call from several threads at once on different files.
ImageRecord process_image(const std::filesystem::path& path);

}  // namespace velmora::scanner
