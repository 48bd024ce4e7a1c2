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

// The part of `path` below the folder `folder`, both UTF-8 text of whole
// paths ("/shoot/101CANON/IMG_0004.JPG" below "/shoot" is
// "101CANON/IMG_0004.JPG"); the file name alone for a path outside it.
std::string_view path_below(std::string_view path, std::string_view folder);
// The folders of path_below(): "101CANON", "" for a file right in `folder`
// or outside it.
std::string_view folder_below(std::string_view path, std::string_view folder);

// The longest file name the common file systems take, in bytes.
inline constexpr std::size_t NAME_LIMIT = 255;

}  // namespace velmora
