#include "catalogue_write.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "db.h"
#include "file_moves.h"
#include "paths.h"
#include "record_binding.h"
#include "review.h"

namespace velmora::scanner {

namespace fs = std::filesystem;

namespace {

constexpr const char* INSERT_ROW = R"sql(
INSERT INTO images (id, path, name, ext, size_bytes, width, height, sha256, dhash,
    blur_score, brightness, contrast, saturation, quality_score, category,
    review_status, tags, star_rating, exact_group, name_group, similar_group)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))sql";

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

// Moves a staged thumbnail to `to` unless that name is taken (false). The
// thumbnail folder may be a link to another disk, where only a copy works;
// the copy is made under a temporary name beside its place and renamed once
// whole, and removed whatever fails, so no partial file is ever left.
bool place_file(const fs::path& from, const fs::path& to) {
    try {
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

std::vector<std::int64_t> row_ids(SQLite::Database& conn) {
    std::vector<std::int64_t> ids;
    SQLite::Statement query(conn, "SELECT id FROM images");
    while (query.executeStep()) ids.push_back(query.getColumn(0).getInt64());
    return ids;
}

}  // namespace

ThumbnailStaging::ThumbnailStaging(const ScanLock&) {
    const fs::path& thumbs = paths::locations().THUMBS_DIR;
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
    const fs::path& thumbs = paths::locations().THUMBS_DIR;

    std::vector<std::int64_t> replaced;
    std::vector<std::int64_t> placed;  // ids whose thumbnail is in place
    try {
        db::Scope scope;
        scope.begin();
        auto& conn = scope.conn();
        replaced = row_ids(conn);
        std::int64_t id = last_id_given(conn);
        conn.exec("DELETE FROM images");
        SQLite::Statement insert(conn, INSERT_ROW);
        for (std::size_t i = 0; i < n; ++i) {
            const ImageRecord& r = records[i];
            // Ids above all earlier ones never name a replaced row's file;
            // one taken by any other file is passed over.
            do ++id;
            while (!place_file(thumbnails.at(i), thumbs / thumbnail_name(id)));
            placed.push_back(id);
            int c = 0;
            insert.bind(++c, id);
            insert.bind(++c, r.path);
            insert.bind(++c, r.name);
            insert.bind(++c, r.ext);
            insert.bind(++c, static_cast<std::int64_t>(r.size_bytes));
            bind_measures(insert, c, r);
            insert.bind(++c, sorted_tags(r.tags));
            insert.bind(++c, r.star_rating);
            insert.bind(++c, exact[i]);
            insert.bind(++c, name[i]);
            insert.bind(++c, similar[i]);
            insert.exec();
            insert.reset();
        }
        if (also) also(conn);
    } catch (...) {
        // Rolled back (or the commit failed): take the new files out again.
        std::error_code ec;
        for (std::int64_t added : placed) fs::remove(thumbs / thumbnail_name(added), ec);
        throw;
    }
    // The catalogue is replaced: a thumbnail that cannot be removed (or has
    // vanished) is left behind rather than reported as a failed scan.
    std::error_code ec;
    for (std::int64_t old : replaced) fs::remove(thumbs / thumbnail_name(old), ec);
}

}  // namespace velmora::scanner
