// The keeper of a group on photos made to fool it: a blink that scores
// higher than the open-eyed frame, a re-saved copy that outscores its
// original by less than re-encoding moves the score, and a burst whose
// frames are defocused only at 100 %. Scanned whole; the keeper must be the
// open-eyed, sharp original everywhere it is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "analysis/decode.h"
#include "analysis/keeper.h"
#include "catalogue/db.h"
#include "catalogue/photos.h"
#include "face_fixtures.h"
#include "focus_fixtures.h"
#include "image_fixtures.h"
#include "library/compare_group.h"
#include "library/picks.h"
#include "scan/scan.h"
#include "temp_data_dir.h"

using namespace velmora;
using analysis::Image;
using test_support::Format;

namespace {

namespace fs = std::filesystem;

// `image` with its contrast raised by `factor` around mid-grey.
Image with_contrast(Image image, double factor) {
    for (std::uint8_t& v : image.data)
        v = static_cast<std::uint8_t>(std::clamp(128 + (v - 128) * factor, 0.0, 255.0));
    return image;
}

// `image` with a strip across its foot from a photo sharp at 100 %: the
// portrait alone is an enlargement, and painted lids would be its sharpest
// detail. Both frames of a pair get the same strip, as both frames of one
// portrait have the same focus.
Image with_sharp_foot(Image image) {
    const int height = image.height / 6;
    const Image strip = test_support::sharp_picture(image.width, height);
    for (int y = 0; y < height; ++y)
        std::copy_n(strip.row(y), strip.stride(), image.row(image.height - height + y));
    return image;
}

class KeeperCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_catalogue();
        folder_ = test_support::make_temp_dir("velmora-keeper-");
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Scans the folder and returns its rows by name.
    std::map<std::string, Photo> scanned() {
        scanner::ScanOptions options;
        const auto summary = scanner::scan_folder_with(folder_.string(), options);
        EXPECT_TRUE(summary.failed.empty());
        db::Scope scope;
        std::map<std::string, Photo> rows;
        for (Photo& photo : catalogue::select_photos(scope.conn())) rows[photo.name] = std::move(photo);
        return rows;
    }

    // The keeper is `keeper` in the scan's verdicts and tags, the
    // de-duplicated picks and compare; every other name was thrown out.
    static void expect_kept(const std::map<std::string, Photo>& rows, const std::string& keeper) {
        const Photo& kept = rows.at(keeper);
        EXPECT_NE(kept.review_status, StoredStatus(Status::Waste)) << keeper;
        EXPECT_NE(kept.tags.find("组内最佳"), std::string::npos) << kept.tags;
        EXPECT_EQ(kept.tags.find("重复"), std::string::npos) << kept.tags;
        EXPECT_TRUE(picks::group_keepers().contains(kept.id));
        for (const auto& [name, photo] : rows) {
            if (name == keeper || photo.similar_group != kept.similar_group) continue;
            EXPECT_EQ(photo.review_status, StoredStatus(Status::Waste)) << name;
            EXPECT_LE(photo.star_rating, 2) << name;
            EXPECT_EQ(compare_group::group_of(photo.id).keeper_id, kept.id) << name;
        }
    }

    fs::path folder_;
};

}  // namespace

TEST_F(KeeperCorpus, TheOpenEyedFrameIsKeptOverAHigherScoringBlink) {
    const Image open = with_sharp_foot(test_support::portrait(3));
    test_support::write_image(folder_ / "open.jpg", open, Format::jpeg);
    // Where the face is: found on the open frame by the scan itself.
    const auto first = scanned();
    ASSERT_EQ(first.at("open.jpg").faces.size(), 1u);
    const Image shut =
        with_contrast(test_support::eyes_painted_shut(open, first.at("open.jpg").faces.front()), 1.03);
    test_support::write_image(folder_ / "shut.jpg", shut, Format::jpeg);

    const auto rows = scanned();
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_GT(rows.at("shut.jpg").quality_score, rows.at("open.jpg").quality_score)
        << "the blink scores higher";
    expect_kept(rows, "open.jpg");
}

TEST_F(KeeperCorpus, AReSavedCopyDoesNotOutscoreItsOriginalOnNoise) {
    // A photo of 2.5 MP, and the same re-saved at quality 85: smaller, and
    // scored a little higher by the measures.
    const fs::path photo = "/usr/share/backgrounds/mate/nature/Storm.jpg";
    fs::copy_file(photo, folder_ / "storm.jpg");
    test_support::write_image(folder_ / "storm-web.jpg", analysis::open_source_image(photo), Format::jpeg,
                              {.quality = 85});
    const auto rows = scanned();
    const double gain = rows.at("storm-web.jpg").quality_score - rows.at("storm.jpg").quality_score;
    ASSERT_GT(gain, 0);
    ASSERT_LT(gain, analysis::SCORE_NOISE);
    ASSERT_LT(rows.at("storm-web.jpg").size_bytes, rows.at("storm.jpg").size_bytes);
    expect_kept(rows, "storm.jpg");
}

TEST_F(KeeperCorpus, TheSharpFrameOfABurstIsKeptAndEveryFrameThatMissedIsSoft) {
    // Five frames of one moment, 0.2 s apart, from one camera: sharp at
    // 100 %, defocused by 1.5 to 3 pixels, smeared; each miss a little more
    // contrasty, so it scores higher than the sharp frame.
    const test_support::FocusBurst burst = test_support::write_focus_burst(folder_);
    std::vector<std::string> frames = {burst.sharp};
    frames.insert(frames.end(), burst.soft.begin(), burst.soft.end());
    for (std::size_t i = 0; i < frames.size(); ++i)
        test_support::write_exif(folder_ / frames[i],
                                 {{"Exif.Image.Make", "Maker"},
                                  {"Exif.Image.Model", "M5"},
                                  {"Exif.Photo.DateTimeOriginal", "2026:06:12 10:00:00"},
                                  {"Exif.Photo.SubSecTimeOriginal", std::to_string(i * 2)}});

    const auto rows = scanned();
    const Photo& sharp = rows.at(burst.sharp);
    ASSERT_TRUE(sharp.focus);
    EXPECT_EQ(sharp.focus->soft, false);
    for (const std::string& name : burst.soft) {
        const Photo& frame = rows.at(name);
        EXPECT_EQ(frame.similar_group, sharp.similar_group) << name;
        ASSERT_TRUE(frame.focus) << name;
        EXPECT_EQ(frame.focus->soft, true)
            << name << ": " << frame.focus->detail << " of " << sharp.focus->detail;
    }
    EXPECT_TRUE(std::any_of(burst.soft.begin(), burst.soft.end(), [&](const std::string& name) {
        return rows.at(name).quality_score > sharp.quality_score;
    })) << "a miss outscores the sharp frame";
    expect_kept(rows, burst.sharp);
}
