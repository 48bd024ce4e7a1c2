/*
 * Stores and loads the `photo_facts` rows, with both the SQL text and the values driven by
 * schema::FACT_COLUMNS, so the two stay in step only while the column list and the loops keep one
 * order. write_facts replaces the whole table on the caller's connection; it takes row ids from
 * `images` by path, so those rows must be written first.
 */
#include "catalogue/facts.h"

#include <SQLiteCpp/Statement.h>

#include <string>

#include "catalogue/db.h"
#include "catalogue/schema.h"

namespace velmora::catalogue {

void write_facts(SQLite::Database& conn, const std::vector<analysis::ImageRecord>& records) {
    conn.exec("DELETE FROM photo_facts");
    std::string sql = "INSERT INTO photo_facts (image_id, " + schema::fact_column_list() + ") SELECT id";
    for (std::size_t i = 0; i < schema::FACT_COLUMNS.size(); ++i) sql += ", ?";
    SQLite::Statement insert(conn, sql + " FROM images WHERE path = ?");
    for (const analysis::ImageRecord& record : records) {
        int i = 0;
        for (const schema::FactColumn& column : schema::FACT_COLUMNS)
            schema::bind(insert, ++i, schema::value_of(record.facts, column));
        // The loop has counted the fact columns, so the path takes the next parameter: after 3
        // columns it would be number 4.
        insert.bind(++i, record.path);
        insert.exec();
        insert.reset();
    }
}

std::map<std::int64_t, PhotoFacts> facts_of(SQLite::Database& conn, const std::vector<std::int64_t>& ids) {
    std::map<std::int64_t, PhotoFacts> out;
    if (ids.empty()) return out;
    SQLite::Statement query(conn, "SELECT image_id, " + schema::fact_column_list() +
                                      " FROM photo_facts WHERE image_id IN (SELECT value FROM json_each(?))");
    query.bind(1, db::id_list(ids));
    while (query.executeStep()) {
        PhotoFacts& facts = out[query.getColumn(0).getInt64()];
        // Column 0 is the row id, so the first fact is read from column 1.
        int i = 0;
        for (const schema::FactColumn& column : schema::FACT_COLUMNS)
            schema::assign(facts, column, schema::stored(query.getColumn(++i)));
    }
    return out;
}

}  // namespace velmora::catalogue
