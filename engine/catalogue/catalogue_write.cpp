#include "catalogue/catalogue_write.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "analysis/review.h"
#include "catalogue/db.h"
#include "catalogue/photos.h"
#include "platform/file_moves.h"
#include "platform/paths.h"

namespace velmora::scanner {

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
std::vector<std::string> identifiers(const GroupMap& map, std::size_t count) {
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
// the catalogue is written. A failure leaves the old picture, which the next
// scan replaces.
void replace_thumbnail(const fs::path& from, std::int64_t id) {
    const fs::path to = thumbnail_file(id);
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec != std::errc::cross_device_link) return;
    // The thumbnail folder is on another disk: a whole copy beside it first.
    std::string temp = (to.parent_path() / (std::string(PLACING_PREFIX) + "XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return;
    ::close(fd);
    if (fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec)) fs::rename(temp, to, ec);
    if (ec) fs::remove(temp, ec);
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
    return file.string();
}

void replace_catalogue(const std::vector<ImageRecord>& records, const std::vector<StagedFile>& thumbnails,
                       const Grouping& groups, const std::function<void(SQLite::Database&)>& also) {
    const std::size_t n = records.size();
    const auto exact = identifiers(groups.exact, n);
    const auto name = identifiers(groups.name, n);
    const auto similar = identifiers(groups.similar, n);

    std::vector<std::int64_t> replaced;                      // rows whose path is gone
    std::vector<std::int64_t> placed;                        // new ids whose thumbnail is in place
    std::vector<std::pair<std::int64_t, std::size_t>> kept;  // id, record
    PlacementJournal journal;
    try {
        db::Scope scope;
        scope.begin();
        auto& conn = scope.conn();
        // A photo whose path is unchanged keeps its id.
        std::unordered_map<std::string, std::int64_t> earlier = ids_by_path(conn);
        std::vector<std::int64_t> ids(n, 0);
        for (std::size_t i = 0; i < n; ++i)
            if (const auto found = earlier.find(records[i].path); found != earlier.end()) {
                ids[i] = found->second;
                earlier.erase(found);
            }
        for (const auto& [path, old] : earlier) {
            replaced.push_back(old);
            journal.note(old, thumbnail_file(old));
        }
        std::int64_t id = last_id_given(conn);
        conn.exec("DELETE FROM images");
        catalogue::PhotoInserter insert(conn);
        for (std::size_t i = 0; i < n; ++i) {
            const ImageRecord& r = records[i];
            if (ids[i]) {
                kept.emplace_back(ids[i], i);
            } else {
                // Ids above all earlier ones never name a replaced row's
                // file; one taken by any other file is passed over.
                do ++id;
                while (!place_file(thumbnails.at(i), id, journal));
                placed.push_back(id);
                ids[i] = id;
            }
            Photo row;
            static_cast<PhotoFile&>(row) = r;
            static_cast<Measured&>(row) = r;
            row.id = ids[i];
            row.review_status = r.review_status;
            row.tags = sorted_tags(r.tags);
            row.star_rating = r.star_rating;
            row.exact_group = exact[i];
            row.name_group = name[i];
            row.similar_group = similar[i];
            insert.insert(row);
        }
        if (also) also(conn);
    } catch (...) {
        // Rolled back (or the commit failed): take the new files out again.
        // One that stays is left to the next scan, through the journal. The
        // rows that kept their ids still show their old pictures.
        if (remove_thumbnails(placed)) journal.discard();
        throw;
    }
    // The catalogue is replaced: the kept rows get their new pictures, and a
    // thumbnail that cannot be removed is left to the next scan rather than
    // reported as a failed scan.
    for (const auto& [kept_id, i] : kept) replace_thumbnail(thumbnails.at(i), kept_id);
    if (remove_thumbnails(replaced)) journal.discard();
}

}  // namespace velmora::scanner
