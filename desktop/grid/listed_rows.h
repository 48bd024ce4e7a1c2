// The listing the window shows: the ids of a view in listing order, and
// their catalogue rows read a page at a time when something first needs
// them (a card being painted, the loupe, an export). A listing of 100,000
// images thus costs its ids, not 100,000 rows. Copies share the ids and
// the rows already read.
#pragma once

#include <QtGlobal>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "domain/photo.h"

namespace velmora::desktop {

class ListedRows {
public:
    // Reads the rows of some ids, in their order (an empty row for an id
    // no longer in the catalogue).
    using Fetch = std::function<std::vector<Photo>(const std::vector<std::int64_t>&)>;

    ListedRows();
    // `fetch` reads from the catalogue when not given.
    explicit ListedRows(std::vector<std::int64_t> ids, Fetch fetch = {});

    std::size_t size() const { return state_->ids.size(); }
    bool empty() const { return state_->ids.empty(); }
    const std::vector<std::int64_t>& ids() const { return state_->ids; }
    qint64 id(int row) const { return state_->ids[static_cast<std::size_t>(row)]; }
    // The row showing `image_id`, or -1.
    int row_of(qint64 image_id) const;

    // The catalogue row at `row`, read with its page on first use. A page
    // that cannot be read gives empty rows until the next listing.
    const Photo& operator[](std::size_t row) const;
    // Every row still in the catalogue, in listing order, read afresh;
    // throws when the catalogue cannot be read.
    std::vector<Photo> all() const;

private:
    struct State {
        std::vector<std::int64_t> ids;
        Fetch fetch;
        std::map<std::size_t, std::vector<Photo>> pages;  // by page number
    };
    std::shared_ptr<State> state_;
};

}  // namespace velmora::desktop
