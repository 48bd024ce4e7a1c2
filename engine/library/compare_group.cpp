#include "library/compare_group.h"

#include <algorithm>
#include <array>
#include <utility>

#include "catalogue/db.h"
#include "catalogue/photos.h"
#include "catalogue/schema.h"
#include "library/picks.h"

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
        group.members =
            catalogue::select_photos(conn, std::string(clause) + " ORDER BY " + schema::KEEPER_ORDER, {id});
        // The pick the de-duplicated view makes, the user's word first.
        group.keeper_id = picks::pick_among(conn, group.members);
        return group;
    }
    return {};
}

}  // namespace velmora::compare_group
