#include "catalogue/db.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "catalogue/versions.h"
#include "platform/path_text.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace velmora::db {

namespace fs = std::filesystem;

namespace {

std::string& process_name() {
    static std::string name = "another Velmora";
    return name;
}

WaitPolicy& wait_policy() {
    static WaitPolicy policy;
    return policy;
}

fs::path writer_note() { return paths::locations().DB_PATH.string() + ".writer"; }

// Taken out just before the lock is let go: a waiter who reads the note
// after that finds none, never a finished writer's.
void forget_writer() noexcept {
    std::error_code ec;
    fs::remove(writer_note(), ec);
}

// SQLite's busy handler: sleeps a little longer each time, up to 100 ms, for
// as long as the wait policy allows.
int wait_for_lock(void*, int tries) {
    using std::chrono::milliseconds;
    static constexpr int STEPS_MS[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int STEPS = std::size(STEPS_MS);
    milliseconds waited{0};
    for (int i = 0; i < std::min(tries, STEPS); ++i) waited += milliseconds(STEPS_MS[i]);
    if (tries > STEPS) waited += milliseconds(100) * (tries - STEPS);
    const bool go_on = wait_policy() ? wait_policy()(waited, writer_now())
                                     : waited < std::chrono::duration_cast<milliseconds>(DEFAULT_WAIT);
    if (go_on) sqlite3_sleep(STEPS_MS[std::min(tries, STEPS - 1)]);
    return go_on ? 1 : 0;
}

// unicode_lower(text) in SQL: the full Unicode lower case of a text, as the
// program folds names everywhere (SQLite's own lower() folds ASCII only).
void unicode_lower(sqlite3_context* context, int, sqlite3_value** args) {
    const auto* value = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    if (!value) return sqlite3_result_null(context);
    const std::string folded =
        text::unicode_lower({value, static_cast<std::size_t>(sqlite3_value_bytes(args[0]))});
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// path_below(path, folder) in SQL: the part of a photo's path below the
// scanned folder, or its file name when there is no such folder.
void path_below(sqlite3_context* context, int, sqlite3_value** args) {
    const auto* path = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    if (!path) return sqlite3_result_null(context);
    const auto* folder = reinterpret_cast<const char*>(sqlite3_value_text(args[1]));
    const std::string_view below = velmora::path_below(
        {path, static_cast<std::size_t>(sqlite3_value_bytes(args[0]))},
        folder ? std::string_view(folder, static_cast<std::size_t>(sqlite3_value_bytes(args[1])))
               : std::string_view());
    sqlite3_result_text(context, below.data(), static_cast<int>(below.size()), SQLITE_TRANSIENT);
}

}  // namespace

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
    sqlite3_busy_handler(conn.getHandle(), wait_for_lock, nullptr);
    sqlite3_create_function_v2(conn.getHandle(), "unicode_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                               nullptr, unicode_lower, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(conn.getHandle(), "path_below", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               path_below, nullptr, nullptr, nullptr);
    return conn;
}

void name_this_process(std::string name) { process_name() = std::move(name); }

void set_wait_policy(WaitPolicy policy) { wait_policy() = std::move(policy); }

std::string writer_now() {
    std::ifstream in(writer_note());
    std::string holder;
    std::getline(in, holder);
    return holder.empty() ? "another Velmora" : holder;
}

void init_db() {
    ensure_dirs();
    Scope scope;
    versions::bring_up_to_date(scope, utf8_of(paths::locations().DB_PATH));
}

std::string id_list(const std::vector<std::int64_t>& ids) {
    std::string list;
    for (std::int64_t id : ids) list += (list.empty() ? "[" : ",") + std::to_string(id);
    return list.empty() ? "[]" : list + "]";
}

void bind_flag(SQLite::Statement& statement, int index, std::optional<bool> flag) {
    if (flag)
        statement.bind(index, *flag ? 1 : 0);
    else
        statement.bind(index);
}

std::set<std::int64_t> id_set(SQLite::Database& conn, const std::string& sql) {
    std::set<std::int64_t> ids;
    SQLite::Statement query(conn, sql);
    while (query.executeStep()) ids.insert(query.getColumn(0).getInt64());
    return ids;
}

std::optional<bool> flag_of(const SQLite::Column& column) {
    if (column.isNull()) return std::nullopt;
    return column.getInt() != 0;
}

Scope::Scope() : conn_(connect()), uncaught_at_start_(std::uncaught_exceptions()) {}

void Scope::begin() {
    try {
        conn_.exec("BEGIN IMMEDIATE");
    } catch (const SQLite::Exception& e) {
        if (e.getErrorCode() != SQLITE_BUSY) throw;
        throw CatalogueBusy(writer_now() +
                            " is using the catalogue and did not finish in time; nothing "
                            "was changed, try again once it is done");
    }
    // Anyone who must wait for this write can now say whose it is. The note
    // is a courtesy: a write goes on without it.
    std::ofstream(writer_note(), std::ios::trunc)
        << process_name() << " (process " << static_cast<long>(::getpid()) << ")\n";
}

void Scope::commit() {
    forget_writer();
    conn_.exec("COMMIT");
}

void Scope::rollback() noexcept {
    if (sqlite3_get_autocommit(conn_.getHandle())) return;  // nothing open
    forget_writer();
    sqlite3_exec(conn_.getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

Scope::~Scope() noexcept(false) {
    if (sqlite3_get_autocommit(conn_.getHandle())) return;  // nothing open
    // Leaving by an exception: undo, and let the original error continue.
    if (std::uncaught_exceptions() > uncaught_at_start_)
        rollback();
    else
        commit();
}

}  // namespace velmora::db
