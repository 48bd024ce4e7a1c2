#include "grid/listed_rows.h"

#include <algorithm>
#include <exception>

#include "catalogue/db.h"
#include "catalogue/photos.h"

namespace velmora::desktop {

namespace {

// Rows read at once: a screenful of cards and the loupe's neighbours.
constexpr std::size_t PAGE_ROWS = 128;

std::vector<Photo> catalogue_rows(const std::vector<std::int64_t>& ids) {
    db::Scope scope;
    return catalogue::photos_by_id(scope.conn(), ids);
}

}  // namespace

ListedRows::ListedRows() : ListedRows(std::vector<std::int64_t>{}) {}

ListedRows::ListedRows(std::vector<std::int64_t> ids, Fetch fetch)
    : state_(std::make_shared<State>(State{std::move(ids), fetch ? std::move(fetch) : catalogue_rows, {}})) {}

int ListedRows::row_of(qint64 image_id) const {
    const auto& ids = state_->ids;
    const auto it = std::find(ids.begin(), ids.end(), image_id);
    return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
}

const Photo& ListedRows::operator[](std::size_t row) const {
    const std::size_t page = row / PAGE_ROWS;
    auto it = state_->pages.find(page);
    if (it == state_->pages.end()) {
        const auto first = state_->ids.begin() + static_cast<std::ptrdiff_t>(page * PAGE_ROWS);
        const std::vector<std::int64_t> ids(first, std::min(first + PAGE_ROWS, state_->ids.end()));
        std::vector<Photo> rows;
        try {
            rows = state_->fetch(ids);
        } catch (const std::exception&) {
            // Painting cannot report a failure; the cards of this page show
            // empty until the listing is read again.
        }
        rows.resize(ids.size());
        it = state_->pages.emplace(page, std::move(rows)).first;
    }
    return it->second[row % PAGE_ROWS];
}

std::vector<Photo> ListedRows::all() const {
    // Read afresh, so that a failure reaches the caller; rows removed from
    // the catalogue since the listing are left out.
    std::vector<Photo> rows = state_->fetch(state_->ids);
    std::erase_if(rows, [](const Photo& row) { return row.id == 0; });
    return rows;
}

}  // namespace velmora::desktop
