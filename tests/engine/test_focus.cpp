// The focus measure on the full-size rows: a burst whose frames missed by
// a pixel or two, the region it names, and how it is stored and cached.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/decode.h"
#include "analysis/focus.h"
#include "analysis/record.h"
#include "catalogue/cache.h"
#include "catalogue/db.h"
#include "catalogue/focus.h"
#include "catalogue/photos.h"
#include "catalogue_rows.h"
#include "focus_fixtures.h"
#include "image_fixtures.h"
#include "scan/scan.h"
#include "temp_data_dir.h"

namespace fs = std::filesystem;
using namespace velmora;
using analysis::Image;

namespace velmora {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in namespace velmora and
// not in the unnamed one. `soft` is not printed: two values that differ only there look alike in a
// failure message.
void PrintTo(const Focus& focus, std::ostream* out) {
    *out << "detail " << focus.detail << " at " << focus.x << "," << focus.y << " " << focus.width << "x"
         << focus.height;
}

}  // namespace velmora

namespace {

// Feeds the rows from top to bottom and gives the picture's own size as the full size, so the
// region comes back in the picture's own pixels. The result may be empty; callers take value(),
// whose exception then fails the test.
std::optional<Focus> measured(const Image& picture) {
    analysis::FocusMeter meter(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y) meter.add_row(y, picture.row(y));
    return meter.focus({picture.width, picture.height});
}

double detail_of(const Image& picture) { return measured(picture).value().detail; }

// Unlike the overload above, this one goes through the file: decoding and the whole of
// process_image take part in the figure.
double detail_of(const fs::path& file) { return analysis::process_image(file).focus.value().detail; }

// `picture` with the rectangle [x, x + width) × [y, y + height) of `from`.
Image with_part(Image picture, const Image& from, int x, int y, int width, int height) {
    // Three bytes a pixel, hence the factor 3 on both offset and length. The rectangle must lie
    // inside both pictures, since nothing here clips it.
    for (int row = y; row < y + height; ++row)
        std::copy_n(from.row(row) + 3 * x, 3 * width, picture.row(row) + 3 * x);
    return picture;
}

// A fixed grain of about ±6 grey levels on every pixel, as a high ISO leaves it.
Image grainy(Image picture) {
    for (std::size_t i = 0; i < picture.data.size(); ++i) {
        // i / 3 is the same for the three channels of a pixel, so the grain is grey. It depends on
        // the position alone, which gives a sharp picture and its blurred twin the same grain.
        const std::uint32_t hash = static_cast<std::uint32_t>(i / 3) * 2654435761u;
        const int grain = static_cast<int>((hash >> 16) % 13) - 6;
        // The remainder 0 to 12 less 6 gives -6 to 6. Without the clamp, 250 + 6 = 256 would wrap
        // round to 0 and make a hard speck.
        picture.data[i] = static_cast<std::uint8_t>(std::clamp(picture.data[i] + grain, 0, 255));
    }
    return picture;
}

// Whether the middle of `focus`'s region lies in the rectangle.
bool centred_in(const Focus& focus, int x, int y, int width, int height) {
    const int cx = focus.x + focus.width / 2, cy = focus.y + focus.height / 2;
    return cx >= x && cx < x + width && cy >= y && cy < y + height;
}

}  // namespace

TEST(Focus, EveryMissedFrameOfABurstMeasuresWellBelowTheSharpOne) {
    const test_support::TempDir dir("velmora-focus-");
    const test_support::FocusBurst burst = test_support::write_focus_burst(dir.path());
    const double sharp = detail_of(dir / burst.sharp);
    // The soft frames also carry more contrast: it must not lift them.
    for (const std::string& soft : burst.soft) EXPECT_LT(detail_of(dir / soft), 0.8 * sharp) << soft;
}

TEST(Focus, MoreContrastDoesNotMeasureSharper) {
    const Image picture = test_support::sharp_picture(1600, 1200);
    const double plain = detail_of(picture);
    // The levels are stretched about the middle grey 128: at gain 1.1, 228 becomes 238 and 28
    // becomes 18. A measure growing with the square would rise by 1.21 and break the limit of
    // 1.01.
    for (const double gain : {1.05, 1.1}) {
        Image contrasty = picture;
        for (auto& v : contrasty.data)
            v = static_cast<std::uint8_t>(std::clamp(std::lround(128 + gain * (v - 128)), 0L, 255L));
        // Within the rounding of the new grey levels; a measure of edge
        // energy would grow with the square of the gain.
        EXPECT_LE(detail_of(contrasty), 1.01 * plain) << gain;
    }
}

TEST(Focus, GrainIsNotTakenForDetail) {
    const Image picture = test_support::sharp_picture(1600, 1200);
    // The grain is laid on after the blur. Blurred together with the picture it would be smoothed
    // away, and the soft frames would no longer have any fine noise to be mistaken for detail.
    const double sharp = detail_of(grainy(picture));
    for (const double sigma : {1.5, 3.0})
        EXPECT_LT(detail_of(grainy(test_support::defocused(picture, sigma))), 0.8 * sharp) << sigma;
}

TEST(Focus, TheRegionIsWhereThePictureIsSharp) {
    const int width = 1600, height = 1200, part_width = 480, part_height = 360;
    const Image sharp = test_support::sharp_picture(width, height);
    const Image soft = test_support::defocused(sharp, 3);
    const struct {
        int x, y;
    } corners[] = {{0, 0},
                   {width - part_width, 0},
                   {0, height - part_height},
                   {width - part_width, height - part_height}};
    // One sharp part in each corner in turn, so swapped or mirrored axes are caught. In the last
    // corner the region's middle must fall in x 1120 to 1599 and y 840 to 1199.
    for (const auto corner : corners) {
        const Focus focus =
            measured(with_part(soft, sharp, corner.x, corner.y, part_width, part_height)).value();
        EXPECT_TRUE(centred_in(focus, corner.x, corner.y, part_width, part_height))
            << corner.x << "," << corner.y << ": " << testing::PrintToString(focus);
    }
}

TEST(Focus, RowsThatStartOverStartTheMeasureOver) {
    const Image sharp = test_support::sharp_picture(800, 600);
    const Image soft = test_support::defocused(sharp, 2);
    analysis::FocusMeter meter(sharp.width, sharp.height);
    // The upper 300 soft rows come first, then row 0 again. Going back to row 0 must drop
    // everything gathered so far, so the result has to equal a fresh measure exactly, region
    // included.
    for (int y = 0; y < soft.height / 2; ++y) meter.add_row(y, soft.row(y));
    for (int y = 0; y < sharp.height; ++y) meter.add_row(y, sharp.row(y));
    EXPECT_EQ(meter.focus({sharp.width, sharp.height}), measured(sharp));
}

TEST(Focus, ARawFileDevelopedAtHalfSizeNamesItsRegionInTheFullPicture) {
    const test_support::TempDir dir("velmora-focus-");
    const int width = 1200, height = 800, part_width = 360, part_height = 240;
    const Image sharp = test_support::sharp_picture(width, height);
    const Image picture = with_part(test_support::defocused(sharp, 3), sharp, width - part_width,
                                    height - part_height, part_width, part_height);
    test_support::write_dng(dir / "camera.dng", picture, 64);
    if (analysis::SourceImage(dir / "camera.dng", 512).width() != width / 2)
        GTEST_SKIP() << "not developed at half size (built without LibRaw)";
    // The sharp part covers x 840 to 1199 and y 560 to 799. A region left in half-size pixels
    // would lie within 600 × 400 and miss it. The width expected below is 1200 / 16 = 75.
    const Focus focus = analysis::process_image(dir / "camera.dng").focus.value();
    EXPECT_TRUE(centred_in(focus, width - part_width, height - part_height, part_width, part_height))
        << testing::PrintToString(focus);
    // A tile of the half-size rows, twice as wide.
    EXPECT_NEAR(focus.width, width / 16.0, 2);
}

TEST(FocusStorage, SoftIsStoredAsTheRecordCarriesIt) {
    test_support::reset_catalogue();
    db::init_db();
    db::Scope scope;
    // All three states have to survive storage: "not judged" must not come back as false.
    const std::vector<std::optional<bool>> softs = {true, false, std::nullopt};
    std::vector<test_support::ImageRow> rows;
    std::vector<analysis::ImageRecord> records;
    for (std::size_t i = 0; i < softs.size(); ++i) {
        const std::string path = "/photos/" + std::to_string(i) + ".jpg";
        rows.push_back({.path = path});
        analysis::ImageRecord& record = records.emplace_back();
        record.path = path;
        // The detail differs from record to record (0.5, 1.5, 2.5), so a value stored with the
        // wrong photo shows up.
        record.focus = Focus{0.5 + static_cast<double>(i), 10, 20, 30, 40, softs[i]};
    }
    // The record without a focus comes last in both lists, which is why ids.back() stands for it
    // below.
    records.emplace_back().path = "/photos/unmeasured.jpg";
    rows.push_back({.path = "/photos/unmeasured.jpg"});
    const std::vector<std::int64_t> ids = test_support::insert_rows(scope.conn(), rows);
    catalogue::write_focus(scope.conn(), records);
    const auto stored = catalogue::focus_of(scope.conn(), ids);
    for (std::size_t i = 0; i < softs.size(); ++i) EXPECT_EQ(stored.at(ids[i]), records[i].focus) << i;
    EXPECT_FALSE(stored.contains(ids.back()));
}

TEST(FocusStorage, AScanAndARescanFromTheCacheKeepTheFocus) {
    test_support::reset_catalogue();
    const test_support::TempDir dir("velmora-focus-scan-");
    const Image sharp = test_support::sharp_picture(640, 480);
    test_support::write_image(dir / "sharp.jpg", sharp, test_support::Format::jpeg);
    test_support::write_image(dir / "soft.jpg", test_support::defocused(sharp, 2),
                              test_support::Format::jpeg);
    // Old enough for the analysis cache to keep them.
    for (const char* name : {"sharp.jpg", "soft.jpg"})
        fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    // The same expectations hold for both scans, so a focus that the cache altered fails in the
    // second pass, and the trace names that pass.
    for (const char* pass : {"analysed", "from the cache"}) {
        SCOPED_TRACE(pass);
        scanner::scan_folder(dir.path().string(), 5, false);
        db::Scope scope;
        const std::vector<Photo> photos = catalogue::select_photos(scope.conn());
        ASSERT_EQ(photos.size(), 2u);
        for (const Photo& photo : photos) {
            // Measured afresh from the file and compared exactly, without a tolerance.
            std::optional<Focus> expected = analysis::process_image(photo.path).focus;
            ASSERT_TRUE(photo.focus && expected) << photo.name;
            // Whether it is soft is the grouping's to say.
            expected->soft = photo.focus->soft;
            EXPECT_EQ(photo.focus, expected) << photo.name;
        }
    }
    SQLite::Database cache(cache::cache_file().string());
    // One entry for each of the two files: the second scan had cached measures to read and added
    // no more of them.
    EXPECT_EQ(cache.execAndGet("SELECT count(*) FROM entries WHERE focus IS NOT NULL").getInt(), 2);
}
