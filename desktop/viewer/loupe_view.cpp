#include "viewer/loupe_view.h"

#include <QVBoxLayout>

#include "look/fonts.h"
#include "look/qt_text.h"

namespace velmora::desktop {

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
    info = new PhotoInfo(QStringLiteral("loupe"));
    bar_row->addWidget(info, 1);
    position = new QLabel;
    position->setObjectName("loupe_position");
    position->setFont(ui_font(13, "bold"));
    position->setStyleSheet(QStringLiteral("color: #f8fafc;"));
    bar_row->addWidget(position);
    column->addWidget(bar);
    canvas = new PhotoCanvas;
    canvas->setObjectName("loupe_canvas");
    column->addWidget(canvas, 1);
    if (pictures) {
        filmstrip = new Filmstrip(pictures);
        column->addWidget(filmstrip);
        connect(filmstrip, &Filmstrip::chosen, this, &LoupeView::chosen);
    }
    setFocusProxy(canvas);

    connect(cache_, &PreviewCache::ready, this, [this](qint64 id) {
        if (id == id_) redraw();
    });
    // At 100 % the full resolution is wanted before the neighbours.
    connect(canvas, &PhotoCanvas::zoom_changed, this, [this](const Zoom& zoom) {
        if (!zoom.fit) ask();
    });
}

void LoupeView::show_at(const ListedRows& rows, int index) {
    if (index < 0 || index >= static_cast<int>(rows.size())) return;
    const Photo& row = rows[static_cast<std::size_t>(index)];
    const qint64 id = row.id;
    if (id != id_) canvas->set_zoom(Zoom{});
    id_ = id;
    full_size_ = QSize(row.width, row.height);
    canvas->set_marks(row);
    info->show_row(row);
    position->setText(QStringLiteral("%1 / %2").arg(index + 1).arg(rows.size()));
    // Read ahead the way the user is going.
    requests_ = loupe_requests(rows, index, index < index_ ? -1 : 1);
    if (filmstrip) filmstrip->show_around(rows, index);
    index_ = index;
    ask();
    redraw();
}

void LoupeView::ask() { cache_->want(requests_, !canvas->zoom().fit); }

void LoupeView::redraw() { canvas->show_preview(full_size_, cache_->find(id_)); }

}  // namespace velmora::desktop
