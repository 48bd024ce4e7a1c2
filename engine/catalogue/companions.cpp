/*
 * Stores the RAW files tied to photo rows and reads them back by row id; the link is resolved from
 * the lead's path at insert time, so the images rows must already be in place.
 */
#include "catalogue/companions.h"

#include <SQLiteCpp/Statement.h>

#include "catalogue/db.h"

namespace velmora::catalogue {

void write_companions(SQLite::Database& conn, const std::vector<Companion>& companions) {
    conn.exec("DELETE FROM raw_companions");
    // The SELECT looks up the lead's id, so a companion whose lead path matches no row inserts
    // nothing and raises no error.
    SQLite::Statement insert(conn,
                             "INSERT INTO raw_companions (image_id, path, size_bytes, mtime_ns) "
                             "SELECT id, ?, ?, ? FROM images WHERE path = ?");
    for (const Companion& c : companions) {
        insert.bind(1, c.path);
        insert.bind(2, c.size_bytes);
        insert.bind(3, c.mtime_ns);
        insert.bind(4, c.lead_path);
        insert.exec();
        insert.reset();
    }
}

std::map<std::int64_t, std::vector<std::string>> companions_of(SQLite::Database& conn,
                                                               const std::vector<std::int64_t>& ids) {
    std::map<std::int64_t, std::vector<std::string>> out;
    if (ids.empty()) return out;
    // The ids travel as one JSON text, {3, 7} as "[3,7]", so a single parameter serves a list of
    // any length.
    SQLite::Statement query(conn,
                            "SELECT image_id, path FROM raw_companions "
                            "WHERE image_id IN (SELECT value FROM json_each(?)) ORDER BY image_id, path");
    query.bind(1, db::id_list(ids));
    while (query.executeStep()) out[query.getColumn(0).getInt64()].push_back(query.getColumn(1).getString());
    return out;
}

}  // namespace velmora::catalogue
