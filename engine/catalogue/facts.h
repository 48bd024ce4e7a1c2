// The facts of the catalogued photos (when and how each was taken), kept in
// a table of their own beside `images`.
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <map>
#include <vector>

#include "analysis/image_record.h"
#include "domain/photo.h"

namespace velmora::catalogue {

// Replaces every photo's facts by the records', each tied to the row of its
// path; for a scan's own transaction.
void write_facts(SQLite::Database& conn, const std::vector<analysis::ImageRecord>& records);

// The facts of the rows of `ids`, by row id; rows without facts are left out.
std::map<std::int64_t, PhotoFacts> facts_of(SQLite::Database& conn, const std::vector<std::int64_t>& ids);

}  // namespace velmora::catalogue
