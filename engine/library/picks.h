// Best-of-group picks over duplicate components of the catalogue.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "catalogue/db.h"
#include "domain/photo.h"

namespace velmora::picks {

// The pick of each duplicate component (and, with include_unique, every row
// in no component), highest quality first: ids only (through `conn`, or a
// connection of its own), or whole rows. The pick is the scan's keeper rule
// (analysis/keeper.h) with the user's word above it: a member given 精选 by
// hand ("keep this one" does that) comes before the others, one given 废片 by
// hand after them; then a clean member (not soft, no eyes closed); then
// quality within its noise, stars, size and a name without copy markers;
// then the read order.
std::vector<std::int64_t> deduped_ids(SQLite::Database& conn, bool include_unique);
std::vector<std::int64_t> deduped_ids(bool include_unique);
std::vector<Photo> deduped_rows(bool include_unique);

// The picks of the duplicate components: the photo each group keeps.
std::set<std::int64_t> group_keepers();

// The pick among `members` (read with their quality, stars, size and name),
// by the same rule, the earliest of `members` on a full tie.
std::int64_t pick_among(SQLite::Database& conn, const std::vector<Photo>& members);

// The number of rows deduped_rows(false) would return, without reading
// whole rows: components of two or more rows linked by any group identifier.
std::size_t duplicate_component_count();

}  // namespace velmora::picks
