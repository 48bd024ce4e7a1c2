// Which files of a folder a scan takes, and in which order.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::scanner {

// The image files of `folder` (an existing folder, absolute and resolved):
// regular files, or links to them, whose lower-cased suffix is supported,
// ordered by lower-cased name (stable). Recursive listing takes every depth,
// does not follow linked folders and passes over folders it cannot list;
// flat listing fails with the system's error when the folder cannot be listed.
// Positions of `names` ordered by their full Unicode lower-case form, code
// point by code point; equal forms keep their order.
std::vector<std::size_t> lower_name_order(const std::vector<std::string>& names);

std::vector<std::filesystem::path> list_image_files(const std::filesystem::path& folder, bool recursive);

}  // namespace velmora::scanner
