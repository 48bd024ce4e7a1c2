// The faces found in the catalogued photos, kept in a table of their own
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

// Replaces every photo's faces by the records', each tied to the row of its
// path; for a scan's own transaction.
void write_faces(SQLite::Database& conn, const std::vector<analysis::ImageRecord>& records);

// The faces of the rows of `ids`, largest first, by row id; rows without
// faces are left out.
std::map<std::int64_t, std::vector<Face>> faces_of(SQLite::Database& conn,
                                                   const std::vector<std::int64_t>& ids);

// The rows holding a face whose eyes are closed.
std::set<std::int64_t> rows_with_eyes_closed(SQLite::Database& conn);

}  // namespace velmora::catalogue
