// The focus measured in the catalogued photos, kept in a table of its own
// beside `images`.
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "analysis/image_record.h"
#include "domain/photo.h"

namespace velmora::catalogue {

// Replaces every photo's focus by the records', each tied to the row of its
// path; for a scan's own transaction. Records without a focus write none.
void write_focus(SQLite::Database& conn, const std::vector<analysis::ImageRecord>& records);

// The focus of the rows of `ids`, by row id; rows without one are left out.
std::map<std::int64_t, Focus> focus_of(SQLite::Database& conn, const std::vector<std::int64_t>& ids);

// The rows that are soft within their group.
std::set<std::int64_t> rows_out_of_focus(SQLite::Database& conn);

}  // namespace velmora::catalogue
