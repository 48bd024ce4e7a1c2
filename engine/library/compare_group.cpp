#include "library/compare_group.h"

#include <algorithm>
#include <array>
#include <utility>

#include "analysis/grouping.h"
#include "catalogue/db.h"
#include "catalogue/photos.h"

namespace velmora::compare_group {

Group group_of(std::int64_t image_id) {
    db::Scope scope;
    auto& conn = scope.conn();
    const auto self = catalogue::photos_by_id(conn, {image_id});
    if (self.front().id == 0) return {};
    // The similar group first: similar shots are what a photographer compares.
    constexpr std::array<std::pair<std::string Photo::*, const char*>, 3> GROUPS = {{
        {&Photo::similar_group, "WHERE similar_group = ?"},
        {&Photo::name_group, "WHERE name_group = ?"},
        {&Photo::exact_group, "WHERE exact_group = ?"},
    }};
    for (const auto& [member, clause] : GROUPS) {
        const std::string& id = self.front().*member;
        if (id.empty()) continue;
        Group group;
        group.members = catalogue::select_photos(
            conn, std::string(clause) + " ORDER BY quality_score DESC, name COLLATE NOCASE, id", {id});
        // The scan's keeper rule; on a full tie the first in the scan's record
        // order, which is the order of the row ids.
        const auto rank = [](const Photo& photo) {
            return std::pair(scanner::keeper_rank(photo.quality_score, photo.size_bytes, photo.name),
                             -photo.id);
        };
        const auto keeper = std::max_element(group.members.begin(), group.members.end(),
                                             [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
        group.keeper_id = keeper->id;
        return group;
    }
    return {};
}

}  // namespace velmora::compare_group
