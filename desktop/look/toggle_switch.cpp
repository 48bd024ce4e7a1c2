/*
 * Draws a switch over QAbstractButton, which supplies the clicking and the checked state. Painting
 * reads that state and the hover flag, and the size hint uses the same track and gap widths as the
 * painting.
 */
#include "look/toggle_switch.h"

#include <QPainter>

namespace velmora::desktop {

namespace {
constexpr int TRACK_W = 36;
constexpr int TRACK_H = 18;
constexpr int KNOB_INSET = 3;
constexpr int TEXT_GAP = 10;
}  // namespace

ToggleSwitch::ToggleSwitch(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);  // the keys stay with the grid
}

QSize ToggleSwitch::sizeHint() const {
    const QFontMetrics fm(font());
    // The text starts at 36 + 10 = 46, as in paintEvent; the height is at least 24, which leaves
    // room for the 18 high track.
    return {TRACK_W + TEXT_GAP + fm.horizontalAdvance(text()) + 2, std::max(24, fm.height())};
}

void ToggleSwitch::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    // The hover flag changes the track's colour, so both enter and leave ask for a repaint.
    update();
    QAbstractButton::enterEvent(event);
}

void ToggleSwitch::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0.5, (height() - TRACK_H) / 2.0, TRACK_W, TRACK_H);
    QColor fill = isChecked() ? QColor("#11a77a") : QColor("#4b5563");
    if (hovered_) fill = fill.lighter(115);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, TRACK_H / 2.0, TRACK_H / 2.0);

    const qreal knob = TRACK_H - 2 * KNOB_INSET;
    // The knob is 18 - 2 * 3 = 12 wide. Off, it starts at 0.5 + 3 = 3.5; on, at 36.5 - 3 - 12 =
    // 21.5.
    const qreal knob_x = isChecked() ? track.right() - KNOB_INSET - knob : track.left() + KNOB_INSET;
    p.setBrush(QColor("#f8fafc"));
    p.drawEllipse(QRectF(knob_x, track.top() + KNOB_INSET, knob, knob));

    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(QRect(TRACK_W + TEXT_GAP, 0, width() - TRACK_W - TEXT_GAP, height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace velmora::desktop
