// The catalogue: one SQLite file (its tables are declared in schema.h), and
// the folder of one JPEG thumbnail per row.
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::db {

// Creates the data folder, then the thumbnail folder (with parents).
void ensure_dirs();

// Opens the catalogue for reading and writing, creating the file if needed,
// after ensure_dirs(). While another connection holds the catalogue, a
// statement waits as the wait policy says (see set_wait_policy).
SQLite::Database connect();

// What this process is, as other Velmora processes name it when they must
// wait for its write ("velmora-cli export", "the Velmora window"). Set once,
// at start.
void name_this_process(std::string name);

// Called again and again while a statement waits for another connection's
// lock, with the time waited so far and who holds the catalogue; the wait
// goes on while it returns true. Set at start, before any connection.
using WaitPolicy = std::function<bool(std::chrono::milliseconds waited, const std::string& holder)>;
void set_wait_policy(WaitPolicy policy);
// The policy when none is set: waiting quietly up to this long.
constexpr std::chrono::seconds DEFAULT_WAIT{30};

// Who holds the catalogue's write lock, as the holder wrote it down:
// "velmora-cli scan (process 1234)", or "another Velmora" when unknown.
std::string writer_now();

// Thrown by Scope::begin() when another process held the catalogue's write
// lock for the whole wait. Its text names the holder.
class CatalogueBusy : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ensures the folders, and brings the catalogue up to this version's layout
// (see versions.h): an up-to-date one is only read. Throws versions::TooNew
// for a catalogue of a newer Velmora and versions::UpgradeFailed when an
// upgrade step fails.
void init_db();

// `ids` as one JSON array text, for a `json_each(?)` in a statement: any
// number of ids then takes a single parameter, whatever SQLite's limit.
std::string id_list(const std::vector<std::int64_t>& ids);

// A yes, no or not known as a column holds it: 1, 0 or NULL.
void bind_flag(SQLite::Statement& statement, int index, std::optional<bool> flag);
// The first column of every row `sql` selects, as row ids.
std::set<std::int64_t> id_set(SQLite::Database& conn, const std::string& sql);
std::optional<bool> flag_of(const SQLite::Column& column);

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
    // Starts a write transaction, taking the write lock at once (waiting
    // for another writer as the wait policy says, then CatalogueBusy).
    void begin();
    // Ends the transaction begin() started, at once.
    void commit();
    void rollback() noexcept;

private:
    SQLite::Database conn_;
    int uncaught_at_start_;
};

}  // namespace velmora::db
