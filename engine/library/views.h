// Views, their counts and their listings, shared by the window and the CLI.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "catalogue/db.h"

namespace velmora::views {

using Label = std::pair<std::string_view, std::string_view>;

// View key → label, in navigation order.
extern const std::array<Label, 7> VIEW_LABELS;
// Status value → label / colour, in card-button order.
extern const std::array<Label, 4> STATUS_LABELS;
extern const std::array<Label, 4> STATUS_COLORS;

// Label of a key in one of the tables, or nullptr.
const std::string_view* lookup(const std::array<Label, 7>& table, std::string_view key);
const std::string_view* lookup(const std::array<Label, 4>& table, std::string_view key);

// The seven counts of the counts strip, in VIEW_LABELS order.
struct ViewCounts {
    std::array<std::int64_t, 7> values{};
    std::int64_t of(std::string_view view_key) const;
};
ViewCounts load_counts();

// The ids of a view's rows for a search text (trimmed here), in listing
// order; and the rows themselves.
std::vector<std::int64_t> query_ids(const std::string& view, const std::string& search);
std::vector<db::CatalogueRow> query_rows(const std::string& view, const std::string& search);

// Sets review_status of one row by hand (remembered with the hand decisions).
void update_status(std::int64_t image_id, const std::string& status);

}  // namespace velmora::views
