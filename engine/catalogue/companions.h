// The RAW files that go with a catalogued photo (a RAW+JPEG pair): no row and
// no thumbnail of their own, they follow their photo's verdict and stars and
// are exported beside it.
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora::catalogue {

struct Companion {
    std::string lead_path;  // the photo's file, as its row holds it
    std::string path;       // the RAW file
    std::int64_t size_bytes = 0;
    std::int64_t mtime_ns = 0;
};

// Replaces every companion by `companions`, each tied to the row of its
// lead; for a scan's own transaction.
void write_companions(SQLite::Database& conn, const std::vector<Companion>& companions);

// The companions' paths of the rows of `ids`, in path order, by row id; rows
// without companions are left out.
std::map<std::int64_t, std::vector<std::string>> companions_of(SQLite::Database& conn,
                                                               const std::vector<std::int64_t>& ids);

}  // namespace velmora::catalogue
