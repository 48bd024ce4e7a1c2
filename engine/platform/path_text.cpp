/*
 * Cuts paths as plain text, without asking the file system, and converts between UTF-8 and path
 * objects by way of char8_t strings. The views returned point into the caller's `path` and live no
 * longer than it.
 */
#include "platform/path_text.h"

namespace velmora {

namespace {

bool is_separator(char c) {
#ifdef _WIN32
    if (c == '\\') return true;
#endif
    return c == '/';
}

// Where the last separator of `path` stands, or npos.
std::size_t last_separator(std::string_view path) {
    // `at` is one past the character tested, so the unsigned counter stops at 0 without wrapping.
    for (std::size_t at = path.size(); at > 0; --at)
        if (is_separator(path[at - 1])) return at - 1;
    return std::string_view::npos;
}

}  // namespace

std::string_view path_below(std::string_view path, std::string_view folder) {
    const bool named = !folder.empty();
    // "/shoot/" and "/shoot" are one folder; "/" becomes "", before every path.
    while (!folder.empty() && is_separator(folder.back())) folder.remove_suffix(1);
    // The separator test keeps "/shootout/a.jpg" from counting as below "/shoot".
    if (named && path.size() > folder.size() + 1 && path.starts_with(folder) &&
        is_separator(path[folder.size()]))
        return path.substr(folder.size() + 1);
    const std::size_t last = last_separator(path);
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

std::string_view folder_below(std::string_view path, std::string_view folder) {
    const std::string_view below = path_below(path, folder);
    const std::size_t last = last_separator(below);
    // In "101CANON/IMG_0004.JPG" the last separator is at 8, which leaves "101CANON".
    return last == std::string_view::npos ? std::string_view() : below.substr(0, last);
}

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace velmora
