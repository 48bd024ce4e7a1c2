// How the window shows a colour label: its colour and its word. The engine
// keeps only the label's key; these are the colours editors use for them.
#pragma once

#include <QColor>
#include <QString>

#include "domain/label.h"

namespace velmora::desktop {

// The label's colour; an invalid colour for none.
QColor label_colour(Label label);
// "红色", "黄色", "绿色", "蓝色"; "无颜色标签" for none.
QString label_word(Label label);

}  // namespace velmora::desktop
