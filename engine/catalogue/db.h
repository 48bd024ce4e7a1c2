// The catalogue: one SQLite file with the table `images`, and the folder of
// one JPEG thumbnail per row.
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmora::db {

// One column value as SQLite stored it.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// One result row copied out of the database: column name → value, in the
// column order of the query. Changing it changes nothing in the catalogue.
class CatalogueRow {
public:
    using Item = std::pair<std::string, Value>;
    using Columns = std::vector<std::string>;

    CatalogueRow() = default;
    // Rows read by one query share one list of column names.
    CatalogueRow(std::shared_ptr<const Columns> columns, std::vector<Value> values);

    void push(std::string column, Value value);
    std::vector<Item> items() const;
    std::size_t size() const { return values_.size(); }

    // nullptr when the row has no such column.
    const Value* find(std::string_view column) const;
    Value* find(std::string_view column);

    // Typed readers; a missing column or NULL reads as 0 / 0.0 / "".
    // A number stored in a text column (or the reverse) is converted.
    std::int64_t integer(std::string_view column) const;
    double real(std::string_view column) const;
    std::string text(std::string_view column) const;

    void set(std::string_view column, Value value);

private:
    std::ptrdiff_t index_of(std::string_view column) const;

    std::shared_ptr<const Columns> columns_ = std::make_shared<const Columns>();
    std::vector<Value> values_;
};

// Creates the data folder, then the thumbnail folder (with parents).
void ensure_dirs();

// Opens the catalogue for reading and writing, creating the file if needed,
// after ensure_dirs(). Waits up to 5 s for another connection's lock.
SQLite::Database connect();

// Ensures folders, table, indexes and migrated columns.
void init_db();

// Adds `column` with `definition` to `table` when the table lacks it.
// Table and column names come only from the program's own constants.
void ensure_column(SQLite::Database& conn, const std::string& table, const std::string& column,
                   const std::string& definition);

// Copies the current row of `stmt` into a CatalogueRow.
CatalogueRow row_to_dict(const SQLite::Statement& stmt);

// Runs `sql` with `params` bound in order (NULL, integer, real or text) and
// returns every row; reads the values straight from SQLite.
std::vector<CatalogueRow> fetch_rows(SQLite::Database& conn, const std::string& sql,
                                     const std::vector<Value>& params = {});

// The rows of `ids` read with `columns` (a column list of the program's
// own that includes id), in the order of `ids`; an id no longer in the table gives an empty
// row in its place.
std::vector<CatalogueRow> fetch_rows_by_id(SQLite::Database& conn, const std::vector<std::int64_t>& ids,
                                           const std::string& columns = "*");

// The order of every listing but the duplicate view: verdict (selected,
// weak, empty, waste, then anything else), quality highest first, name
// under NOCASE, then id, so that rows equal in everything else keep their
// insertion order (within one status, the keeper order below). The
// catalogue holds an index on exactly these terms, so a listing is read in
// order instead of sorted.
extern const std::string STATUS_RANK;
extern const std::string LISTING_ORDER;
// The order in which duplicate components are read and their keepers
// ranked: quality highest first, name under NOCASE, id. Its index also
// holds the columns that decide keepers, so they are read without the
// table.
extern const std::string KEEPER_ORDER;

// The connection scope of one catalogue operation: opens its own connection,
// commits an open transaction when the scope ends normally, rolls it back
// when the scope is left by an exception, and always closes the connection.
// Writers call begin(); plain statements outside it run in autocommit mode.
class Scope {
public:
    Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() noexcept(false);

    SQLite::Database& conn() { return conn_; }
    void begin();

private:
    SQLite::Database conn_;
    int uncaught_at_start_;
};

}  // namespace velmora::db
