/*
 * Turns rows of `images` into Photo values and back, taking each column's name and member from the
 * schema's list. Reads all pass through one stepping loop that refills a single object. The vector
 * reader moves each row out of it and, for a full read, adds what is kept outside `images`; the
 * lookup by id puts such rows back in the order asked for. Rows are written by an inserter that
 * keeps one statement prepared for its lifetime, so the connection must outlive it.
 */
#include "catalogue/photos.h"

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <unordered_map>

#include "catalogue/companions.h"
#include "catalogue/db.h"
#include "catalogue/faces.h"
#include "catalogue/facts.h"
#include "catalogue/focus.h"
#include "catalogue/hand_decisions.h"
#include "catalogue/source_folders.h"
#include "platform/path_text.h"

namespace velmora::catalogue {

namespace {

// The pointers go into the schema's static list, so they outlast the call. Their order becomes
// that of the SELECT list, which is how each_photo matches value i to column i.
std::vector<const schema::Column*> columns_of(const Fields& fields) {
    std::vector<const schema::Column*> columns;
    if (fields.empty())
        for (const schema::Column& column : schema::IMAGE_COLUMNS) columns.push_back(&column);
    else
        for (const schema::Member& member : fields) columns.push_back(&schema::column_of(member));
    return columns;
}

// Goes by the type SQLite holds in this row, not by the column's declaration; NULL becomes
// monostate.
schema::Value column_value(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            return std::int64_t{sqlite3_column_int64(stmt, i)};
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt, i);
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            // The pointer before the length, as SQLite asks.
            const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            return std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        }
        default:
            return std::monostate{};
    }
}

// `i` counts from 1, unlike the index in column_value, which counts from 0. SQLITE_TRANSIENT makes
// SQLite copy the text, so `value` may be a temporary, as it is in insert.
void bind_value(sqlite3* handle, sqlite3_stmt* stmt, int i, const schema::Value& value) {
    int rc = SQLITE_OK;
    if (const auto* n = std::get_if<std::int64_t>(&value))
        rc = sqlite3_bind_int64(stmt, i, *n);
    else if (const auto* d = std::get_if<double>(&value))
        rc = sqlite3_bind_double(stmt, i, *d);
    else if (const auto* s = std::get_if<std::string>(&value))
        rc = sqlite3_bind_text(stmt, i, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    else
        rc = sqlite3_bind_null(stmt, i);
    if (rc != SQLITE_OK) throw SQLite::Exception(handle, rc);
}

// A prepared statement straight from SQLite: rows are read without the
// wrapper's per-column objects, which shows at 100,000 rows.
using Prepared = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Prepared prepare(sqlite3* handle, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    if (const int rc = sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
        rc != SQLITE_OK)
        throw SQLite::Exception(handle, rc);
    return {raw, sqlite3_finalize};
}

}  // namespace

void each_photo(SQLite::Database& conn, const std::string& clause, const std::vector<schema::Value>& params,
                const Fields& fields, const std::function<void(Photo&)>& visit) {
    const auto columns = columns_of(fields);
    sqlite3* handle = conn.getHandle();
    const Prepared stmt =
        prepare(handle, "SELECT " + schema::column_list(columns) + " FROM images " + clause);
    for (std::size_t i = 0; i < params.size(); ++i)
        bind_value(handle, stmt.get(), static_cast<int>(i + 1), params[i]);
    // One row object for all: its strings keep their buffers from row to row.
    Photo photo;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            schema::assign(photo, *columns[i], column_value(stmt.get(), static_cast<int>(i)));
        visit(photo);
    }
    // A failed step ends the loop too; without this check a read cut short would pass for a
    // complete one.
    if (rc != SQLITE_DONE) throw SQLite::Exception(handle, rc);
}

std::vector<Photo> select_photos(SQLite::Database& conn, const std::string& clause,
                                 const std::vector<schema::Value>& params, const Fields& fields) {
    std::vector<Photo> photos;
    // The shared object can be moved from because the next row assigns every column read again.
    each_photo(conn, clause, params, fields, [&](Photo& photo) { photos.push_back(std::move(photo)); });
    if (fields.empty()) {
        // One call per kind takes all the ids, instead of one per photo. A photo without an entry
        // keeps its defaults.
        std::vector<std::int64_t> ids;
        for (const Photo& photo : photos) ids.push_back(photo.id);
        auto companions = companions_of(conn, ids);
        auto facts = facts_of(conn, ids);
        auto faces = faces_of(conn, ids);
        auto focus = focus_of(conn, ids);
        auto hand = hand_decisions::by_hand(conn, ids);
        const std::string scanned = sources::scanned_folder(conn);
        for (Photo& photo : photos) {
            photo.folder = folder_below(photo.path, scanned);
            if (auto found = hand.find(photo.id); found != hand.end()) photo.by_hand = found->second;
            if (auto found = companions.find(photo.id); found != companions.end())
                photo.companions = std::move(found->second);
            if (auto found = facts.find(photo.id); found != facts.end())
                photo.facts = std::make_shared<const PhotoFacts>(std::move(found->second));
            if (auto found = faces.find(photo.id); found != faces.end())
                photo.faces = std::move(found->second);
            if (auto found = focus.find(photo.id); found != focus.end()) photo.focus = found->second;
        }
    }
    return photos;
}

std::vector<Photo> photos_by_id(SQLite::Database& conn, const std::vector<std::int64_t>& ids,
                                const Fields& fields) {
    if (ids.empty()) return {};
    Fields with_id = fields;
    // The id is needed to find each row's slot. An empty list stays empty, since adding to it
    // would turn a full read into one of the id alone.
    if (!fields.empty()) with_id.insert(with_id.begin(), &Photo::id);
    std::vector<Photo> found =
        select_photos(conn, "WHERE id IN (SELECT value FROM json_each(?))", {db::id_list(ids)}, with_id);

    std::unordered_map<std::int64_t, std::size_t> slot_of_id;
    slot_of_id.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) slot_of_id.emplace(ids[i], i);
    // For ids 7, 3, 9 with 3 gone, rows 7 and 9 go to slots 0 and 2, and slot 1 keeps a default
    // Photo. A repeated id is filled at its first place only, as emplace ignores later ones.
    std::vector<Photo> out(ids.size());
    for (Photo& photo : found) out[slot_of_id.at(photo.id)] = std::move(photo);
    return out;
}

PhotoInserter::PhotoInserter(SQLite::Database& conn) : conn_(conn), columns_(schema::written_columns()) {
    // written_columns leaves the id out; it goes first because insert looks for it at index 0.
    columns_.insert(columns_.begin(), &schema::column_of(&Photo::id));
    std::string sql = "INSERT INTO images (" + schema::column_list(columns_) + ") VALUES (";
    for (std::size_t i = 0; i < columns_.size(); ++i) sql += i ? ", ?" : "?";
    stmt_ = prepare(conn_.getHandle(), sql + ")").release();
}

PhotoInserter::~PhotoInserter() { sqlite3_finalize(stmt_); }

std::int64_t PhotoInserter::insert(const Photo& photo) {
    sqlite3* handle = conn_.getHandle();
    // A stepped statement must be reset before it takes new bindings; doing so first also covers
    // an earlier insert that threw.
    sqlite3_reset(stmt_);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        // A NULL id takes the next one.
        const bool next_id = i == 0 && photo.id == 0;
        bind_value(handle, stmt_, static_cast<int>(i + 1),
                   next_id ? schema::Value{} : schema::value_of(photo, *columns_[i]));
    }
    if (const int rc = sqlite3_step(stmt_); rc != SQLITE_DONE) throw SQLite::Exception(handle, rc);
    return sqlite3_last_insert_rowid(handle);
}

}  // namespace velmora::catalogue
