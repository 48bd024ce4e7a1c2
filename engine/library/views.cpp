#include "library/views.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

#include "catalogue/hand_decisions.h"
#include "catalogue/photos.h"
#include "catalogue/source_folders.h"
#include "domain/keys.h"
#include "library/picks.h"
#include "platform/path_text.h"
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

// A search finds the text in the photo's path below the scanned folder:
// its folders and its name, folded as unicode_lower folds them, "_" and "%"
// as themselves.
const std::string SEARCHED =
    "instr(unicode_lower(path_below(path, " + std::string(sources::SCANNED_FOLDER) + ")), ?) > 0";

std::vector<std::int64_t> duplicate_ids(SQLite::Database& conn, const std::string& search) {
    std::vector<std::int64_t> ids = picks::deduped_ids(conn, false);
    if (search.empty()) return ids;
    const std::string needle = text::unicode_lower(search);
    const std::string scanned = sources::scanned_folder(conn);
    std::vector<std::int64_t> found;
    for (const Photo& photo : catalogue::photos_by_id(conn, ids, {&Photo::path}))
        if (text::unicode_lower(path_below(photo.path, scanned)).find(needle) != std::string::npos)
            found.push_back(photo.id);
    return found;
}

// The rows' table, joined with their facts where the order needs them.
std::string rows_of(Order order, bool searched = false) {
    // In time order the rows are read in their table's order, so that each
    // one's facts are found in order too; through the listing index they
    // would be looked up scattered, several times slower. A search reads
    // every row's path, which the listing index does not hold: in table
    // order too, then the rows found are sorted (at 100,000 rows a third of
    // the time of the index's order).
    if (order == Order::Time)
        return " FROM images NOT INDEXED LEFT JOIN photo_facts ON photo_facts.image_id = images.id";
    return searched ? " FROM images NOT INDEXED" : " FROM images";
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

// Binds the filters' parameters after those at `param`.
void bind_filters(SQLite::Statement& query, int param, const Arrangement& arrangement) {
    if (arrangement.min_stars > 0) query.bind(++param, arrangement.min_stars);
    if (arrangement.label) query.bind(++param, std::string(label_key(*arrangement.label)));
}

std::string filters(const Arrangement& arrangement) {
    return (arrangement.min_stars > 0 ? " AND star_rating >= ?" : "") +
           (arrangement.label ? " AND label = ?" : std::string()) + face_condition(arrangement.faces) +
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
    std::string sql = "SELECT images.id" + rows_of(arrangement.order, !needle.empty()) + " WHERE 1";
    if (rank >= 0) sql += " AND " + schema::STATUS_RANK + " = ?";
    if (view == "unreviewed") sql += " AND NOT " + hand_decisions::SHOWN_ON_ROW;
    if (!needle.empty()) sql += " AND " + SEARCHED;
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
    ViewCounts counts;
    const auto count = [&](std::string_view view) -> std::int64_t& {
        for (std::size_t i = 0; i < VIEWS.size(); ++i)
            if (VIEWS[i].key == view) return counts.values[i];
        throw std::logic_error("no view is called " + std::string(view));
    };
    {
        db::Scope scope;
        auto& conn = scope.conn();
        count("all") = conn.execAndGet("SELECT COUNT(*) FROM images").getInt64();
        count("unreviewed") =
            conn.execAndGet("SELECT COUNT(*) FROM images WHERE NOT " + hand_decisions::SHOWN_ON_ROW)
                .getInt64();
        SQLite::Statement by_status(conn,
                                    "SELECT review_status, COUNT(*) AS n FROM images GROUP BY review_status");
        while (by_status.executeStep())
            if (const auto status = status_from_key(by_status.getColumn(0).getString()))
                count(status_key(*status)) = by_status.getColumn(1).getInt64();
    }
    count("recommend") = count(status_key(Status::Selected));
    count("duplicate") = static_cast<std::int64_t>(picks::duplicate_component_count());
    return counts;
}

std::int64_t reviewed_count(const std::vector<std::int64_t>& ids) {
    if (ids.empty()) return 0;
    db::Scope scope;
    SQLite::Statement query(scope.conn(),
                            "SELECT COUNT(*) FROM images WHERE id IN (SELECT value FROM "
                            "json_each(?)) AND " +
                                hand_decisions::SHOWN_ON_ROW);
    query.bind(1, db::id_list(ids));
    query.executeStep();
    return query.getColumn(0).getInt64();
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
