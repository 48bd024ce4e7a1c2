/*
 * Looks up a label's colour and word in two tables indexed by the enumeration's value, so a new
 * label needs an entry at its position in both.
 */
#include "look/label_look.h"

#include <QCoreApplication>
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
    // The table holds source texts only; translating at each call lets a translator installed
    // later take effect.
    static constexpr std::array<const char*, 5> words = {
        QT_TRANSLATE_NOOP("Labels", "无颜色标签"), QT_TRANSLATE_NOOP("Labels", "红色"),
        QT_TRANSLATE_NOOP("Labels", "黄色"), QT_TRANSLATE_NOOP("Labels", "绿色"),
        QT_TRANSLATE_NOOP("Labels", "蓝色")};
    return QCoreApplication::translate("Labels", words[static_cast<std::size_t>(label)]);
}

}  // namespace velmora::desktop
