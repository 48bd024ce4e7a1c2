// The result grid: cards for the listing, their pictures, and the actions
// of a card.
#include <algorithm>
#include <filesystem>

#include "catalogue/photos.h"
#include "library/keep_one.h"
#include "look/display_name.h"
#include "look/qt_text.h"
#include "look/status_look.h"
#include "platform/platform_utils.h"
#include "window/desktop_app.h"
#include "window/grid_surface.h"

namespace velmora::desktop {

int grid_columns(int main_width, int picture_width) {
    const int width = std::max(main_width, 820);
    // Five full-size cards at most, ten at half size.
    const int most = 5 * PICTURE_WIDTHS[0] / picture_width;
    return std::max(2, std::min(most, (width - 80) / (picture_width + 44)));
}

namespace {

std::vector<std::pair<QString, QString>> wrapped_texts(const std::vector<std::int64_t>& ids) {
    std::vector<Photo> rows;
    {
        db::Scope scope;
        rows = catalogue::photos_by_id(scope.conn(), ids, {&Photo::name, &Photo::tags});
    }
    std::vector<std::pair<QString, QString>> texts;
    texts.reserve(rows.size());
    for (const Photo& row : rows) texts.emplace_back(display_name(row.name), tag_line(row.tags));
    return texts;
}

}  // namespace

void DesktopApp::render_grid() {
    // Cards are made from their rows only when shown, and pictures are
    // cached across refreshes (until the next scan renews them), so a
    // refresh costs neither whole rows nor decoding.
    grid_container_->set_layout(
        grid_columns(main_->width(), grid_container_->card_delegate()->picture().width()),
        grid_container_->card_delegate()->card_height(rows_.ids(), wrapped_texts));
    // The current card stays current when it is still listed.
    const qint64 current = current_id();
    cards_->set_listing(rows_);
    set_current_row(std::max(0, rows_.row_of(current)), false);
}

void DesktopApp::update_status(qint64 image_id, Status status) {
    hand_change(verdict_text(status), image_id, {keeping::verdict_by_hand(image_id, status)}, false);
}

void DesktopApp::open_original(const Photo& row) {
    const std::filesystem::path path = utf8_path(row.path);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) platform_utils::open_path(path);
}

void DesktopApp::connect_grid() {
    connect(grid_container_, &CardGridView::tick_clicked, this,
            [this](int row) { act([&] { toggle_checked(cards_->id(row)); }); });
    connect(grid_container_, &CardGridView::status_clicked, this, [this](int row, int status_index) {
        const Status status = STATUSES[static_cast<std::size_t>(status_index)];
        set_current_row(row, false);  // the focus then moves as after a key
        act([&] { update_status(cards_->id(row), status); });
    });
    connect(grid_container_, &CardGridView::open_requested, this,
            [this](int row) { act([&] { open_original(rows_[static_cast<std::size_t>(row)]); }); });
}

}  // namespace velmora::desktop
