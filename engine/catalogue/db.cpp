#include "catalogue/db.h"

#include <sqlite3.h>

#include <exception>
#include <filesystem>

#include "catalogue/schema.h"
#include "platform/path_text.h"
#include "platform/paths.h"

namespace velmora::db {

namespace fs = std::filesystem;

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

void init_db() {
    ensure_dirs();
    Scope scope;
    schema::create_catalogue(scope.conn());
}

std::string id_list(const std::vector<std::int64_t>& ids) {
    std::string list;
    for (std::int64_t id : ids) list += (list.empty() ? "[" : ",") + std::to_string(id);
    return list.empty() ? "[]" : list + "]";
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
