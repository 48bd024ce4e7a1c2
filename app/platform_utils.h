// Opening a file or folder with the system's default handler.
#pragma once

#include <filesystem>

namespace velmora::platform_utils {

// Asks the system to open `path`; returns without waiting for the opened
// application. Throws std::system_error on failure.
void open_path(const std::filesystem::path& path);

}  // namespace velmora::platform_utils
