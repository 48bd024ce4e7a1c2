#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <future>
#include <latch>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue_write.h"
#include "catalogue/db.h"
#include "catalogue/hand_decisions.h"
#include "catalogue/scan_lock.h"
#include "image_fixtures.h"
#include "platform/paths.h"
#include "scan/completion_pool.h"
#include "scan/listing.h"
#include "scan/scan.h"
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

std::string read_file(const fs::path& path) {
    std::ostringstream out;
    out << std::ifstream(path, std::ios::binary).rdbuf();
    return out.str();
}

// The mean sample of a stored thumbnail: which picture it shows.
double thumbnail_mean(std::int64_t id) {
    const fs::path file = paths::locations().THUMBS_DIR / (std::to_string(id) + ".jpg");
    VipsImage* image = vips_image_new_from_file(file.c_str(), nullptr);
    if (!image) throw std::runtime_error("cannot read thumbnail " + file.string());
    double mean = -1;
    vips_avg(image, &mean, nullptr);
    g_object_unref(image);
    return mean;
}

// Whether a staging folder of any scan is left beside the thumbnail folder.
bool staging_left() {
    for (const auto& e : fs::directory_iterator(paths::locations().DATA_DIR))
        if (e.path().filename().string().starts_with("thumbs.staging")) return true;
    return false;
}

void refuse_inserting(const std::string& name) {
    db::Scope scope;
    scope.conn().exec("CREATE TRIGGER refuse BEFORE INSERT ON images WHEN NEW.name = '" + name +
                      "' BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
}

bool can_list(const fs::path& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir) closedir(dir);
    return dir != nullptr;
}

// Takes from the calling thread the power to read any folder that root has
// (Linux capabilities are per thread), for the life of the object; for
// anyone else it changes nothing.
class WithoutReadingAnyFolder {
public:
    WithoutReadingAnyFolder() {
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        syscall(SYS_capset, &header_, reduced);
    }
    ~WithoutReadingAnyFolder() { syscall(SYS_capset, &header_, saved_); }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};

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

TEST_F(Scan, ARescanKeepsTheIdsOfUnchangedPathsAndRenewsTheirThumbnails) {
    three_images();
    // Files of the user's in the thumbnail folder are never touched.
    write_text(paths::locations().THUMBS_DIR / "notes.txt", "kept");
    write_text(paths::locations().THUMBS_DIR / "holiday.jpg", "kept");
    const auto first = scan_folder(src_.string());
    EXPECT_EQ(first.total, 3);
    EXPECT_TRUE(first.failed.empty());
    EXPECT_EQ(stored_ids(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_THAT(thumbnail_files(), ElementsAre("1.jpg", "2.jpg", "3.jpg", "holiday.jpg", "notes.txt"));

    // b.jpg changed, c.jpg went, d.jpg came: the paths still there keep their
    // ids, a new path gets an id never given before (not 3, c.jpg's).
    write_image(src_ / "b.jpg", 250);
    fs::remove(src_ / "c.jpg");
    write_image(src_ / "d.jpg", 10);
    scan_folder(src_.string());
    EXPECT_EQ(stored_ids(), (std::vector<std::int64_t>{1, 2, 4}));
    EXPECT_EQ(stored_names(), (std::vector<std::string>{"a.jpg", "b.jpg", "d.jpg"}));
    EXPECT_THAT(thumbnail_files(), ElementsAre("1.jpg", "2.jpg", "4.jpg", "holiday.jpg", "notes.txt"));
    EXPECT_NEAR(thumbnail_mean(2), 250, 4);  // the changed photo's new picture
    EXPECT_EQ(read_file(paths::locations().THUMBS_DIR / "holiday.jpg"), "kept");
    EXPECT_EQ(stored_rows()[0].path, (fs::canonical(src_) / "a.jpg").string());
    // Thumbnails are the JPEG bytes themselves; staging is gone.
    std::ifstream thumb(paths::locations().THUMBS_DIR / "4.jpg", std::ios::binary);
    EXPECT_EQ(thumb.get(), 0xFF);
    EXPECT_EQ(thumb.get(), 0xD8);
    EXPECT_FALSE(staging_left());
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
    EXPECT_THAT(stored_names(), ::testing::UnorderedElementsAre(".hidden.jpg", "alpha.jpeg", "IMG_1.JPG",
                                                                "inner.jpg", "link-to-file.jpg", "Zeta.png"));
    fs::remove_all(outside);
}

TEST_F(Scan, CorruptFileIsOneFailureAndTheRestIsStored) {
    three_images();
    write_text(src_ / "broken.jpg", "this is not a picture at all");
    const auto summary = scan_folder(src_.string());
    EXPECT_EQ(summary.total, 3);
    ASSERT_EQ(summary.failed.size(), 1u);
    EXPECT_EQ(summary.failed[0].file, "broken.jpg");
    EXPECT_FALSE(summary.failed[0].reason.empty());
    EXPECT_EQ(stored_names(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(thumbnail_files().size(), 3u);
}

TEST_F(Scan, GroupsAndReviewReachTheRows) {
    write_image(src_ / "IMG_0005.JPG", 90);
    fs::copy_file(src_ / "IMG_0005.JPG", src_ / "IMG_0005 (1).JPG");
    // Distinct frames of a camera's numbering stay apart.
    write_image(src_ / "IMG_0006.JPG", 30, 300, 400);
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
    ASSERT_EQ(rows.size(), 4u);
    // Rows go in by lower-cased name: the copy sorts first, yet the original keeps.
    EXPECT_EQ(rows[0][0], "IMG_0005 (1).JPG");
    EXPECT_EQ(rows[1][0], "IMG_0005.JPG");
    for (int r : {0, 1}) {
        EXPECT_EQ(rows[r][1], "E0001");
        EXPECT_EQ(rows[r][2], "N0001");
        EXPECT_EQ(rows[r][3].substr(0, 1), "S");
    }
    EXPECT_THAT(rows[1][6], HasSubstr("组内最佳"));
    EXPECT_NE(rows[1][4], "waste");
    EXPECT_EQ(rows[0][4], "waste");
    EXPECT_LE(std::stoi(rows[0][5]), 2);
    EXPECT_THAT(rows[0][6], HasSubstr("重复"));
    EXPECT_EQ(rows[2][0], "IMG_0006.JPG");
    EXPECT_EQ(rows[2][1] + rows[2][2], "");
    EXPECT_EQ(rows[3][0], "zebra.png");
    EXPECT_EQ(rows[3][1] + rows[3][2], "");
}

TEST_F(Scan, CameraNumberedFramesFormNoNameGroup) {
    const char* names[] = {"IMG_0001.JPG",
                           "IMG_0002.JPG",
                           "IMG_2986.JPG",
                           "DSC_0101.JPG",
                           "DSC_0102.JPG",
                           "IMG_20231005_120001.jpg",
                           "PXL_20240611_143015123.jpg",
                           "20240611_143015.jpg",
                           "20240611_143016.jpg"};
    int shade = 20;
    for (const char* name : names) write_image(src_ / name, shade += 20);
    const auto summary = scan_folder(src_.string());
    EXPECT_EQ(summary.total, 9);
    EXPECT_EQ(summary.name_groups, 0);
    db::Scope scope;
    EXPECT_EQ(scope.conn().execAndGet("SELECT COUNT(*) FROM images WHERE name_group != ''").getInt(), 0);
}

TEST_F(Scan, FailedWriteLeavesPreviousCatalogueWhole) {
    three_images();
    scan_folder(src_.string());
    const auto rows_before = stored_ids();
    const auto thumbs_before = thumbnail_files();
    write_image(src_ / "d.jpg", 250);

    // An insert that the database refuses half-way.
    refuse_inserting("c.jpg");
    try {
        scan_folder(src_.string());
        ADD_FAILURE() << "scan did not fail";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("refused by test"));
    }
    EXPECT_EQ(stored_ids(), rows_before);
    EXPECT_EQ(thumbnail_files(), thumbs_before);
    EXPECT_FALSE(staging_left());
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

TEST_F(Scan, LeftoversOfDeadScansAreCleared) {
    const fs::path& thumbs = paths::locations().THUMBS_DIR;
    write_text(thumbs.parent_path() / "thumbs.staging" / "0.jpg", "from an older crashed scan");
    write_text(thumbs.parent_path() / "thumbs.staging-Ab12Cd" / "0.jpg", "from a crashed scan");
    write_text(thumbs / ".velmora-placing-Xy34Zw", "half a copy");
    three_images();
    scan_folder(src_.string());
    EXPECT_FALSE(staging_left());
    EXPECT_THAT(thumbnail_files(), ElementsAre("1.jpg", "2.jpg", "3.jpg"));
}

TEST_F(Scan, ASecondScanIsRefusedAndTheFirstKeepsItsOwnThumbnails) {
    three_images();
    const fs::path other = test_support::make_temp_dir("velmora-scan-other-");
    write_image(other / "a.jpg", 250);
    write_image(other / "b.jpg", 10);

    // The first scan waits after its first outcome, holding the data folder.
    std::latch analysing(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::exception_ptr first_failure;
    std::thread first([&] {
        try {
            scan_folder(src_.string(), 5, false, [&](int done, int) {
                if (done != 1) return;
                analysing.count_down();
                released.wait();
            });
        } catch (...) {
            first_failure = std::current_exception();
        }
    });
    analysing.wait();
    try {
        scan_folder(other.string());
        ADD_FAILURE() << "the second scan was not refused";
    } catch (const ScanBusy& e) {
        EXPECT_THAT(e.what(), HasSubstr(paths::locations().DATA_DIR.string()));
    }
    release.set_value();
    first.join();
    ASSERT_FALSE(first_failure);

    // Every row shows its own picture.
    const auto rows = stored_rows();
    ASSERT_EQ(rows.size(), 3u);
    const double shades[] = {40, 120, 200};
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_NEAR(thumbnail_mean(rows[i].id), shades[i], 4) << rows[i].name;
    // The lock went with the first scan.
    EXPECT_EQ(scan_folder(other.string()).total, 2);
    fs::remove_all(other);
}

TEST_F(Scan, AnUnlistableRootFailsInBothModesAndWritesNothing) {
    three_images();
    scan_folder(src_.string());
    const auto thumbs_before = thumbnail_files();
    const fs::path locked = src_ / "locked";
    write_image(locked / "x.jpg", 90);
    fs::permissions(locked, fs::perms::none);
    {
        WithoutReadingAnyFolder as_a_plain_user;
        if (can_list(locked)) {
            fs::permissions(locked, fs::perms::owner_all);
            GTEST_SKIP() << "this thread can list any folder";
        }
        for (bool recursive : {false, true})
            EXPECT_THROW(scan_folder(locked.string(), 5, recursive), fs::filesystem_error) << recursive;
    }
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(stored_ids(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(thumbnail_files(), thumbs_before);
}

TEST_F(Scan, TheDataFolderIsNeverTakenForPhotos) {
    // The data root lies in the scanned tree.
    const fs::path root = paths::locations().DATA_DIR.parent_path();
    write_image(root / "photos" / "a.jpg", 60);
    write_image(root / "photos" / "b.jpg", 160);
    for (int round = 0; round < 2; ++round) {
        scan_folder(root.string(), 5, true);
        EXPECT_EQ(stored_names(), (std::vector<std::string>{"a.jpg", "b.jpg"})) << round;
        EXPECT_EQ(thumbnail_files().size(), 2u) << round;
    }
    // A folder inside it is refused, whatever the mode.
    for (const fs::path& inside : {paths::locations().DATA_DIR, paths::locations().THUMBS_DIR}) {
        try {
            scan_folder(inside.string(), 5, true);
            ADD_FAILURE() << inside << " was scanned";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr("data folder"));
        }
    }
    EXPECT_EQ(stored_names(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    fs::remove_all(root / "photos");
}

TEST_F(Scan, NewThumbnailsNeverReplaceAFile) {
    // A table made elsewhere without AUTOINCREMENT, where the database would
    // hand the replaced rows' ids out again.
    db::init_db();
    {
        db::Scope scope;
        std::string sql =
            scope.conn().execAndGet("SELECT sql FROM sqlite_master WHERE name = 'images'").getString();
        sql.erase(sql.find(" AUTOINCREMENT"), std::string(" AUTOINCREMENT").size());
        scope.conn().exec("DROP TABLE images");
        scope.conn().exec(sql);
    }
    three_images();
    scan_folder(src_.string());
    EXPECT_EQ(stored_ids(), (std::vector<std::int64_t>{1, 2, 3}));
    const fs::path& thumbs = paths::locations().THUMBS_DIR;
    write_text(thumbs / "4.jpg", "the user's own");
    std::vector<std::string> old;
    for (int id : {1, 2, 3}) old.push_back(read_file(thumbs / (std::to_string(id) + ".jpg")));

    // New pictures under the same names; the write fails half-way.
    write_image(src_ / "a.jpg", 250);
    write_image(src_ / "b.jpg", 10);
    refuse_inserting("c.jpg");
    EXPECT_THROW(scan_folder(src_.string()), std::exception);
    EXPECT_EQ(stored_ids(), (std::vector<std::int64_t>{1, 2, 3}));
    for (int id : {1, 2, 3}) EXPECT_EQ(read_file(thumbs / (std::to_string(id) + ".jpg")), old[id - 1]) << id;

    {
        db::Scope scope;
        scope.conn().exec("DROP TRIGGER refuse");
    }
    scan_folder(src_.string());
    EXPECT_EQ(stored_ids(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_THAT(thumbnail_files(), ElementsAre("1.jpg", "2.jpg", "3.jpg", "4.jpg"));
    EXPECT_EQ(read_file(thumbs / "4.jpg"), "the user's own");
    EXPECT_NEAR(thumbnail_mean(1), 250, 4);
}

// A rescan where b.jpg changed and c.jpg went replaces or removes only
// thumbnails the catalogue wrote and still recognises; every other file
// under a row's name is left as it was and the row's picture goes in beside
// it, under a new id.
TEST_F(Scan, ARescanTouchesNoThumbnailItDidNotWrite) {
    struct Case {
        const char* what;
        bool linked;       // the thumbnail folder is a link to a folder elsewhere
        bool strangers;    // that folder holds someone's 1.jpg..4.jpg, not our thumbnails
        bool earlier;      // the catalogue comes from a version that noted no thumbnails
        bool users_own_2;  // the user wrote a file of their own over 2.jpg
        std::vector<std::int64_t> ids;
    };
    const Case cases[] = {
        {"a link to a folder of someone's pictures", true, true, false, false, {5, 6}},
        {"an earlier catalogue in its own folder", false, false, true, false, {1, 2}},
        {"an earlier catalogue with its thumbnails copied behind a link", true, false, true, false, {4, 5}},
        {"our thumbnails copied behind a link", true, false, false, false, {1, 2}},
        {"the user's own file over a noted thumbnail", false, false, false, true, {1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::reset_catalogue();
        fs::remove_all(src_);
        three_images();
        scan_folder(src_.string());
        const fs::path& thumbs = paths::locations().THUMBS_DIR;
        const fs::path elsewhere = test_support::make_temp_dir("velmora-linked-thumbs-");
        if (c.linked) {
            if (!c.strangers) fs::copy(thumbs, elsewhere);
            fs::remove_all(thumbs);
            fs::create_directory_symlink(elsewhere, thumbs);
        }
        if (c.strangers)
            for (int n = 1; n <= 4; ++n)
                write_text(elsewhere / (std::to_string(n) + ".jpg"), "someone's " + std::to_string(n));
        if (c.users_own_2) write_text(thumbs / "2.jpg", "the user's own");
        if (c.earlier) {
            db::Scope scope;
            // As a release before the table made it, and before catalogues
            // carried a version.
            scope.conn().exec("DROP TABLE thumbnail_files");
            scope.conn().exec("PRAGMA user_version = 0");
        }
        std::map<std::string, std::string> foreign;  // name: content, of the files that are not ours
        if (c.strangers || (c.linked && c.earlier))
            for (const auto& e : fs::directory_iterator(elsewhere))
                foreign[e.path().filename().string()] = read_file(e.path());
        if (c.users_own_2) foreign["2.jpg"] = "the user's own";

        write_image(src_ / "b.jpg", 250);
        fs::remove(src_ / "c.jpg");
        db::init_db();
        scan_folder(src_.string());
        EXPECT_EQ(stored_ids(), c.ids);
        EXPECT_NEAR(thumbnail_mean(c.ids[1]), 250, 4);  // b.jpg's new picture
        EXPECT_NEAR(thumbnail_mean(c.ids[0]), 40, 4);
        for (const auto& [name, content] : foreign) EXPECT_EQ(read_file(thumbs / name), content) << name;
        // c.jpg's thumbnail went only where it was ours.
        EXPECT_EQ(fs::exists(thumbs / "3.jpg"), foreign.count("3.jpg") == 1);

        // Once written, the rows keep their ids and nothing foreign moves.
        scan_folder(src_.string());
        EXPECT_EQ(stored_ids(), c.ids);
        for (const auto& [name, content] : foreign) EXPECT_EQ(read_file(thumbs / name), content) << name;
        fs::remove_all(elsewhere);
    }
}

// Another Velmora writing the catalogue (an export noting its copies, a
// hand decision) makes a scan wait at its write, not fail; a writer that
// holds on past the wait is named, and the previous catalogue stays whole.
TEST_F(Scan, AScanWaitsForAnotherWriterAndNamesOneThatHoldsOn) {
    three_images();
    scan_folder(src_.string());
    write_image(src_ / "d.jpg", 10);
    for (const bool holds_on : {true, false}) {
        SCOPED_TRACE(holds_on ? "the other writer holds on" : "the other writer finishes");
        std::latch waiting(1);
        std::atomic<bool> seen{false};
        std::string holder;
        db::set_wait_policy([&](std::chrono::milliseconds, const std::string& who) {
            if (!seen.exchange(true)) {
                holder = who;
                waiting.count_down();
            }
            return !holds_on;
        });
        db::name_this_process("velmora-cli export");
        auto other = std::make_unique<db::Scope>();
        other->begin();
        db::name_this_process("velmora-cli scan");
        const auto release = [&] {
            if (!seen.exchange(true)) waiting.count_down();
        };
        auto scan = std::async(std::launch::async, [&] {
            // A scan that ends without waiting lets the test go on, and fail.
            struct Done {
                decltype(release)& done;
                ~Done() { done(); }
            } done{release};
            return scan_folder(src_.string());
        });
        waiting.wait();  // the scan is waiting for the lock, or did not wait
        if (holds_on) {
            try {
                scan.get();
                ADD_FAILURE() << "the scan did not wait";
            } catch (const db::CatalogueBusy& e) {
                EXPECT_THAT(e.what(), StartsWith("velmora-cli export (process "));
            }
            EXPECT_EQ(stored_ids(), (std::vector<std::int64_t>{1, 2, 3}));
            EXPECT_THAT(thumbnail_files(), ElementsAre("1.jpg", "2.jpg", "3.jpg"));
            other.reset();
        } else {
            other.reset();  // commits
            EXPECT_EQ(scan.get().total, 4);
            EXPECT_EQ(stored_ids(), (std::vector<std::int64_t>{1, 2, 3, 4}));
        }
        EXPECT_THAT(holder, StartsWith("velmora-cli export (process "));
        db::set_wait_policy({});
        db::name_this_process("another Velmora");
    }
}

TEST_F(Scan, AFailedCopyToAnotherFilesystemLeavesNothingInThumbs) {
    // The thumbnail folder is a link to another filesystem.
    struct stat data_fs {
    }, shm_fs{};
    if (stat("/dev/shm", &shm_fs) != 0 ||
        stat(paths::locations().DATA_DIR.parent_path().c_str(), &data_fs) != 0 ||
        data_fs.st_dev == shm_fs.st_dev)
        GTEST_SKIP() << "no second filesystem at /dev/shm";
    char far_template[] = "/dev/shm/velmora-thumbs-XXXXXX";
    ASSERT_TRUE(mkdtemp(far_template));
    const fs::path far = far_template;
    const fs::path& thumbs = paths::locations().THUMBS_DIR;
    db::init_db();
    fs::remove_all(thumbs);
    fs::create_directory_symlink(far, thumbs);

    three_images();
    scan_folder(src_.string());
    EXPECT_THAT(thumbnail_files(), ElementsAre("1.jpg", "2.jpg", "3.jpg"));

    // The second thumbnail cannot be copied: its staged file is a folder.
    {
        const ScanLock lock(paths::locations().DATA_DIR);
        catalogue::ThumbnailStaging staging(lock);
        fs::create_directory(src_ / "not-a-file.jpg");
        const std::vector<catalogue::StagedFile> staged = {staging.stage({0xFF, 0xD8, 0xFF, 0xD9}),
                                                           {(src_ / "not-a-file.jpg").string(), ""}};
        std::vector<analysis::ImageRecord> records(2);
        records[0].path = "/photos/x.jpg";
        records[1].path = "/photos/y.jpg";
        EXPECT_THROW(catalogue::replace_catalogue(records, staged, {}), fs::filesystem_error);
    }
    EXPECT_THAT(thumbnail_files(), ElementsAre("1.jpg", "2.jpg", "3.jpg"));
    EXPECT_EQ(stored_ids(), (std::vector<std::int64_t>{1, 2, 3}));
    fs::remove(thumbs);
    fs::remove_all(far);
}

TEST_F(Scan, ThumbnailsOfAWriteKilledBeforeItsCommitAreRemovedByTheNextScan) {
    three_images();
    scan_folder(src_.string());
    const fs::path& thumbs = paths::locations().THUMBS_DIR;
    // The user's own files, one under a name the killed write wants.
    write_text(thumbs / "6.jpg", "the user's own");
    write_text(thumbs / "holiday.jpg", "kept");

    // Four thumbnails placed (as 4, 5, 7 and 8: 6 is taken), then the
    // process dies with the transaction open.
    EXPECT_EXIT(
        {
            const ScanLock lock(paths::locations().DATA_DIR);
            catalogue::ThumbnailStaging staging(lock);
            std::vector<analysis::ImageRecord> records(4);
            std::vector<catalogue::StagedFile> staged;
            for (std::size_t i = 0; i < records.size(); ++i) {
                records[i].path = "/photos/" + std::to_string(i) + ".jpg";
                staged.push_back(staging.stage({0xFF, 0xD8, 0xFF, 0xD9}));
            }
            catalogue::replace_catalogue(records, staged, {}, [](SQLite::Database&) { std::raise(SIGKILL); });
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(stored_ids(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_THAT(thumbnail_files(), ElementsAre("1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "6.jpg", "7.jpg",
                                               "8.jpg", "holiday.jpg"));

    // Only the killed write's files went: their ids are free again, and a
    // new photo shows its own picture under the first of them.
    write_image(src_ / "d.jpg", 170);
    scan_folder(src_.string());
    EXPECT_EQ(stored_ids(), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_THAT(thumbnail_files(), ElementsAre("1.jpg", "2.jpg", "3.jpg", "4.jpg", "6.jpg", "holiday.jpg"));
    EXPECT_EQ(read_file(thumbs / "6.jpg"), "the user's own");
    EXPECT_EQ(read_file(thumbs / "holiday.jpg"), "kept");
    EXPECT_NEAR(thumbnail_mean(4), 170, 4);
    EXPECT_FALSE(staging_left());
}

TEST(CompletionPool, GathersEveryOutcomeAndStopsStartingOnCancel) {
    std::vector<std::size_t> ok;
    std::vector<std::size_t> errors;
    {
        scanner::CompletionPool<std::size_t> pool(20, 3, 6, [](std::size_t i) {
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

    // After cancel only the calls already running come back: both workers
    // are held inside a call until the pool has been cancelled.
    std::atomic<int> started{0};
    std::latch both_running(2);
    std::latch cancelled(1);
    scanner::CompletionPool<int> pool(1000, 2, 4, [&](std::size_t) {
        ++started;
        both_running.count_down();
        cancelled.wait();
        return 0;
    });
    both_running.wait();
    pool.cancel();
    cancelled.count_down();
    int outcomes = 0;
    while (pool.next()) ++outcomes;
    EXPECT_EQ(outcomes, 2);
    EXPECT_EQ(started.load(), 2);
}

TEST(CompletionPool, StartsNoJobWhileItsHeldOutcomesAreNotTakenOut) {
    // Nothing is taken out: once 3 jobs have started, no other may start, so
    // a cancel then leaves exactly those 3 outcomes, all of them handed out.
    std::latch three_started(3);
    std::atomic<int> started{0};
    scanner::CompletionPool<int> pool(1000, 2, 3, [&](std::size_t) {
        ++started;
        three_started.count_down();
        return 0;
    });
    three_started.wait();
    pool.cancel();
    int outcomes = 0;
    while (pool.next()) ++outcomes;
    EXPECT_EQ(outcomes, 3);
    EXPECT_EQ(started.load(), 3);

    // Taking outcomes out makes room again: every job runs.
    scanner::CompletionPool<int> all(50, 2, 1, [](std::size_t) { return 0; });
    outcomes = 0;
    while (all.next()) ++outcomes;
    EXPECT_EQ(outcomes, 50);
}

TEST(LowerNameOrder, EqualNamesGoByTheirTieBreak) {
    using velmora::scanner::lower_name_order;
    const std::vector<std::string> names = {"x.jpg", "B.jpg", "X.JPG", "a.jpg", "x.jpg"};
    // Without tie-breaks equal names keep their order; with them, the paths decide.
    EXPECT_EQ(lower_name_order(names), (std::vector<std::size_t>{3, 1, 0, 2, 4}));
    EXPECT_EQ(lower_name_order(names, {"/s/2/x.jpg", "/s/B.jpg", "/s/X.JPG", "/s/a.jpg", "/s/1/x.jpg"}),
              (std::vector<std::size_t>{3, 1, 4, 0, 2}));
}

namespace {

// (review_status, star_rating) of the row of `name`.
std::pair<std::string, int> verdict_of(const std::string& name) {
    db::Scope scope;
    SQLite::Statement q(scope.conn(), "SELECT review_status, star_rating FROM images WHERE name = ?");
    q.bind(1, name);
    if (!q.executeStep()) return {"", -1};
    return {q.getColumn(0).getString(), q.getColumn(1).getInt()};
}

std::string label_of(const std::string& name) {
    db::Scope scope;
    SQLite::Statement q(scope.conn(), "SELECT label FROM images WHERE name = ?");
    q.bind(1, name);
    return q.executeStep() ? q.getColumn(0).getString() : "";
}

std::int64_t id_of(const std::string& name) {
    db::Scope scope;
    SQLite::Statement q(scope.conn(), "SELECT id FROM images WHERE name = ?");
    q.bind(1, name);
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

}  // namespace

TEST_F(Scan, HandDecisionsSurviveRescansUntilTheContentChangesOrTheyAreCleared) {
    three_images();
    scan_folder(src_.string());
    const auto scan_a = verdict_of("a.jpg");
    const auto scan_b = verdict_of("b.jpg");
    const std::string other_status = scan_a.first == "waste" ? "selected" : "waste";
    const int other_stars = scan_b.second == 1 ? 5 : 1;
    hand_decisions::apply({{id_of("a.jpg"), status_from_key(other_status), std::nullopt, Label::Yellow},
                           {id_of("b.jpg"), std::nullopt, other_stars}});

    const auto rescan = scan_folder(src_.string());
    EXPECT_EQ(rescan.hand_kept, 2);
    EXPECT_EQ(verdict_of("a.jpg"), std::pair(other_status, scan_a.second));
    EXPECT_EQ(label_of("a.jpg"), "yellow");
    EXPECT_EQ(label_of("b.jpg"), "none");
    EXPECT_EQ(verdict_of("b.jpg"), std::pair(scan_b.first, other_stars));
    // Clearing a hand star after the rescan goes back to this scan's stars.
    hand_decisions::apply({{id_of("b.jpg"), std::nullopt, 0}});
    EXPECT_EQ(verdict_of("b.jpg"), scan_b);
    hand_decisions::apply({{id_of("b.jpg"), std::nullopt, other_stars}});

    // New content under the same name loses its decision.
    write_image(src_ / "b.jpg", 160);
    EXPECT_EQ(scan_folder(src_.string()).hand_kept, 1);
    EXPECT_NE(verdict_of("b.jpg").second, other_stars);
    EXPECT_FALSE(hand_decisions::record_of(id_of("b.jpg")));

    // Forgetting is explicit and puts the scan's verdict back at once.
    EXPECT_EQ(hand_decisions::clear_all(), 1);
    EXPECT_EQ(verdict_of("a.jpg"), scan_a);
    EXPECT_EQ(label_of("a.jpg"), "none");
    EXPECT_EQ(scan_folder(src_.string()).hand_kept, 0);
    EXPECT_EQ(verdict_of("a.jpg"), scan_a);
}

TEST_F(Scan, HandDecisionsAreForgottenOnlyByAScanThatReplacesTheCatalogue) {
    three_images();
    scan_folder(src_.string());
    const auto scan_a = verdict_of("a.jpg");
    const std::string hand = scan_a.first == "waste" ? "selected" : "waste";
    hand_decisions::set_status(id_of("a.jpg"), *status_from_key(hand));
    scanner::ScanOptions forgetting;
    forgetting.forget_hand_decisions = true;

    std::atomic<bool> stop{true};
    struct Case {
        const char* what;
        std::function<void()> scan;
    };
    const Case failing[] = {
        {"missing folder", [&] { scanner::scan_folder_with((src_ / "missing").string(), forgetting); }},
        {"another scan holds the data folder",
         [&] {
             const ScanLock other(paths::locations().DATA_DIR);
             scanner::scan_folder_with(src_.string(), forgetting);
         }},
        {"stopped",
         [&] {
             scanner::ScanOptions stopped = forgetting;
             stopped.stop = &stop;
             scanner::scan_folder_with(src_.string(), stopped);
         }},
        // Last: the refusal stays until it is dropped below.
        {"write refused",
         [&] {
             refuse_inserting("c.jpg");
             scanner::scan_folder_with(src_.string(), forgetting);
         }},
    };
    for (const auto& c : failing) {
        SCOPED_TRACE(c.what);
        EXPECT_ANY_THROW(c.scan());
        EXPECT_EQ(verdict_of("a.jpg").first, hand);
        EXPECT_TRUE(hand_decisions::record_of(id_of("a.jpg")));
    }
    {
        db::Scope scope;
        scope.conn().exec("DROP TRIGGER refuse");
    }

    const auto summary = scanner::scan_folder_with(src_.string(), forgetting);
    EXPECT_EQ(summary.hand_forgotten, 1);
    EXPECT_EQ(summary.hand_kept, 0);
    EXPECT_EQ(verdict_of("a.jpg"), scan_a);
    EXPECT_FALSE(hand_decisions::record_of(id_of("a.jpg")));
}

namespace {

// `folder` bound at `at` for the life of the object, where this process may
// mount (root with the right capability).
class BindMount {
public:
    BindMount(const fs::path& folder, const fs::path& at) : at_(at) {
        fs::create_directories(at);
        mounted_ = ::mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool mounted() const { return mounted_; }

private:
    fs::path at_;
    bool mounted_ = false;
};

void expect_refused_as_the_data_folder(const fs::path& folder) {
    for (bool recursive : {false, true}) {
        try {
            scan_folder(folder.string(), 5, recursive);
            ADD_FAILURE() << folder << " was scanned";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr("data folder")) << folder;
        }
    }
}

}  // namespace

TEST_F(Scan, TheProgramsFoldersAreKnownByIdentityNotByPath) {
    const auto& locations = paths::locations();
    db::init_db();
    write_image(src_ / "a.jpg", 60);
    write_image(src_ / "b.jpg", 160);
    scan_folder(src_.string());
    // Reached through a link.
    fs::create_directory_symlink(locations.DATA_DIR, src_ / "data-link");
    fs::create_directory_symlink(locations.THUMBS_DIR, src_ / "thumbs-link");
    for (const char* link : {"data-link", "thumbs-link"}) expect_refused_as_the_data_folder(src_ / link);

    // Reached through bind mounts: the thumbnail folder inside the scanned
    // tree, the data folder in another.
    const test_support::TempDir elsewhere("velmora-scan-elsewhere-");
    const BindMount thumbs(locations.THUMBS_DIR, src_ / "sub" / "thumbs");
    const BindMount data(locations.DATA_DIR, elsewhere / "data");
    if (!thumbs.mounted() || !data.mounted()) GTEST_SKIP() << "this process may not bind-mount folders";
    for (const fs::path& inside :
         {src_ / "sub" / "thumbs", elsewhere / "data", elsewhere / "data" / "thumbs"})
        expect_refused_as_the_data_folder(inside);
    // The second scan would otherwise take the first one's thumbnails for
    // photos, and then delete them as replaced.
    for (int round = 0; round < 2; ++round) {
        scan_folder(src_.string(), 5, true);
        EXPECT_EQ(stored_names(), (std::vector<std::string>{"a.jpg", "b.jpg"})) << round;
        EXPECT_EQ(thumbnail_files().size(), 2u) << round;
    }
    write_image(elsewhere / "c.jpg", 200);
    scan_folder(elsewhere.path().string(), 5, true);
    EXPECT_EQ(stored_names(), (std::vector<std::string>{"c.jpg"}));
    EXPECT_EQ(thumbnail_files().size(), 1u);
}

namespace {

// A chain of folders below `root`, until the deepest one's path is nearly
// as long as the system allows: a file in it has a longer path than any call
// by path accepts. Made and removed through folder descriptors, since no
// call by path reaches that far.
class DeepTree {
public:
    explicit DeepTree(const fs::path& root) : deepest_(root) {
        folders_.push_back(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        while (deepest_.native().size() + 1 + LEVEL.size() < PATH_MAX - 1) {
            ::mkdirat(folders_.back(), LEVEL.c_str(), 0700);
            folders_.push_back(::openat(folders_.back(), LEVEL.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            deepest_ /= LEVEL;
        }
    }
    ~DeepTree() {
        for (const auto& name : files_) ::unlinkat(folders_.back(), name.c_str(), 0);
        for (std::size_t i = folders_.size() - 1; i > 0; --i) {
            ::close(folders_[i]);
            ::unlinkat(folders_[i - 1], LEVEL.c_str(), AT_REMOVEDIR);
        }
        ::close(folders_[0]);
    }
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    // A file of this name and content in the deepest folder; its path.
    fs::path write(const std::string& name, const std::string& content) {
        const int fd =
            ::openat(folders_.back(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        ::close(fd);
        files_.push_back(name);
        return deepest_ / name;
    }

private:
    inline static const std::string LEVEL = std::string(200, 'd');
    std::vector<int> folders_;
    std::vector<std::string> files_;
    fs::path deepest_;
};

}  // namespace

TEST_F(Scan, AFileBeyondTheLongestPathIsReportedNotLost) {
    write_image(src_ / "near.jpg", 60);
    DeepTree tree(src_);
    const std::string name = std::string(240, 'x') + ".jpg";
    const fs::path far = tree.write(name, read_file(src_ / "near.jpg"));
    ASSERT_GT(far.native().size(), static_cast<std::size_t>(PATH_MAX));

    const auto summary = scan_folder(src_.string(), 5, true);
    EXPECT_EQ(summary.total, 1);
    EXPECT_EQ(stored_names(), (std::vector<std::string>{"near.jpg"}));
    ASSERT_EQ(summary.failed.size(), 1u);
    EXPECT_EQ(summary.failed[0].file, name);
    EXPECT_THAT(summary.failed[0].reason, StartsWith(std::strerror(ENAMETOOLONG)));
}
