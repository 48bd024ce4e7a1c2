// The catalogue: one SQLite file (its tables are declared in schema.h), and
// the folder of one JPEG thumbnail per row.
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::db {

// Creates the data folder, then the thumbnail folder (with parents).
void ensure_dirs();

// Opens the catalogue for reading and writing, creating the file if needed,
// after ensure_dirs(). Waits up to 5 s for another connection's lock.
SQLite::Database connect();

// Ensures the folders, and every table, index and column of the catalogue.
void init_db();

// `ids` as one JSON array text, for a `json_each(?)` in a statement: any
// number of ids then takes a single parameter, whatever SQLite's limit.
std::string id_list(const std::vector<std::int64_t>& ids);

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
