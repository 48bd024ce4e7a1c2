/*
 * Turns the short rows a test writes into Photo records and stores them through PhotoInserter
 * inside one savepoint. The overload without a connection borrows that of its own db::Scope. The
 * status variant opens a transaction, runs the same insert inside it and then overwrites the
 * verdict column with raw text through SQL.
 */
#include "catalogue_rows.h"

#include <SQLiteCpp/Savepoint.h>

#include <filesystem>

#include "catalogue/db.h"
#include "catalogue/photos.h"

namespace velmora::test_support {

namespace {

Photo photo_of(const ImageRow& r) {
    Photo p;
    p.path = r.path;
    p.name = r.name.empty() ? std::filesystem::path(r.path).filename().string() : r.name;
    p.ext = r.ext;
    p.size_bytes = r.size_bytes;
    p.width = r.width;
    p.height = r.height;
    p.sha256 = r.sha256;
    p.dhash = r.dhash;
    p.blur_score = r.blur_score;
    p.brightness = r.brightness;
    p.contrast = r.contrast;
    p.saturation = r.saturation;
    p.quality_score = r.quality_score;
    p.category = r.category;
    p.review_status = r.review_status;
    p.tags = r.tags;
    p.star_rating = r.star_rating;
    p.exact_group = r.exact_group;
    p.name_group = r.name_group;
    p.similar_group = r.similar_group;
    return p;
}

}  // namespace

std::vector<std::int64_t> insert_rows(SQLite::Database& conn, const std::vector<ImageRow>& rows) {
    // A savepoint rather than BEGIN: it nests inside the caller's transaction.
    SQLite::Savepoint all_or_none(conn, "insert_rows");
    catalogue::PhotoInserter insert(conn);
    std::vector<std::int64_t> ids;
    ids.reserve(rows.size());
    for (const ImageRow& r : rows) ids.push_back(insert.insert(photo_of(r)));
    // Must follow the last insert: a savepoint destroyed without release() rolls back, so an
    // exception in the loop undoes the rows already written.
    all_or_none.release();
    return ids;
}

std::vector<std::int64_t> insert_rows(const std::vector<ImageRow>& rows) {
    db::Scope scope;
    return insert_rows(scope.conn(), rows);
}

std::vector<std::int64_t> insert_rows_with_status_texts(std::vector<ImageRow> rows,
                                                        const std::vector<std::string>& statuses) {
    db::Scope scope;
    scope.begin();
    // The row writer takes a Status, so a text that is no key goes in as Selected until the UPDATE
    // below. With fewer statuses than rows, at() throws before anything is inserted.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].review_status = status_from_key(statuses.at(i)).value_or(Status::Selected);
    const std::vector<std::int64_t> ids = insert_rows(scope.conn(), rows);
    SQLite::Statement set(scope.conn(), "UPDATE images SET review_status = ? WHERE id = ?");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        set.bind(1, statuses[i]);
        set.bind(2, ids[i]);
        set.exec();
        // SQLite refuses new bindings on a stepped statement until it is reset.
        set.reset();
    }
    return ids;
}

}  // namespace velmora::test_support
