// Best-of-group picks over duplicate components of the catalogue.
#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "catalogue/db.h"

namespace velmora::picks {

using KeeperScore = std::tuple<double, std::int64_t, std::int64_t>;

// Every row, quality highest first, then name under NOCASE.
std::vector<db::CatalogueRow> all_rows();
KeeperScore keeper_score(const db::CatalogueRow& row);
// The best row of each duplicate component (and, with include_unique, every
// row in no component), best first: ids only (through `conn`, or a
// connection of its own), or whole rows.
std::vector<std::int64_t> deduped_ids(SQLite::Database& conn, bool include_unique);
std::vector<std::int64_t> deduped_ids(bool include_unique);
std::vector<db::CatalogueRow> deduped_rows(bool include_unique);
std::vector<db::CatalogueRow> duplicate_keeper_rows();

// The number of rows duplicate_keeper_rows() would return, without reading
// whole rows: components of two or more rows linked by any group identifier.
std::size_t duplicate_component_count();

}  // namespace velmora::picks
