// Opening a file or folder with the system's default handler.
#pragma once

#include <cstdint>
#include <filesystem>

namespace velmora::platform_utils {

// Asks the system to open `path`; returns without waiting for the opened
// application. Throws std::system_error on failure.
void open_path(const std::filesystem::path& path);

// The macOS way of open_path: Launch Services on the absolute path ("~"
// expanded, links resolved). Compiled everywhere so it can be tested with
// a fake function table.
void open_path_macos(const std::filesystem::path& path);

// The CoreFoundation / Launch Services functions open_path_macos calls,
// with the system's own signatures (references as opaque pointers).
struct MacFunctions {
    const void* (*CFStringCreateWithCString)(const void* allocator, const char* text, std::uint32_t encoding);
    const void* (*CFURLCreateWithFileSystemPath)(const void* allocator, const void* file_path,
                                                 long path_style, unsigned char is_directory);
    std::int32_t (*LSOpenCFURLRef)(const void* url, const void** launched_url);
    void (*CFRelease)(const void* reference);
};

// Replaces the functions open_path_macos uses (tests); nullptr goes back to
// the ones loaded from the system frameworks on first use.
void set_mac_functions(const MacFunctions* functions);

// The text open_path hands to the system: repeated separators, "." parts
// and a trailing separator removed; not made absolute, "~" kept.
std::filesystem::path normal_form(const std::filesystem::path& path);

}  // namespace velmora::platform_utils
