/*
 * Finds the group a photo is compared within and reads its members or just their number. Both
 * entry points choose through compared_group, so the size shown and the members listed refer to
 * the same group. The GROUPS table ties each kind to the Photo field holding the group's value and
 * to the SQL that selects by it.
 */
#include "library/compare_group.h"

#include <algorithm>
#include <array>
#include <utility>

#include "catalogue/db.h"
#include "catalogue/photos.h"
#include "catalogue/schema.h"
#include "library/picks.h"

namespace velmora::compare_group {

namespace {

// member and clause must name the same column, since the value read from one is bound to the
// other's placeholder.
struct GroupColumn {
    GroupKind kind;
    std::string Photo::*member;
    const char* clause;
};

// The similar group first: similar shots are what a photographer compares.
constexpr std::array<GroupColumn, 3> GROUPS = {{
    {GroupKind::Similar, &Photo::similar_group, "WHERE similar_group = ?"},
    {GroupKind::Name, &Photo::name_group, "WHERE name_group = ?"},
    {GroupKind::Exact, &Photo::exact_group, "WHERE exact_group = ?"},
}};

// The first group of `row` in that order, or nullptr.
const GroupColumn* compared_group(const Photo& row) {
    // An empty value means the photo has no group of that kind. One with only name_group and
    // exact_group set is compared by name.
    for (const GroupColumn& group : GROUPS)
        if (!(row.*group.member).empty()) return &group;
    return nullptr;
}

}  // namespace

Group group_of(std::int64_t image_id) {
    db::Scope scope;
    auto& conn = scope.conn();
    const auto self = catalogue::photos_by_id(conn, {image_id});
    // An unknown id comes back as a row with id 0, so front() is there to test.
    if (self.front().id == 0) return {};
    if (const GroupColumn* column = compared_group(self.front())) {
        Group group;
        group.members =
            catalogue::select_photos(conn, std::string(column->clause) + " ORDER BY " + schema::KEEPER_ORDER,
                                     {self.front().*column->member});
        // The pick the de-duplicated view makes, the user's word first.
        group.keeper_id = picks::pick_among(conn, group.members);
        return group;
    }
    return {};
}

std::optional<GroupSize> group_size(const Photo& row) {
    const GroupColumn* column = compared_group(row);
    if (!column) return std::nullopt;
    db::Scope scope;
    // The clause is a constant from GROUPS; the group's value is bound, not spliced into the SQL.
    SQLite::Statement count(scope.conn(), std::string("SELECT count(*) FROM images ") + column->clause);
    count.bind(1, row.*column->member);
    // count(*) without grouping yields exactly one row, so the step's result needs no test.
    count.executeStep();
    return GroupSize{column->kind, count.getColumn(0).getInt64()};
}

}  // namespace velmora::compare_group
