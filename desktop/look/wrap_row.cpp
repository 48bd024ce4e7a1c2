#include "look/wrap_row.h"

#include <QBoxLayout>
#include <QEvent>

namespace velmora::desktop {

WrapRow::WrapRow(QWidget* lead, QWidget* trail, int spacing, QWidget* parent)
    : QFrame(parent), lead_(lead), trail_(trail), row_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(spacing);
    row_->addWidget(lead_, 1);
    row_->addWidget(trail_, 0, Qt::AlignRight);
}

bool WrapRow::event(QEvent* event) {
    const bool handled = QFrame::event(event);
    // A new width, or a part asking for another size (a longer status text).
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) refit();
    return handled;
}

void WrapRow::refit() {
    // The choice depends on the width alone, so laying out anew cannot flip it back.
    const int needed = lead_->sizeHint().width() + row_->spacing() + trail_->sizeHint().width();
    const auto direction = width() >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (row_->direction() != direction) row_->setDirection(direction);
}

}  // namespace velmora::desktop
