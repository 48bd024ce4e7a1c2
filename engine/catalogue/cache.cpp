#include "catalogue/cache.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "analysis/errors.h"
#include "analysis/fingerprint.h"
#include "analysis/image_library.h"
#include "analysis/thumbnail.h"
#include "catalogue/schema.h"
#include "platform/file_times.h"
#include "platform/paths.h"

namespace velmora::cache {

using analysis::ImageRecord;

namespace {

// Bump whenever the table layout changes or the analysis would give another
// record for the same file: older caches are then discarded, not trusted.
// 7: the focus; 6: the camera's serial number; 5: the faces; 4: the photo's
// facts; 3: a RAW file measured from its full picture
constexpr int CACHE_FORMAT = 7;
// Marks the file as this program's cache ("VLMC").
constexpr int APPLICATION_ID = 0x564c4d43;
// A file changed this shortly before its analysis is not kept, and a change
// time this recent is not trusted: a second change within one tick of a
// coarse file-system clock (up to 2 s) could leave the whole key as it was.
constexpr std::int64_t SETTLE_NS = 2'000'000'000;
// New entries are written in batches: few commits, little memory.
constexpr std::size_t BATCH = 32;
// Entries that the current scan did not see are kept up to this number,
// the most recently seen first.
constexpr std::int64_t KEEP_UNSEEN = 20000;

// The record's columns, then the facts' columns, then the faces and the focus.
std::string find_sql() {
    return "SELECT " + schema::cache_record_list() + ", " + schema::fact_column_list() +
           ", faces, focus FROM entries WHERE path = ?";
}

std::string insert_sql() {
    std::string sql = "INSERT OR REPLACE INTO entries (path, folder, seen_at, " +
                      schema::cache_record_list() + ", " + schema::fact_column_list() +
                      ", faces, focus) VALUES (?, ?, ?, ?, ?";
    for (std::size_t i = 0; i < schema::cache_record_columns().size() + schema::FACT_COLUMNS.size(); ++i)
        sql += ", ?";
    return sql + ")";
}

// The faces as stored: [[x, y, width, height, eyes closed (true, false or
// null), sharpness], ...]; no text when they were not looked for.
std::optional<std::string> faces_text(const std::optional<std::vector<Face>>& faces) {
    if (!faces) return std::nullopt;
    nlohmann::json list = nlohmann::json::array();
    for (const Face& f : *faces)
        list.push_back({f.x, f.y, f.width, f.height,
                        f.eyes_closed ? nlohmann::json(*f.eyes_closed) : nlohmann::json(nullptr),
                        f.sharpness});
    return list.dump();
}

// Throws for text that faces_text cannot have written.
std::vector<Face> faces_from_text(const std::string& text) {
    std::vector<Face> faces;
    for (const nlohmann::json& item : nlohmann::json::parse(text)) {
        if (!item.is_array() || item.size() != 6 || !(item[4].is_boolean() || item[4].is_null()))
            throw std::invalid_argument("not a face");
        Face& f = faces.emplace_back();
        f.x = item[0].get<int>();
        f.y = item[1].get<int>();
        f.width = item[2].get<int>();
        f.height = item[3].get<int>();
        if (item[4].is_boolean()) f.eyes_closed = item[4].get<bool>();
        f.sharpness = item[5].get<double>();
    }
    return faces;
}

// The focus as stored: [detail, x, y, width, height]; no text when none was
// measured. Whether it is soft is not kept: the grouping decides that anew
// on every scan.
std::optional<std::string> focus_text(const std::optional<Focus>& focus) {
    if (!focus) return std::nullopt;
    return nlohmann::json{focus->detail, focus->x, focus->y, focus->width, focus->height}.dump();
}

// Throws for text that focus_text cannot have written.
Focus focus_from_text(const std::string& text) {
    const nlohmann::json item = nlohmann::json::parse(text);
    if (!item.is_array() || item.size() != 5) throw std::invalid_argument("not a focus");
    Focus focus;
    focus.detail = item[0].get<double>();
    focus.x = item[1].get<int>();
    focus.y = item[2].get<int>();
    focus.width = item[3].get<int>();
    focus.height = item[4].get<int>();
    return focus;
}

// Tag words never hold a line break; the set keeps its own order.
std::string join_tags(const std::set<std::string>& tags) {
    std::string out;
    for (const auto& tag : tags) {
        if (!out.empty()) out += '\n';
        out += tag;
    }
    return out;
}

std::set<std::string> split_tags(std::string_view text) {
    std::set<std::string> tags;
    while (!text.empty()) {
        const auto end = text.find('\n');
        tags.emplace(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return tags;
}

bool is_lower_hex(const std::string& text, std::size_t length) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// An entry that could only have come from the analysis of this very file.
bool plausible(const ImageRecord& r, const fs::path& file, const FileKey& key) {
    return r.name == file.filename().string() && r.size_bytes == key.size && r.width > 0 && r.height > 0 &&
           is_lower_hex(r.sha256, 64) && is_lower_hex(r.dhash, 16) && r.star_rating >= 1 &&
           r.star_rating <= 5 && analysis::is_jpeg_of(r._thumb, r.thumb_width, r.thumb_height);
}

// Size, modification time and inode: what an edit changes unless it sets
// them back on purpose.
bool same_version(const FileKey& a, const FileKey& b) {
    return a.size == b.size && a.mtime_ns == b.mtime_ns && a.inode == b.inode;
}

// The key an entry is stored under: the file's, except for a change time too
// recent to trust, which is stored as 0 (no file's), so that the next scan
// checks the content before it answers from the entry.
FileKey key_to_store(FileKey key, std::int64_t started) {
    if (key.ctime_ns >= started - SETTLE_NS) key.ctime_ns = 0;
    return key;
}

// Whether the file's bytes still hash to `sha256`. A file that cannot be
// read is not taken for the cached one; its analysis then tells why.
bool still_holds(const fs::path& file, const std::string& sha256) {
    try {
        return analysis::sha256_file(file) == sha256;
    } catch (const analysis::ImageIOError&) {
        return false;
    }
}

std::int64_t now_ns() {
    // The clock the file system stamps modification times with.
#if defined(_WIN32)
    const auto now = std::chrono::file_clock::now().time_since_epoch();
#else
    const auto now = std::chrono::system_clock::now().time_since_epoch();
#endif
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

// Failures that mean the file is not a cache of ours, or is damaged; the
// others (busy, full, read-only...) only mean it cannot be used just now.
bool is_damage(const SQLite::Exception& e) {
    const int code = e.getErrorCode() & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_ERROR || code == SQLITE_MISMATCH;
}

struct Damaged : std::runtime_error {
    Damaged() : std::runtime_error("analysis cache damaged") {}
};

}  // namespace

std::optional<FileKey> file_key(const fs::path& file) {
#if defined(_WIN32)
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    const auto time = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    return FileKey{static_cast<std::int64_t>(size),
                   std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count(), 0};
#else
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return FileKey{static_cast<std::int64_t>(st.st_size), modified_ns(st),
                   static_cast<std::uint64_t>(st.st_ino), changed_ns(st)};
#endif
}

fs::path cache_file() { return paths::locations().DATA_DIR / "analysis_cache.db"; }

struct AnalysisCache::Store {
    struct Pending {
        std::string path;
        FileKey key;
        ImageRecord record;
    };

    Store(const fs::path& folder, bool recursive, const std::vector<fs::path>& listed)
        : folder(folder), recursive(recursive), stamp(now_ns()) {
        for (const auto& file : listed) this->listed.insert(file.string());
        open();
    }

    // Opens the cache file, replacing it when it is damaged or not ours.
    // When it cannot be used at all the scan runs without a cache.
    void open() {
        try {
            fs::create_directories(cache_file().parent_path());
            connect();
        } catch (const std::exception&) {
            disconnect();
            return;
        }
        guarded([this] { adopt_or_create(); });
    }

    void connect() {
        db.emplace(cache_file().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db->setBusyTimeout(5000);
    }

    void disconnect() {
        find.reset();
        db.reset();
    }

    void adopt_or_create() {
        if (db->execAndGet("SELECT count(*) FROM sqlite_master").getInt() == 0) {
            SQLite::Transaction t(*db);
            db->exec(schema::cache_tables());
            // Harmless when another scan created the file meanwhile.
            SQLite::Statement identity(
                *db, "INSERT INTO analyser (identity) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM analyser)");
            identity.bind(1, analysis::decoder_versions());
            identity.exec();
            db->exec("PRAGMA application_id = " + std::to_string(APPLICATION_ID));
            db->exec("PRAGMA user_version = " + std::to_string(CACHE_FORMAT));
            t.commit();
        } else if (db->execAndGet("PRAGMA application_id").getInt() != APPLICATION_ID ||
                   db->execAndGet("PRAGMA user_version").getInt() != CACHE_FORMAT ||
                   db->execAndGet("SELECT group_concat(identity) FROM analyser").getString() !=
                       analysis::decoder_versions()) {
            throw Damaged();
        }
        // Preparing both statements also checks every column they name.
        SQLite::Statement check(*db, insert_sql());
        find.emplace(*db, find_sql());
    }

    // Throws the damaged file away (with its journal) and starts afresh.
    void rebuild() {
        disconnect();
        for (const char* suffix : {"", "-journal"}) fs::remove(cache_file().string() + suffix);
        hits.clear();
        connect();
        adopt_or_create();
    }

    // Runs one use of the file. A damaged file is rebuilt; any other failure
    // leaves the rest of the scan without a cache.
    template <class Use>
    void guarded(Use use) {
        if (!db) return;
        try {
            try {
                use();
            } catch (const Damaged&) {
                rebuild();
            } catch (const SQLite::Exception& e) {
                if (!is_damage(e)) throw;
                rebuild();
            }
        } catch (const std::exception&) {
            disconnect();
        }
    }

    // The entry of `file` when its size, modification time and inode are
    // those of `key`, with the change time it was stored with.
    struct Candidate {
        ImageRecord record;
        std::int64_t ctime_ns = 0;
    };

    std::optional<Candidate> lookup(const fs::path& file, const FileKey& key) {
        std::lock_guard lock(mutex);
        std::optional<Candidate> hit;
        guarded([&] {
            find->reset();
            find->bind(1, file.string());
            if (!find->executeStep()) return;
            int i = 0;
            for (const schema::CacheColumn& column : schema::cache_record_columns())
                if (find->getColumn(i++).getType() != column.type) throw Damaged();
            int c = 0;
            const auto next = [&] { return find->getColumn(c++); };
            const FileKey stored{next().getInt64(), next().getInt64(),
                                 static_cast<std::uint64_t>(next().getInt64()), next().getInt64()};
            if (!same_version(stored, key)) return;
            ImageRecord r;
            r.path = file.string();
            r.size_bytes = stored.size;
            r.name = next().getString();
            r.ext = next().getString();
            r.width = next().getInt();
            r.height = next().getInt();
            r.sha256 = next().getString();
            r.dhash = next().getString();
            r.blur_score = next().getDouble();
            r.brightness = next().getDouble();
            r.contrast = next().getDouble();
            r.saturation = next().getDouble();
            r.quality_score = next().getDouble();
            r.category = next().getString();
            const auto status = status_from_key(next().getString());
            if (!status) throw Damaged();
            r.review_status = *status;
            r.tags = split_tags(next().getString());
            r.star_rating = next().getInt();
            r.thumb_width = next().getInt();
            r.thumb_height = next().getInt();
            const auto thumb = next();
            const auto* bytes = static_cast<const unsigned char*>(thumb.getBlob());
            r._thumb.assign(bytes, bytes + thumb.getBytes());
            for (const schema::FactColumn& column : schema::FACT_COLUMNS)
                schema::assign(r.facts, column, schema::stored(next()));
            if (const auto faces = next(); !faces.isNull()) try {
                    r.faces = faces_from_text(faces.getString());
                } catch (const std::exception&) {
                    throw Damaged();
                }
            if (const auto focus = next(); !focus.isNull()) try {
                    r.focus = focus_from_text(focus.getString());
                } catch (const std::exception&) {
                    throw Damaged();
                }
            if (!plausible(r, file, key)) throw Damaged();
            hit = Candidate{std::move(r), stored.ctime_ns};
        });
        if (find) find->reset();
        return hit;
    }

    // Notes that the entry of `file` answered this scan, to be stored with
    // the change time `ctime_ns` from now on.
    void served(const fs::path& file, std::int64_t ctime_ns) {
        std::lock_guard lock(mutex);
        hits.emplace_back(file.string(), ctime_ns);
    }

    void keep(const fs::path& file, const FileKey& key, const ImageRecord& record) {
        std::lock_guard lock(mutex);
        pending.push_back({file.string(), key, record});
        if (pending.size() >= BATCH) guarded([&] { write_pending(); });
    }

    void write_pending() {
        SQLite::Transaction t(*db);
        insert_pending();
        t.commit();
    }

    void insert_pending() {
        SQLite::Statement insert(*db, insert_sql());
        for (const auto& [path, key, r] : pending) {
            int c = 0;
            insert.bind(++c, path);
            insert.bind(++c, fs::path(path).parent_path().string());
            insert.bind(++c, stamp);
            insert.bind(++c, key.size);
            insert.bind(++c, key.mtime_ns);
            insert.bind(++c, static_cast<std::int64_t>(key.inode));
            insert.bind(++c, key.ctime_ns);
            insert.bind(++c, r.name);
            insert.bind(++c, r.ext);
            insert.bind(++c, r.width);
            insert.bind(++c, r.height);
            insert.bind(++c, r.sha256);
            insert.bind(++c, r.dhash);
            insert.bind(++c, r.blur_score);
            insert.bind(++c, r.brightness);
            insert.bind(++c, r.contrast);
            insert.bind(++c, r.saturation);
            insert.bind(++c, r.quality_score);
            insert.bind(++c, r.category);
            insert.bind(++c, std::string(status_key(r.review_status)));
            insert.bind(++c, join_tags(r.tags));
            insert.bind(++c, r.star_rating);
            insert.bind(++c, r.thumb_width);
            insert.bind(++c, r.thumb_height);
            insert.bind(++c, r._thumb.data(), static_cast<int>(r._thumb.size()));
            for (const schema::FactColumn& column : schema::FACT_COLUMNS)
                schema::bind(insert, ++c, schema::value_of(r.facts, column));
            for (const auto& text : {faces_text(r.faces), focus_text(r.focus)})
                if (text)
                    insert.bind(++c, *text);
                else
                    insert.bind(++c);
            insert.exec();
            insert.reset();
        }
        pending.clear();
    }

    // Entries of the scanned folder (and, recursive, of its sub-folders)
    // whose files the listing no longer holds.
    std::vector<std::string> unlisted() {
        const std::string root = folder.string();
        const char sep = static_cast<char>(fs::path::preferred_separator);
        const std::string below = root.ends_with(sep) ? root : root + sep;
        std::string beyond = below;
        beyond.back() = static_cast<char>(sep + 1);
        SQLite::Statement q(
            *db, recursive ? "SELECT path FROM entries WHERE folder = ?1 OR (folder >= ?2 AND folder < ?3)"
                           : "SELECT path FROM entries WHERE folder = ?1");
        q.bind(1, root);
        if (recursive) {
            q.bind(2, below);
            q.bind(3, beyond);
        }
        std::vector<std::string> gone;
        while (q.executeStep())
            if (std::string path = q.getColumn(0).getString(); !listed.contains(path))
                gone.push_back(std::move(path));
        return gone;
    }

    // Saves what is still pending, marks the entries this scan used as seen
    // and drops the unlisted and the oldest beyond the bound, in one commit.
    void finish() {
        std::lock_guard lock(mutex);
        guarded([&] {
            SQLite::Transaction t(*db);
            insert_pending();
            SQLite::Statement seen(*db, "UPDATE entries SET seen_at = ?, ctime_ns = ? WHERE path = ?");
            for (const auto& [path, ctime_ns] : hits) {
                seen.bind(1, stamp);
                seen.bind(2, ctime_ns);
                seen.bind(3, path);
                seen.exec();
                seen.reset();
            }
            SQLite::Statement drop(*db, "DELETE FROM entries WHERE path = ?");
            for (const auto& path : unlisted()) {
                drop.bind(1, path);
                drop.exec();
                drop.reset();
            }
            SQLite::Statement unseen(*db, "SELECT count(*) FROM entries WHERE seen_at <> ?");
            unseen.bind(1, stamp);
            unseen.executeStep();
            if (const std::int64_t excess = unseen.getColumn(0).getInt64() - KEEP_UNSEEN; excess > 0) {
                SQLite::Statement oldest(*db,
                                         "DELETE FROM entries WHERE rowid IN (SELECT rowid FROM entries "
                                         "WHERE seen_at <> ? ORDER BY seen_at LIMIT ?)");
                oldest.bind(1, stamp);
                oldest.bind(2, excess);
                oldest.exec();
            }
            t.commit();
        });
        disconnect();
    }

    std::mutex mutex;
    std::optional<SQLite::Database> db;  // empty: no cache for this scan
    std::optional<SQLite::Statement> find;
    const fs::path folder;
    const bool recursive;
    const std::int64_t stamp;  // `seen_at` of the entries this scan saw
    std::unordered_set<std::string> listed;
    std::vector<std::pair<std::string, std::int64_t>> hits;  // path, change time to store
    std::vector<Pending> pending;
};

AnalysisCache::AnalysisCache(const fs::path& folder, bool recursive, const std::vector<fs::path>& listed,
                             bool faces)
    : store_(std::make_unique<Store>(folder, recursive, listed)), faces_(faces) {}

AnalysisCache::~AnalysisCache() { store_->finish(); }

ImageRecord AnalysisCache::analyse(const fs::path& file, const Analyser& analyser) {
    // Taken before the first look at the file: a change after it always
    // gives a later time than one that is SETTLE_NS older than this.
    const std::int64_t started = now_ns();
    const auto key = file_key(file);
    if (key) {
        auto hit = store_->lookup(file, *key);
        // A moved change time alone may be a chmod, or an edit that set the
        // modification time back: the content decides.
        // An entry made without looking for faces does not answer a scan that does.
        if (hit && (hit->record.faces || !faces_) &&
            (hit->ctime_ns == key->ctime_ns || still_holds(file, hit->record.sha256))) {
            store_->served(file, key_to_store(*key, started).ctime_ns);
            if (!faces_) hit->record.faces.reset();
            return std::move(hit->record);
        }
    }
    ImageRecord record = analyser(file);
    if (key && key->mtime_ns < started - SETTLE_NS && record.size_bytes == key->size && file_key(file) == key)
        store_->keep(file, key_to_store(*key, started), record);
    return record;
}

}  // namespace velmora::cache
