/*
 * Draws one photo, fitted or zoomed, and turns clicks, drags and wheel turns into new zooms. A new
 * photo, message, zoom or widget size passes through changed(), which schedules a repaint, updates
 * the loading sign and emits drawing_changed(); overlays and marks only repaint. Gestures go
 * through change_zoom(), which also emits zoom_changed(), while set_zoom() stays silent about it,
 * so a canvas that is told to follow another does not answer back. Where the picture lies is
 * worked out afresh from the zoom, the photo's full size and the widget's size each time it is
 * needed.
 */
#include "viewer/photo_canvas.h"

#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "look/fonts.h"
#include "viewer/photo_marks.h"

namespace velmora::desktop {

namespace {
// Pointer travel that turns a press into a drag rather than a click.
constexpr double DRAG_THRESHOLD = 4.0;
}  // namespace

PhotoCanvas::PhotoCanvas(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the widget before painting, so paintEvent() has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 90);
}

void PhotoCanvas::set_photo(QSize full_size, const QImage& screen, const QImage& full) {
    // Without a usable full size, the largest picture at hand sets the scale; with only the
    // screen-sized one, 100 % means one of its pixels.
    full_size_ = full_size.isValid() && !full_size.isEmpty() ? full_size
                                                             : (full.isNull() ? screen.size() : full.size());
    screen_ = screen;
    full_ = full;
    message_.clear();
    changed();
}

void PhotoCanvas::set_message(QSize full_size, const QString& text) {
    full_size_ = full_size;
    message_ = text;
    // With both pictures gone, paintEvent() draws the text and returns before it reads the tones,
    // which may therefore stay.
    screen_ = full_ = QImage();
    changed();
}

void PhotoCanvas::show_preview(QSize full_size, const Preview* preview) {
    // An error wins over a picture: a photo whose full decode failed shows the message even if its
    // screen size is held.
    if (preview && !preview->error.isEmpty())
        set_message(full_size, tr("无法显示这张照片：%1").arg(preview->error));
    else if (preview && !preview->screen.isNull()) {
        // The tones go in first, because set_photo() emits drawing_changed() and listeners should
        // find pictures and tones that belong together.
        screen_tones_ = preview->screen_tones;
        full_tones_ = preview->full.isNull() ? nullptr : preview->full_tones;
        set_photo(full_size, preview->screen, preview->full);
    } else
        set_message(full_size, tr("正在载入…"));
}

void PhotoCanvas::set_zoom(const Zoom& zoom) {
    if (zoom == zoom_) return;
    zoom_ = zoom;
    changed();
}

void PhotoCanvas::change_zoom(const Zoom& zoom) {
    // Stopping on an equal zoom keeps a drag or wheel turn that changes nothing from being
    // reported.
    if (zoom == zoom_) return;
    zoom_ = zoom;
    changed();
    Q_EMIT zoom_changed(zoom_);
}

void PhotoCanvas::changed() {
    update();
    if (loading_sign_) loading_sign_->setVisible(waits_for_full());
    Q_EMIT drawing_changed();
}

void PhotoCanvas::add_loading_sign() {
    if (loading_sign_) return;
    loading_sign_ = new QLabel(tr("正在载入原图…"), this);
    loading_sign_->setObjectName("loading_sign");
    loading_sign_->setFont(ui_font(12));
    loading_sign_->setStyleSheet(QStringLiteral(
        "#loading_sign { color: #f8fafc; background: rgba(17, 24, 39, 200); border-radius: 6px; "
        "padding: 4px 10px; }"));
    loading_sign_->setAttribute(Qt::WA_TransparentForMouseEvents);
    loading_sign_->adjustSize();
    loading_sign_->move(12, 12);  // the histogram takes the top right corner
    loading_sign_->setVisible(waits_for_full());
}

bool PhotoCanvas::screen_enlarged() const {
    // One pixel of slack absorbs rounding: a 2048 pixel picture drawn 2048.6 wide is not enlarged,
    // drawn 2050 wide it is.
    return image_rect(zoom_, full_size_, size()).width() > screen_.width() + 1;
}

bool PhotoCanvas::waits_for_full() const { return full_.isNull() && !screen_.isNull() && screen_enlarged(); }

void PhotoCanvas::set_overlays(const Overlays& overlays) {
    if (overlays == overlays_) return;
    overlays_ = overlays;
    update();
}

void PhotoCanvas::set_marks(const Photo& row) {
    if (row.faces == faces_ && row.blur_score == photo_sharpness_ && row.focus == focus_) return;
    faces_ = row.faces;
    photo_sharpness_ = row.blur_score;
    focus_ = row.focus;
    // The new marks are stored either way; a repaint is needed only while one of the overlays that
    // use them is on.
    if (overlays_.faces || overlays_.focus) update();
}

QPointF PhotoCanvas::zoom_point() const {
    // At the pointer when it is over the photo, as a click does; else the centre.
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    return rect().contains(pointer) ? QPointF(pointer) : QPointF(width() / 2.0, height() / 2.0);
}

void PhotoCanvas::toggle_actual_size() {
    // The namespace is spelled out because the member of the same name hides the free function.
    change_zoom(desktop::toggle_actual_size(zoom_, full_size_, size(), zoom_point()));
}

void PhotoCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(CANVAS_BACKGROUND));
    // The screen-sized picture serves until it would be enlarged.
    const QImage& picture = !full_.isNull() && (screen_.isNull() || screen_enlarged()) ? full_ : screen_;
    if (picture.isNull()) {
        p.setPen(QColor("#9ca3af"));
        p.setFont(ui_font(14));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, message_);
        return;
    }
    const QRectF target = image_rect(zoom_, full_size_, size());
    // Smoothing is for shrinking only: a 6000 pixel picture drawn 1500 wide is smoothed, at 6000
    // or more its own pixels show.
    p.setRenderHint(QPainter::SmoothPixmapTransform, target.width() < picture.width());
    p.drawImage(target, picture);
    // The marks of the picture drawn, pixel for pixel over it.
    const Tones* tones = (&picture == &full_ ? full_tones_ : screen_tones_).get();
    if (overlays_.clipping && tones && tones->clipped.size() == picture.size()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(target, tones->clipped);
    }
    if (overlays_.faces) draw_face_boxes(p, target, full_size_, faces_, photo_sharpness_);
    if (overlays_.focus && focus_) draw_focus_region(p, target, full_size_, *focus_);
    // The histogram comes from the screen size even when the full picture is drawn, so zooming
    // does not alter it.
    if (overlays_.histogram && screen_tones_) {
        // A 12 pixel margin stays on both sides: a view 1000 wide gets a box of 280 starting at
        // 708, one 200 wide a box of 176.
        const QSizeF box(std::min(280.0, width() - 24.0), 130);
        draw_histogram(p, QRectF(QPointF(width() - box.width() - 12, 12), box), *screen_tones_);
    }
}

void PhotoCanvas::resizeEvent(QResizeEvent*) { changed(); }

void PhotoCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    dragged_ = false;
    press_at_ = last_at_ = event->position();
    Q_EMIT clicked();
}

void PhotoCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) return;
    const QPointF at = event->position();
    // Moving 3 right and 2 down is about 3.6 and still a click. last_at_ is left alone until the
    // threshold is passed, so the first pan makes up the whole distance from the press.
    if (!dragged_ && std::hypot(at.x() - press_at_.x(), at.y() - press_at_.y()) < DRAG_THRESHOLD) return;
    dragged_ = true;
    setCursor(Qt::ClosedHandCursor);
    change_zoom(pan(zoom_, full_size_, size(), at - last_at_));
    last_at_ = at;
}

void PhotoCanvas::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends a double-click event in place of the second press, so pressed_ is still false at
    // the second release and it ends here without toggling again.
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    unsetCursor();
    if (!dragged_) change_zoom(desktop::toggle_actual_size(zoom_, full_size_, size(), event->position()));
}

void PhotoCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    // The first click of the pair has toggled already: one gesture, one toggle.
    event->accept();
}

void PhotoCanvas::wheelEvent(QWheelEvent* event) {
    // A wheel notch is 120 units; finer devices send parts of it, such as 30 for 0.25. As the step
    // is raised to that power, four quarters zoom as far as one notch.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    const double scale = current_scale(zoom_, full_size_, size()) * std::pow(WHEEL_STEP, notches);
    change_zoom(zoom_at(zoom_, full_size_, size(), event->position(), scale));
    event->accept();
}

}  // namespace velmora::desktop
