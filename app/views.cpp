/*
 * Turns a view key and a search text into catalogue rows, and counts the rows behind each view.
 * Plain views become one SQL query with an optional status and name condition, while the duplicate
 * view takes its rows from picks and filters them in memory. The label tables do more than supply
 * text: the status table decides which view keys filter by status, and table positions tie the
 * counts to their views. Status changes are handed on to hand_decisions.
 */
#include "views.h"

#include <algorithm>

#include "hand_decisions.h"
#include "picks.h"
#include "text.h"

namespace velmora::views {

// The order is shared with ViewCounts::values, which load_counts fills by position; moving an
// entry here means moving its count there.
const std::array<Label, 7> VIEW_LABELS = {{
    {"all", "全部"},
    {"recommend", "推荐"},
    {"selected", "精选"},
    {"weak", "较差"},
    {"empty", "空镜"},
    {"waste", "废片"},
    {"duplicate", "重复去重"},
}};

// Positions matter here too: load_counts reads index 0 as selected, 1 as weak, 2 as empty and 3 as
// waste.
const std::array<Label, 4> STATUS_LABELS = {{
    {"selected", "精选"},
    {"weak", "较差"},
    {"empty", "空镜"},
    {"waste", "废片"},
}};

const std::array<Label, 4> STATUS_COLORS = {{
    {"selected", "#0f9f76"},
    {"weak", "#df8a22"},
    {"empty", "#6d5bd0"},
    {"waste", "#d94a4a"},
}};

namespace {

template <std::size_t N>
const std::string_view* find_label(const std::array<Label, N>& table, std::string_view key) {
    // Binding by reference makes the returned pointer refer to the table's own element; with a
    // copy it would dangle after the loop.
    for (const auto& [k, label] : table)
        if (k == key) return &label;
    return nullptr;
}

// Status the view filters on, or empty for no status condition.
std::string status_filter(const std::string& view) {
    if (view == "recommend") return "selected";
    if (find_label(STATUS_LABELS, view)) return view;
    // "all" ends here, and so does an unknown key, which therefore lists every image.
    return {};
}

std::vector<db::CatalogueRow> duplicate_rows(const std::string& search) {
    auto rows = picks::duplicate_keeper_rows();
    if (search.empty()) return rows;
    const std::string needle = text::unicode_lower(search);
    // Both sides are lower-cased and compared as plain text. The search only narrows the rows
    // picks returned, so it cannot bring in another row.
    std::erase_if(rows, [&](const db::CatalogueRow& row) {
        return text::unicode_lower(row.text("name")).find(needle) == std::string::npos;
    });
    return rows;
}

// The order of every non-duplicate listing; id last so that rows equal in
// everything else keep their insertion order.
constexpr const char* LISTING_ORDER =
    " ORDER BY CASE review_status WHEN 'selected' THEN 0 WHEN 'weak' THEN 1"
    " WHEN 'empty' THEN 2 WHEN 'waste' THEN 3 ELSE 4 END,"
    " quality_score DESC, name COLLATE NOCASE, id";

}  // namespace

const std::string_view* lookup(const std::array<Label, 7>& table, std::string_view key) {
    return find_label(table, key);
}

const std::string_view* lookup(const std::array<Label, 4>& table, std::string_view key) {
    return find_label(table, key);
}

std::int64_t ViewCounts::of(std::string_view view_key) const {
    for (std::size_t i = 0; i < VIEW_LABELS.size(); ++i)
        if (VIEW_LABELS[i].first == view_key) return values[i];
    return 0;
}

ViewCounts load_counts() {
    std::int64_t total = 0;
    std::int64_t group_members = 0;
    std::array<std::int64_t, 4> per_status{};
    {
        db::Scope scope;
        auto& conn = scope.conn();
        total = conn.execAndGet("SELECT COUNT(*) FROM images").getInt64();
        SQLite::Statement by_status(conn,
                                    "SELECT review_status, COUNT(*) AS n FROM images GROUP BY review_status");
        while (by_status.executeStep()) {
            const std::string status = by_status.getColumn("review_status").getString();
            // A status outside the table is counted in the total alone, so the four status counts
            // may add up to less than it.
            for (std::size_t i = 0; i < STATUS_LABELS.size(); ++i)
                if (STATUS_LABELS[i].first == status) per_status[i] = by_status.getColumn("n").getInt64();
        }
        group_members = conn.execAndGet(
                                "SELECT COUNT(*) FROM images WHERE exact_group != '' "
                                "OR name_group != '' OR similar_group != ''")
                            .getInt64();
    }
    // Linking the duplicate components reads every grouped row: skip it when
    // no row is in any group.
    const auto duplicates = group_members ? static_cast<std::int64_t>(picks::duplicate_component_count()) : 0;

    ViewCounts counts;
    // VIEW_LABELS order: all, recommend, then the four statuses, duplicate.
    counts.values = {total,         per_status[0], per_status[0], per_status[1],
                     per_status[2], per_status[3], duplicates};
    return counts;
}

std::vector<db::CatalogueRow> query_rows(const std::string& view, const std::string& search) {
    // Trimmed first, so a search of blanks counts as no search in either branch.
    const std::string needle = text::trim(search);
    if (view == "duplicate") return duplicate_rows(needle);

    const std::string status = status_filter(view);
    // The always-true condition lets each optional one be appended with AND.
    std::string sql = "SELECT * FROM images WHERE 1";
    if (!status.empty()) sql += " AND review_status = ?";
    if (!needle.empty()) sql += " AND name LIKE '%' || ? || '%'";
    sql += LISTING_ORDER;

    // Values must be added in the order of the placeholders above: status, then needle.
    std::vector<db::Value> params;
    if (!status.empty()) params.emplace_back(status);
    if (!needle.empty()) params.emplace_back(needle);
    db::Scope scope;
    return db::fetch_rows(scope.conn(), sql, params);
}

void update_status(std::int64_t image_id, const std::string& status) {
    hand_decisions::set_status(image_id, status);
}

}  // namespace velmora::views
