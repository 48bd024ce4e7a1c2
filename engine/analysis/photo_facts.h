// Reading what a photo's own metadata says of when and how it was taken.
#pragma once

#include <filesystem>

#include "domain/photo.h"

namespace velmora::scanner {

// Never fails for missing or unreadable metadata: what is absent stays empty,
// and a photo without a capture time takes its file's modification time.
PhotoFacts read_photo_facts(const std::filesystem::path& path);

}  // namespace velmora::scanner
