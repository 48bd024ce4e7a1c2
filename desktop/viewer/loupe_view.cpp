/*
 * Shows one photo of a listing large, with its facts, zoom and position above and an optional
 * filmstrip below. show_at takes in a row, lists the previews to read ahead, asks the cache for
 * them and draws what is there; the cache's ready signal draws again when the shown photo arrives.
 * The view keeps the row number and count but not the listing, so stepping emits chosen and the
 * new photo comes in through show_at.
 */
#include "viewer/loupe_view.h"

#include <QHideEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "look/fonts.h"
#include "look/qt_text.h"

namespace velmora::desktop {

// The order is the shown photo, two ahead and one behind, leaving out rows past either end: index
// 5 with step -1 gives 5, 4, 3, 6.
std::vector<PreviewRequest> loupe_requests(const ListedRows& rows, int index, int step) {
    std::vector<PreviewRequest> out;
    for (int offset : {0, step, 2 * step, -step}) {
        const int i = index + offset;
        if (i < 0 || i >= static_cast<int>(rows.size())) continue;
        const auto& row = rows[static_cast<std::size_t>(i)];
        out.push_back({row.id, qs(row.path)});
    }
    return out;
}

QString zoom_text(const Zoom& zoom, QSizeF image, QSizeF view) {
    // A tiny fraction still reads as a figure, not as "0 %".
    const QString percent =
        QStringLiteral("%1 %").arg(std::max(1, qRound(current_scale(zoom, image, view) * 100)));
    return zoom.fit ? LoupeView::tr("适合 · %1").arg(percent) : percent;
}

LoupeView::LoupeView(PreviewCache* cache, ThumbnailStore* pictures, QWidget* parent)
    : QWidget(parent), cache_(cache) {
    setObjectName("loupe");
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(CANVAS_BACKGROUND));
    setPalette(dark);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QFrame;
    bar->setObjectName("loupe_bar");
    bar->setStyleSheet(QStringLiteral("#loupe_bar { background: #111827; }"));
    auto* bar_row = new QHBoxLayout(bar);
    bar_row->setContentsMargins(16, 10, 16, 10);
    info_ = new PhotoInfo(QStringLiteral("loupe"));
    bar_row->addWidget(info_, 1);
    bar_row->setSpacing(16);
    const auto header_label = [&](const char* name, const char* colour) {
        auto* label = new QLabel;
        label->setObjectName(name);
        label->setFont(ui_font(13, "bold"));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
        bar_row->addWidget(label);
        return label;
    };
    keep_zoom_sign_ = header_label("loupe_keep_zoom", "#fbbf24");
    keep_zoom_sign_->setText(tr("保持缩放"));
    keep_zoom_sign_->hide();
    zoom_ = header_label("loupe_zoom", "#cbd5e1");
    position_ = header_label("loupe_position", "#f8fafc");
    column->addWidget(bar);
    canvas_ = new PhotoCanvas;
    canvas_->setObjectName("loupe_canvas");
    canvas_->add_loading_sign();
    column->addWidget(canvas_, 1);
    // Without a thumbnail store there is no filmstrip, so later uses check the pointer.
    if (pictures) {
        filmstrip_ = new Filmstrip(pictures);
        column->addWidget(filmstrip_);
        connect(filmstrip_, &Filmstrip::chosen, this, &LoupeView::chosen);
    }
    // Focus given to the loupe goes on to the canvas.
    setFocusProxy(canvas_);

    connect(cache_, &PreviewCache::ready, this, [this](qint64 id) {
        if (id == id_) redraw();
    });
    // At 100 % the full resolution is wanted before the neighbours.
    connect(canvas_, &PhotoCanvas::zoom_changed, this, [this](const Zoom& zoom) {
        // Going back to fit asks for nothing new.
        if (!zoom.fit) ask();
    });
    connect(canvas_, &PhotoCanvas::drawing_changed, this, &LoupeView::show_zoom);
}

// An index outside the listing leaves the current photo as it is. The id, size and requests must
// be set before ask and redraw, which read them from the members.
void LoupeView::show_at(const ListedRows& rows, int index) {
    if (index < 0 || index >= static_cast<int>(rows.size())) return;
    const Photo& row = rows[static_cast<std::size_t>(index)];
    const qint64 id = row.id;
    // Must come before id_ is overwritten. The same photo shown again, as after a change to its
    // facts, keeps its zoom.
    if (id != id_ && !keep_zoom_) canvas_->set_zoom(Zoom{});
    id_ = id;
    full_size_ = QSize(row.width, row.height);
    canvas_->set_marks(row);
    info_->show_row(row);
    position_->setText(QStringLiteral("%1 / %2").arg(index + 1).arg(rows.size()));
    // Read ahead the way the user is going.
    requests_ = loupe_requests(rows, index, index < index_ ? -1 : 1);
    if (filmstrip_) filmstrip_->show_around(rows, index);
    // Updated only after the requests are made, since the old value tells the direction: going
    // from row 8 to 7 reads ahead towards 6 and 5. Staying on the same row counts as forward.
    index_ = index;
    count_ = static_cast<int>(rows.size());
    ask();
    redraw();
}

void LoupeView::set_overlays(const Overlays& overlays) { canvas_->set_overlays(overlays); }

void LoupeView::set_keep_zoom(bool keep) {
    keep_zoom_ = keep;
    keep_zoom_sign_->setVisible(keep);
    // With no photo shown yet there is nothing to request; show_at will ask later.
    if (id_) ask();
}

void LoupeView::toggle_filmstrip() {
    if (filmstrip_) filmstrip_->setVisible(!filmstrip_->isVisible());
}

bool LoupeView::handle(Intent command) {
    switch (command) {
        case Intent::zoom:
            canvas_->toggle_actual_size();
            return true;
        case Intent::keep_zoom:
            set_keep_zoom(!keep_zoom_);
            return true;
        case Intent::previous:
        case Intent::next: {
            // At either end of the listing the photo stays.
            const int row = index_ + (command == Intent::next ? 1 : -1);
            // Only asks for the row; index_ does not change until show_at is called with it.
            if (row >= 0 && row < count_) Q_EMIT chosen(row);
            return true;
        }
        default:
            return false;
    }
}

// A negative row means there is nothing to show, and false tells the caller so.
bool LoupeView::show_current(const ListedRows& rows, int row) {
    if (row < 0) return false;
    show_at(rows, row);
    return true;
}

void LoupeView::hideEvent(QHideEvent* event) {
    // Closed (not minimised): its decodes ahead would hold up the next
    // photo opened, and its full resolutions the memory.
    if (!event->spontaneous()) cache_->want({});
}

void LoupeView::ask() {
    // With keep zoom the next photos are shown at this zoom too.
    const bool zoomed = !canvas_->zoom().fit;
    // The second argument rises from 1 to INT_MAX only when zoomed with keep zoom on. The last one
    // is true when either holds, so a fitted photo with keep zoom already asks as a zoomed one
    // does.
    cache_->want(requests_, zoomed && keep_zoom_ ? INT_MAX : 1, zoomed || keep_zoom_);
}

void LoupeView::redraw() { canvas_->show_preview(full_size_, cache_->find(id_)); }

// Runs whenever the canvas reports a changed drawing, because a fitted photo's percentage depends
// on the view's size as well as on the zoom.
void LoupeView::show_zoom() {
    zoom_->setText(zoom_text(canvas_->zoom(), canvas_->photo_size(), canvas_->size()));
}

}  // namespace velmora::desktop
