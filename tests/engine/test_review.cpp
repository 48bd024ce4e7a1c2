/*
 * Checks the naming, tagging and rating rules of the review code with tables of literal inputs and
 * expected results. Metrics and scores are written by hand, so no image is decoded and each bound
 * can be hit exactly. Most verdict rows come in pairs, one on a bound and one just past it, to fix
 * which side the bound belongs to. Expected tags are compared as one joined string, so the verdict
 * checks also lean on the tag order that has its own test.
 */
#include <gtest/gtest.h>

#include "analysis/review.h"

using namespace velmora::analysis;

namespace {

// A sharp, well exposed, colourful image; each case changes what it tests.
struct VerdictCase {
    // Shown when a check fails. The rows use designated initializers, which must follow the order
    // of these members, so moving a member breaks the table.
    const char* what;
    ImageMetrics metrics{.brightness = 128, .contrast = 50, .saturation = 80, .blur_score = 500};
    // Falls between the star bounds 78 and 108, so a row that leaves it alone expects three stars.
    double score = 100;
    // Holds no empty-scene word, so the verdict rests on metrics and score unless a row gives
    // another name.
    const char* name = "photo.jpg";
    // Status, tags and stars have no default: each row has to state its whole verdict, since a
    // text left out would be null.
    const char* status;
    const char* tags;
    int stars;
};

// Replaces all four default metrics at once, so a row that tests one of them must repeat harmless
// values for the other three.
ImageMetrics with(double brightness, double contrast, double saturation, double blur) {
    return {.brightness = brightness, .contrast = contrast, .saturation = saturation, .blur_score = blur};
}

}  // namespace

// The rows also fix how the rules combine. Severe blur is waste whatever the score, and stars are
// capped by status: 200 gives 2 for waste, 120 gives 3 for weak, and 150 gives 4 for an empty
// scene, though 138 is enough for 5 when selected. An empty-scene name outranks even severe blur,
// but the fault tags stay beside its own.
TEST(BaseReview, ThresholdsAtTheirBounds) {
    // clang-format off
    const VerdictCase cases[] = {
        {.what = "blur 70 is only blurred", .metrics = with(128, 50, 80, 70),
         .status = "weak", .tags = "模糊", .stars = 3},
        {.what = "blur 69.99", .metrics = with(128, 50, 80, 69.99),
         .status = "waste", .tags = "严重模糊", .stars = 2},
        {.what = "blur 150 is sharp", .metrics = with(128, 50, 80, 150),
         .status = "selected", .tags = "推荐", .stars = 3},
        {.what = "blur 149.99", .metrics = with(128, 50, 80, 149.99),
         .status = "weak", .tags = "模糊", .stars = 3},
        {.what = "brightness 235", .metrics = with(235, 30, 80, 500),
         .status = "selected", .tags = "推荐", .stars = 3},
        {.what = "brightness 235.01", .metrics = with(235.01, 30, 80, 500),
         .status = "weak", .tags = "过曝", .stars = 3},
        {.what = "bright and flat", .metrics = with(230, 21.99, 80, 500),
         .status = "weak", .tags = "过曝", .stars = 3},
        {.what = "bright, contrast 22", .metrics = with(230, 22, 80, 500),
         .status = "selected", .tags = "推荐", .stars = 3},
        {.what = "brightness 222 flat", .metrics = with(222, 21.99, 80, 500),
         .status = "selected", .tags = "推荐", .stars = 3},
        {.what = "brightness 38", .metrics = with(38, 50, 80, 500),
         .status = "selected", .tags = "推荐", .stars = 3},
        {.what = "brightness 37.99", .metrics = with(37.99, 50, 80, 500),
         .status = "weak", .tags = "欠曝", .stars = 3},
        {.what = "contrast 12", .metrics = with(128, 12, 80, 500),
         .status = "selected", .tags = "推荐", .stars = 3},
        {.what = "contrast 11.99", .metrics = with(128, 11.99, 80, 500),
         .status = "weak", .tags = "低反差", .stars = 3},
        {.what = "saturation 18", .metrics = with(128, 50, 18, 500),
         .status = "selected", .tags = "推荐", .stars = 3},
        {.what = "low saturation alone is not weak", .metrics = with(128, 50, 17.99, 500),
         .status = "selected", .tags = "低饱和,推荐", .stars = 3},
        {.what = "exposed, score 72", .metrics = with(20, 50, 80, 500), .score = 72,
         .status = "weak", .tags = "欠曝", .stars = 2},
        {.what = "exposed, score 71.99", .metrics = with(20, 50, 80, 500), .score = 71.99,
         .status = "waste", .tags = "欠曝", .stars = 2},
        {.what = "severely blurred at 200", .metrics = with(128, 50, 80, 10), .score = 200,
         .status = "waste", .tags = "严重模糊", .stars = 2},
        {.what = "weak at 120", .metrics = with(128, 50, 80, 100), .score = 120,
         .status = "weak", .tags = "模糊", .stars = 3},
        {.what = "venue word", .score = 150, .name = "Venue_Scene_01.jpg",
         .status = "empty", .tags = "空镜", .stars = 4},
        {.what = "Details in any case", .name = "Product DETAILS.JPG",
         .status = "empty", .tags = "空镜", .stars = 3},
        {.what = "blurred empty scene", .metrics = with(250, 5, 5, 1), .score = 10,
         .name = "场布-1.jpg", .status = "empty", .tags = "严重模糊,过曝,低反差,低饱和,空镜",
         .stars = 1},
        {.what = "138", .score = 138, .status = "selected", .tags = "推荐", .stars = 5},
        {.what = "137.99", .score = 137.99, .status = "selected", .tags = "推荐", .stars = 4},
        {.what = "108", .score = 108, .status = "selected", .tags = "推荐", .stars = 4},
        {.what = "107.99", .score = 107.99, .status = "selected", .tags = "推荐", .stars = 3},
        {.what = "78", .score = 78, .status = "selected", .tags = "推荐", .stars = 3},
        {.what = "77.99", .score = 77.99, .status = "selected", .tags = "推荐", .stars = 2},
        {.what = "48", .score = 48, .status = "selected", .tags = "推荐", .stars = 2},
        {.what = "47.99", .score = 47.99, .status = "selected", .tags = "推荐", .stars = 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        const Review r = base_review(c.name, c.metrics, c.score);
        EXPECT_EQ(status_key(r.review_status), c.status) << c.what;
        // Comparing the joined text catches a surplus or missing tag as well as a wrong one.
        EXPECT_EQ(sorted_tags(r.tags), c.tags) << c.what;
        EXPECT_EQ(r.star_rating, c.stars) << c.what;
    }
}

TEST(SortedTags, FollowsTagOrder) {
    EXPECT_EQ(sorted_tags({}), "");
    EXPECT_EQ(sorted_tags({"推荐"}), "推荐");
    EXPECT_EQ(sorted_tags({"推荐", "低饱和"}), "低饱和,推荐");
    // The expected order is neither the order given nor that of the characters' code points, which
    // would put 模糊 first, so a plain sort fails here.
    EXPECT_EQ(sorted_tags({"重复", "模糊", "组内最佳"}), "组内最佳,重复,模糊");
}

// Several names satisfy more than one rule, which fixes the precedence: "logo.png" is a label
// before it is a PNG asset, and "商品详情(2).png" is a detail picture before its "(2)" makes it a
// copy. A number with a leading zero is no copy number, so "p_012.png" falls through to its
// extension while "p_12.png" does not.
TEST(ClassifyName, FirstRuleThatHolds) {
    struct Case {
        const char* name;
        // Passed separately, with its dot and in the same case as in the name, so the upper-case
        // rows check that case is ignored here too.
        const char* ext;
        const char* category;
    };
    const Case cases[] = {
        {"logo.png", ".png", "with_label"},
        {"Brand LOGO.JPG", ".JPG", "with_label"},
        {"产品型号A1.jpg", ".jpg", "with_label"},
        {"商品详情(2).png", ".png", "detail"},
        {"春季大集合.jpg", ".jpg", "detail"},
        {"产品(2).jpg", ".jpg", "copy_named"},
        {"海报 拷贝.png", ".png", "copy_named"},
        {"海报副本.tif", ".tif", "copy_named"},
        {"IMG_0001.NEF", ".NEF", "raw_photo"},  // camera numbering is no copy number
        {"DSC_0042.NEF", ".NEF", "raw_photo"},
        {"IMG_0001.JPG", ".JPG", "photo"},
        {"IMG_1234.JPG", ".JPG", "photo"},
        {"photo_2.jpg", ".jpg", "copy_named"},
        {"p_12.png", ".png", "copy_named"},
        {"p_999.png", ".png", "copy_named"},
        {"p_012.png", ".png", "png_asset"},
        {"a_\u0660\u0661.jpg", ".jpg", "photo"},       // Arabic-Indic zero leads
        {"a_\uFF11\uFF12.jpg", ".jpg", "copy_named"},  // full-width digits
        {"a(\u0661).jpg", ".jpg", "copy_named"},       // Arabic-Indic digit
        {"a\uFF081\uFF09.jpg", ".jpg", "photo"},       // full-width parentheses
        {"a().jpg", ".jpg", "photo"},
        {"a_1b.jpg", ".jpg", "photo"},
        {"v_.jpg", ".jpg", "photo"},
        {"DSC0042.NEF", ".NEF", "raw_photo"},
        {"scan.TIFF", ".TIFF", "tiff_photo"},
        {"scan.tif", ".tif", "tiff_photo"},
        {"old.BMP", ".BMP", "legacy_format"},
        {"icon.png", ".png", "png_asset"},
        {"a.jpeg", ".jpeg", "photo"},
        {"b.webp", ".webp", "photo"},
        {"c.heic", ".heic", "photo"},
    };
    for (const auto& c : cases) EXPECT_EQ(classify_name(c.name, c.ext), c.category) << c.name;
}
