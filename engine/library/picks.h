// Best-of-group picks over duplicate components of the catalogue.
#pragma once

#include <cstdint>
#include <vector>

#include "catalogue/db.h"
#include "domain/photo.h"

namespace velmora::picks {

// The best row of each duplicate component (and, with include_unique, every
// row in no component), best first: ids only (through `conn`, or a
// connection of its own), or whole rows.
std::vector<std::int64_t> deduped_ids(SQLite::Database& conn, bool include_unique);
std::vector<std::int64_t> deduped_ids(bool include_unique);
std::vector<Photo> deduped_rows(bool include_unique);

// The number of rows deduped_rows(false) would return, without reading
// whole rows: components of two or more rows linked by any group identifier.
std::size_t duplicate_component_count();

}  // namespace velmora::picks
