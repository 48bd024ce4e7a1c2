#include "catalogue/db.h"

#include <sqlite3.h>

#include <cmath>
#include <exception>
#include <filesystem>
#include <unordered_map>

#include "platform/path_text.h"
#include "platform/paths.h"

namespace velmora::db {

namespace fs = std::filesystem;

namespace {

constexpr const char* CREATE_IMAGES = R"sql(
CREATE TABLE IF NOT EXISTS images (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    path TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    ext TEXT NOT NULL,
    size_bytes INTEGER NOT NULL,
    width INTEGER NOT NULL,
    height INTEGER NOT NULL,
    sha256 TEXT NOT NULL,
    dhash TEXT NOT NULL,
    blur_score REAL NOT NULL,
    brightness REAL NOT NULL DEFAULT 0,
    contrast REAL NOT NULL DEFAULT 0,
    saturation REAL NOT NULL DEFAULT 0,
    quality_score REAL NOT NULL,
    category TEXT NOT NULL,
    review_status TEXT NOT NULL DEFAULT 'selected',
    tags TEXT NOT NULL DEFAULT '',
    star_rating INTEGER NOT NULL DEFAULT 0,
    exact_group TEXT NOT NULL DEFAULT '',
    name_group TEXT NOT NULL DEFAULT '',
    similar_group TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
))sql";

// The folder the last scan took, written with its rows.
constexpr const char* CREATE_SCAN_SOURCE = R"sql(
CREATE TABLE IF NOT EXISTS scan_source (
    folder TEXT NOT NULL,
    recursive INTEGER NOT NULL
))sql";

// Every copy an export made, as it was then, so a later export can tell its
// own earlier copies from other files.
constexpr const char* CREATE_EXPORTED_COPIES = R"sql(
CREATE TABLE IF NOT EXISTS exported_copies (
    path TEXT PRIMARY KEY,
    device INTEGER NOT NULL,
    inode INTEGER NOT NULL,
    birth_ns INTEGER NOT NULL
))sql";

struct Migration {
    const char* column;
    const char* definition;
};

// Columns that older catalogues lack, added in this order.
constexpr Migration MIGRATIONS[] = {
    {"brightness", "REAL NOT NULL DEFAULT 0"}, {"contrast", "REAL NOT NULL DEFAULT 0"},
    {"saturation", "REAL NOT NULL DEFAULT 0"}, {"review_status", "TEXT NOT NULL DEFAULT 'selected'"},
    {"tags", "TEXT NOT NULL DEFAULT ''"},      {"star_rating", "INTEGER NOT NULL DEFAULT 0"},
};

std::string quote_identifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

CatalogueRow::CatalogueRow(std::shared_ptr<const Columns> columns, std::vector<Value> values)
    : columns_(std::move(columns)), values_(std::move(values)) {}

void CatalogueRow::push(std::string column, Value value) {
    auto columns = std::make_shared<Columns>(*columns_);  // never change a shared list
    columns->push_back(std::move(column));
    columns_ = std::move(columns);
    values_.push_back(std::move(value));
}

std::vector<CatalogueRow::Item> CatalogueRow::items() const {
    std::vector<Item> out;
    out.reserve(values_.size());
    for (std::size_t i = 0; i < values_.size(); ++i) out.emplace_back((*columns_)[i], values_[i]);
    return out;
}

std::ptrdiff_t CatalogueRow::index_of(std::string_view column) const {
    for (std::size_t i = 0; i < columns_->size(); ++i)
        if ((*columns_)[i] == column) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

const Value* CatalogueRow::find(std::string_view column) const {
    const auto i = index_of(column);
    return i < 0 ? nullptr : &values_[i];
}

Value* CatalogueRow::find(std::string_view column) {
    const auto i = index_of(column);
    return i < 0 ? nullptr : &values_[i];
}

void CatalogueRow::set(std::string_view column, Value value) {
    if (Value* v = find(column))
        *v = std::move(value);
    else
        push(std::string(column), std::move(value));
}

std::int64_t CatalogueRow::integer(std::string_view column) const {
    const Value* v = find(column);
    if (!v) return 0;
    if (auto i = std::get_if<std::int64_t>(v)) return *i;
    if (auto d = std::get_if<double>(v)) return static_cast<std::int64_t>(*d);
    if (auto s = std::get_if<std::string>(v)) {
        try {
            return std::stoll(*s);
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

double CatalogueRow::real(std::string_view column) const {
    const Value* v = find(column);
    if (!v) return 0.0;
    if (auto d = std::get_if<double>(v)) return *d;
    if (auto i = std::get_if<std::int64_t>(v)) return static_cast<double>(*i);
    if (auto s = std::get_if<std::string>(v)) {
        try {
            return std::stod(*s);
        } catch (const std::exception&) {
            return 0.0;
        }
    }
    return 0.0;
}

std::string CatalogueRow::text(std::string_view column) const {
    const Value* v = find(column);
    if (!v) return {};
    if (auto s = std::get_if<std::string>(v)) return *s;
    if (auto i = std::get_if<std::int64_t>(v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(v)) return std::to_string(*d);
    return {};
}

void ensure_dirs() {
    const auto& loc = paths::locations();
    // create_directories treats an existing folder as success and throws
    // filesystem_error (with the system's message) for anything else.
    fs::create_directories(loc.DATA_DIR);
    fs::create_directories(loc.THUMBS_DIR);
}

SQLite::Database connect() {
    ensure_dirs();
    // SQLite takes file names as UTF-8. A connection lives in one operation on
    // one thread, so SQLite's own per-call locking of it is pure cost.
    SQLite::Database conn(utf8_of(paths::locations().DB_PATH),
                          SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
    conn.setBusyTimeout(5000);
    return conn;
}

void ensure_column(SQLite::Database& conn, const std::string& table, const std::string& column,
                   const std::string& definition) {
    SQLite::Statement info(conn, "PRAGMA table_info(" + quote_identifier(table) + ")");
    while (info.executeStep())
        if (info.getColumn("name").getString() == column) return;
    conn.exec("ALTER TABLE " + quote_identifier(table) + " ADD COLUMN " + quote_identifier(column) + " " +
              definition);
}

const std::string STATUS_RANK =
    "(CASE review_status WHEN 'selected' THEN 0 WHEN 'weak' THEN 1 WHEN 'empty' THEN 2 WHEN 'waste' THEN 3 "
    "ELSE 4 END)";
const std::string KEEPER_ORDER = "quality_score DESC, name COLLATE NOCASE, id";
const std::string LISTING_ORDER = STATUS_RANK + ", " + KEEPER_ORDER;

void init_db() {
    ensure_dirs();
    Scope scope;
    auto& conn = scope.conn();
    conn.exec(CREATE_IMAGES);
    conn.exec("CREATE INDEX IF NOT EXISTS idx_images_sha ON images(sha256)");
    conn.exec("CREATE INDEX IF NOT EXISTS idx_images_dhash ON images(dhash)");
    conn.exec("CREATE INDEX IF NOT EXISTS idx_images_category ON images(category)");
    for (const auto& m : MIGRATIONS) ensure_column(conn, "images", m.column, m.definition);
    conn.exec("CREATE INDEX IF NOT EXISTS idx_images_review_status ON images(review_status)");
    conn.exec("CREATE INDEX IF NOT EXISTS idx_images_listing ON images(" + LISTING_ORDER + ")");
    conn.exec("CREATE INDEX IF NOT EXISTS idx_images_keepers ON images(" + KEEPER_ORDER +
              ", exact_group, name_group, similar_group, star_rating, size_bytes)");
    conn.exec(CREATE_SCAN_SOURCE);
    conn.exec(CREATE_EXPORTED_COPIES);
}

namespace {

// Column access of the current result row, through SQLiteCpp or straight
// from a prepared statement; both feed the one conversion below.
struct WrappedColumns {
    const SQLite::Statement& stmt;
    int type(int i) const { return stmt.getColumn(i).getType(); }
    std::int64_t int64(int i) const { return stmt.getColumn(i).getInt64(); }
    double real(int i) const { return stmt.getColumn(i).getDouble(); }
    std::string bytes(int i) const { return stmt.getColumn(i).getString(); }
};

struct RawColumns {
    sqlite3_stmt* stmt;
    int type(int i) const { return sqlite3_column_type(stmt, i); }
    std::int64_t int64(int i) const { return sqlite3_column_int64(stmt, i); }
    double real(int i) const { return sqlite3_column_double(stmt, i); }
    std::string bytes(int i) const {
        // The pointer before the length, as SQLite asks.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
        return data ? std::string(data, size) : std::string();
    }
};

template <typename Columns>
std::vector<Value> row_values(int count, const Columns& col) {
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        switch (col.type(i)) {
            case SQLITE_INTEGER:
                values.emplace_back(col.int64(i));
                break;
            case SQLITE_FLOAT:
                values.emplace_back(col.real(i));
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
                values.emplace_back(col.bytes(i));
                break;
            default:
                values.emplace_back();
                break;
        }
    }
    return values;
}

}  // namespace

CatalogueRow row_to_dict(const SQLite::Statement& stmt) {
    auto names = std::make_shared<CatalogueRow::Columns>();
    for (int i = 0; i < stmt.getColumnCount(); ++i) names->emplace_back(stmt.getColumnName(i));
    return CatalogueRow(std::move(names), row_values(stmt.getColumnCount(), WrappedColumns{stmt}));
}

std::vector<CatalogueRow> fetch_rows(SQLite::Database& conn, const std::string& sql,
                                     const std::vector<Value>& params) {
    sqlite3* handle = conn.getHandle();
    sqlite3_stmt* raw = nullptr;
    if (const int rc = sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
        rc != SQLITE_OK)
        throw SQLite::Exception(handle, rc);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);

    for (int i = 0; i < static_cast<int>(params.size()); ++i) {
        const Value& p = params[static_cast<std::size_t>(i)];
        int rc = SQLITE_OK;
        if (auto n = std::get_if<std::int64_t>(&p))
            rc = sqlite3_bind_int64(raw, i + 1, *n);
        else if (auto d = std::get_if<double>(&p))
            rc = sqlite3_bind_double(raw, i + 1, *d);
        else if (auto s = std::get_if<std::string>(&p))
            rc = sqlite3_bind_text(raw, i + 1, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
        else
            rc = sqlite3_bind_null(raw, i + 1);
        if (rc != SQLITE_OK) throw SQLite::Exception(handle, rc);
    }

    // The rows of one query share one list of column names.
    const int count = sqlite3_column_count(raw);
    auto names = std::make_shared<CatalogueRow::Columns>();
    for (int i = 0; i < count; ++i) names->emplace_back(sqlite3_column_name(raw, i));
    const std::shared_ptr<const CatalogueRow::Columns> shared_names = std::move(names);

    std::vector<CatalogueRow> rows;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        rows.emplace_back(shared_names, row_values(count, RawColumns{raw}));
    if (rc != SQLITE_DONE) throw SQLite::Exception(handle, rc);
    return rows;
}

std::vector<CatalogueRow> fetch_rows_by_id(SQLite::Database& conn, const std::vector<std::int64_t>& ids,
                                           const std::string& columns) {
    if (ids.empty()) return {};
    std::string list = "[";
    for (std::int64_t id : ids) list += std::to_string(id) + ',';
    list.back() = ']';
    std::vector<CatalogueRow> found = fetch_rows(
        conn, "SELECT " + columns + " FROM images WHERE id IN (SELECT value FROM json_each(?))", {list});

    std::unordered_map<std::int64_t, std::size_t> slot_of_id;
    slot_of_id.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) slot_of_id.emplace(ids[i], i);
    std::vector<CatalogueRow> out(ids.size());
    for (auto& row : found) {
        const std::size_t slot = slot_of_id.at(row.integer("id"));
        out[slot] = std::move(row);
    }
    return out;
}

Scope::Scope() : conn_(connect()), uncaught_at_start_(std::uncaught_exceptions()) {}

void Scope::begin() { conn_.exec("BEGIN"); }

Scope::~Scope() noexcept(false) {
    if (sqlite3_get_autocommit(conn_.getHandle())) return;  // nothing open
    if (std::uncaught_exceptions() > uncaught_at_start_) {
        // Leaving by an exception: undo, and let the original error continue.
        sqlite3_exec(conn_.getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    conn_.exec("COMMIT");
}

}  // namespace velmora::db
