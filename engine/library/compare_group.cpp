#include "library/compare_group.h"

#include <algorithm>
#include <utility>

#include "analysis/grouping.h"

namespace velmora::compare_group {

Group group_of(std::int64_t image_id) {
    db::Scope scope;
    auto& conn = scope.conn();
    const auto self = db::fetch_rows(conn, "SELECT * FROM images WHERE id = ?", {image_id});
    if (self.empty()) return {};
    for (const char* column : {"similar_group", "name_group", "exact_group"}) {
        const std::string id = self.front().text(column);
        if (id.empty()) continue;
        Group group;
        // Column names come from the list above, never from input.
        group.members = db::fetch_rows(conn,
                                       std::string("SELECT * FROM images WHERE ") + column +
                                           " = ? ORDER BY quality_score DESC, name COLLATE NOCASE, id",
                                       {id});
        // The scan's keeper rule; on a full tie the first in the scan's record
        // order, which is the order of the row ids.
        const auto rank = [](const db::CatalogueRow& row) {
            return std::pair(
                scanner::keeper_rank(row.real("quality_score"), row.integer("size_bytes"), row.text("name")),
                -row.integer("id"));
        };
        const auto keeper = std::max_element(group.members.begin(), group.members.end(),
                                             [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
        group.keeper_id = keeper->integer("id");
        return group;
    }
    return {};
}

}  // namespace velmora::compare_group
