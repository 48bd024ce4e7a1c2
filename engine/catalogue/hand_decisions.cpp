/*
 * Keeps two places in step: the marks a row of `images` shows, and the `hand_decisions` record
 * that holds the hand's marks beside the scan's. Single changes go through apply, and undo through
 * snapshot and restore, each write in one transaction of its own. A rescan takes two steps:
 * reapply puts remembered marks on the new records before the catalogue is written, and reattach,
 * given the list reapply returned, ties the decisions to the new rows afterwards. Records are
 * found by path and SHA-256, since row ids may differ after a scan.
 */
#include "catalogue/hand_decisions.h"

#include <map>
#include <stdexcept>
#include <utility>

#include "catalogue/catalogue_write.h"
#include "catalogue/db.h"
#include "catalogue/mark_columns.h"

namespace velmora::hand_decisions {

namespace {

// The remembered decision `h` belongs to `row` of `images` when it was made
// on that row for the same file: a decision of an earlier scan's row, or of
// a file since changed, shows on no row.
std::string same_file(const std::string& row) {
    // The remembered table must be aliased `h` in the statement; `row` is the name or alias of
    // `images` there.
    return "h.image_id = " + row + ".id AND h.path = " + row + ".path AND h.sha256 = " + row + ".sha256";
}

// The columns of `images` a hand change reads or writes.
struct ImageState {
    std::int64_t id = 0;
    std::string path;
    std::string sha256;
    Marks shown;
};

std::optional<ImageState> read_image(SQLite::Database& conn, std::int64_t image_id) {
    SQLite::Statement query(conn, "SELECT path, sha256, " + marks::names() + " FROM images WHERE id = ?");
    query.bind(1, image_id);
    if (!query.executeStep()) return std::nullopt;
    return ImageState{image_id, query.getColumn(0).getString(), query.getColumn(1).getString(),
                      marks::read(query, 2)};
}

// Looks the file up by path and hash alone, so the image_id in the result may be that of an
// earlier scan's row; apply_one relies on this to notice such a record.
std::optional<HandRecord> read_record(SQLite::Database& conn, const ImageState& image) {
    SQLite::Statement query(conn, "SELECT image_id, " + marks::names() + ", " + marks::scan_names() +
                                      " FROM hand_decisions WHERE path = ? AND sha256 = ?");
    query.bind(1, image.path);
    query.bind(2, image.sha256);
    if (!query.executeStep()) return std::nullopt;
    // Column 0 is the row id, the hand's marks follow from 1, and the scan's come after them: with
    // three marks, from column 4.
    return HandRecord{image.path, image.sha256, query.getColumn(0).getInt64(), marks::read(query, 1),
                      marks::read(query, 1 + static_cast<int>(marks::MARK_COLUMNS.size()))};
}

// Writes all the mark columns, so `shown` must be complete: an absent mark would be stored as
// NULL.
void write_image(SQLite::Database& conn, std::int64_t image_id, const Marks& shown) {
    SQLite::Statement update(conn, "UPDATE images SET " + marks::names(" = ?") + " WHERE id = ?");
    marks::bind(update, 1, shown);
    update.bind(static_cast<int>(marks::MARK_COLUMNS.size()) + 1, image_id);
    update.exec();
}

// Replaces the file's record by `record`, or removes it when there is none.
void write_record(SQLite::Database& conn, const ImageState& image, const std::optional<HandRecord>& record) {
    // Deleting first means one path serves for adding, changing and removing a record, and no
    // second record of the same file can arise here.
    SQLite::Statement remove(conn, "DELETE FROM hand_decisions WHERE path = ? AND sha256 = ?");
    remove.bind(1, image.path);
    remove.bind(2, image.sha256);
    remove.exec();
    if (!record) return;
    SQLite::Statement insert(conn, "INSERT INTO hand_decisions (path, sha256, image_id, " + marks::names() +
                                       ", " + marks::scan_names() + ") VALUES (?, ?, ?, " +
                                       marks::parameters() + ", " + marks::parameters() + ")");
    insert.bind(1, record->path);
    insert.bind(2, record->sha256);
    insert.bind(3, record->image_id);
    // Three parameters come before the marks, so with three marks the hand's take 4 to 6 and the
    // scan's 7 to 9.
    marks::bind(insert, 4, record->hand);
    marks::bind(insert, 4 + static_cast<int>(marks::MARK_COLUMNS.size()), record->scan);
    insert.exec();
}

// Runs before anything is written. 0 stars pass because they mean clearing; -1 and 6 are refused.
void check(const HandChange& change, const std::optional<ImageState>& image) {
    if (!image) throw std::invalid_argument("unknown image id " + std::to_string(change.image_id));
    if (const auto stars = change.marks.stars; stars && (*stars < 0 || *stars > 5))
        throw std::invalid_argument("star value " + std::to_string(*stars) +
                                    " out of range (1 to 5, or 0 to clear)");
}

// Works out the row and the record together, then writes both. For example, on a row the scan gave
// 3 stars, setting 5 makes the row show 5, with hand 5 and scan 3 in the record; setting 0 later
// shows 3 again and empties the hand's stars.
void apply_one(SQLite::Database& conn, const HandChange& change, ImageState image) {
    std::optional<HandRecord> existing = read_record(conn, image);
    // A record made on an earlier scan's row: the row now holds what this
    // scan gave, so its marks are the ones to clear back to.
    if (existing && existing->image_id != image.id) {
        existing->image_id = image.id;
        existing->scan = image.shown;
    }
    // Without a record the row still shows the scan's marks, so they are saved now, before the
    // loop overwrites them in `image.shown`.
    HandRecord record = existing.value_or(HandRecord{image.path, image.sha256, image.id, {}, image.shown});
    for (const marks::MarkColumn& column : marks::MARK_COLUMNS) {
        const schema::Value value = marks::value_of(change.marks, column);
        if (std::holds_alternative<std::monostate>(value)) continue;
        // The verdict's cleared value is the empty one, which was skipped just above, so a verdict
        // never counts as clearing.
        const bool clears = value == column.cleared;
        marks::assign(image.shown, column, clears ? marks::value_of(record.scan, column) : value);
        marks::assign(record.hand, column, clears ? schema::Value{} : value);
    }
    write_image(conn, image.id, image.shown);
    // Once the last hand mark is cleared nothing is left to remember, and the record is deleted.
    write_record(conn, image, record.hand != Marks{} ? std::optional(record) : std::nullopt);
}

}  // namespace

void apply(const std::vector<HandChange>& changes) {
    db::Scope scope;
    auto& conn = scope.conn();
    // The write lock is taken before the checks, so no other connection can alter or remove a
    // checked row before it is changed. An exception from check() leaves the scope and rolls back.
    scope.begin();
    for (const HandChange& change : changes) check(change, read_image(conn, change.image_id));
    // Read again per change: a later change of the same image builds on the earlier one.
    for (const HandChange& change : changes) apply_one(conn, change, *read_image(conn, change.image_id));
}

void set_status(std::int64_t image_id, Status status) { apply({{image_id, {.status = status}}}); }

std::vector<Snapshot> snapshot(const std::vector<std::int64_t>& image_ids) {
    db::Scope scope;
    auto& conn = scope.conn();
    std::vector<Snapshot> out;
    // Keeps the order of `image_ids`; an id given twice yields two snapshots.
    for (std::int64_t id : image_ids)
        if (const auto image = read_image(conn, id))
            out.push_back({id, image->shown, read_record(conn, *image)});
    return out;
}

void restore(const std::vector<Snapshot>& snapshots) {
    db::Scope scope;
    auto& conn = scope.conn();
    scope.begin();
    for (const Snapshot& s : snapshots) {
        const auto image = read_image(conn, s.image_id);
        if (!image) continue;
        write_image(conn, s.image_id, s.shown);
        // A snapshot taken before the first hand change has no record, so restoring it deletes the
        // one made since.
        write_record(conn, *image, s.record);
    }
}

std::optional<HandRecord> record_of(std::int64_t image_id) {
    db::Scope scope;
    auto& conn = scope.conn();
    const auto image = read_image(conn, image_id);
    return image ? read_record(conn, *image) : std::nullopt;
}

// A set of ids made once per statement: a listing in index order then needs
// no look-up of each row's path, which at 100,000 rows takes ten times as long.
const std::string SHOWN_ON_ROW =
    "images.id IN (SELECT h.image_id FROM hand_decisions h JOIN images shown ON " + same_file("shown") + ")";

std::unordered_map<std::int64_t, Marks> by_hand(SQLite::Database& conn,
                                                const std::vector<std::int64_t>& ids) {
    std::unordered_map<std::int64_t, Marks> found;
    if (ids.empty()) return found;
    SQLite::Statement query(conn, "SELECT image_id, " + marks::names() +
                                      " FROM hand_decisions h WHERE image_id IN (SELECT value FROM "
                                      "json_each(?)) AND EXISTS (SELECT 1 FROM images WHERE " +
                                      same_file("images") + ")");
    query.bind(1, db::id_list(ids));
    while (query.executeStep()) found.emplace(query.getColumn(0).getInt64(), marks::read(query, 1));
    return found;
}

std::unordered_map<std::int64_t, Status> hand_verdicts(SQLite::Database& conn) {
    std::unordered_map<std::int64_t, Status> verdicts;
    SQLite::Statement query(
        conn, "SELECT image_id, review_status FROM hand_decisions WHERE review_status IS NOT NULL");
    // A stored key that status_from_key does not recognise is left out.
    while (query.executeStep())
        if (const auto status = status_from_key(query.getColumn(1).getString()))
            verdicts.emplace(query.getColumn(0).getInt64(), *status);
    return verdicts;
}

// Call this before the catalogue is rewritten, and pass the result to reattach. Only the records
// in memory change here; the database is just read.
std::vector<Reapplied> reapply(std::vector<analysis::ImageRecord>& records) {
    std::map<std::pair<std::string, std::string>, Marks> remembered;
    {
        // The inner block closes this connection before the records are worked on.
        db::Scope scope;
        auto& conn = scope.conn();
        SQLite::Statement query(conn, "SELECT path, sha256, " + marks::names() + " FROM hand_decisions");
        while (query.executeStep())
            remembered.emplace(std::pair(query.getColumn(0).getString(), query.getColumn(1).getString()),
                               marks::read(query, 2));
    }
    std::vector<Reapplied> kept;
    if (remembered.empty()) return kept;
    for (analysis::ImageRecord& r : records) {
        const auto found = remembered.find({r.path, r.sha256});
        if (found == remembered.end()) continue;
        // The scan's marks are taken before `hand` is set on the record, so that they are what
        // clearing later goes back to.
        kept.push_back({r.path, r.sha256, marks::shown_on(catalogue::scan_row(r))});
        r.hand = found->second;
    }
    return kept;
}

// Needs the new `images` rows to be written already, because the new row id is looked up there by
// path. Decisions on files that are not among `records` are left as they are.
void reattach(SQLite::Database& conn, const std::vector<analysis::ImageRecord>& records,
              const std::vector<Reapplied>& kept) {
    // Most scans have nothing to remember: skip a statement per record.
    if (!conn.execAndGet("SELECT EXISTS (SELECT 1 FROM hand_decisions)").getInt()) return;
    // A scanned file with another content than the one decided on.
    SQLite::Statement forget(conn, "DELETE FROM hand_decisions WHERE path = ? AND sha256 != ?");
    // A decision made on hash A is dropped when the same path now has hash B; one still on A
    // stays.
    for (const analysis::ImageRecord& r : records) {
        forget.bind(1, r.path);
        forget.bind(2, r.sha256);
        forget.exec();
        forget.reset();
    }
    SQLite::Statement update(conn,
                             "UPDATE hand_decisions SET image_id = (SELECT id FROM images WHERE images.path "
                             "= hand_decisions.path), " +
                                 marks::scan_names(" = ?") + " WHERE path = ? AND sha256 = ?");
    // Parameters count from 1, so after three marks the path is number 4 and the hash number 5.
    const int after_marks = static_cast<int>(marks::MARK_COLUMNS.size()) + 1;
    for (const Reapplied& k : kept) {
        marks::bind(update, 1, k.scan);
        update.bind(after_marks, k.path);
        update.bind(after_marks + 1, k.sha256);
        update.exec();
        update.reset();
    }
}

int forget_all(SQLite::Database& conn) { return conn.exec("DELETE FROM hand_decisions"); }

int clear_all() {
    db::Scope scope;
    auto& conn = scope.conn();
    scope.begin();
    // Ends the sub-select opened before each use, and ties it to the `images` row being updated.
    const std::string same = " FROM hand_decisions h WHERE " + same_file("images") + ")";
    std::string scan_marks;
    for (const marks::MarkColumn& column : marks::MARK_COLUMNS)
        scan_marks.append(scan_marks.empty() ? "" : ", ")
            .append(column.name)
            .append(" = (SELECT ")
            .append(column.scan_name)
            .append(same);
    // Without the EXISTS condition, rows with no decision would get NULL from the sub-selects and
    // lose their marks. This must run before forget_all, which deletes the marks it copies.
    conn.exec("UPDATE images SET " + scan_marks + " WHERE EXISTS (SELECT 1" + same);
    // Counts the deleted decisions, including those that matched no row and so changed nothing in
    // `images`.
    return forget_all(conn);
}

}  // namespace velmora::hand_decisions
