/*
 * Paints its text itself, shortened to the current width on each repaint, while text() keeps the
 * full string for the tip. The minimum width is cut to about one ellipsis, which lets a layout
 * squeeze the label.
 */
#include "look/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace velmora::desktop {

QSize ElidedLabel::minimumSizeHint() const {
    QSize hint = QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    // A text narrower than the ellipsis keeps its own smaller hint.
    hint.setWidth(std::min(
        hint.width(), fontMetrics().horizontalAdvance(QChar(0x2026)) + margins.left() + margins.right()));
    return hint;
}

bool ElidedLabel::fits() const { return fontMetrics().horizontalAdvance(text()) <= contentsRect().width(); }

bool ElidedLabel::event(QEvent* event) {
    // A tip set by the caller goes through QLabel; only an empty one is replaced by the text.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (fits())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, static_cast<int>(alignment()),
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
}

}  // namespace velmora::desktop
