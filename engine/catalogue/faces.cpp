/*
 * Moves faces between scan records and `photo_faces` on the connection the caller hands in,
 * leaving the transaction to the caller. write_faces empties the table and fills it again, finding
 * each row id in `images` by path, so the `images` rows must be in place first. faces_of and
 * rows_with_eyes_closed read back what was stored; an eye state that is not known is held as NULL
 * in between.
 */
#include "catalogue/faces.h"

#include <SQLiteCpp/Statement.h>

#include "catalogue/db.h"

namespace velmora::catalogue {

void write_faces(SQLite::Database& conn, const std::vector<analysis::ImageRecord>& records) {
    conn.exec("DELETE FROM photo_faces");
    // The SELECT supplies the row id, so a record whose path is not in `images` inserts nothing
    // and raises no error.
    SQLite::Statement insert(
        conn,
        "INSERT INTO photo_faces (image_id, x, y, width, height, eyes_closed, sharpness) "
        "SELECT id, ?, ?, ?, ?, ?, ? FROM images WHERE path = ?");
    for (const analysis::ImageRecord& record : records) {
        if (!record.faces) continue;
        for (const Face& face : *record.faces) {
            insert.bind(1, face.x);
            insert.bind(2, face.y);
            insert.bind(3, face.width);
            insert.bind(4, face.height);
            db::bind_flag(insert, 5, face.eyes_closed);
            insert.bind(6, face.sharpness);
            insert.bind(7, record.path);
            insert.exec();
            // An executed statement must be reset before it can be bound again for the next face.
            insert.reset();
        }
    }
}

std::map<std::int64_t, std::vector<Face>> faces_of(SQLite::Database& conn,
                                                   const std::vector<std::int64_t>& ids) {
    std::map<std::int64_t, std::vector<Face>> out;
    if (ids.empty()) return out;
    // Written largest first, read back in the order written.
    SQLite::Statement query(conn,
                            "SELECT image_id, x, y, width, height, eyes_closed, sharpness FROM photo_faces "
                            "WHERE image_id IN (SELECT value FROM json_each(?)) ORDER BY image_id, rowid");
    query.bind(1, db::id_list(ids));
    while (query.executeStep()) {
        Face face;
        face.x = query.getColumn(1).getInt();
        face.y = query.getColumn(2).getInt();
        face.width = query.getColumn(3).getInt();
        face.height = query.getColumn(4).getInt();
        face.eyes_closed = db::flag_of(query.getColumn(5));
        face.sharpness = query.getColumn(6).getDouble();
        out[query.getColumn(0).getInt64()].push_back(face);
    }
    return out;
}

std::set<std::int64_t> rows_with_eyes_closed(SQLite::Database& conn) {
    // NULL is not equal to 1, so faces whose eyes could not be judged are left out.
    return db::id_set(conn, "SELECT DISTINCT image_id FROM photo_faces WHERE eyes_closed = 1");
}

}  // namespace velmora::catalogue
