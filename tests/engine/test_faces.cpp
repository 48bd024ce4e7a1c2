// Faces: found where there are faces and nowhere else, eyes painted shut
// told from open ones, a blurred face measured softer, boxes in the upright
// photo's pixels, and a missing landmark model that skips faces alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "analysis/errors.h"
#include "analysis/faces.h"
#include "analysis/record.h"
#include "checkout.h"
#include "domain/face_marks.h"
#include "face_fixtures.h"
#include "image_fixtures.h"
#include "temp_data_dir.h"

using namespace velmora;
using analysis::Image;
using test_support::Format;

namespace {

namespace fs = std::filesystem;

class Faces : public ::testing::Test {
protected:
    static void SetUpTestSuite() { finder_ = new analysis::FaceFinder(); }
    static void TearDownTestSuite() { delete finder_; }

    void SetUp() override { dir_ = test_support::make_temp_dir("velmora-faces"); }
    void TearDown() override { fs::remove_all(dir_); }

    // The record of `picture` saved as a JPEG; its faces looked for.
    analysis::ImageRecord analysed(const Image& picture, test_support::WriteOptions options = {}) {
        const fs::path file = dir_ / "photo.jpg";
        test_support::write_image(file, picture, Format::jpeg, options);
        analysis::ImageRecord record = analysis::process_image(file, nullptr, finder_);
        EXPECT_TRUE(record.faces.has_value());
        if (!record.faces) record.faces.emplace();
        return record;
    }

    static analysis::FaceFinder* finder_;
    fs::path dir_;
};

analysis::FaceFinder* Faces::finder_ = nullptr;

TEST_F(Faces, OpenEyesPaintedShutEyesAndABlurredFace) {
    // The portrait three times enlarged (its landmarks then placed on a
    // closer look of their own) and at its own size.
    for (int scale : {3, 1}) {
        SCOPED_TRACE(scale);
        const Image open = test_support::portrait(scale);
        const analysis::ImageRecord sharp = analysed(open);
        ASSERT_EQ(sharp.faces->size(), 1u);
        const Face& face = sharp.faces->front();
        EXPECT_EQ(face.eyes_closed, false);
        EXPECT_FALSE(is_soft(face, sharp.blur_score)) << face.sharpness << " of " << sharp.blur_score;
        // The face sits where the portrait has it.
        EXPECT_NEAR(face.x + face.width / 2.0, 143.0 * scale, 12.0 * scale);
        EXPECT_NEAR(face.y + face.height / 2.0, 117.0 * scale, 12.0 * scale);

        const analysis::ImageRecord shut = analysed(test_support::eyes_painted_shut(open, face));
        ASSERT_EQ(shut.faces->size(), 1u);
        EXPECT_EQ(shut.faces->front().eyes_closed, true);

        const analysis::ImageRecord blurred = analysed(test_support::face_blurred(open, face));
        ASSERT_EQ(blurred.faces->size(), 1u);
        const Face& soft = blurred.faces->front();
        EXPECT_LT(soft.sharpness, 0.25 * face.sharpness) << "sharp " << face.sharpness;
        EXPECT_TRUE(is_soft(soft, blurred.blur_score)) << soft.sharpness << " of " << blurred.blur_score;
        EXPECT_EQ(soft.eyes_closed, false);
    }
}

TEST_F(Faces, BoxesAreInTheUprightPhotosPixels) {
    const Image upright = test_support::portrait(2);
    const std::vector<Face> expected = *analysed(upright).faces;
    ASSERT_EQ(expected.size(), 1u);
    // Stored turned a quarter to the left, with the tag that turns it back.
    const std::vector<Face> turned = *analysed(test_support::rotated_left(upright), {.orientation = 6}).faces;
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_NEAR(turned[0].x, expected[0].x, 3);
    EXPECT_NEAR(turned[0].y, expected[0].y, 3);
    EXPECT_NEAR(turned[0].width, expected[0].width, 3);
    EXPECT_EQ(turned[0].eyes_closed, false);
}

TEST_F(Faces, NoFacesWhereThereAreNone) {
    // Two of the demo photos are the portrait whole; the others have no face.
    const fs::path demo = test_support::source_dir() / "sample_data" / "Tamsel-APP-202606";
    int without = 0;
    for (const auto& entry : fs::recursive_directory_iterator(demo)) {
        if (entry.path().extension() != ".jpg") continue;
        const std::string name = entry.path().filename().string();
        analysis::ImageRecord record;
        try {
            record = analysis::process_image(entry.path(), nullptr, finder_);
        } catch (const analysis::UnidentifiedImageError&) {
            continue;  // the set's deliberately broken file
        }
        ASSERT_TRUE(record.faces.has_value());
        if (name == "DSC01001.jpg" || name == "封面.jpg") {
            ASSERT_EQ(record.faces->size(), 1u) << name;
            EXPECT_EQ(record.faces->front().eyes_closed, false);
        } else {
            EXPECT_TRUE(record.faces->empty()) << name << ": " << record.faces->size();
            ++without;
        }
    }
    EXPECT_GT(without, 20);
    EXPECT_TRUE(analysed(test_support::pattern_image(900, 600)).faces->empty());
}

TEST_F(Faces, AMissingOrDamagedModelSkipsFacesWithAReason) {
    const fs::path file = dir_ / "photo.jpg";
    test_support::write_image(file, test_support::portrait(1), Format::jpeg);
    const fs::path damaged = dir_ / "damaged.dat";
    test_support::write_bytes(damaged, "not a landmark model");
    // Missing: known before any photo; damaged: when the first face needs it.
    for (const auto& [model, reason] :
         {std::pair{dir_ / "no-model.dat", "not found"}, std::pair{damaged, "cannot be read"}}) {
        SCOPED_TRACE(model.filename());
        const analysis::FaceFinder finder(model);
        const analysis::ImageRecord record = analysis::process_image(file, nullptr, &finder);
        EXPECT_FALSE(record.faces.has_value());
        EXPECT_GT(record.quality_score, 0);
        EXPECT_NE(finder.unavailable().find(reason), std::string::npos) << finder.unavailable();
        EXPECT_NE(finder.unavailable().find(model.filename().string()), std::string::npos);
    }
}

}  // namespace
