// How one mark over a photo looks: its words and its colour (the marks on a
// card's picture, the labelled boxes in the loupe).
#pragma once

#include <QColor>
#include <QString>

namespace velmora::desktop {

struct MarkLook {
    QString text;
    QColor colour;
};

}  // namespace velmora::desktop
