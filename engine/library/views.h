// Views, their counts and their listings, shared by the window and the CLI.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/db.h"
#include "domain/photo.h"
#include "domain/views.h"

namespace velmora::views {

// The seven counts of the counts strip, in VIEWS order.
struct ViewCounts {
    std::array<std::int64_t, 7> values{};
    std::int64_t of(std::string_view view_key) const;
};
ViewCounts load_counts();

// The ids of a view's rows for a search text (trimmed here), in listing
// order; and the rows themselves.
std::vector<std::int64_t> query_ids(const std::string& view, const std::string& search);
std::vector<Photo> query_rows(const std::string& view, const std::string& search);

}  // namespace velmora::views
