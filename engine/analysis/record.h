// process_image: one file → its complete ImageRecord.
#pragma once

#include <atomic>
#include <filesystem>

#include "analysis/faces.h"
#include "analysis/image_record.h"

namespace velmora::analysis {

// Fingerprint, decode, measure, hash, judge and thumbnail one file.
// Throws ImageIOError / UnidentifiedImageError for the per-file failures,
// among them a path that is not a regular file, content that no decoder
// takes (found from the first bytes, before the file is read whole) and an
// allocation that fails; AnalysisStopped when `stop` is raised while the
// file is read for its fingerprint. Safe to call from several threads at
// once on different files. With `faces`, the record's faces are looked for.
ImageRecord process_image(const std::filesystem::path& path, const std::atomic<bool>* stop = nullptr,
                          const FaceFinder* faces = nullptr);

}  // namespace velmora::analysis
