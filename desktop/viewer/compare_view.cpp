#include "viewer/compare_view.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "look/fonts.h"
#include "look/qt_text.h"

namespace velmora::desktop {

CompareView::CompareView(PreviewCache* cache, QAction* keep_action, QWidget* parent)
    : QWidget(parent), cache_(cache), keep_action_(keep_action) {
    setObjectName("compare");
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(CANVAS_BACKGROUND));
    setPalette(dark);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(8, 8, 8, 8);
    row_->setSpacing(8);
    connect(cache_, &PreviewCache::ready, this, [this](qint64 id) {
        for (int pane = 0; pane < pane_count(); ++pane)
            if (members_[static_cast<std::size_t>(first_ + pane)].id == id) redraw(pane);
    });
}

CompareView::Pane CompareView::make_pane(int index) {
    Pane pane{};
    pane.frame = new QFrame;
    pane.frame->setObjectName(QStringLiteral("compare_pane_%1").arg(index));
    auto* column = new QVBoxLayout(pane.frame);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    pane.keeper = new QLabel(QStringLiteral("组内最佳"));
    pane.keeper->setObjectName(QStringLiteral("compare_keeper_%1").arg(index));
    pane.keeper->setFont(ui_font(11, "bold"));
    pane.keeper->setStyleSheet(
        QStringLiteral("color: #111827; background: #fbbf24; border-radius: 6px; padding: 2px 8px;"));
    head->addWidget(pane.keeper);
    head->addStretch(1);
    pane.keep = new QToolButton;
    pane.keep->setObjectName(QStringLiteral("compare_keep_%1").arg(index));
    pane.keep->setDefaultAction(keep_action_);
    pane.keep->setFont(ui_font(12));
    head->addWidget(pane.keep);
    column->addLayout(head);
    pane.info = new PhotoInfo(QStringLiteral("compare_%1").arg(index));
    pane.info->setMinimumWidth(0);
    column->addWidget(pane.info);
    pane.canvas = new PhotoCanvas;
    pane.canvas->set_overlays(overlays_);
    pane.canvas->setObjectName(QStringLiteral("compare_canvas_%1").arg(index));
    column->addWidget(pane.canvas, 1);

    // The pane acted on is the one last clicked, also through its button.
    const auto focus_this = [this, index] {
        focus_ = first_ + index;
        render();
    };
    connect(pane.canvas, &PhotoCanvas::clicked, this, focus_this);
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
    for (int i = 0; i < count; ++i) {
        panes_.push_back(make_pane(i));
        row_->addWidget(panes_.back().frame, 1);
    }
    focus_ = 0;
    for (std::size_t i = 0; i < members_.size(); ++i)
        if (members_[i].id == focus_id) focus_ = static_cast<int>(i);
    first_ = std::clamp(focus_ - count + 1, 0, std::max(0, static_cast<int>(members_.size()) - count));
    first_ = std::min(first_, focus_);
    render();
}

void CompareView::update_members(std::vector<Photo> members) {
    // Same panes, new facts: a pane's own button may be what asked for this.
    const qint64 keep_focus = focused_id();
    members_ = std::move(members);
    for (std::size_t i = 0; i < members_.size(); ++i)
        if (members_[i].id == keep_focus) focus_ = static_cast<int>(i);
    render();
}

void CompareView::move_focus(int step) {
    if (members_.empty()) return;
    focus_ = std::clamp(focus_ + step, 0, static_cast<int>(members_.size()) - 1);
    if (focus_ < first_) first_ = focus_;
    if (focus_ >= first_ + pane_count()) first_ = focus_ - pane_count() + 1;
    render();
}

void CompareView::toggle_zoom() {
    if (!panes_.empty()) panes_[static_cast<std::size_t>(focus_ - first_)].canvas->toggle_actual_size();
}

qint64 CompareView::focused_id() const {
    return members_.empty() ? 0 : members_[static_cast<std::size_t>(focus_)].id;
}

std::vector<qint64> CompareView::member_ids() const {
    std::vector<qint64> ids;
    for (const auto& row : members_) ids.push_back(row.id);
    return ids;
}

void CompareView::render() {
    // The shown members, the focused one first, then the next one along.
    std::vector<PreviewRequest> requests;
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

    for (int pane = 0; pane < pane_count(); ++pane) {
        const auto& row = members_[static_cast<std::size_t>(first_ + pane)];
        Pane& p = panes_[static_cast<std::size_t>(pane)];
        p.info->show_row(row);
        p.keeper->setVisible(row.id == keeper_id_);
        const bool focused = first_ + pane == focus_;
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

void CompareView::share_zoom(const Zoom& zoom) {
    zoom_ = zoom;
    for (Pane& pane : panes_) pane.canvas->set_zoom(zoom);
}

void CompareView::set_overlays(const Overlays& overlays) {
    overlays_ = overlays;
    for (const Pane& pane : panes_) pane.canvas->set_overlays(overlays);
}

}  // namespace velmora::desktop
