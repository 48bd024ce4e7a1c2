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

// The seven counts of the counts strip, in VIEWS order.
struct ViewCounts {
    std::array<std::int64_t, 7> values{};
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
// `min_stars`, by their faces and by their focus.
struct Arrangement {
    Order order = Order::Quality;
    int min_stars = 0;
    FaceFilter faces = FaceFilter::Any;
    FocusFilter focus = FocusFilter::Any;
};

// The ids of a view's rows for a search text (trimmed here), in listing
// order; and the rows themselves.
std::vector<std::int64_t> query_ids(const std::string& view, const std::string& search,
                                    const Arrangement& arrangement = {});
std::vector<Photo> query_rows(const std::string& view, const std::string& search,
                              const Arrangement& arrangement = {});

}  // namespace velmora::views
