#include "grid/card_grid_view.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

namespace velmora::desktop {

namespace {
constexpr int SCROLL_STEP = 40;
}

CardGridView::CardGridView(QWidget* parent) : QListView(parent), delegate_(new CardDelegate(this)) {
    setItemDelegate(delegate_);
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Fixed);  // columns follow resizes in update_cells()
    setUniformItemSizes(true);
    setSpacing(0);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionRectVisible(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);  // arrows move the current card
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    verticalScrollBar()->setSingleStep(SCROLL_STEP);
    update_cells();
}

void CardGridView::set_layout(int columns, int card_height) {
    columns_ = columns;
    card_height_ = card_height;
    update_cells();
}

int CardGridView::layout_width() const {
    // The width QListView wraps items at: it keeps room for the scroll bar
    // even while none is shown, so cells do not change when one appears.
    int width = maximumViewportSize().width();
    width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this))
        width -= 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    return width;
}

void CardGridView::update_cells() {
    // The last column must end left of the bound, not on it.
    const QSize cell(std::max(1, (layout_width() - 1) / columns_), card_height_ + 2 * CARD_MARGIN);
    delegate_->set_cell(cell);
    setGridSize(cell);  // lays the items out again
}

void CardGridView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    update_cells();
}

CardGridView::Target CardGridView::target_at(QPoint pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return {};
    const QRect card = visualRect(index).adjusted(CARD_MARGIN, CARD_MARGIN, -CARD_MARGIN, -CARD_MARGIN);
    if (!card.contains(pos)) return {};
    return {index.row(), CardGeometry(card.size(), delegate_->picture()).hit(pos - card.topLeft())};
}

void CardGridView::mousePressEvent(QMouseEvent* event) {
    // Cards have no selection: a press only arms the control under it.
    pressed_ = event->button() == Qt::LeftButton ? target_at(event->position().toPoint()) : Target{};
    event->accept();
    setFocus(Qt::MouseFocusReason);
    if (pressed_.row >= 0) {
        // The card clicked becomes current where it is: a scroll now would
        // move another control under the pointer before the release.
        const bool scrolls = hasAutoScroll();
        setAutoScroll(false);
        setCurrentIndex(model()->index(pressed_.row, 0));
        setAutoScroll(scrolls);
    }
}

void CardGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    const Target target =
        event->button() == Qt::LeftButton ? target_at(event->position().toPoint()) : Target{};
    event->accept();
    if (target.hit.part == CardPart::thumbnail) {
        pressed_ = {};
        Q_EMIT open_requested(target.row);
        return;
    }
    pressed_ = target;  // a second click on a control acts like a first
}

void CardGridView::mouseReleaseEvent(QMouseEvent* event) {
    const Target pressed = pressed_;
    pressed_ = {};
    event->accept();
    if (event->button() != Qt::LeftButton || pressed.row < 0 ||
        !(target_at(event->position().toPoint()) == pressed))
        return;
    // Emitted last: the window may rebuild the whole listing in response.
    if (pressed.hit.part == CardPart::tick) Q_EMIT tick_clicked(pressed.row);
    if (pressed.hit.part == CardPart::status_button) Q_EMIT status_clicked(pressed.row, pressed.hit.button);
}

void CardGridView::mouseMoveEvent(QMouseEvent* event) {
    update_hover(event->position().toPoint());
    QListView::mouseMoveEvent(event);
}

void CardGridView::leaveEvent(QEvent* event) {
    update_hover({-1, -1});
    QListView::leaveEvent(event);
}

void CardGridView::update_hover(QPoint pos) {
    delegate_->set_hover(pos);
    const CardPart part = target_at(pos).hit.part;
    viewport()->setCursor(part == CardPart::tick || part == CardPart::status_button ? Qt::PointingHandCursor
                                                                                    : Qt::ArrowCursor);
    const QModelIndex now = indexAt(pos);
    if (hovered_.isValid()) viewport()->update(visualRect(hovered_));
    if (now.isValid()) viewport()->update(visualRect(now));
    hovered_ = now;
}

}  // namespace velmora::desktop
