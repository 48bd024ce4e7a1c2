// Ticks: the set of ticked image identifiers, kept across every refresh.
#include "library/picks.h"
#include "window/desktop_app.h"

namespace velmora::desktop {

void DesktopApp::toggle_checked(qint64 image_id) {
    if (checked_ids_.contains(image_id))
        checked_ids_.remove(image_id);
    else
        checked_ids_.insert(image_id);
    cards_->tick_changed(image_id);
    set_status(images_ticked_text());
}

QString DesktopApp::images_ticked_text() const {
    return tr("%n 张图片，已勾选 %1 张。", nullptr, static_cast<int>(rows_.size())).arg(checked_ids_.size());
}

void DesktopApp::check_all_current() {
    for (qint64 id : rows_.ids()) checked_ids_.insert(id);
    cards_->ticks_changed();
    set_status(tr("已勾选当前 %1 张。").arg(rows_.size()));
}

void DesktopApp::check_deduped_result() {
    // Read before anything changes: a failed read leaves the ticks alone.
    const std::vector<std::int64_t> keepers = picks::deduped_ids(view_ != QLatin1String("duplicate"));
    checked_ids_.clear();
    for (std::int64_t id : keepers) checked_ids_.insert(id);
    cards_->ticks_changed();
    set_status(tr("已勾选去重结果 %n 张。", nullptr, static_cast<int>(checked_ids_.size())));
}

void DesktopApp::clear_checked() {
    checked_ids_.clear();
    cards_->ticks_changed();
    set_status(tr("已清空勾选。"));
}

}  // namespace velmora::desktop
