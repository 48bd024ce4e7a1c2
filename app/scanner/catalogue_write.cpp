#include "catalogue_write.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unordered_set>

#include "db.h"
#include "paths.h"
#include "review.h"

namespace velmora::scanner {

namespace fs = std::filesystem;

namespace {

constexpr const char* INSERT_ROW = R"sql(
INSERT INTO images (path, name, ext, size_bytes, width, height, sha256, dhash,
    blur_score, brightness, contrast, saturation, quality_score, category,
    review_status, tags, star_rating, exact_group, name_group, similar_group)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))sql";

fs::path staging_folder() {
    const fs::path& thumbs = paths::locations().THUMBS_DIR;
    return thumbs.parent_path() / (thumbs.filename().string() + ".staging");
}

// Group identifier of every position, or "" where the map has none.
std::vector<std::string> identifiers(const GroupMap& map, std::size_t count) {
    std::vector<std::string> ids(count);
    for (const auto& [position, id] : map) ids.at(position) = id;
    return ids;
}

// Moves a staged file to its place, replacing a file of that name. The
// thumbnail folder may be a link to another disk, where only a copy works.
void place_file(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec == std::errc::cross_device_link)
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    else if (ec)
        throw fs::filesystem_error("cannot write thumbnail", from, to, ec);
}

bool is_jpg_name(const std::string& name) { return name.ends_with(".jpg"); }

// After the commit: every ".jpg" that does not belong to a new row goes.
// The catalogue is already replaced, so a file that cannot be removed (or has
// vanished) is left for the next scan rather than reported as a failed scan.
void remove_old_thumbnails(const std::unordered_set<std::string>& keep) {
    std::error_code ec;
    fs::directory_iterator it(paths::locations().THUMBS_DIR, ec);
    std::vector<fs::path> old;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code type_ec;
        if (is_jpg_name(name) && !keep.contains(name) && !it->is_directory(type_ec))
            old.push_back(it->path());
    }
    for (const auto& file : old) fs::remove(file, ec);
}

}  // namespace

ThumbnailStaging::ThumbnailStaging() : folder_(staging_folder()) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
}

ThumbnailStaging::~ThumbnailStaging() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

fs::path ThumbnailStaging::stage(const std::vector<unsigned char>& jpeg) {
    fs::path file = folder_ / (std::to_string(count_++) + ".jpg");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write thumbnail " + file.string() + ": " + std::strerror(errno));
    return file;
}

void replace_catalogue(const std::vector<ImageRecord>& records, const std::vector<fs::path>& thumbnails,
                       const Grouping& groups) {
    const std::size_t n = records.size();
    const auto exact = identifiers(groups.exact, n);
    const auto name = identifiers(groups.name, n);
    const auto similar = identifiers(groups.similar, n);
    const fs::path& thumbs = paths::locations().THUMBS_DIR;

    std::unordered_set<std::string> placed;
    try {
        db::Scope scope;
        scope.begin();
        auto& conn = scope.conn();
        conn.exec("DELETE FROM images");
        SQLite::Statement insert(conn, INSERT_ROW);
        for (std::size_t i = 0; i < n; ++i) {
            const ImageRecord& r = records[i];
            int c = 0;
            insert.bind(++c, r.path);
            insert.bind(++c, r.name);
            insert.bind(++c, r.ext);
            insert.bind(++c, static_cast<std::int64_t>(r.size_bytes));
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
            insert.bind(++c, r.review_status);
            insert.bind(++c, sorted_tags(r.tags));
            insert.bind(++c, r.star_rating);
            insert.bind(++c, exact[i]);
            insert.bind(++c, name[i]);
            insert.bind(++c, similar[i]);
            insert.exec();
            insert.reset();

            const std::string file = std::to_string(conn.getLastInsertRowid()) + ".jpg";
            place_file(thumbnails.at(i), thumbs / file);
            placed.insert(file);
        }
    } catch (...) {
        // Rolled back (or the commit failed): take the new files out again.
        std::error_code ec;
        for (const auto& file : placed) fs::remove(thumbs / file, ec);
        throw;
    }
    remove_old_thumbnails(placed);
}

}  // namespace velmora::scanner
