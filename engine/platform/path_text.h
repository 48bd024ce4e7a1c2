// Paths as UTF-8 text and back. Every text the program holds is UTF-8, but
// std::filesystem::path(std::string) and path::string() use the system's
// narrow encoding, which on Windows is the ANSI code page: a Chinese user
// name or photo path would be garbled. All conversions go through here.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_of(const std::filesystem::path& path);

// The longest file name the common file systems take, in bytes.
inline constexpr std::size_t NAME_LIMIT = 255;

}  // namespace velmora
