#include "catalogue/hand_decisions.h"

#include <map>
#include <stdexcept>
#include <utility>

#include "catalogue/db.h"

namespace velmora::hand_decisions {

namespace {

std::string text_of(const StoredStatus& status) { return std::string(status.text()); }

// The columns of `images` a hand change reads or writes.
struct ImageState {
    std::int64_t id = 0;
    std::string path;
    std::string sha256;
    StoredStatus status;
    std::int64_t stars = 0;
};

std::optional<ImageState> read_image(SQLite::Database& conn, std::int64_t image_id) {
    SQLite::Statement query(conn, "SELECT path, sha256, review_status, star_rating FROM images WHERE id = ?");
    query.bind(1, image_id);
    if (!query.executeStep()) return std::nullopt;
    return ImageState{image_id, query.getColumn(0).getString(), query.getColumn(1).getString(),
                      StoredStatus::from_text(query.getColumn(2).getString()), query.getColumn(3).getInt64()};
}

std::optional<HandRecord> read_record(SQLite::Database& conn, const ImageState& image) {
    SQLite::Statement query(conn,
                            "SELECT image_id, review_status, star_rating, scan_star_rating, "
                            "scan_review_status FROM hand_decisions "
                            "WHERE path = ? AND sha256 = ?");
    query.bind(1, image.path);
    query.bind(2, image.sha256);
    if (!query.executeStep()) return std::nullopt;
    HandRecord record{image.path,
                      image.sha256,
                      query.getColumn(0).getInt64(),
                      {},
                      {},
                      query.getColumn(3).getInt64(),
                      StoredStatus::from_text(query.getColumn(4).getString())};
    if (!query.getColumn(1).isNull()) record.status = StoredStatus::from_text(query.getColumn(1).getString());
    if (!query.getColumn(2).isNull()) record.stars = query.getColumn(2).getInt64();
    return record;
}

void write_image(SQLite::Database& conn, std::int64_t image_id, const StoredStatus& status,
                 std::int64_t stars) {
    SQLite::Statement update(conn, "UPDATE images SET review_status = ?, star_rating = ? WHERE id = ?");
    update.bind(1, text_of(status));
    update.bind(2, stars);
    update.bind(3, image_id);
    update.exec();
}

// Replaces the file's record by `record`, or removes it when there is none.
void write_record(SQLite::Database& conn, const ImageState& image, const std::optional<HandRecord>& record) {
    SQLite::Statement remove(conn, "DELETE FROM hand_decisions WHERE path = ? AND sha256 = ?");
    remove.bind(1, image.path);
    remove.bind(2, image.sha256);
    remove.exec();
    if (!record) return;
    SQLite::Statement insert(
        conn,
        "INSERT INTO hand_decisions (path, sha256, image_id, review_status, star_rating, "
        "scan_star_rating, scan_review_status) VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, record->path);
    insert.bind(2, record->sha256);
    insert.bind(3, record->image_id);
    if (record->status) insert.bind(4, text_of(*record->status));
    if (record->stars) insert.bind(5, *record->stars);
    insert.bind(6, record->scan_stars);
    insert.bind(7, text_of(record->scan_status));
    insert.exec();
}

void check(const HandChange& change, const std::optional<ImageState>& image) {
    if (!image) throw std::invalid_argument("unknown image id " + std::to_string(change.image_id));
    if (change.stars && (*change.stars < 0 || *change.stars > 5))
        throw std::invalid_argument("star value " + std::to_string(*change.stars) +
                                    " out of range (1 to 5, or 0 to clear)");
}

void apply_one(SQLite::Database& conn, const HandChange& change, ImageState image) {
    std::optional<HandRecord> existing = read_record(conn, image);
    // A record made on an earlier scan's row: the row now holds what this
    // scan gave, so its stars are the ones to clear back to.
    if (existing && existing->image_id != image.id) {
        existing->image_id = image.id;
        existing->scan_stars = image.stars;
        existing->scan_status = image.status;
    }
    HandRecord record =
        existing.value_or(HandRecord{image.path, image.sha256, image.id, {}, {}, image.stars, image.status});
    if (change.status) {
        image.status = *change.status;
        record.status = *change.status;
    }
    if (change.stars && *change.stars > 0) {
        image.stars = *change.stars;
        record.stars = *change.stars;
    } else if (change.stars) {
        image.stars = record.scan_stars;
        record.stars.reset();
    }
    write_image(conn, image.id, image.status, image.stars);
    write_record(conn, image, record.status || record.stars ? std::optional(record) : std::nullopt);
}

}  // namespace

void apply(const std::vector<HandChange>& changes) {
    db::Scope scope;
    auto& conn = scope.conn();
    scope.begin();
    for (const HandChange& change : changes) check(change, read_image(conn, change.image_id));
    // Read again per change: a later change of the same image builds on the earlier one.
    for (const HandChange& change : changes) apply_one(conn, change, *read_image(conn, change.image_id));
}

void set_status(std::int64_t image_id, Status status) { apply({{image_id, status, std::nullopt}}); }

std::vector<Snapshot> snapshot(const std::vector<std::int64_t>& image_ids) {
    db::Scope scope;
    auto& conn = scope.conn();
    std::vector<Snapshot> out;
    for (std::int64_t id : image_ids)
        if (const auto image = read_image(conn, id))
            out.push_back({id, image->status, image->stars, read_record(conn, *image)});
    return out;
}

void restore(const std::vector<Snapshot>& snapshots) {
    db::Scope scope;
    auto& conn = scope.conn();
    scope.begin();
    for (const Snapshot& s : snapshots) {
        const auto image = read_image(conn, s.image_id);
        if (!image) continue;
        write_image(conn, s.image_id, s.status, s.stars);
        write_record(conn, *image, s.record);
    }
}

std::optional<HandRecord> record_of(std::int64_t image_id) {
    db::Scope scope;
    auto& conn = scope.conn();
    const auto image = read_image(conn, image_id);
    return image ? read_record(conn, *image) : std::nullopt;
}

std::unordered_map<std::int64_t, Status> hand_verdicts(SQLite::Database& conn) {
    std::unordered_map<std::int64_t, Status> verdicts;
    SQLite::Statement query(
        conn, "SELECT image_id, review_status FROM hand_decisions WHERE review_status IS NOT NULL");
    while (query.executeStep())
        if (const auto status = status_from_key(query.getColumn(1).getString()))
            verdicts.emplace(query.getColumn(0).getInt64(), *status);
    return verdicts;
}

std::vector<Reapplied> reapply(std::vector<analysis::ImageRecord>& records) {
    struct Decision {
        std::optional<Status> status;
        std::optional<std::int64_t> stars;
    };
    std::map<std::pair<std::string, std::string>, Decision> remembered;
    {
        db::Scope scope;
        auto& conn = scope.conn();
        SQLite::Statement query(conn, "SELECT path, sha256, review_status, star_rating FROM hand_decisions");
        while (query.executeStep()) {
            Decision d;
            if (!query.getColumn(2).isNull())
                d.status = StoredStatus::from_text(query.getColumn(2).getString()).status();
            if (!query.getColumn(3).isNull()) d.stars = query.getColumn(3).getInt64();
            remembered.emplace(std::pair(query.getColumn(0).getString(), query.getColumn(1).getString()), d);
        }
    }
    std::vector<Reapplied> kept;
    if (remembered.empty()) return kept;
    for (analysis::ImageRecord& r : records) {
        const auto found = remembered.find({r.path, r.sha256});
        if (found == remembered.end()) continue;
        kept.push_back({r.path, r.sha256, r.review_status, r.star_rating});
        if (found->second.status) r.review_status = *found->second.status;
        if (found->second.stars) r.star_rating = static_cast<int>(*found->second.stars);
    }
    return kept;
}

void reattach(SQLite::Database& conn, const std::vector<analysis::ImageRecord>& records,
              const std::vector<Reapplied>& kept) {
    // Most scans have nothing to remember: skip a statement per record.
    if (!conn.execAndGet("SELECT EXISTS (SELECT 1 FROM hand_decisions)").getInt()) return;
    // A scanned file with another content than the one decided on.
    SQLite::Statement forget(conn, "DELETE FROM hand_decisions WHERE path = ? AND sha256 != ?");
    for (const analysis::ImageRecord& r : records) {
        forget.bind(1, r.path);
        forget.bind(2, r.sha256);
        forget.exec();
        forget.reset();
    }
    SQLite::Statement update(conn,
                             "UPDATE hand_decisions SET image_id = (SELECT id FROM images WHERE images.path "
                             "= hand_decisions.path), "
                             "scan_review_status = ?, scan_star_rating = ? WHERE path = ? AND sha256 = ?");
    for (const Reapplied& k : kept) {
        update.bind(1, std::string(status_key(k.scan_status)));
        update.bind(2, k.scan_stars);
        update.bind(3, k.path);
        update.bind(4, k.sha256);
        update.exec();
        update.reset();
    }
}

int forget_all(SQLite::Database& conn) { return conn.exec("DELETE FROM hand_decisions"); }

int clear_all() {
    db::Scope scope;
    auto& conn = scope.conn();
    scope.begin();
    conn.exec(
        "UPDATE images SET review_status = (SELECT scan_review_status FROM hand_decisions h "
        "WHERE h.image_id = images.id AND h.path = images.path AND h.sha256 = images.sha256), "
        "star_rating = (SELECT scan_star_rating FROM hand_decisions h "
        "WHERE h.image_id = images.id AND h.path = images.path AND h.sha256 = images.sha256) "
        "WHERE EXISTS (SELECT 1 FROM hand_decisions h "
        "WHERE h.image_id = images.id AND h.path = images.path AND h.sha256 = images.sha256)");
    return forget_all(conn);
}

}  // namespace velmora::hand_decisions
