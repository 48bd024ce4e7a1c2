// Text crosses between the engine (UTF-8 std::string) and Qt only here.
#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/path_text.h"

namespace velmora::desktop {

inline QString qs(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string utf8(const QString& text) { return text.toStdString(); }

// Paths as UTF-8 text and back, whatever the system's own encoding.
inline std::filesystem::path utf8_path(std::string_view utf8) { return path_from_utf8(utf8); }
inline std::string path_utf8(const std::filesystem::path& path) { return utf8_of(path); }

}  // namespace velmora::desktop
