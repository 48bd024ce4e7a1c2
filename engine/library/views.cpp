#include "library/views.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "catalogue/photos.h"
#include "domain/keys.h"
#include "library/picks.h"
#include "platform/text.h"

namespace velmora::views {

namespace {

// Rank (in the listing order) of the status the view filters on, or -1
// for no status condition. Filtering on the rank rather than the status
// lets the listing walk the catalogue's listing index.
int status_rank(const std::string& view) {
    const std::optional<Status> status = status_of_view(view);
    return status ? static_cast<int>(*status) : -1;
}

std::vector<std::int64_t> duplicate_ids(SQLite::Database& conn, const std::string& search) {
    std::vector<std::int64_t> ids = picks::deduped_ids(conn, false);
    if (search.empty()) return ids;
    const std::string needle = text::unicode_lower(search);
    std::vector<std::int64_t> found;
    for (const Photo& photo : catalogue::photos_by_id(conn, ids, {&Photo::name}))
        if (text::unicode_lower(photo.name).find(needle) != std::string::npos) found.push_back(photo.id);
    return found;
}

// The rows' table, joined with their facts where the order needs them.
std::string rows_of(Order order) {
    // In time order the rows are read in their table's order, so that each
    // one's facts are found in order too; through the listing index they
    // would be looked up scattered, several times slower.
    return order == Order::Time
               ? " FROM images NOT INDEXED LEFT JOIN photo_facts ON photo_facts.image_id = images.id"
               : " FROM images";
}

std::string order_by(Order order, const std::string& quality_order) {
    switch (order) {
        case Order::Time:
            return " ORDER BY photo_facts.captured_at NULLS LAST, name COLLATE NOCASE, images.id";
        case Order::Name:
            return " ORDER BY name COLLATE NOCASE, images.id";
        case Order::Quality:
            break;
    }
    return " ORDER BY " + quality_order;
}

// The condition that keeps the photos the face filter asks for (is_soft's
// rule in SQL, with the program's own share written in); empty for all.
std::string face_condition(FaceFilter filter) {
    const std::string closed = "f.eyes_closed = 1";
    const std::string soft = "f.sharpness < " + std::to_string(FACE_SOFT_SHARE) + " * images.blur_score";
    std::string test;
    switch (filter) {
        case FaceFilter::Any:
            return {};
        case FaceFilter::Flagged:
            test = "(" + closed + " OR " + soft + ")";
            break;
        case FaceFilter::EyesClosed:
            test = closed;
            break;
        case FaceFilter::Soft:
            test = soft;
            break;
    }
    return " AND EXISTS (SELECT 1 FROM photo_faces f WHERE f.image_id = images.id AND " + test + ")";
}

// The condition that keeps the photos the focus filter asks for; empty for all.
std::string focus_condition(FocusFilter filter) {
    if (filter == FocusFilter::Any) return {};
    return " AND EXISTS (SELECT 1 FROM photo_focus p WHERE p.image_id = images.id AND p.soft = 1)";
}

// Binds the filters' parameter after those at `param`.
void bind_filters(SQLite::Statement& query, int param, const Arrangement& arrangement) {
    if (arrangement.min_stars > 0) query.bind(++param, arrangement.min_stars);
}

std::string filters(const Arrangement& arrangement) {
    return (arrangement.min_stars > 0 ? " AND star_rating >= ?" : "") + face_condition(arrangement.faces) +
           focus_condition(arrangement.focus);
}

std::vector<std::int64_t> ids_of(SQLite::Statement& query) {
    std::vector<std::int64_t> ids;
    while (query.executeStep()) ids.push_back(query.getColumn(0).getInt64());
    return ids;
}

// The duplicate view's picks kept and ordered as arranged; their own order
// is the quality order.
std::vector<std::int64_t> arranged(SQLite::Database& conn, std::vector<std::int64_t> ids,
                                   const Arrangement& arrangement) {
    if (arrangement.order == Order::Quality && filters(arrangement).empty()) return ids;
    const std::string sql = "SELECT images.id" + rows_of(arrangement.order) +
                            " WHERE images.id IN (SELECT value FROM json_each(?))" + filters(arrangement);
    if (arrangement.order == Order::Quality) {
        // Kept in the picks' order.
        std::vector<std::int64_t> kept;
        SQLite::Statement query(conn, sql);
        query.bind(1, db::id_list(ids));
        bind_filters(query, 1, arrangement);
        const std::vector<std::int64_t> passing = ids_of(query);
        const std::set<std::int64_t> pass(passing.begin(), passing.end());
        std::copy_if(ids.begin(), ids.end(), std::back_inserter(kept),
                     [&](auto id) { return pass.count(id); });
        return kept;
    }
    SQLite::Statement query(conn, sql + order_by(arrangement.order, ""));
    query.bind(1, db::id_list(ids));
    bind_filters(query, 1, arrangement);
    return ids_of(query);
}

std::vector<std::int64_t> listed_ids(SQLite::Database& conn, const std::string& view,
                                     const std::string& search, const Arrangement& arrangement) {
    const std::string needle = text::trim(search);
    if (view == "duplicate") return arranged(conn, duplicate_ids(conn, needle), arrangement);

    const int rank = status_rank(view);
    std::string sql = "SELECT images.id" + rows_of(arrangement.order) + " WHERE 1";
    if (rank >= 0) sql += " AND " + schema::STATUS_RANK + " = ?";
    // Folded as the duplicate view folds it, and taken as plain text.
    if (!needle.empty()) sql += " AND instr(unicode_lower(name), ?) > 0";
    sql += filters(arrangement);
    // Within one status the listing order is the keeper order.
    sql += order_by(arrangement.order, rank >= 0 ? schema::KEEPER_ORDER : schema::LISTING_ORDER);

    SQLite::Statement query(conn, sql);
    int param = 0;
    if (rank >= 0) query.bind(++param, rank);
    if (!needle.empty()) query.bind(++param, text::unicode_lower(needle));
    bind_filters(query, param, arrangement);
    return ids_of(query);
}

}  // namespace

std::int64_t ViewCounts::of(std::string_view view_key) const {
    for (std::size_t i = 0; i < VIEWS.size(); ++i)
        if (VIEWS[i].key == view_key) return values[i];
    return 0;
}

ViewCounts load_counts() {
    std::int64_t total = 0;
    std::array<std::int64_t, 4> per_status{};
    {
        db::Scope scope;
        auto& conn = scope.conn();
        total = conn.execAndGet("SELECT COUNT(*) FROM images").getInt64();
        SQLite::Statement by_status(conn,
                                    "SELECT review_status, COUNT(*) AS n FROM images GROUP BY review_status");
        while (by_status.executeStep()) {
            if (const auto status = status_from_key(by_status.getColumn(0).getString()))
                per_status[static_cast<std::size_t>(*status)] = by_status.getColumn(1).getInt64();
        }
    }
    const auto duplicates = static_cast<std::int64_t>(picks::duplicate_component_count());

    ViewCounts counts;
    // VIEWS order: all, recommend, then the four statuses, duplicate.
    counts.values = {total,         per_status[0], per_status[0], per_status[1],
                     per_status[2], per_status[3], duplicates};
    return counts;
}

std::optional<Order> order_from_key(std::string_view key) { return enum_from_key<Order>(ORDER_KEYS, key); }

std::vector<std::int64_t> query_ids(const std::string& view, const std::string& search,
                                    const Arrangement& arrangement) {
    db::Scope scope;
    return listed_ids(scope.conn(), view, search, arrangement);
}

std::vector<Photo> query_rows(const std::string& view, const std::string& search,
                              const Arrangement& arrangement) {
    // The order and the rows from one snapshot.
    db::Scope scope;
    scope.begin();
    return catalogue::photos_by_id(scope.conn(), listed_ids(scope.conn(), view, search, arrangement));
}

}  // namespace velmora::views
