/*
 * Checks that a rescan answers unchanged files from the analysis cache and analyses changed ones
 * again. The Cache tests drive AnalysisCache directly with an analyser that counts its calls, so a
 * count that stays put proves a hit. The CachedScan tests run whole scans and compare snapshots of
 * the catalogue, which must not depend on whether the cache was used. Both read or damage the
 * cache database through connections of their own, between uses of the cache. Photos meant to be
 * kept are dated back, since a file changed just before its analysis is not cached.
 */
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/fingerprint.h"
#include "analysis/record.h"
#include "catalogue/cache.h"
#include "catalogue/db.h"
#include "catalogue/hand_decisions.h"
#include "catalogue/photos.h"
#include "image_fixtures.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "scan/scan.h"
#include "temp_data_dir.h"

namespace fs = std::filesystem;
using namespace velmora;
using analysis::ImageRecord;
using cache::AnalysisCache;
using cache::file_key;

namespace {

using namespace std::chrono_literals;

// An image file whose last change lies an hour back, long settled.
void write_photo(const fs::path& path, int seed) {
    fs::create_directories(path.parent_path());
    // The seed widens the picture by one pixel a step, so different seeds give different content.
    auto image = test_support::pattern_image(64 + seed, 48);
    test_support::write_image(path, image, test_support::Format::jpeg);
    // Without this the file would count as just changed and its record would not be kept, so tests
    // that expect a hit would fail.
    fs::last_write_time(path, fs::file_time_type::clock::now() - 1h);
}

// Rewrites `path` in place (same inode) with the JPEG of `image`, padded by
// a comment segment to the file's old size, and sets its modification time
// back, as `dd conv=notrunc` and `touch -d` would: only the change time
// tells the edit.
void rewrite_in_place(const fs::path& path, const analysis::Image& image) {
    // Encoding to a scratch file first gives the new JPEG's length, which decides the padding;
    // writing straight to `path` would lose the old size.
    const fs::path scratch = path.string() + ".new";
    test_support::write_image(scratch, image, test_support::Format::jpeg);
    std::string bytes = test_support::read_bytes(scratch);
    fs::remove(scratch);
    const std::size_t size = fs::file_size(path);
    // The smallest comment segment takes 4 bytes: 2 for the marker and 2 for the length.
    ASSERT_LE(bytes.size() + 4, size) << "the new picture must be smaller";
    // The length field holds at most 65535, and the marker's 2 bytes are not counted in it, hence
    // 65537 for the whole segment.
    ASSERT_LE(size - bytes.size(), 65537u);
    // FF FE, then a length that counts its own two bytes and the text.
    const std::size_t length = size - bytes.size() - 2;
    // To fill 100 bytes, the length is 98: 2 bytes of marker, 2 of length (high byte first) and 96
    // spaces.
    const std::string comment = std::string("\xFF\xFE") + static_cast<char>(length >> 8) +
                                static_cast<char>(length & 0xFF) + std::string(length - 2, ' ');
    // Offset 2 is just behind the JPEG's two-byte start marker, which has to stay first.
    bytes.insert(2, comment);
    // Read before the write, which would replace it with the present time.
    const auto time = fs::last_write_time(path);
    test_support::write_bytes(path, bytes);
    fs::last_write_time(path, time);
}

// Leaves the change time out on purpose: after an edit in place it is the part of the key that may
// differ.
bool same_size_time_and_inode(const cache::FileKey& a, const cache::FileKey& b) {
    return a.size == b.size && a.mtime_ns == b.mtime_ns && a.inode == b.inode;
}

// Sorted by path, so tests can compare the result with a list written in path order. The
// connection is read-only and does not create a missing cache file.
std::vector<std::string> cached_paths() {
    SQLite::Database db(cache::cache_file().string());
    SQLite::Statement q(db, "SELECT path FROM entries ORDER BY path");
    std::vector<std::string> out;
    while (q.executeStep()) out.push_back(q.getColumn(0).getString());
    return out;
}

void cache_sql(const std::string& sql) {
    // Opened without the create flag, so a missing cache throws instead of leaving a new, empty
    // database to be "damaged".
    SQLite::Database db(cache::cache_file().string(), SQLite::OPEN_READWRITE);
    db.exec(sql);
}

auto fields(const ImageRecord& r) {
    // The tuple holds references into `r`, so it must not outlive the record; the test compares
    // two of them within one expression. A new field of ImageRecord has to be added here, or a
    // cache that drops it goes unnoticed.
    return std::tie(r.path, r.name, r.ext, r.size_bytes, r.width, r.height, r.sha256, r.dhash, r.blur_score,
                    r.brightness, r.contrast, r.saturation, r.quality_score, r.category, r.review_status,
                    r.tags, r.star_rating, r._thumb, r.thumb_width, r.thumb_height, r.facts, r.focus);
}

class Cache : public ::testing::Test {
protected:
    void SetUp() override { test_support::reset_catalogue(); }

    // One scan's worth of cache use: analyses `files` through a fresh cache
    // of `dir_` (listing them) and returns the records.
    std::vector<ImageRecord> analyse(const std::vector<fs::path>& files, bool recursive = false) {
        // The cache lives for this one call, so the next call can know only what this one left in
        // the file. `files` serves both as the listing, which decides what is forgotten, and as
        // the files to analyse.
        AnalysisCache cache(dir_.path(), recursive, files);
        std::vector<ImageRecord> out;
        for (const auto& f : files) out.push_back(cache.analyse(f, counted_));
        return out;
    }

    test_support::TempDir dir_{"velmora-cache-"};
    int calls_ = 0;
    // As a scan's: faces looked for.
    AnalysisCache::Analyser counted_ = [this](const fs::path& f) {
        // Static, so the finder is built once and shared by the analyses of all tests in this
        // process.
        static const analysis::FaceFinder faces;
        // Reached only when the cache has no valid answer, which makes `calls_` the number of
        // misses.
        ++calls_;
        return analysis::process_image(f, nullptr, &faces);
    };
};

}  // namespace

TEST_F(Cache, UnchangedFileIsAnsweredWithTheSameRecord) {
    const fs::path photo = dir_ / "Photo 1.JPG";
    write_photo(photo, 0);
    const auto first = analyse({photo});
    EXPECT_EQ(calls_, 1);
    const auto second = analyse({photo});
    // Still 1: the second record came from the cache.
    EXPECT_EQ(calls_, 1);
    // Two empty thumbnails would compare equal and prove nothing about the stored bytes.
    ASSERT_FALSE(second[0]._thumb.empty());
    EXPECT_TRUE(fields(second[0]) == fields(first[0]));
    EXPECT_EQ(cached_paths(), std::vector<std::string>{photo.string()});
}

TEST_F(Cache, ChangedKeyIsAnalysedAgain) {
    const fs::path photo = dir_ / "a.jpg";
    // `change` alters the photo, and `only_that_differs` then checks that the other parts of the
    // key stayed the same. Without that check a case could pass because of some other difference.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool(const cache::FileKey&, const cache::FileKey&)> only_that_differs;
    };
    const Case cases[] = {
        {"size",
         [&] {
             // Writing sets a new modification time; putting the old one back leaves the extra
             // byte as the visible difference.
             const auto time = fs::last_write_time(photo);
             test_support::write_bytes(photo, test_support::read_bytes(photo) + "x");
             fs::last_write_time(photo, time);
         },
         [](const auto& a, const auto& b) {
             return a.size != b.size && a.mtime_ns == b.mtime_ns && a.inode == b.inode;
         }},
        {"mtime", [&] { fs::last_write_time(photo, fs::last_write_time(photo) - 1ns); },
         [](const auto& a, const auto& b) {
             // The time moved by a single nanosecond, so a key that rounds to coarser units would
             // miss it.
             return a.size == b.size && a.mtime_ns != b.mtime_ns && a.inode == b.inode;
         }},
        {"inode",
         [&] {
             const auto time = fs::last_write_time(photo);
             // The copy is made while the original still exists, so it must get another inode; the
             // rename then puts that inode at the photo's path.
             fs::copy_file(photo, dir_ / "a.tmp");
             fs::rename(dir_ / "a.tmp", photo);
             fs::last_write_time(photo, time);
         },
         [](const auto& a, const auto& b) {
             return a.size == b.size && a.mtime_ns == b.mtime_ns && a.inode != b.inode;
         }},
        // Other content of the same size written over the file, its time set back.
        {"content in place", [&] { rewrite_in_place(photo, test_support::pattern_image(40, 30)); },
         same_size_time_and_inode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a newly written photo, so the previous case's change does not
        // carry over.
        write_photo(photo, 1);
        analyse({photo});
        // Drops the calls of the priming analysis, so the counts below concern the changed file
        // alone.
        calls_ = 0;
        const auto before = *file_key(photo);
        c.change();
        ASSERT_TRUE(c.only_that_differs(before, *file_key(photo)));
        const auto changed = analyse({photo});
        EXPECT_EQ(calls_, 1);
        EXPECT_EQ(changed[0].size_bytes, file_key(photo)->size);
        // The hash is taken from the file itself, so a stale record cannot pass even if the call
        // count is right.
        EXPECT_EQ(changed[0].sha256, analysis::sha256_file(photo));
        analyse({photo});  // the new version was kept
        EXPECT_EQ(calls_, 1);
    }
}

TEST_F(Cache, FileChangedJustBeforeItsAnalysisIsNotKept) {
    // Another change within the same clock tick could keep its key.
    const fs::path photo = dir_ / "fresh.jpg";
    // Uses write_image rather than write_photo, so the modification time stays at the present
    // moment.
    test_support::write_image(photo, test_support::pattern_image(64, 48), test_support::Format::jpeg);
    analyse({photo});
    analyse({photo});
    // Both calls reached the analyser: the first record was not kept for the second.
    EXPECT_EQ(calls_, 2);
}

TEST_F(Cache, FilesTheListingNoLongerHoldsAreForgotten) {
    const fs::path a = dir_ / "a.jpg", b = dir_ / "b.jpg", c = dir_ / "sub" / "c.jpg";
    // The seeds run 0, 1, 2, and write_photo creates the "sub" folder for the last one.
    for (int i = 0; const auto& f : {a, b, c}) write_photo(f, i++);
    analyse({a, b, c}, true);
    ASSERT_EQ(cached_paths().size(), 3u);

    // A flat scan covers only the folder's own files.
    fs::remove(b);
    // b lies in the scanned folder but not in the listing, so its entry goes. c lies in a
    // subfolder that this flat listing says nothing about, so its entry stays.
    analyse({a});
    EXPECT_EQ(cached_paths(), (std::vector<std::string>{a.string(), c.string()}));
    fs::remove(c);
    // Now the subfolder is covered, and c's absence from the listing means that it is gone.
    analyse({a}, true);
    EXPECT_EQ(cached_paths(), std::vector<std::string>{a.string()});
}

TEST_F(Cache, StoppedAnalysisKeepsWhatWasValidAndWhatItLearnt) {
    const fs::path a = dir_ / "a.jpg", b = dir_ / "b.jpg", c = dir_ / "c.jpg";
    for (int i = 0; const auto& f : {a, b, c}) write_photo(f, i++);
    analyse({a});
    {
        // The scan learns b, then stops before reaching a and c.
        AnalysisCache cache(dir_.path(), false, {a, b, c});
        cache.analyse(b, counted_);
        // c's analyser throws as a stopped scan does. The exception must pass through the cache
        // unchanged, and c must get no entry.
        EXPECT_THROW(cache.analyse(c, [](const fs::path&) -> ImageRecord { throw scanner::ScanStopped(); }),
                     scanner::ScanStopped);
    }
    // a was listed but never asked for, and its entry from the earlier run is kept all the same; b
    // is what the broken-off run added. The block above has ended the cache before its file is
    // read here.
    EXPECT_EQ(cached_paths(), (std::vector<std::string>{a.string(), b.string()}));
}

namespace {

// Whole catalogue rows (ids and insertion times aside) with their thumbnail
// bytes, in a fixed order. Records of equal lower-cased names are ordered as
// their analyses happened to complete, which the scan leaves open (it can
// decide the keeper of a tie); among such rows only the set counts, so they
// are keyed by name instead of path.
using Snapshot = std::vector<std::tuple<std::string, std::vector<schema::Value>, std::string>>;

Snapshot catalogue_snapshot() {
    db::Scope scope;
    const auto rows = catalogue::select_photos(scope.conn());
    std::map<std::string, int> name_count;
    // Counted in a pass of its own, because a row can be recognised as tied only once all names
    // are known. "IMG.jpg" and "img.JPG" both count under "img.jpg".
    for (const Photo& row : rows) ++name_count[text::unicode_lower(row.name)];
    Snapshot out;
    for (const Photo& row : rows) {
        const std::string name = text::unicode_lower(row.name);
        const bool tied = name_count[name] > 1;
        std::vector<schema::Value> values;
        // Ids and insertion times differ from scan to scan. A tied row's path is left out as well,
        // since which of the tied files got which values is open.
        for (const schema::Column& column : schema::IMAGE_COLUMNS)
            if (column.name != "id" && column.name != "created_at" && !(tied && column.name == "path"))
                values.push_back(schema::value_of(row, column));
        // Thumbnails are named by row id, which can change between scans, so the bytes are
        // compared and not the file name.
        const fs::path thumb = paths::locations().THUMBS_DIR / (std::to_string(row.id) + ".jpg");
        out.emplace_back(tied ? name : row.path, values, test_support::read_bytes(thumb));
    }
    // Sorting on the whole tuple puts tied rows, which share a key, in an order that depends on
    // their content alone.
    std::sort(out.begin(), out.end());
    return out;
}

class CachedScan : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_catalogue();
        // Three names that differ even in lower case, so no row of these tests is tied and each
        // snapshot entry keeps its path.
        for (int i = 0; const char* name : {"a.jpg", "b.jpg", "c.jpg"}) write_photo(dir_ / name, i++);
    }

    test_support::TempDir dir_{"velmora-cached-scan-"};
};

}  // namespace

TEST_F(CachedScan, DemoSetGivesTheSameCatalogueWithAndWithoutTheCache) {
    const fs::path demo = paths::locations().TAMSEL_DEMO_DIR;
    ASSERT_TRUE(fs::is_directory(demo));
    for (int threshold : {5, 12}) {
        SCOPED_TRACE(threshold);
        test_support::reset_catalogue();
        const auto fresh = scanner::scan_folder(demo.string(), threshold, true);
        // Taken before the rescan, which writes the catalogue anew.
        const auto uncached = catalogue_snapshot();
        // Every file is now in the cache, so the rescan decodes nothing.
        ASSERT_EQ(cached_paths().size(), static_cast<std::size_t>(fresh.total));
        const auto again = scanner::scan_folder(demo.string(), threshold, true);
        EXPECT_EQ(again.total, fresh.total);
        EXPECT_EQ(again.exact_groups, fresh.exact_groups);
        EXPECT_EQ(again.name_groups, fresh.name_groups);
        EXPECT_EQ(again.similar_groups, fresh.similar_groups);
        EXPECT_TRUE(catalogue_snapshot() == uncached);
    }
}

TEST_F(CachedScan, DamagedCacheIsRebuiltNotTrusted) {
    // Every entry's hash is falsified; a trusted cache would pass it on.
    const std::string falsify = "UPDATE entries SET dhash = 'ffffffffffffffff';";
    struct Case {
        const char* what;
        std::string damage;
        // Whether the next scan is expected to pass the falsified hash on.
        bool trusted;
    };
    const Case cases[] = {
        {"intact", falsify, true},
        {"other layout version", falsify + "PRAGMA user_version = 99;", false},
        {"not our file", falsify + "PRAGMA application_id = 7;", false},
        {"other decoders", falsify + "UPDATE analyser SET identity = 'vips 0.0';", false},
        {"implausible rows", falsify + "UPDATE entries SET sha256 = 'not a hash';", false},
        {"wrong value type", falsify + "UPDATE entries SET thumb = 'text';", false},
        {"thumbnail only its end markers", falsify + "UPDATE entries SET thumb = x'ffd8ffd9';", false},
        {"thumbnail of another size", falsify + "UPDATE entries SET thumb_width = thumb_width + 1;", false},
        {"missing column", falsify + "ALTER TABLE entries DROP COLUMN thumb_height;", false},
        {"not a database", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::reset_catalogue();
        scanner::scan_folder(dir_.path().string());
        // Taken before the damage: what a rebuilt cache has to lead to again.
        const auto truth = catalogue_snapshot();
        // No SQL can turn the file into something other than a database, so an empty `damage`
        // means overwriting it with 4096 letters.
        if (c.damage.empty())
            test_support::write_bytes(cache::cache_file(), std::string(4096, 'x'));
        else
            cache_sql(c.damage);

        scanner::scan_folder(dir_.path().string());
        const auto rows = catalogue_snapshot();
        // Index 7 is the dhash among the values of a snapshot, where id is left out and path is
        // present because no name is tied. A column placed before it in IMAGE_COLUMNS would shift
        // this number.
        const auto dhash = std::get<std::string>(std::get<1>(rows.front()).at(7));
        // The intact case has to show the false hash; it proves that the falsified entries do
        // reach the catalogue, without which the other cases would pass for no reason.
        EXPECT_EQ(dhash == "ffffffffffffffff", c.trusted);
        if (!c.trusted) {
            EXPECT_TRUE(rows == truth);
            EXPECT_EQ(cached_paths().size(), 3u);  // rebuilt and filled again
            // This scan can use the rebuilt cache, so the entries written after the damage are
            // checked as well.
            scanner::scan_folder(dir_.path().string());
            EXPECT_TRUE(catalogue_snapshot() == truth);
        }
    }
}

TEST_F(CachedScan, StoppedScanLeavesTheCacheWhole) {
    scanner::scan_folder(dir_.path().string());
    // The progress callback raises this flag once one file is done, and the scan polls it through
    // the pointer it is given.
    std::atomic<bool> stop{false};
    EXPECT_THROW(scanner::scan_folder(
                     dir_.path().string(), 5, false, [&](int done, int) { stop = done >= 1; }, &stop),
                 scanner::ScanStopped);
    // The entries of files that the stopped scan did not get to are still there from the first
    // scan.
    EXPECT_EQ(cached_paths().size(), 3u);
}

TEST_F(CachedScan, ContentEditedInPlaceIsAnalysedAfreshAndLosesItsHandDecision) {
    const fs::path photo = dir_ / "a.jpg";
    scanner::scan_folder(dir_.path().string());
    std::int64_t id = 0;
    Status status{};
    {
        db::Scope scope;
        const auto found = catalogue::select_photos(scope.conn(), "WHERE name = 'a.jpg'");
        ASSERT_EQ(found.size(), 1u);
        id = found[0].id;
        status = *found[0].review_status.status();
    }
    // Picks a status other than the scan's own: Waste becomes Selected, and whatever else becomes
    // Waste. A decision wrongly carried over would therefore show in the snapshot.
    hand_decisions::set_status(id, status == Status::Waste ? Status::Selected : Status::Waste);

    const auto before = *file_key(photo);
    // 64 x 36 is smaller than the 64 x 48 original, which leaves room for the padding that
    // rewrite_in_place needs.
    rewrite_in_place(photo, test_support::pattern_image(64, 36));
    // Makes sure that size, time and inode really cannot give the edit away.
    ASSERT_TRUE(same_size_time_and_inode(before, *file_key(photo)));
    // The decision belonged to the old content, so none may be carried over to the new one.
    EXPECT_EQ(scanner::scan_folder(dir_.path().string()).hand_kept, 0);
    const auto rescanned = catalogue_snapshot();

    // Exactly what a scan that never saw the old content gives.
    test_support::reset_catalogue();
    scanner::scan_folder(dir_.path().string());
    // Covers the whole rows and thumbnails, so a leftover of the old content or of the hand
    // decision fails here.
    EXPECT_TRUE(catalogue_snapshot() == rescanned);
}
