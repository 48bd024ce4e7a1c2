#include "catalogue/catalogue_write.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "analysis/fingerprint.h"
#include "analysis/review.h"
#include "catalogue/db.h"
#include "catalogue/mark_columns.h"
#include "catalogue/photos.h"
#include "platform/file_moves.h"
#include "platform/paths.h"

namespace velmora::catalogue {

namespace fs = std::filesystem;

namespace {

// Thumbnails being copied in from another filesystem carry this name until
// they are whole.
constexpr const char* PLACING_PREFIX = ".velmora-placing-";

std::string staging_prefix() { return paths::locations().THUMBS_DIR.filename().string() + ".staging"; }

std::error_code last_error() { return {errno, std::generic_category()}; }

// Removes every entry of `folder` whose name starts with `prefix`.
void remove_named(const fs::path& folder, const std::string& prefix) {
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().filename().string().starts_with(prefix)) found.push_back(it->path());
    for (const auto& path : found) fs::remove_all(path, ec);
}

// Group identifier of every position, or "" where the map has none.
std::vector<std::string> identifiers(const analysis::GroupMap& map, std::size_t count) {
    std::vector<std::string> ids(count);
    for (const auto& [position, id] : map) ids.at(position) = id;
    return ids;
}

std::string thumbnail_name(std::int64_t id) { return std::to_string(id) + ".jpg"; }

fs::path thumbnail_file(std::int64_t id) { return paths::locations().THUMBS_DIR / thumbnail_name(id); }

// Beside the staging folders, under a name of its own (not the staging
// prefix, whose folders are cleared before the journal is read).
fs::path journal_file() {
    const fs::path& thumbs = paths::locations().THUMBS_DIR;
    return thumbs.parent_path() / (thumbs.filename().string() + ".placed");
}

// What a catalogue write is about to put into the thumbnail folder or take
// out of it, written down before it does so, one "<id> <device> <inode>"
// line per file. A write killed on the way (during the commit, say) leaves
// thumbnails that no row names; the next scan removes the listed ones that
// no row names and that are still the very files written down, so a file of
// anyone else's under such a name is never touched.
class PlacementJournal {
public:
    PlacementJournal() : out_(journal_file(), std::ios::trunc) { check(); }

    // Writes down that "<id>.jpg" is about to be, or stop being, `file` (a
    // rename keeps the device and inode). Passed to the system at once, so
    // the line outlives a process killed right after.
    void note(std::int64_t id, const fs::path& file) {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) return;  // nothing there to place or remove
        out_ << id << ' ' << st.st_dev << ' ' << st.st_ino << '\n' << std::flush;
        check();
    }

    // Everything written down has been seen to: the write is whole.
    void discard() {
        out_.close();
        std::error_code ec;
        fs::remove(journal_file(), ec);
    }

private:
    void check() {
        if (!out_)
            throw std::runtime_error("cannot write " + journal_file().string() + ": " + std::strerror(errno));
    }

    std::ofstream out_;
};

// The thumbnails of a killed write: those its journal lists that no row names
// and that are still the files written down. Then the journal itself.
void remove_orphans() {
    std::ifstream in(journal_file());
    if (!in) return;
    db::Scope scope;
    SQLite::Statement named(scope.conn(), "SELECT 1 FROM images WHERE id = ?");
    std::error_code ec;
    // A line cut short by the kill has no line break and is passed over.
    for (std::string line; std::getline(in, line) && !in.eof();) {
        std::int64_t id = 0;
        std::uint64_t device = 0, inode = 0;
        if (!(std::istringstream(line) >> id >> device >> inode)) continue;
        named.bind(1, id);
        const bool row = named.executeStep();
        named.reset();
        struct stat st {};
        const fs::path file = thumbnail_file(id);
        if (!row && ::stat(file.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode)
            fs::remove(file, ec);
    }
    in.close();
    fs::remove(journal_file(), ec);
}

// Removes the thumbnails of `ids`; false when one is still there.
bool remove_thumbnails(const std::vector<std::int64_t>& ids) {
    bool all = true;
    for (std::int64_t id : ids) {
        std::error_code ec;
        fs::remove(thumbnail_file(id), ec);
        if (ec) all = false;
    }
    return all;
}

// Moves a staged thumbnail to "<id>.jpg" unless that name is taken (false),
// each file that may land there written down in the journal first. The
// thumbnail folder may be a link to another disk, where only a copy works;
// the copy is made under a temporary name beside its place and renamed once
// whole, and removed whatever fails, so no partial file is ever left.
bool place_file(const fs::path& from, std::int64_t id, PlacementJournal& journal) {
    const fs::path to = thumbnail_file(id);
    try {
        journal.note(id, from);
        return rename_unless_taken(from, to);
    } catch (const fs::filesystem_error& e) {
        if (e.code() != std::errc::cross_device_link) throw;
    }
    std::string temp = (to.parent_path() / (std::string(PLACING_PREFIX) + "XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw fs::filesystem_error("cannot write thumbnail", to, last_error());
    ::close(fd);
    try {
        fs::copy_file(from, temp, fs::copy_options::overwrite_existing);
        journal.note(id, temp);
        if (rename_unless_taken(temp, to)) return true;
    } catch (...) {
        std::error_code ec;
        fs::remove(temp, ec);
        throw;
    }
    std::error_code ec;
    fs::remove(temp, ec);
    return false;
}

// Every id the table has ever given: the largest row id, or the AUTOINCREMENT
// counter when that is higher (the rows may all have been deleted since).
std::int64_t last_id_given(SQLite::Database& conn) {
    std::int64_t last = conn.execAndGet("SELECT COALESCE(MAX(id), 0) FROM images").getInt64();
    if (conn.tableExists("sqlite_sequence")) {
        SQLite::Statement seq(conn, "SELECT seq FROM sqlite_sequence WHERE name = 'images'");
        if (seq.executeStep()) last = std::max(last, seq.getColumn(0).getInt64());
    }
    return last;
}

// The rows' ids by path.
std::unordered_map<std::string, std::int64_t> ids_by_path(SQLite::Database& conn) {
    std::unordered_map<std::string, std::int64_t> ids;
    SQLite::Statement query(conn, "SELECT id, path FROM images");
    while (query.executeStep()) ids.emplace(query.getColumn(1).getString(), query.getColumn(0).getInt64());
    return ids;
}

// Puts the new thumbnail of a row that kept its id over the old one, once
// the catalogue is written; false when the old picture stays.
bool replace_thumbnail(const fs::path& from, std::int64_t id) {
    const fs::path to = thumbnail_file(id);
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec != std::errc::cross_device_link) return !ec;
    // The thumbnail folder is on another disk: a whole copy beside it first.
    std::string temp = (to.parent_path() / (std::string(PLACING_PREFIX) + "XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    ::close(fd);
    if (fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec)) fs::rename(temp, to, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

// What the thumbnail folder holds under a row's name.
enum class Held { nothing, ours, other };

// The thumbnails this catalogue wrote, as it noted them. A file under a
// row's name is ours while it holds the bytes noted for the row. Catalogues
// of earlier versions noted nothing: their rows' files count as ours only
// in the data folder's own thumbnail folder (not a link, on the data
// folder's disk), where nothing but Velmora writes "<id>.jpg".
class WrittenThumbnails {
public:
    explicit WrittenThumbnails(SQLite::Database& conn) {
        SQLite::Statement query(conn, "SELECT image_id, sha256 FROM thumbnail_files");
        while (query.executeStep())
            noted_.emplace(query.getColumn(0).getInt64(), query.getColumn(1).getString());
        const auto& places = paths::locations();
        struct stat folder {
        }, data{};
        own_folder_ = ::lstat(places.THUMBS_DIR.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
                      ::stat(places.DATA_DIR.c_str(), &data) == 0 && folder.st_dev == data.st_dev;
    }

    Held held(std::int64_t id) const {
        const fs::path file = thumbnail_file(id);
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0) return errno == ENOENT ? Held::nothing : Held::other;
        if (!S_ISREG(st.st_mode)) return Held::other;
        const auto noted = noted_.find(id);
        if (noted == noted_.end()) return own_folder_ ? Held::ours : Held::other;
        return digest_of(file) == noted->second ? Held::ours : Held::other;
    }

    // The bytes noted for `id`, or "" when none were.
    const std::string& noted(std::int64_t id) const {
        static const std::string none;
        const auto found = noted_.find(id);
        return found == noted_.end() ? none : found->second;
    }

    // The SHA-256 of a file, or "" when it cannot be read.
    static std::string digest_of(const fs::path& file) {
        try {
            return analysis::sha256_file(file);
        } catch (const std::exception&) {
            return {};
        }
    }

private:
    std::unordered_map<std::int64_t, std::string> noted_;
    bool own_folder_ = false;
};

// Notes the bytes of every row's thumbnail, replacing the earlier notes.
void note_thumbnails(SQLite::Database& conn, const std::vector<std::int64_t>& ids,
                     const std::vector<StagedFile>& thumbnails) {
    conn.exec("DELETE FROM thumbnail_files");
    SQLite::Statement insert(conn, "INSERT INTO thumbnail_files (image_id, sha256) VALUES (?, ?)");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        insert.bind(1, ids[i]);
        insert.bind(2, thumbnails.at(i).sha256);
        insert.exec();
        insert.reset();
    }
}

}  // namespace

ThumbnailStaging::ThumbnailStaging(const ScanLock&) {
    const fs::path& thumbs = paths::locations().THUMBS_DIR;
    remove_orphans();
    remove_named(thumbs.parent_path(), staging_prefix());
    remove_named(thumbs, PLACING_PREFIX);
    std::string folder = (thumbs.parent_path() / (staging_prefix() + "-XXXXXX")).string();
    if (!::mkdtemp(folder.data()))
        throw fs::filesystem_error("cannot create the staging folder", folder, last_error());
    folder_ = folder;
}

ThumbnailStaging::~ThumbnailStaging() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

StagedFile ThumbnailStaging::stage(const std::vector<unsigned char>& jpeg) {
    fs::path file = folder_ / (std::to_string(count_++) + ".jpg");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write thumbnail " + file.string() + ": " + std::strerror(errno));
    return {file.string(), analysis::sha256_bytes(jpeg)};
}

Photo scan_row(const analysis::ImageRecord& record) {
    Photo row;
    static_cast<PhotoFile&>(row) = record;
    static_cast<Measured&>(row) = record;
    row.review_status = record.review_status;
    row.tags = analysis::sorted_tags(record.tags);
    row.star_rating = record.star_rating;
    return row;
}

void replace_catalogue(const std::vector<analysis::ImageRecord>& records,
                       const std::vector<StagedFile>& thumbnails, const analysis::Grouping& groups,
                       const std::function<void(SQLite::Database&)>& also) {
    const std::size_t n = records.size();
    const auto exact = identifiers(groups.exact, n);
    const auto name = identifiers(groups.name, n);
    const auto similar = identifiers(groups.similar, n);

    std::vector<std::int64_t> replaced;                      // rows whose path is gone
    std::vector<std::int64_t> placed;                        // ids whose new thumbnail is in place
    std::vector<std::pair<std::int64_t, std::size_t>> kept;  // id, record: replaced after the commit
    std::optional<WrittenThumbnails> written;
    PlacementJournal journal;
    try {
        db::Scope scope;
        auto& conn = scope.conn();
        // Which files under the rows' names are ours is read before the
        // write begins: only a scan, which holds the scan lock, changes rows.
        written.emplace(conn);
        // A photo whose path is unchanged keeps its id, unless the file under
        // that id's name is not ours: then it is left, and the photo's
        // thumbnail goes in under a new id beside it.
        std::unordered_map<std::string, std::int64_t> earlier = ids_by_path(conn);
        std::vector<std::pair<std::int64_t, std::size_t>> missing;  // id, record: no file under its name
        std::vector<std::int64_t> ids(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const auto found = earlier.find(records[i].path);
            if (found == earlier.end()) continue;
            const std::int64_t old = found->second;
            earlier.erase(found);
            switch (written->held(old)) {
                case Held::ours:
                    ids[i] = old;
                    kept.emplace_back(old, i);
                    break;
                case Held::nothing:
                    missing.emplace_back(old, i);
                    break;
                case Held::other:
                    break;
            }
        }
        for (const auto& [path, old] : earlier)
            if (written->held(old) == Held::ours) replaced.push_back(old);

        scope.begin();
        for (std::int64_t old : replaced) journal.note(old, thumbnail_file(old));
        for (const auto& [old, i] : missing)
            if (place_file(thumbnails.at(i).file, old, journal)) {
                ids[i] = old;
                placed.push_back(old);
            }
        std::int64_t id = last_id_given(conn);
        // Puts the thumbnail of record i in under the first id above every
        // id ever given whose name is free: such ids never name a replaced
        // row's file, and one taken by any other file is passed over.
        const auto place_new = [&](std::size_t i) {
            do ++id;
            while (!place_file(thumbnails.at(i).file, id, journal));
            placed.push_back(id);
            return id;
        };
        conn.exec("DELETE FROM images");
        catalogue::PhotoInserter insert(conn);
        for (std::size_t i = 0; i < n; ++i) {
            const analysis::ImageRecord& r = records[i];
            if (!ids[i]) ids[i] = place_new(i);
            Photo row = scan_row(r);
            marks::show(row, r.hand);
            row.id = ids[i];
            row.exact_group = exact[i];
            row.name_group = name[i];
            row.similar_group = similar[i];
            insert.insert(row);
        }
        note_thumbnails(conn, ids, thumbnails);
        if (also) also(conn);
    } catch (...) {
        // Rolled back (or the commit failed): take the new files out again.
        // One that stays is left to the next scan, through the journal. The
        // rows that kept their ids still show their old pictures.
        if (remove_thumbnails(placed)) journal.discard();
        throw;
    }
    // The catalogue is replaced: the kept rows get their new pictures (a
    // picture already holding the new bytes stays as it is), and a thumbnail
    // that cannot be removed is left to the next scan rather than reported
    // as a failed scan. Where the old picture stays, its own bytes are noted
    // again, so that it is still known as ours.
    std::vector<std::pair<std::int64_t, std::string>> stayed;
    for (const auto& [kept_id, i] : kept)
        if (written->noted(kept_id) != thumbnails.at(i).sha256 &&
            !replace_thumbnail(thumbnails.at(i).file, kept_id))
            stayed.emplace_back(kept_id, WrittenThumbnails::digest_of(thumbnail_file(kept_id)));
    if (!stayed.empty()) try {
            db::Scope scope;
            SQLite::Statement update(scope.conn(),
                                     "UPDATE thumbnail_files SET sha256 = ? WHERE image_id = ?");
            for (const auto& [kept_id, digest] : stayed) {
                update.bind(1, digest);
                update.bind(2, kept_id);
                update.exec();
                update.reset();
            }
        } catch (const std::exception&) {
            // The old picture is then taken for a stranger's and left.
        }
    if (remove_thumbnails(replaced)) journal.discard();
}

}  // namespace velmora::catalogue
