// Text crosses between the engine (UTF-8 std::string) and Qt only here.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace velmora::desktop {

inline QString qs(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace velmora::desktop
