// Putting a finished file in its place without ever replacing another.
#pragma once

#include <filesystem>

namespace velmora {

// Renames `from` to `to` unless `to` exists: false then, and nothing moved.
// Throws the system's error otherwise (EXDEV included).
bool rename_unless_taken(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace velmora
