#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "db.h"
#include "paths.h"
#include "scanner/completion_pool.h"
#include "scanner/scan.h"
#include "temp_data_dir.h"

namespace fs = std::filesystem;
using namespace velmora;
using scanner::scan_folder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// A small grey JPEG (or PNG, by suffix); `shade` makes the content differ.
void write_image(const fs::path& path, int shade, int width = 64, int height = 48) {
    fs::create_directories(path.parent_path());
    VipsImage* black = nullptr;
    VipsImage* grey = nullptr;
    VipsImage* pixels = nullptr;
    if (vips_black(&black, width, height, "bands", 3, nullptr) ||
        vips_linear1(black, &grey, 1.0, static_cast<double>(shade), nullptr) ||
        vips_cast_uchar(grey, &pixels, nullptr) || vips_image_write_to_file(pixels, path.c_str(), nullptr)) {
        for (VipsImage* im : {black, grey, pixels})
            if (im) g_object_unref(im);
        throw std::runtime_error("cannot write test image " + path.string() + ": " + vips_error_buffer());
    }
    for (VipsImage* im : {black, grey, pixels}) g_object_unref(im);
}

void write_text(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

struct Stored {
    std::int64_t id;
    std::string name;
    std::string path;
};

std::vector<Stored> stored_rows() {
    db::Scope scope;
    SQLite::Statement q(scope.conn(), "SELECT id, name, path FROM images ORDER BY id");
    std::vector<Stored> out;
    while (q.executeStep())
        out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getString()});
    return out;
}

std::vector<std::string> stored_names() {
    std::vector<std::string> out;
    for (const auto& r : stored_rows()) out.push_back(r.name);
    return out;
}

std::vector<std::int64_t> stored_ids() {
    std::vector<std::int64_t> out;
    for (const auto& r : stored_rows()) out.push_back(r.id);
    return out;
}

// Every name in the thumbnail folder, sorted.
std::vector<std::string> thumbnail_files() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(paths::locations().THUMBS_DIR))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

fs::path staging_dir() {
    const auto& thumbs = paths::locations().THUMBS_DIR;
    return thumbs.parent_path() / (thumbs.filename().string() + ".staging");
}

class Scan : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_catalogue();
        src_ = test_support::make_temp_dir("velmora-scan-src-");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(src_, ec);
    }

    // Three distinct images a.jpg, b.jpg, c.jpg in the source folder.
    void three_images() {
        write_image(src_ / "a.jpg", 40);
        write_image(src_ / "b.jpg", 120);
        write_image(src_ / "c.jpg", 200);
    }

    fs::path src_;
};

}  // namespace

TEST_F(Scan, TwoScansGiveNewIdsAndOnlyTheNewThumbnails) {
    three_images();
    write_text(paths::locations().THUMBS_DIR / "notes.txt", "kept");
    const auto first = scan_folder(src_.string());
    EXPECT_EQ(first.total, 3);
    EXPECT_TRUE(first.failed.empty());
    EXPECT_EQ(stored_ids(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_THAT(thumbnail_files(), ElementsAre("1.jpg", "2.jpg", "3.jpg", "notes.txt"));

    scan_folder(src_.string());
    EXPECT_EQ(stored_ids(), (std::vector<std::int64_t>{4, 5, 6}));
    EXPECT_EQ(stored_names(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_THAT(thumbnail_files(), ElementsAre("4.jpg", "5.jpg", "6.jpg", "notes.txt"));
    EXPECT_EQ(stored_rows()[0].path, (fs::canonical(src_) / "a.jpg").string());
    // Thumbnails are the JPEG bytes themselves; staging is gone.
    std::ifstream thumb(paths::locations().THUMBS_DIR / "4.jpg", std::ios::binary);
    EXPECT_EQ(thumb.get(), 0xFF);
    EXPECT_EQ(thumb.get(), 0xD8);
    EXPECT_FALSE(fs::exists(staging_dir()));
}

TEST_F(Scan, EmptyFolderEmptiesCatalogueAndThumbnails) {
    three_images();
    scan_folder(src_.string());
    const fs::path empty = src_ / "empty";
    fs::create_directories(empty);
    write_text(empty / "readme.txt", "not an image");
    const auto summary = scan_folder(empty.string(), 5, true);
    EXPECT_EQ(summary.total, 0);
    EXPECT_EQ(summary.exact_groups + summary.name_groups + summary.similar_groups, 0);
    EXPECT_TRUE(summary.failed.empty());
    EXPECT_TRUE(stored_rows().empty());
    EXPECT_TRUE(thumbnail_files().empty());
}

TEST_F(Scan, FolderResolution) {
    three_images();
    // A relative path is taken from the current working folder, dot-dot resolved.
    struct InFolder {
        fs::path before = fs::current_path();
        explicit InFolder(const fs::path& folder) { fs::current_path(folder); }
        ~InFolder() { fs::current_path(before); }
    };
    const std::string relative = "./" + src_.filename().string() + "/../" + src_.filename().string();
    scanner::ScanSummary summary;
    {
        InFolder cwd(src_.parent_path());
        summary = scan_folder(relative);
    }
    EXPECT_EQ(summary.total, 3);
    EXPECT_EQ(stored_rows()[0].path, (fs::canonical(src_) / "a.jpg").string());

    // Failures show the resolved absolute path, not the text passed in.
    const fs::path home = paths::current_platform().home;
    struct Case {
        std::string folder;
        fs::path shown;
    };
    const Case cases[] = {
        {"~/velmora-no-such-folder", fs::weakly_canonical(home / "velmora-no-such-folder")},
        {(src_ / "sub" / ".." / "a.jpg").string(), fs::canonical(src_ / "a.jpg")},
        {(src_ / "missing").string(), fs::canonical(src_) / "missing"},
    };
    for (const auto& c : cases) {
        try {
            scan_folder(c.folder);
            ADD_FAILURE() << c.folder << " did not fail";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "folder not found: " + c.shown.string());
        }
    }
    // A failed resolution leaves the catalogue as it was.
    EXPECT_EQ(stored_ids(), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(Scan, WhichFilesAreTaken) {
    write_image(src_ / "IMG_1.JPG", 10);
    write_image(src_ / ".hidden.jpg", 30);
    write_image(src_ / "Zeta.png", 50);
    write_image(src_ / "sub" / "deep" / "inner.jpg", 70);
    write_image(src_ / "sub" / "alpha.jpeg", 90);
    write_text(src_ / "photo.jpg.txt", "x");
    fs::copy_file(src_ / "IMG_1.JPG", src_ / ".jpg");
    // A link to a file counts; a linked folder is not entered.
    const fs::path outside = test_support::make_temp_dir("velmora-scan-outside-");
    write_image(outside / "elsewhere.jpg", 110);
    fs::create_directory_symlink(outside, src_ / "linked");
    fs::create_symlink(outside / "elsewhere.jpg", src_ / "link-to-file.jpg");

    scan_folder(src_.string());
    EXPECT_EQ(stored_names(),
              (std::vector<std::string>{".hidden.jpg", "IMG_1.JPG", "link-to-file.jpg", "Zeta.png"}));
    const auto recursive = scan_folder(src_.string(), 5, true);
    EXPECT_EQ(recursive.total, 6);
    EXPECT_EQ(stored_names(), (std::vector<std::string>{".hidden.jpg", "alpha.jpeg", "IMG_1.JPG", "inner.jpg",
                                                        "link-to-file.jpg", "Zeta.png"}));
    fs::remove_all(outside);
}

TEST_F(Scan, CorruptFileIsOneFailureAndTheRestIsStored) {
    three_images();
    write_text(src_ / "broken.jpg", "this is not a picture at all");
    const auto summary = scan_folder(src_.string());
    EXPECT_EQ(summary.total, 3);
    ASSERT_EQ(summary.failed.size(), 1u);
    EXPECT_THAT(summary.failed[0], StartsWith("broken.jpg: "));
    EXPECT_GT(summary.failed[0].size(), std::string("broken.jpg: ").size());
    EXPECT_EQ(stored_names(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(thumbnail_files().size(), 3u);
}

TEST_F(Scan, GroupsAndReviewReachTheRows) {
    write_image(src_ / "a.jpg", 90);
    fs::copy_file(src_ / "a.jpg", src_ / "a (1).jpg");
    write_image(src_ / "zebra.png", 200, 48, 64);
    const auto summary = scan_folder(src_.string());
    EXPECT_EQ(summary.exact_groups, 1);
    EXPECT_EQ(summary.name_groups, 1);
    EXPECT_GE(summary.similar_groups, 1);

    db::Scope scope;
    SQLite::Statement q(
        scope.conn(),
        "SELECT name, exact_group, name_group, similar_group, review_status, star_rating, tags "
        "FROM images ORDER BY id");
    std::vector<std::vector<std::string>> rows;
    while (q.executeStep()) {
        std::vector<std::string> row;
        for (int i = 0; i < q.getColumnCount(); ++i) row.push_back(q.getColumn(i).getString());
        rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 3u);
    // Rows go in by lower-cased name: "a (1).jpg" sorts before "a.jpg" and keeps.
    EXPECT_EQ(rows[0][0], "a (1).jpg");
    EXPECT_EQ(rows[1][0], "a.jpg");
    for (int r : {0, 1}) {
        EXPECT_EQ(rows[r][1], "E0001");
        EXPECT_EQ(rows[r][2], "N0001");
        EXPECT_EQ(rows[r][3].substr(0, 1), "S");
    }
    EXPECT_THAT(rows[0][6], HasSubstr("组内最佳"));
    EXPECT_EQ(rows[1][4], "waste");
    EXPECT_LE(std::stoi(rows[1][5]), 2);
    EXPECT_THAT(rows[1][6], HasSubstr("重复"));
    EXPECT_EQ(rows[2][0], "zebra.png");
    EXPECT_EQ(rows[2][1] + rows[2][2], "");
}

TEST_F(Scan, FailedWriteLeavesPreviousCatalogueWhole) {
    three_images();
    scan_folder(src_.string());
    const auto rows_before = stored_ids();
    const auto thumbs_before = thumbnail_files();
    write_image(src_ / "d.jpg", 250);

    // A thumbnail that cannot be written: something else holds its name.
    fs::create_directory(paths::locations().THUMBS_DIR / "5.jpg");
    EXPECT_THROW(scan_folder(src_.string()), std::exception);
    EXPECT_EQ(stored_ids(), rows_before);
    fs::remove(paths::locations().THUMBS_DIR / "5.jpg");
    EXPECT_EQ(thumbnail_files(), thumbs_before);

    // An insert that the database refuses half-way.
    {
        db::Scope scope;
        scope.conn().exec(
            "CREATE TRIGGER refuse BEFORE INSERT ON images WHEN NEW.name = 'c.jpg' "
            "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    }
    try {
        scan_folder(src_.string());
        ADD_FAILURE() << "scan did not fail";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("refused by test"));
    }
    EXPECT_EQ(stored_ids(), rows_before);
    EXPECT_EQ(thumbnail_files(), thumbs_before);
    EXPECT_FALSE(fs::exists(staging_dir()));
}

TEST_F(Scan, StopWritesNothing) {
    three_images();
    scan_folder(src_.string());
    write_image(src_ / "d.jpg", 250);

    std::atomic<bool> stop{true};
    EXPECT_THROW(scan_folder(src_.string(), 5, false, {}, &stop), scanner::ScanStopped);

    // Stopped from the progress callback after the first outcome.
    stop = false;
    std::vector<std::pair<int, int>> seen;
    const auto halt = [&](int done, int total) {
        seen.emplace_back(done, total);
        if (done == 1) stop = true;
    };
    EXPECT_THROW(scan_folder(src_.string(), 5, false, halt, &stop), scanner::ScanStopped);
    EXPECT_EQ(seen.back(), std::make_pair(1, 4));
    EXPECT_EQ(stored_ids(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_THAT(thumbnail_files(), ElementsAre("1.jpg", "2.jpg", "3.jpg"));
}

TEST_F(Scan, WritingFlagRisesOnlyOnceTheAnalysisIsOver) {
    three_images();
    std::atomic<bool> stop{false}, writing{false};
    std::vector<bool> during;
    const auto halt = [&](int done, int) {
        during.push_back(writing);
        if (done == 2) stop = true;
    };
    EXPECT_THROW(scan_folder(src_.string(), 5, false, halt, &stop, &writing), scanner::ScanStopped);
    EXPECT_FALSE(writing);  // stopped during the analysis: nothing was going to be written

    stop = false;
    during.clear();
    scan_folder(
        src_.string(), 5, false, [&](int, int) { during.push_back(writing); }, &stop, &writing);
    EXPECT_EQ(during, std::vector<bool>(4, false));
    EXPECT_TRUE(writing);
    EXPECT_EQ(stored_ids().size(), 3u);
}

TEST_F(Scan, ProgressCountsEveryOutcome) {
    three_images();
    write_text(src_ / "broken.png", "nope");
    std::vector<int> done;
    scan_folder(src_.string(), 5, false, [&](int d, int total) {
        EXPECT_EQ(total, 4);
        done.push_back(d);
    });
    EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(Scan, LeftoverStagingIsCleared) {
    write_text(staging_dir() / "0.jpg", "from a crashed scan");
    three_images();
    scan_folder(src_.string());
    EXPECT_FALSE(fs::exists(staging_dir()));
    EXPECT_THAT(thumbnail_files(), ElementsAre("1.jpg", "2.jpg", "3.jpg"));
}

TEST(CompletionPool, GathersEveryOutcomeAndStopsStartingOnCancel) {
    std::vector<std::size_t> ok;
    std::vector<std::size_t> errors;
    {
        scanner::CompletionPool<std::size_t> pool(20, 3, [](std::size_t i) {
            if (i % 5 == 0) throw std::runtime_error("bad");
            return i * 10;
        });
        while (auto outcome = pool.next()) {
            if (std::holds_alternative<std::exception_ptr>(outcome->value))
                errors.push_back(outcome->index);
            else
                ok.push_back(std::get<std::size_t>(outcome->value) / 10);
        }
    }
    std::sort(ok.begin(), ok.end());
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors, (std::vector<std::size_t>{0, 5, 10, 15}));
    EXPECT_EQ(ok.size(), 16u);

    // After cancel only the calls already running come back.
    std::atomic<int> started{0};
    scanner::CompletionPool<int> pool(1000, 2, [&](std::size_t) {
        ++started;
        usleep(2000);
        return 0;
    });
    ASSERT_TRUE(pool.next().has_value());
    pool.cancel();
    int rest = 0;
    while (pool.next()) ++rest;
    EXPECT_LE(rest, 3);
    EXPECT_LT(started.load(), 10);
}
