/*
 * Paints a row of thumbnails centred on the current photo and turns a click into the listing row
 * under it. show_around stores the ids and the current row; painting, clicks and the repaint on a
 * loaded picture all take their range from shown_rows and so agree on what is in sight.
 */
#include "viewer/filmstrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "grid/thumbnails.h"

namespace velmora::desktop {

namespace {

constexpr QSize CELL{96, 69};  // the card picture's shape, about half its size
constexpr int GAP = 6;
constexpr int MARGIN = 8;
const QColor STRIP_FILL("#111827");
const QColor LOADING("#334155");
const QColor CURRENT("#11a77a");

}  // namespace

Filmstrip::Filmstrip(ThumbnailStore* pictures, QWidget* parent) : QWidget(parent), pictures_(pictures) {
    setObjectName("filmstrip");
    setFixedHeight(CELL.height() + 2 * MARGIN);
    setCursor(Qt::PointingHandCursor);
    connect(pictures_, &ThumbnailStore::loaded, this, [this](qint64 id) {
        const auto [first, last] = shown_rows();
        for (int row = first; row <= last; ++row)
            if (ids_[static_cast<std::size_t>(row)] == id) update();
    });
}

void Filmstrip::show_around(const ListedRows& rows, int index) {
    ids_ = rows.ids();
    current_ = index;
    update();
}

QSize Filmstrip::sizeHint() const { return {width(), CELL.height() + 2 * MARGIN}; }

// The last cell needs no gap after it, hence the added GAP: 1000 wide gives 990 / 102 = 9 cells. A
// very narrow strip still has one.
int Filmstrip::cells() const { return std::max(1, (width() - 2 * MARGIN + GAP) / (CELL.width() + GAP)); }

int Filmstrip::first_row() const {
    // The shown photo in the middle, the strip full at either end.
    const int count = static_cast<int>(ids_.size());
    // With 9 cells and 100 rows, row 50 shows 46 to 54, row 2 starts at 0 and row 99 starts at 91.
    return std::clamp(current_ - cells() / 2, 0, std::max(0, count - cells()));
}

std::pair<int, int> Filmstrip::shown_rows() const {
    // Last below first makes the loops over the range run zero times.
    if (ids_.empty()) return {0, -1};
    const int first = first_row();
    return {first, std::min(static_cast<int>(ids_.size()), first + cells()) - 1};
}

QRect Filmstrip::cell_of(int row) const {
    // The cells centred across the strip.
    const auto [first, last] = shown_rows();
    const int count = last - first + 1;
    const int used = count * CELL.width() + (count - 1) * GAP;
    const int left = (width() - used) / 2;
    return {left + (row - first) * (CELL.width() + GAP), MARGIN, CELL.width(), CELL.height()};
}

void Filmstrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), STRIP_FILL);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto [first, last] = shown_rows();
    for (int row = first; row <= last; ++row) {
        const QRect cell = cell_of(row);
        // A null picture is not loaded yet; the cell is filled plainly until the loaded signal
        // repaints the strip.
        if (const QPixmap* picture = pictures_->find_or_request(ids_[static_cast<std::size_t>(row)]))
            p.drawPixmap(cell, *picture);
        else
            p.fillRect(cell, LOADING);
        if (row == current_) {
            p.setPen(QPen(CURRENT, 3));
            p.setBrush(Qt::NoBrush);
            // Half the pen's width of 3, so the frame lies just outside the picture and covers
            // none of it.
            p.drawRect(QRectF(cell).adjusted(-1.5, -1.5, 1.5, 1.5));
        }
    }
}

void Filmstrip::mousePressEvent(QMouseEvent* event) {
    const auto [first, last] = shown_rows();
    // A click in a gap or margin matches no cell and does nothing.
    for (int row = first; row <= last; ++row)
        if (cell_of(row).contains(event->position().toPoint())) {
            Q_EMIT chosen(row);
            return;
        }
}

}  // namespace velmora::desktop
