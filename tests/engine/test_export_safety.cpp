// Exports never lose a photo: no output folder among the photos, no copy put
// in place of a photo or of a file it did not make, nothing half-written
// left behind.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/db.h"
#include "catalogue/source_folders.h"
#include "checkout.h"
#include "image_fixtures.h"
#include "library/export.h"
#include "library/export_copy.h"
#include "library/views.h"
#include "scan/scan.h"
#include "temp_data_dir.h"

namespace fs = std::filesystem;
using namespace velmora;
using test_support::names_in;
using test_support::read_bytes;
using test_support::write_bytes;

namespace {

class ExportSafety : public ::testing::Test {
protected:
    void SetUp() override { test_support::reset_catalogue(); }

    // Two distinct small photos in `folder`, then a scan of `root`.
    void photos_and_scan(const fs::path& folder, const std::vector<std::string>& names, const fs::path& root,
                         bool recursive) {
        fs::create_directories(folder);
        int shade = 40;
        for (const std::string& name : names) {
            test_support::write_image(folder / name,
                                      test_support::solid_image(48, 32, {std::uint8_t(shade), 90, 30}),
                                      test_support::Format::jpeg);
            shade += 80;
        }
        scanner::scan_folder(root.string(), 5, recursive);
    }

    exporting::ExportReport export_view(const fs::path& output, const std::string& view = "all") {
        return exporting::copy_batches(
            {{views::query_rows(view, ""), exporting::view_folder(output, view, Language::chinese)}});
    }

    test_support::TempDir dir_{"velmora-export-safety-"};
};

}  // namespace

// The photo named like another's copy: exporting the view "全部" into the
// folder above the photos would have renamed a copy over it.
TEST_F(ExportSafety, OutputAboveTheScannedFolderIsRefusedAndNoPhotoChanges) {
    const fs::path photos = dir_ / "e2" / "全部";
    photos_and_scan(photos, {"a.jpg", "0002_a.jpg"}, photos, false);
    const std::string before_a = read_bytes(photos / "a.jpg");
    const std::string before_b = read_bytes(photos / "0002_a.jpg");

    EXPECT_THROW(export_view(dir_ / "e2"), sources::OutputAmongSources);
    EXPECT_THROW(sources::SourceFolders::load().check_output(dir_ / "e2"), sources::OutputAmongSources);
    EXPECT_EQ(names_in(photos), (std::vector<std::string>{"0002_a.jpg", "a.jpg"}));
    EXPECT_EQ(read_bytes(photos / "a.jpg"), before_a);
    EXPECT_EQ(read_bytes(photos / "0002_a.jpg"), before_b);
}

TEST_F(ExportSafety, OutputInsideOrAboveTheScannedTreeIsRefusedBeforeAnythingIsMade) {
    const fs::path src = dir_ / "src";
    photos_and_scan(src / "day1", {"a.jpg", "b.jpg"}, src, true);
    fs::create_symlink(src / "day1", dir_ / "link-to-day1");
    const auto check = [](const fs::path& output) { sources::SourceFolders::load().check_output(output); };

    struct Case {
        const char* what;
        fs::path output;
    };
    const Case refused[] = {
        {"inside the scanned tree, not yet made", src / "out"},
        {"inside a photo folder, deep", src / "day1" / "x" / "y"},
        {"the photo folder itself", src / "day1"},
        {"through a link", dir_ / "link-to-day1" / "out"},
        {"above the scanned folder", dir_.path()},
    };
    for (const Case& c : refused) EXPECT_THROW(check(c.output), sources::OutputAmongSources) << c.what;
    // The copying itself refuses folders for copies among the photos.
    EXPECT_THROW(export_view(src / "out"), sources::OutputAmongSources);
    EXPECT_FALSE(fs::exists(src / "out"));
    EXPECT_FALSE(fs::exists(src / "day1" / "x"));
    EXPECT_EQ(names_in(src / "day1"), (std::vector<std::string>{"a.jpg", "b.jpg"}));

    // A sibling of the scanned folder is a fine output folder.
    EXPECT_NO_THROW(check(dir_ / "out"));
    EXPECT_EQ(export_view(dir_ / "out").copied, 2);
    // And the next scan finds no copies among the photos.
    EXPECT_EQ(scanner::scan_folder(src.string(), 5, true).total, 2);
}

TEST_F(ExportSafety, AFolderBoundOverThePhotosIsSeenByIdentity) {
    const fs::path photos = dir_ / "photos";
    photos_and_scan(photos, {"a.jpg"}, photos, false);
    const fs::path bound = dir_ / "out" / "全部";
    fs::create_directories(bound);
    if (::mount(photos.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts need privileges this run lacks";
    EXPECT_THROW(export_view(dir_ / "out"), sources::OutputAmongSources);
    ::umount(bound.c_str());
    EXPECT_EQ(names_in(photos), std::vector<std::string>{"a.jpg"});
}

// Whatever the folders, a copy never takes a photo's place, not even a
// photo of the same content.
TEST_F(ExportSafety, ACopyIsNeverPutInAPhotosPlace) {
    const fs::path photos = dir_ / "photos";
    photos_and_scan(photos, {"a.jpg", "other.jpg"}, photos, false);
    fs::copy_file(photos / "a.jpg", photos / "same.jpg");
    ASSERT_EQ(scanner::scan_folder(photos.string()).total, 3);
    const sources::SourceFolders known = sources::SourceFolders::load();
    exporting::MadeCopies copies;
    for (const char* name : {"same.jpg", "other.jpg"}) {
        const std::string before = read_bytes(photos / name);
        EXPECT_THROW(exporting::copy_photo(photos / "a.jpg", photos / name, known, copies),
                     std::runtime_error)
            << name;
        EXPECT_EQ(read_bytes(photos / name), before) << name;
    }
    EXPECT_EQ(names_in(photos), (std::vector<std::string>{"a.jpg", "other.jpg", "same.jpg"}));
}

TEST_F(ExportSafety, OnlyEarlierCopiesAreReplaced) {
    const fs::path photos = dir_ / "photos";
    photos_and_scan(photos, {"a.jpg", "b.jpg", "c.jpg"}, photos, false);
    const auto rows = views::query_rows("all", "");
    ASSERT_EQ(rows.size(), 3u);
    const fs::path out = dir_ / "out";
    const auto copy_name = [&](std::size_t i) {
        return out / exporting::export_name(rows[i].id, rows[i].path);
    };
    fs::create_directories(out);
    write_bytes(copy_name(0), "someone else's file");                  // a stranger
    fs::copy_file(rows[1].path, copy_name(1));                         // same content, not recorded
    ASSERT_EQ(exporting::copy_batches({{{rows[2]}, out}}).copied, 1);  // an earlier copy of ours
    write_bytes(rows[2].path, read_bytes(rows[2].path) + "edited since");

    const exporting::ExportReport report = exporting::copy_batches({{rows, out}});
    EXPECT_EQ(report.copied, 2);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].file, rows[0].path);
    EXPECT_NE(report.failures[0].reason.find("not a copy made by an export"), std::string::npos);
    EXPECT_EQ(read_bytes(copy_name(0)), "someone else's file");
    EXPECT_EQ(read_bytes(copy_name(1)), read_bytes(rows[1].path));
    EXPECT_EQ(read_bytes(copy_name(2)), read_bytes(rows[2].path));
    EXPECT_EQ(names_in(out).size(), 3u);
}

TEST_F(ExportSafety, LongNamesAreShortenedKeepingTheExtension) {
    std::string cjk;
    for (int i = 0; i < 83; ++i) cjk += "照";
    // 251, 255 and 253 bytes: each too long once "0012_" is put before it.
    for (const std::string& name :
         {std::string(247, 'a') + ".jpg", std::string(251, 'b') + ".JPG", cjk + ".png"}) {
        const std::string copy = exporting::export_name(12, name);
        EXPECT_LE(copy.size(), 255u) << name;
        EXPECT_TRUE(copy.starts_with("0012_" + name.substr(0, 30))) << copy;
        EXPECT_EQ(fs::path(copy).extension(), fs::path(name).extension());
        EXPECT_TRUE(g_utf8_validate(copy.data(), static_cast<gssize>(copy.size()), nullptr)) << copy;

        const fs::path source = dir_ / name;
        write_bytes(source, "photo " + name.substr(0, 8));
        Photo row;
        row.id = 12;
        row.path = source.string();
        const exporting::ExportReport report = exporting::copy_batches({{{row}, dir_ / "out"}});
        EXPECT_EQ(report.copied, 1) << (report.failures.empty() ? "" : report.failures[0].reason);
        EXPECT_EQ(read_bytes(dir_ / "out" / copy), read_bytes(source));
    }
}

TEST_F(ExportSafety, TemporariesOfDeadExportsGoAndNothingElse) {
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    write_bytes(out / ".velmora-export-Ab12Cd", "");         // left by an export killed mid-copy
    write_bytes(out / ".velmora-export-live01", "");         // being written by a running export
    write_bytes(out / ".velmora-export-notes.txt", "mine");  // the user's own
    write_bytes(out / "0001_x.jpg.part", "an old partial");  // not a name exports use any more
    const int live = ::open((out / ".velmora-export-live01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    EXPECT_EQ(exporting::copy_batches({{{}, out}}).copied, 0);
    ::close(live);
    EXPECT_EQ(names_in(out), (std::vector<std::string>{".velmora-export-live01", ".velmora-export-notes.txt",
                                                       "0001_x.jpg.part"}));
}

TEST_F(ExportSafety, AFullDiskIsNamedAndLeavesNoPartialCopy) {
    const fs::path small = dir_ / "small";
    fs::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "mounting a small file system needs privileges this run lacks";
    const fs::path source = dir_ / "big.jpg";
    write_bytes(source, std::string(200 * 1024, 'x'));
    Photo row;
    row.id = 3;
    row.path = source.string();
    const exporting::ExportReport report = exporting::copy_batches({{{row}, small / "全部"}});
    const std::vector<std::string> left = names_in(small / "全部");
    ::umount(small.c_str());

    EXPECT_EQ(report.copied, 0);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_NE(report.failures[0].reason.find("No space left on device"), std::string::npos)
        << report.failures[0].reason;
    EXPECT_TRUE(left.empty());
}

TEST_F(ExportSafety, TheCommandLineRefusesAnOutputAmongThePhotos) {
    const fs::path photos = dir_ / "photos";
    photos_and_scan(photos, {"a.jpg"}, photos, false);
    const auto run = [](const fs::path& output) {
        const std::string command = test_support::cli_path() + " export '" + output.string() + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
        const int raw = pclose(pipe);
        return std::pair(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out);
    };
    const auto [refused, message] = run(photos / "out");
    EXPECT_EQ(refused, 1);
    EXPECT_NE(message.find("lies inside the photo folder"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(photos / "out"));

    const auto [copied, said] = run(dir_ / "out");
    EXPECT_EQ(copied, 0) << said;
    EXPECT_EQ(names_in(dir_ / "out" / "全部").size(), 1u);
}

// A photo keeps its id across rescans, so exporting it again replaces its
// earlier copy instead of adding a second one under a new number.
TEST_F(ExportSafety, AnExportAfterARescanReplacesTheEarlierCopy) {
    const fs::path photos = dir_ / "photos";
    photos_and_scan(photos, {"DSC_0004.JPG", "b.jpg"}, photos, false);
    const fs::path out = dir_ / "out";
    EXPECT_EQ(export_view(out).copied, 2);
    scanner::scan_folder(photos.string(), 5, false);
    EXPECT_EQ(export_view(out).copied, 2);
    EXPECT_EQ(names_in(out / "全部").size(), 2u);
}
