// Views, their counts and their listings, shared by the window and the CLI.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/db.h"
#include "domain/face_marks.h"
#include "domain/focus_marks.h"
#include "domain/photo.h"
#include "domain/views.h"

namespace velmora::views {

// The counts of the counts strip, one per view, in VIEWS order.
struct ViewCounts {
    std::array<std::int64_t, VIEWS.size()> values{};
    std::int64_t of(std::string_view view_key) const;
};
ViewCounts load_counts();

// The orders of a listing: the quality order (verdict, then quality; the
// duplicate view's own order), capture time oldest first (ties by file
// name), or file name.
enum class Order { Quality, Time, Name };
inline constexpr std::string_view ORDER_KEYS[] = {"quality", "time", "name"};
std::optional<Order> order_from_key(std::string_view key);

// How a listing is ordered and which photos it keeps: at least
// `min_stars`, by their faces, by their focus and by their colour label
// (none: whatever label they have).
struct Arrangement {
    Order order = Order::Quality;
    int min_stars = 0;
    FaceFilter faces = FaceFilter::Any;
    FocusFilter focus = FocusFilter::Any;
    std::optional<Label> label = std::nullopt;
};

// The ids of a view's rows for a search text (trimmed here), in listing
// order; and the rows themselves.
std::vector<std::int64_t> query_ids(const std::string& view, const std::string& search,
                                    const Arrangement& arrangement = {});
std::vector<Photo> query_rows(const std::string& view, const std::string& search,
                              const Arrangement& arrangement = {});

// How many of the rows of `ids` show a mark set by hand: one count in the
// catalogue, for "n of the listed photos reviewed".
std::int64_t reviewed_count(const std::vector<std::int64_t>& ids);

}  // namespace velmora::views
