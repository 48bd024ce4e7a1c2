/*
 * Keeps at most one focus measurement per scan record in `photo_focus`, and reads them back by row
 * id. write_focus clears the table and inserts through a look-up of the path in `images`, so it
 * has to run after the `images` rows are written, inside the caller's transaction. The soft flag
 * has three states, and the unknown one is stored as NULL.
 */
#include "catalogue/focus.h"

#include <SQLiteCpp/Statement.h>

#include "catalogue/db.h"

namespace velmora::catalogue {

void write_focus(SQLite::Database& conn, const std::vector<analysis::ImageRecord>& records) {
    conn.exec("DELETE FROM photo_focus");
    SQLite::Statement insert(conn,
                             "INSERT INTO photo_focus (image_id, detail, x, y, width, height, soft) "
                             "SELECT id, ?, ?, ?, ?, ?, ? FROM images WHERE path = ?");
    for (const analysis::ImageRecord& record : records) {
        // The old rows are already deleted, so a photo skipped here ends up with no focus row,
        // even if it had one before.
        if (!record.focus) continue;
        const Focus& focus = *record.focus;
        insert.bind(1, focus.detail);
        insert.bind(2, focus.x);
        insert.bind(3, focus.y);
        insert.bind(4, focus.width);
        insert.bind(5, focus.height);
        db::bind_flag(insert, 6, focus.soft);
        insert.bind(7, record.path);
        insert.exec();
        insert.reset();
    }
}

std::map<std::int64_t, Focus> focus_of(SQLite::Database& conn, const std::vector<std::int64_t>& ids) {
    std::map<std::int64_t, Focus> out;
    if (ids.empty()) return out;
    SQLite::Statement query(conn,
                            "SELECT image_id, detail, x, y, width, height, soft FROM photo_focus "
                            "WHERE image_id IN (SELECT value FROM json_each(?))");
    query.bind(1, db::id_list(ids));
    while (query.executeStep()) {
        // Creates the map entry on first use, and the lines below fill it in place.
        Focus& focus = out[query.getColumn(0).getInt64()];
        focus.detail = query.getColumn(1).getDouble();
        focus.x = query.getColumn(2).getInt();
        focus.y = query.getColumn(3).getInt();
        focus.width = query.getColumn(4).getInt();
        focus.height = query.getColumn(5).getInt();
        focus.soft = db::flag_of(query.getColumn(6));
    }
    return out;
}

std::set<std::int64_t> rows_out_of_focus(SQLite::Database& conn) {
    // A photo whose softness is unknown holds NULL, which this comparison does not match.
    return db::id_set(conn, "SELECT image_id FROM photo_focus WHERE soft = 1");
}

}  // namespace velmora::catalogue
