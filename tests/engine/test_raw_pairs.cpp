// RAW+JPEG pairs: one photo led by its picture, the RAW file going with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/companions.h"
#include "catalogue/db.h"
#include "catalogue/hand_decisions.h"
#include "catalogue/photos.h"
#include "image_fixtures.h"
#include "library/export.h"
#include "library/views.h"
#include "scan/raw_pairs.h"
#include "scan/scan.h"
#include "temp_data_dir.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

// Keeps the order of the paths and drops their folders, so the expected lists below stay short.
std::vector<std::string> names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const fs::path& p : paths) out.push_back(p.filename().string());
    return out;
}

}  // namespace

TEST(RawPairs, FolderLayouts) {
    struct Case {
        const char* what;
        std::vector<fs::path> listing;  // in listing order
        std::vector<std::string> photos;
        // The number is an index into the resulting photos, not into the listing. In the case with
        // two pictures, the DNG is first in the listing but belongs to photo 0, the HEIC.
        std::vector<std::pair<std::size_t, std::string>> companions;
    };
    const Case cases[] = {
        {"a pair", {"/c/IMG_0001.CR2", "/c/IMG_0001.JPG"}, {"IMG_0001.JPG"}, {{0, "IMG_0001.CR2"}}},
        {"stems compared lower-cased",
         {"/c/img_0001.dng", "/c/IMG_0001.heic"},
         {"IMG_0001.heic"},
         {{0, "img_0001.dng"}}},
        {"two pictures: the first leads, the other stays a photo",
         {"/c/IMG_1.DNG", "/c/IMG_1.HEIC", "/c/IMG_1.JPG"},
         {"IMG_1.HEIC", "IMG_1.JPG"},
         {{0, "IMG_1.DNG"}}},
        {"a RAW file alone", {"/c/IMG_0002.NEF", "/c/IMG_0003.JPG"}, {"IMG_0002.NEF", "IMG_0003.JPG"}, {}},
        {"one name in two folders",
         {"/c/100/IMG_0001.CR2", "/c/101/IMG_0001.JPG"},
         {"IMG_0001.CR2", "IMG_0001.JPG"},
         {}},
        {"two pictures, no RAW file", {"/c/a.jpg", "/c/a.png"}, {"a.jpg", "a.png"}, {}},
    };
    for (const Case& c : cases) {
        // Pairing works on the listing alone: none of these paths has to exist.
        const scanner::PairedListing paired = scanner::pair_raw_files(c.listing);
        EXPECT_EQ(names(paired.photos), c.photos) << c.what;
        std::vector<std::pair<std::size_t, std::string>> companions;
        for (const auto& [lead, raw] : paired.companions)
            companions.emplace_back(lead, raw.filename().string());
        EXPECT_EQ(companions, c.companions) << c.what;
    }
}

// Three files for two shots: a JPEG with its DNG, and a JPEG alone. The catalogue is emptied
// first, so row counts come from this folder only.
class RawPairScan : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_catalogue();
        test_support::write_image(dir_ / "IMG_0001.JPG", test_support::pattern_image(96, 64),
                                  test_support::Format::jpeg);
        test_support::write_dng(dir_ / "IMG_0001.DNG", 96, 64, 30000, 10000, 5000, 32);
        test_support::write_image(dir_ / "IMG_0002.JPG", test_support::pattern_image(64, 96),
                                  test_support::Format::jpeg);
    }

    // Sorted by name, so tests can rely on positions: IMG_0001.DNG, when it has a row, comes
    // before IMG_0001.JPG.
    static std::vector<Photo> rows() {
        db::Scope scope;
        return catalogue::select_photos(scope.conn(), "ORDER BY name");
    }

    // A photo without companions gives an empty list.
    static std::vector<std::string> companions(std::int64_t id) {
        db::Scope scope;
        return catalogue::companions_of(scope.conn(), {id})[id];
    }

    test_support::TempDir dir_{"velmora-raw-pairs-"};
};

TEST_F(RawPairScan, APairIsOnePhotoWithItsRawFile) {
    const auto summary = scanner::scan_folder_with(dir_.path().string(), {});
    // The total counts photos, not files: the three files make two, and the DNG is counted apart
    // as a companion.
    EXPECT_EQ(summary.total, 2);
    EXPECT_EQ(summary.raw_companions, 1);
    const auto photos = rows();
    ASSERT_EQ(photos.size(), 2u);
    EXPECT_EQ(photos[0].name, "IMG_0001.JPG");
    EXPECT_EQ(companions(photos[0].id), std::vector<std::string>{(dir_ / "IMG_0001.DNG").string()});
    EXPECT_TRUE(companions(photos[1].id).empty());

    // Kept apart, the RAW file is a photo of its own, measured whole.
    scanner::ScanOptions apart;
    // The same folder is scanned again without a reset, so this also covers a catalogue that
    // already held the DNG as a companion: it has to gain a row of its own.
    apart.pair_raw = false;
    EXPECT_EQ(scanner::scan_folder_with(dir_.path().string(), apart).raw_companions, 0);
    const auto separate = rows();
    ASSERT_EQ(separate.size(), 3u);
    EXPECT_EQ(separate[0].name, "IMG_0001.DNG");
    EXPECT_EQ(std::pair(separate[0].width, separate[0].height), std::pair(96, 64));
    EXPECT_NE(separate[0].name_group, "") << "copy of its own JPEG by name, as before pairing";
}

// If the JPEG cannot be read there is no photo to carry the DNG. It must then become a photo
// itself, or the shot would vanish from the catalogue along with its broken picture.
TEST_F(RawPairScan, ARawFileWhoseLeadCannotBeReadIsAPhotoOfItsOwn) {
    test_support::write_bytes(dir_ / "IMG_0001.JPG", "not a picture");
    const auto summary = scanner::scan_folder_with(dir_.path().string(), {});
    EXPECT_EQ(summary.failed.size(), 1u);
    EXPECT_EQ(summary.raw_companions, 0);
    const auto photos = rows();
    // The two rows are the DNG and the untouched IMG_0002.JPG; the broken file has none.
    ASSERT_EQ(photos.size(), 2u);
    EXPECT_EQ(photos[0].name, "IMG_0001.DNG");
}

TEST_F(RawPairScan, ExportCopiesTheRawFileAndAHandDecisionCoversThePairAcrossARescan) {
    scanner::scan_folder_with(dir_.path().string(), {});
    const Photo lead = rows().at(0);
    hand_decisions::set_status(lead.id, Status::Waste);

    scanner::scan_folder_with(dir_.path().string(), {});
    // The row is read afresh after the rescan, and the export below takes its prefix from this
    // row's id rather than from the one read before.
    const Photo again = rows().at(0);
    EXPECT_EQ(again.review_status, Status::Waste);
    EXPECT_EQ(companions(again.id).size(), 1u);

    const test_support::TempDir out("velmora-raw-pairs-out-");
    const auto report = exporting::copy_batches({{views::query_rows("waste", ""), out.path() / "废片"}});
    // One photo is marked as waste, yet two files are copied, because its DNG goes along.
    EXPECT_EQ(report.copied, 2);
    // An empty name leaves the bare prefix. Both files must carry the lead's, so that the pair
    // stays together in the export folder.
    const std::string prefix = exporting::export_name(again.id, "");
    EXPECT_EQ(test_support::names_in(out.path() / "废片"),
              (std::vector<std::string>{prefix + "IMG_0001.DNG", prefix + "IMG_0001.JPG"}));
}

TEST(RawPairCard, ACardOfDistinctShotsLosesNoneAsACopy) {
    test_support::reset_catalogue();
    const test_support::TempDir card("velmora-card-");
    // Laid out as cameras and phones write a card: the counter restarted in
    // a second folder, a phone with the same numbers, a RAW+JPEG pair and a
    // RAW file alone. Every file is a distinct shot.
    const std::vector<std::string> jpegs = {
        "DCIM/100CANON/IMG_0001.JPG", "DCIM/100CANON/IMG_0002.JPG", "DCIM/100CANON/IMG_0003.JPG",
        "DCIM/101CANON/IMG_0001.JPG", "DCIM/101CANON/IMG_0002.JPG", "Phone/IMG_0001.JPG",
    };
    int shade = 0;
    for (const std::string& name : jpegs) {
        analysis::Image picture = test_support::pattern_image(96, 64);
        // Gives each JPEG its own content: the block grows from 24 to 64 pixels wide and its red
        // value from 0 to 200, within the 96-pixel picture and the range of a byte.
        test_support::fill_rect(picture, 0, 0, 24 + 8 * shade, 32,
                                {static_cast<std::uint8_t>(40 * shade), 90, 200});
        ++shade;
        fs::create_directories((card.path() / name).parent_path());
        test_support::write_image(card.path() / name, picture, test_support::Format::jpeg);
    }
    test_support::write_dng(card / "DCIM/100CANON/IMG_0003.DNG", 96, 64, 30000, 10000, 5000, 32);
    test_support::write_dng(card / "DCIM/101CANON/IMG_0009.DNG", 96, 64, 8000, 20000, 30000, 32);

    scanner::ScanOptions recursive;
    // The pictures all lie in subfolders, so a scan of the top folder alone would not reach them.
    recursive.recursive = true;
    const auto summary = scanner::scan_folder_with(card.path().string(), recursive);
    // Six JPEGs and two DNGs are eight files. IMG_0003.DNG goes with the JPEG beside it, which
    // leaves seven photos.
    EXPECT_EQ(summary.total, 7);
    EXPECT_EQ(summary.name_groups, 0) << "one number in two folders is two shots";
    EXPECT_EQ(summary.raw_companions, 1);
    db::Scope scope;
    for (const Photo& photo : catalogue::select_photos(scope.conn())) {
        EXPECT_EQ(photo.name_group, "") << photo.path;
        if (photo.name == "IMG_0009.DNG") {
            EXPECT_EQ(std::pair(photo.width, photo.height), std::pair(96, 64))
                << "measured whole, not its preview";
        }
        // Matched by folder and name together, since the same numbers occur in several folders of
        // the card.
        if (photo.path.ends_with("100CANON/IMG_0003.JPG")) {
            EXPECT_EQ(photo.companions,
                      std::vector<std::string>{(card / "DCIM/100CANON/IMG_0003.DNG").string()});
        }
    }
}
