#include "catalogue_rows.h"

#include <SQLiteCpp/Savepoint.h>
#include <SQLiteCpp/VariadicBind.h>

#include <filesystem>

#include "catalogue/db.h"

namespace velmora::test_support {

std::vector<std::int64_t> insert_rows(SQLite::Database& conn, const std::vector<ImageRow>& rows) {
    // A savepoint rather than BEGIN: it nests inside the caller's transaction.
    SQLite::Savepoint all_or_none(conn, "insert_rows");
    SQLite::Statement insert(conn,
                             "INSERT INTO images (path, name, ext, size_bytes, width, height, sha256, dhash, "
                             "blur_score, brightness, contrast, saturation, quality_score, category, "
                             "review_status, tags, star_rating, exact_group, name_group, similar_group) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    std::vector<std::int64_t> ids;
    ids.reserve(rows.size());
    for (const ImageRow& r : rows) {
        const std::string name = r.name.empty() ? std::filesystem::path(r.path).filename().string() : r.name;
        SQLite::bind(insert, r.path, name, r.ext, r.size_bytes, r.width, r.height, r.sha256, r.dhash,
                     r.blur_score, r.brightness, r.contrast, r.saturation, r.quality_score, r.category,
                     r.review_status, r.tags, r.star_rating, r.exact_group, r.name_group, r.similar_group);
        insert.exec();
        insert.reset();
        ids.push_back(conn.getLastInsertRowid());
    }
    all_or_none.release();
    return ids;
}

std::vector<std::int64_t> insert_rows(const std::vector<ImageRow>& rows) {
    db::Scope scope;
    return insert_rows(scope.conn(), rows);
}

}  // namespace velmora::test_support
