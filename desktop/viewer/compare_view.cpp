/*
 * Shows one group of photos as a grid of panes that share a focus, a zoom and a set of overlays.
 * show_group builds the panes and picks the first member shown; move_focus, reload and a press on
 * a pane change the focus or the members and end in render, which refills the panes and tells the
 * cache which previews are wanted. A preview that becomes ready later redraws only the pane that
 * shows it. Pane p shows members_[first_ + p], and render and redraw index without a check, so the
 * shown range must lie inside members_.
 */
#include "viewer/compare_view.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "library/compare_group.h"
#include "look/fonts.h"
#include "look/qt_text.h"

namespace velmora::desktop {

namespace {

// What a pane holds above its photo: the keeper's mark and the button, and
// the three lines of facts, which wrap in a narrow pane.
constexpr int FACTS_HEIGHT = 150;

}  // namespace

// Tries each column count and keeps the one whose photo comes out tallest. For 2 photos of aspect
// 1.5 in 1200 x 800 with 150 of facts, one column gives min(800, 250) = 250 and two give min(400,
// 650) = 400, so the answer is 2. A count of 0 gives 1, so a caller can divide by the result.
int compare_columns(int count, QSize area, double aspect, int facts_height) {
    int best = 1;
    double best_height = -1;
    for (int columns = 1; columns <= count; ++columns) {
        // Rounded up, so a part-filled last row counts: 5 panes in 3 columns take 2 rows.
        const int rows = (count + columns - 1) / columns;
        const double width = static_cast<double>(area.width()) / columns;
        const double height = static_cast<double>(area.height()) / rows - facts_height;
        // The photo's height when it fits its pane; fewer columns on a tie.
        const double photo = std::min(width / aspect, height);
        if (photo > best_height) {
            best = columns;
            best_height = photo;
        }
    }
    return best;
}

CompareView::CompareView(PreviewCache* cache, QAction* keep_action, QWidget* parent)
    : QWidget(parent), cache_(cache), keep_action_(keep_action) {
    setObjectName("compare");
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(CANVAS_BACKGROUND));
    setPalette(dark);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    position_ = new QLabel;
    position_->setObjectName("compare_position");
    position_->setFont(ui_font(12));
    position_->setStyleSheet(QStringLiteral("color: #cbd5e1;"));
    position_->hide();
    column->addWidget(position_);
    grid_ = new QGridLayout;
    grid_->setSpacing(8);
    column->addLayout(grid_, 1);
    // With this as the context object the connection ends with the view. Ids of members outside
    // the shown range are ignored.
    connect(cache_, &PreviewCache::ready, this, [this](qint64 id) {
        for (int pane = 0; pane < pane_count(); ++pane)
            if (members_[static_cast<std::size_t>(first_ + pane)].id == id) redraw(pane);
    });
}

// Builds one pane for a fixed slot in the grid, not for a member; render fills in the member. The
// layouts make the frame the parent of the pane's widgets, so deleting the frame frees the whole
// pane.
CompareView::Pane CompareView::make_pane(int index) {
    Pane pane{};
    pane.frame = new QFrame;
    pane.frame->setObjectName(QStringLiteral("compare_pane_%1").arg(index));
    auto* column = new QVBoxLayout(pane.frame);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    pane.keeper = new QLabel(tr("组内最佳"));
    pane.keeper->setObjectName(QStringLiteral("compare_keeper_%1").arg(index));
    pane.keeper->setFont(ui_font(11, "bold"));
    pane.keeper->setStyleSheet(
        QStringLiteral("color: #111827; background: #fbbf24; border-radius: 6px; padding: 2px 8px;"));
    head->addWidget(pane.keeper);
    head->addStretch(1);
    pane.keep = new QToolButton;
    pane.keep->setObjectName(QStringLiteral("compare_keep_%1").arg(index));
    // All panes share this one action, which carries no pane of its own; what it acts on has to
    // come from the focus. The font is set afterwards because the action can bring its own.
    pane.keep->setDefaultAction(keep_action_);
    pane.keep->setFont(ui_font(12));
    head->addWidget(pane.keep);
    column->addLayout(head);
    pane.info = new PhotoInfo(QStringLiteral("compare_%1").arg(index));
    pane.info->setMinimumWidth(0);
    column->addWidget(pane.info);
    pane.canvas = new PhotoCanvas;
    // Panes are made anew for each group, so a new canvas has to be given the overlays chosen
    // earlier.
    pane.canvas->set_overlays(overlays_);
    pane.canvas->setObjectName(QStringLiteral("compare_canvas_%1").arg(index));
    column->addWidget(pane.canvas, 1);

    // The pane acted on is the one last clicked, also through its button.
    const auto focus_this = [this, index] {
        // first_ is read at the time of the click, so the slot maps to the member it shows then:
        // slot 2 with first_ at 4 focuses member 6.
        focus_ = first_ + index;
        render();
    };
    connect(pane.canvas, &PhotoCanvas::clicked, this, focus_this);
    // pressed comes before the release that triggers the action, so the focus is already on this
    // pane when the action runs.
    connect(pane.keep, &QToolButton::pressed, this, focus_this);
    connect(pane.canvas, &PhotoCanvas::zoom_changed, this, &CompareView::share_zoom);
    return pane;
}

void CompareView::show_group(std::vector<Photo> members, qint64 keeper_id, qint64 focus_id) {
    members_ = std::move(members);
    keeper_id_ = keeper_id;
    zoom_ = Zoom{};
    for (Pane& pane : panes_) delete pane.frame;
    panes_.clear();
    const int count = std::min<int>(MAX_COMPARE_PANES, static_cast<int>(members_.size()));
    for (int i = 0; i < count; ++i) panes_.push_back(make_pane(i));
    // No real layout has 0 columns, so arrange can't take its early return and must place the new
    // frames.
    columns_ = 0;
    arrange();
    focus_ = 0;
    for (std::size_t i = 0; i < members_.size(); ++i)
        if (members_[i].id == focus_id) focus_ = static_cast<int>(i);
    // Puts the focused member in the last pane unless the start of the list is nearer: with 12
    // members and 8 panes, focus 9 shows members 2 to 9 and focus 3 shows 0 to 7. An unknown
    // focus_id leaves the focus on member 0.
    first_ = std::clamp(focus_ - count + 1, 0, std::max(0, static_cast<int>(members_.size()) - count));
    first_ = std::min(first_, focus_);
    render();
}

void CompareView::move_focus(int step) {
    if (members_.empty()) return;
    focus_ = std::clamp(focus_ + step, 0, static_cast<int>(members_.size()) - 1);
    // The range scrolls only as far as needed: with 8 panes from member 0, moving the focus from 7
    // to 8 makes first_ 1.
    if (focus_ < first_) first_ = focus_;
    if (focus_ >= first_ + pane_count()) first_ = focus_ - pane_count() + 1;
    render();
}

void CompareView::toggle_zoom() {
    if (!panes_.empty()) panes_[static_cast<std::size_t>(focus_ - first_)].canvas->toggle_actual_size();
}

// True means the command is used up here, even where nothing changes; false leaves it to the
// caller.
bool CompareView::handle(Intent command) {
    switch (command) {
        case Intent::zoom:
            toggle_zoom();
            return true;
        case Intent::previous:
        case Intent::next:
            move_focus(command == Intent::next ? 1 : -1);
            return true;
        case Intent::compare:
            return true;
        default:
            return false;
    }
}

void CompareView::reload() {
    // The surfaces' stack hides what is not in front; a hidden compare
    // would only decode photos nobody sees.
    if (isHidden()) return;
    // Same panes, new facts: a pane's own button may be what asked for this.
    const qint64 keep_focus = focused_id();
    // The focused id was read beforehand because focused_id looks into the list replaced here. The
    // focus is then found again by id, as its position may have changed.
    members_ = compare_group::group_of(keep_focus).members;
    for (std::size_t i = 0; i < members_.size(); ++i)
        if (members_[i].id == keep_focus) focus_ = static_cast<int>(i);
    render();
}

// 0 stands for no photo when the group is empty.
qint64 CompareView::focused_id() const {
    return members_.empty() ? 0 : members_[static_cast<std::size_t>(focus_)].id;
}

std::vector<qint64> CompareView::group_ids() const {
    std::vector<qint64> ids;
    for (const auto& row : members_) ids.push_back(row.id);
    return ids;
}

void CompareView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void CompareView::arrange() {
    if (panes_.empty()) return;
    // The first member's shape for all: the grid stays as it is while the
    // focus moves.
    const Photo& first = members_.front();
    // 1.5 stands in when the catalogue has no usable size, which also avoids a division by zero.
    const double aspect =
        first.width > 0 && first.height > 0 ? static_cast<double>(first.width) / first.height : 1.5;
    const QMargins margins = layout()->contentsMargins();
    const int columns = compare_columns(pane_count(), size().shrunkBy(margins), aspect, FACTS_HEIGHT);
    // Runs on every resize, so the grid is rebuilt only when the column count really changes.
    if (columns == columns_) return;
    columns_ = columns;
    for (const Pane& pane : panes_) grid_->removeWidget(pane.frame);
    for (int i = 0; i < pane_count(); ++i)
        grid_->addWidget(panes_[static_cast<std::size_t>(i)].frame, i / columns, i % columns);
    const int rows = (pane_count() + columns - 1) / columns;
    // QGridLayout keeps the stretch of rows and columns no longer used, so those past the current
    // grid are set back to 0 or they would still take space.
    for (int i = 0; i < MAX_COMPARE_PANES; ++i) {
        grid_->setColumnStretch(i, i < columns ? 1 : 0);
        grid_->setRowStretch(i, i < rows ? 1 : 0);
    }
}

void CompareView::render() {
    // The shown members, the focused one first, then the next one along.
    std::vector<PreviewRequest> requests;
    // Members outside the list are skipped, so asking for the one after the last pane is harmless
    // at the end. With 8 panes from 0 and focus 3, the order is 3, 0, 1, 2, 4, 5, 6, 7, 8.
    const auto request = [&](int member) {
        if (member < 0 || member >= static_cast<int>(members_.size())) return;
        const auto& row = members_[static_cast<std::size_t>(member)];
        requests.push_back({row.id, qs(row.path)});
    };
    request(focus_);
    for (int pane = 0; pane < pane_count(); ++pane)
        if (first_ + pane != focus_) request(first_ + pane);
    request(first_ + pane_count());
    cache_->want(requests);

    const int total = static_cast<int>(members_.size());
    position_->setVisible(pane_count() < total);
    position_->setText(QStringLiteral("%1–%2 / %3").arg(first_ + 1).arg(first_ + pane_count()).arg(total));

    for (int pane = 0; pane < pane_count(); ++pane) {
        const auto& row = members_[static_cast<std::size_t>(first_ + pane)];
        Pane& p = panes_[static_cast<std::size_t>(pane)];
        p.info->show_row(row);
        p.keeper->setVisible(row.id == keeper_id_);
        const bool focused = first_ + pane == focus_;
        // The rule names the frame's own object name, so the border does not spread to the widgets
        // inside it.
        p.frame->setStyleSheet(QStringLiteral("#%1 { border: 2px solid %2; border-radius: 8px; }")
                                   .arg(p.frame->objectName(), focused ? "#11a77a" : "#334155"));
        if (focused && isVisible()) p.canvas->setFocus();
        redraw(pane);
    }
}

void CompareView::redraw(int pane) {
    const auto& row = members_[static_cast<std::size_t>(first_ + pane)];
    PhotoCanvas* canvas = panes_[static_cast<std::size_t>(pane)].canvas;
    canvas->set_zoom(zoom_);
    canvas->set_marks(row);
    canvas->show_preview(QSize(row.width, row.height), cache_->find(row.id));
}

// Kept in zoom_ as well, since redraw applies that value to a pane whenever its photo or preview
// changes.
void CompareView::share_zoom(const Zoom& zoom) {
    zoom_ = zoom;
    for (Pane& pane : panes_) pane.canvas->set_zoom(zoom);
}

void CompareView::set_overlays(const Overlays& overlays) {
    overlays_ = overlays;
    for (const Pane& pane : panes_) pane.canvas->set_overlays(overlays);
}

}  // namespace velmora::desktop
