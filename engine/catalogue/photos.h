// Reading and writing catalogue rows as Photo values.
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sqlite3_stmt;

#include "catalogue/schema.h"
#include "domain/photo.h"

namespace velmora::catalogue {

// The members to read; none means every column and the photo's companions,
// facts, faces, focus, marks set by hand and folder.
// Members left out keep their defaults.
using Fields = std::vector<schema::Member>;

// The rows of `images` that `clause` picks ("WHERE … ORDER BY …", or
// nothing for every row in table order), with `params` bound to its
// placeholders in order.
std::vector<Photo> select_photos(SQLite::Database& conn, const std::string& clause = {},
                                 const std::vector<schema::Value>& params = {}, const Fields& fields = {});

// The same rows handed to `visit` one by one in one object, refilled for
// each row (the companions, facts, faces and focus are not read): for the large reads
// that keep only a few values.
void each_photo(SQLite::Database& conn, const std::string& clause, const std::vector<schema::Value>& params,
                const Fields& fields, const std::function<void(Photo&)>& visit);

// The rows of `ids`, in the order of `ids`; an id no longer in the catalogue
// gives a Photo with id 0 in its place.
std::vector<Photo> photos_by_id(SQLite::Database& conn, const std::vector<std::int64_t>& ids,
                                const Fields& fields = {});

// Writes new rows through one prepared statement.
class PhotoInserter {
public:
    explicit PhotoInserter(SQLite::Database& conn);
    PhotoInserter(const PhotoInserter&) = delete;
    PhotoInserter& operator=(const PhotoInserter&) = delete;
    ~PhotoInserter();

    // Writes `photo` under its own id, or under the next id when that is 0
    // (its created_at is always the time of writing). Returns the row's id.
    std::int64_t insert(const Photo& photo);

private:
    SQLite::Database& conn_;
    std::vector<const schema::Column*> columns_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace velmora::catalogue
