// The interface font: one family at a pixel size, normal or bold.
#pragma once

#include <QFont>
#include <QString>

namespace velmora::desktop {

#ifdef Q_OS_MACOS
inline constexpr const char* FONT_FAMILY = "PingFang SC";
#else
inline constexpr const char* FONT_FAMILY = "Microsoft YaHei";
#endif

// The family actually used: FONT_FAMILY when installed, otherwise an
// installed family that covers Simplified Chinese, so no text shows boxes.
QString ui_font_family();

// `weight` "normal" gives a font without a weight of its own; any other
// weight (the window uses only "bold") gives that weight.
QFont ui_font(int size, const QString& weight = QStringLiteral("normal"));

}  // namespace velmora::desktop
