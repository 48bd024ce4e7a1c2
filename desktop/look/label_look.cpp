#include "look/label_look.h"

#include <array>
#include <cstddef>

namespace velmora::desktop {

QColor label_colour(Label label) {
    // In the order of the enumeration.
    static const std::array<QColor, 5> colours = {QColor(), QColor("#ef4444"), QColor("#eab308"),
                                                  QColor("#22c55e"), QColor("#3b82f6")};
    return colours[static_cast<std::size_t>(label)];
}

QString label_word(Label label) {
    static const std::array<QString, 5> words = {QStringLiteral("无颜色标签"), QStringLiteral("红色"),
                                                 QStringLiteral("黄色"), QStringLiteral("绿色"),
                                                 QStringLiteral("蓝色")};
    return words[static_cast<std::size_t>(label)];
}

}  // namespace velmora::desktop
