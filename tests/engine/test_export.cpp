#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "catalogue/db.h"
#include "catalogue_rows.h"
#include "cli_run.h"
#include "image_fixtures.h"
#include "library/export.h"
#include "platform/paths.h"
#include "scan/scan.h"
#include "temp_data_dir.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

struct Fixture {
    std::string path;
    double quality;
    Status status = Status::Selected;
};

class Export : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_catalogue();
        dir_ = test_support::make_temp_dir("velmora-export-");
    }
    void TearDown() override {
        // Read-only folders are made writable again so the folder can go.
        for (const auto& entry : fs::recursive_directory_iterator(dir_))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }

    fs::path write_file(const fs::path& relative, const std::string& content) {
        fs::path p = dir_ / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

    // Inserts the rows in order and returns their ids.
    std::vector<std::int64_t> insert(const std::vector<Fixture>& rows) {
        db::init_db();
        std::vector<test_support::ImageRow> images;
        for (const Fixture& f : rows)
            images.push_back(
                {.path = f.path, .blur_score = 200, .quality_score = f.quality, .review_status = f.status});
        return test_support::insert_rows(images);
    }

    fs::path dir_;
};

Photo row(std::int64_t id, const fs::path& path) {
    Photo r;
    r.id = id;
    r.path = path.string();
    return r;
}

std::vector<std::int64_t> ids_of(const std::vector<Photo>& rows) {
    std::vector<std::int64_t> ids;
    for (const auto& r : rows) ids.push_back(r.id);
    return ids;
}

}  // namespace

TEST(ExportName, PadsTheIdToFourDigits) {
    struct Case {
        std::int64_t id;
        fs::path source;
        std::string expected;
    };
    const Case cases[] = {
        {7, "/photos/IMG_0001.JPG", "0007_IMG_0001.JPG"},
        {12, "/photos/会场 拷贝.jpg", "0012_会场 拷贝.jpg"},
        {12345, "relative/x.png", "12345_x.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(exporting::export_name(c.id, c.source), c.expected);
}

TEST_F(Export, CopyKeepsContentPermissionsAndTimes) {
    const fs::path source = write_file("src/IMG_0001.JPG", "jpeg bytes");
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perm_options::replace);
    // Access time older than the modification time: reading the file
    // during the copy moves it on relatime mounts.
    const timespec times[2] = {{1500000000, 111000000}, {1600000000, 222000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    const std::string origin = "https://example.org/a";
    const bool has_xattrs =
        setxattr(source.c_str(), "user.xdg.origin.url", origin.data(), origin.size(), 0) == 0;

    const fs::path target = dir_ / "out" / "手动勾选";
    ASSERT_EQ(exporting::copy_batches({{{row(7, source)}, target}}).copied, 1);

    const fs::path copy = target / "0007_IMG_0001.JPG";
    struct stat st {};  // before reading the copy, which moves its access time
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(test_support::names_in(target), std::vector<std::string>{"0007_IMG_0001.JPG"});
    EXPECT_EQ(test_support::read_bytes(copy), "jpeg bytes");
    EXPECT_EQ(fs::status(copy).permissions(), fs::status(source).permissions());
    EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 222000000);
    EXPECT_EQ(st.st_atim.tv_sec, 1500000000);
    EXPECT_EQ(st.st_atim.tv_nsec, 111000000);
    if (has_xattrs) {
        char value[64] = {};
        EXPECT_EQ(getxattr(copy.c_str(), "user.xdg.origin.url", value, sizeof value),
                  static_cast<ssize_t>(origin.size()));
        EXPECT_EQ(std::string(value), origin);
    }
}

TEST_F(Export, SecondExportOverwritesAndCountsTheSame) {
    // Same file name in two folders, one of them read-only.
    const fs::path a = write_file("day1/photo.jpg", "first");
    const fs::path b = write_file("day2/photo.jpg", "second");
    fs::permissions(b, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    const std::vector<Photo> rows = {row(3, a), row(12, b)};
    const fs::path target = dir_ / "out";

    EXPECT_EQ(exporting::copy_batches({{rows, target}}).copied, 2);
    std::ofstream(a, std::ios::binary) << "first, edited";
    EXPECT_EQ(exporting::copy_batches({{rows, target}}).copied, 2);

    EXPECT_EQ(test_support::names_in(target), (std::vector<std::string>{"0003_photo.jpg", "0012_photo.jpg"}));
    EXPECT_EQ(test_support::read_bytes(target / "0003_photo.jpg"), "first, edited");
    EXPECT_EQ(test_support::read_bytes(target / "0012_photo.jpg"), "second");
}

TEST_F(Export, MissingSourcesAreSkippedAndNotCounted) {
    const fs::path kept = write_file("a.jpg", "a");
    const fs::path deleted = write_file("b.jpg", "b");
    fs::remove(deleted);
    const fs::path target = dir_ / "out" / "deep" / "精选";

    EXPECT_EQ(exporting::copy_batches({{{}, target}}).copied, 0);
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(exporting::copy_batches({{{row(1, deleted), row(2, kept), row(3, dir_ / "never.jpg")}, target}})
                  .copied,
              1);
    EXPECT_EQ(test_support::names_in(target), std::vector<std::string>{"0002_a.jpg"});
}

TEST_F(Export, FailedCopyIsReportedAndKeepsEveryEarlierCopyWhole) {
    const fs::path first = write_file("a.jpg", "a");
    const fs::path folder = dir_ / "not-a-file.jpg";  // exists, but cannot be copied as a file
    fs::create_directory(folder);
    const fs::path last = write_file("c.jpg", "c");
    const fs::path target = dir_ / "out";
    // An earlier export's copy under the name the failing row would take.
    fs::create_directories(target);
    std::ofstream(target / "0002_not-a-file.jpg", std::ios::binary) << "earlier copy";

    std::vector<std::pair<int, int>> steps;
    const exporting::ExportReport report =
        exporting::copy_batches({{{row(1, first), row(2, folder), row(3, last)}, target}},
                                [&](int done, int total) { steps.emplace_back(done, total); });
    EXPECT_EQ(report.copied, 2);
    EXPECT_FALSE(report.stopped);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].file, folder.string());
    EXPECT_FALSE(report.failures[0].reason.empty());
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(test_support::names_in(target),
              (std::vector<std::string>{"0001_a.jpg", "0002_not-a-file.jpg", "0003_c.jpg"}));
    EXPECT_EQ(test_support::read_bytes(target / "0002_not-a-file.jpg"), "earlier copy");
}

TEST_F(Export, StopEndsBetweenRowsAndCreatesEveryTargetFirst) {
    const fs::path a = write_file("a.jpg", "a");
    const fs::path b = write_file("b.jpg", "b");
    std::atomic<bool> stop{false};
    const exporting::ExportReport report = exporting::copy_batches(
        {{{row(1, a), row(2, b)}, dir_ / "one"}, {{row(3, a)}, dir_ / "two"}},
        [&](int done, int) { stop = done == 1; }, &stop);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.copied, 1);
    EXPECT_EQ(test_support::names_in(dir_ / "one"), std::vector<std::string>{"0001_a.jpg"});
    EXPECT_TRUE(fs::is_directory(dir_ / "two"));
}

TEST_F(Export, RowsByIdsOfAnEmptySetLeavesTheCatalogueAlone) {
    EXPECT_TRUE(exporting::rows_by_ids({}).empty());
    EXPECT_FALSE(fs::exists(paths::locations().DB_PATH));
}

TEST_F(Export, RowsByIdsBeyondTheParameterLimitKeepQualityOrder) {
    sqlite3* probe = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &probe), SQLITE_OK);
    const int limit = sqlite3_limit(probe, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    sqlite3_close(probe);

    // Qualities repeat so that ties cross the batches.
    std::vector<Fixture> fixtures;
    for (int i = 0; i < limit + 300; ++i)
        fixtures.push_back({"/p/" + std::to_string(i) + ".jpg", static_cast<double>((i * 37) % 101) / 4});
    const std::vector<std::int64_t> ids = insert(fixtures);

    std::set<std::int64_t> wanted(ids.begin(), ids.end());
    wanted.erase(ids[5]);
    wanted.insert(ids.back() + 1000);  // not in the catalogue
    const auto rows = exporting::rows_by_ids(wanted);

    ASSERT_EQ(rows.size(), ids.size() - 1);
    std::vector<std::pair<double, std::int64_t>> expected;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (i != 5) expected.emplace_back(-fixtures[i].quality, ids[i]);
    std::sort(expected.begin(), expected.end());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].id, expected[i].second) << "at " << i;
        ASSERT_EQ(rows[i].quality_score, -expected[i].first);
    }
}

TEST_F(Export, RowsWithStatusBestFirst) {
    const auto ids = insert({{"/p/a.jpg", 50, Status::Weak},
                             {"/p/b.jpg", 90, Status::Selected},
                             {"/p/c.jpg", 70, Status::Weak},
                             {"/p/d.jpg", 95, Status::Weak}});
    db::Scope scope;
    EXPECT_EQ(ids_of(exporting::rows_with_status(scope.conn(), Status::Weak)),
              (std::vector<std::int64_t>{ids[3], ids[2], ids[0]}));
    EXPECT_TRUE(exporting::rows_with_status(scope.conn(), Status::Empty).empty());
}

// 去重后全部 keeps what its name says, 废片 too; the keepers' export is the
// same picks without 废片, a group whose pick is 废片 leaving none.
TEST_F(Export, TheDedupedExportsTakeEveryPickOrOnlyTheKeepers) {
    db::init_db();
    const auto image = [](std::string name, Status status, double quality, std::string group) {
        return test_support::ImageRow{.path = "/photos/" + name,
                                      .blur_score = 200,
                                      .quality_score = quality,
                                      .review_status = status,
                                      .exact_group = std::move(group)};
    };
    test_support::insert_rows(
        {image("kept.jpg", Status::Selected, 90, "E1"), image("copy.jpg", Status::Waste, 80, "E1"),
         image("blurred.jpg", Status::Waste, 70, "E2"), image("blurred copy.jpg", Status::Waste, 60, "E2"),
         image("weak.jpg", Status::Weak, 50, ""), image("alone waste.jpg", Status::Waste, 40, "")});
    const auto names = [](const exporting::ExportBatch& batch) {
        std::vector<std::string> out;
        for (const Photo& p : batch.rows) out.push_back(p.name);
        return out;
    };
    const exporting::ExportBatch all =
        exporting::deduped_batch(dir_, exporting::Deduped::All, Language::chinese);
    EXPECT_EQ(names(all),
              (std::vector<std::string>{"kept.jpg", "blurred.jpg", "weak.jpg", "alone waste.jpg"}));
    EXPECT_EQ(all.target, dir_ / "去重后全部");
    const exporting::ExportBatch keepers = exporting::deduped_batch(
        dir_, exporting::Deduped::Keepers, Language::chinese, sidecar::Options{sidecar::Profile::PerFile});
    EXPECT_EQ(names(keepers), (std::vector<std::string>{"kept.jpg", "weak.jpg"}));
    EXPECT_EQ(keepers.target, dir_ / "精选去重");
    EXPECT_EQ(keepers.sidecars->profile, sidecar::Profile::PerFile);
}

// The fixed folders and the views' folders are named in the language of the
// interface that exports; a view the table does not know gets the
// "current view" folder.
TEST_F(Export, FoldersAreNamedInTheExportsLanguage) {
    db::init_db();
    struct Case {
        Language language;
        std::vector<std::string> categories;
        std::string deduped, keepers, duplicates, unknown;
    };
    const Case cases[] = {
        {Language::chinese,
         {"按分类整理/精选", "按分类整理/较差", "按分类整理/空镜", "按分类整理/废片"},
         "去重后全部",
         "精选去重",
         "重复去重",
         "当前分类"},
        {Language::english,
         {"By category/Picks", "By category/Weak", "By category/Empty scenes", "By category/Rejects"},
         "All deduped",
         "Picks deduped",
         "Duplicates",
         "Current view"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> categories;
        for (const exporting::ExportBatch& batch : exporting::category_batches(dir_, c.language))
            categories.push_back(batch.target.lexically_relative(dir_).string());
        EXPECT_EQ(categories, c.categories);
        EXPECT_EQ(exporting::deduped_batch(dir_, exporting::Deduped::All, c.language).target,
                  dir_ / c.deduped);
        EXPECT_EQ(exporting::deduped_batch(dir_, exporting::Deduped::Keepers, c.language).target,
                  dir_ / c.keepers);
        EXPECT_EQ(exporting::view_folder(dir_, "duplicate", c.language), dir_ / c.duplicates);
        EXPECT_EQ(exporting::view_folder(dir_, "elsewhere", c.language), dir_ / c.unknown);
    }
}

// The command line counts photos and their RAW files apart, and --keepers
// leaves 废片 out of the de-duplicated export.
TEST(ExportCli, CountsPhotosAndRawFilesApartAndKeepersLeaveWasteOut) {
    test_support::reset_catalogue();
    test_support::TempDir dir("velmora-export-cli-");
    const fs::path photos = dir / "photos";
    fs::create_directories(photos);
    test_support::write_image(photos / "IMG_0001.JPG", test_support::pattern_image(96, 64),
                              test_support::Format::jpeg);
    test_support::write_dng(photos / "IMG_0001.DNG", 96, 64, 30000, 10000, 5000, 32);
    test_support::write_image(photos / "IMG_0002.JPG", test_support::solid_image(64, 96, {20, 90, 30}),
                              test_support::Format::jpeg);
    scanner::scan_folder(photos.string(), 5, false);
    using test_support::cli;
    const std::string out = "'" + (dir / "out").string() + "'";

    const auto all = nlohmann::json::parse(cli("export --deduped --json --to " + out).out);
    EXPECT_EQ(all["copied"], 3);
    EXPECT_EQ(all["photos"], 2);
    EXPECT_EQ(all["raw_files"], 1);
    EXPECT_NE(cli("export --deduped --to " + out).out.find("copied 2 photos and 1 RAW files"),
              std::string::npos);

    std::string single;
    for (const auto& row : nlohmann::json::parse(cli("list --json").out))
        if (row["name"] == "IMG_0002.JPG") single = std::to_string(row["id"].get<int>());
    ASSERT_EQ(cli("set " + single + " --status waste").status, 0);
    const auto kept = cli("export --deduped --keepers --xmp --profile per-file --json --to " + out);
    ASSERT_EQ(kept.status, 0) << kept.out;
    const auto report = nlohmann::json::parse(kept.out);
    EXPECT_EQ(report["photos"], 1);
    EXPECT_EQ(report["raw_files"], 1);
    EXPECT_EQ(report["sidecars"], 2);  // the JPEG's and the RAW file's
    EXPECT_EQ(test_support::names_in(dir / "out" / "精选去重").size(), 4u);

    // In English, the folders and the keywords are English.
    const auto english = cli("export --by-verdict --xmp --json --to " + out, false, "VELMORA_LANG=en");
    ASSERT_EQ(english.status, 0) << english.out;
    EXPECT_EQ(test_support::names_in(dir / "out" / "By category" / "Rejects").size(), 2u);
    const fs::path copy = exporting::export_name(std::stoll(single), "IMG_0002.JPG");
    std::ifstream sidecar(dir / "out" / "By category" / "Rejects" / fs::path(copy).replace_extension(".xmp"));
    const std::string text((std::istreambuf_iterator<char>(sidecar)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Velmora|Rejected"), std::string::npos) << text;
    EXPECT_EQ(text.find("废片"), std::string::npos) << text;
}
