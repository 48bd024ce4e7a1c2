// Reading what a photo's own metadata says of when and how it was taken.
#pragma once

#include <filesystem>
#include <span>

#include "domain/photo.h"

namespace velmora::analysis {

// Never fails for missing or unreadable metadata: what is absent stays empty,
// and a photo without a capture time takes its file's modification time.
PhotoFacts read_photo_facts(const std::filesystem::path& path);

// What the metadata in a file's content says; read_photo_facts reads the
// file through it. The capture time and its source stay empty when the
// metadata gives none.
PhotoFacts read_metadata_facts(std::span<const unsigned char> content);

}  // namespace velmora::analysis
