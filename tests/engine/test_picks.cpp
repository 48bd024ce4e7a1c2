/*
 * Checks which photo is picked from each set of duplicates, and in what order the picks come back.
 * Tests insert rows and compare the names from picks::deduped_rows with a written list, so both
 * the choice and the order count. Passing true also returns photos that share no group; false
 * leaves them out. Hand decisions and faces are written after the rows and before asking for
 * picks, since both refer to photos already in the catalogue.
 */
#include <gtest/gtest.h>

#include <map>

#include "catalogue/db.h"
#include "catalogue/faces.h"
#include "catalogue/hand_decisions.h"
#include "catalogue/photos.h"
#include "catalogue_rows.h"
#include "library/picks.h"
#include "temp_data_dir.h"

using namespace velmora;

namespace {

// Tests fill this by position, so the order of the fields matters: the last of seven values is the
// similar group. An empty group means the row belongs to none of that kind.
struct Row {
    const char* name;
    double quality;
    int stars = 3;
    std::int64_t size = 1000;
    const char* exact = "";
    const char* name_group = "";
    const char* similar = "";
};

class Picks : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_catalogue();
        db::init_db();
    }

    static void insert(std::initializer_list<Row> rows) {
        std::vector<test_support::ImageRow> images;
        // Width, height and blur are the same in every row, so they cannot decide a pick. The path
        // is /photos/ plus the name, which the face test relies on to reach its rows.
        for (const Row& r : rows)
            images.push_back({.path = std::string("/photos/") + r.name,
                              .name = r.name,
                              .size_bytes = r.size,
                              .width = 6000,
                              .height = 4000,
                              .blur_score = 500,
                              .quality_score = r.quality,
                              .star_rating = r.stars,
                              .exact_group = r.exact,
                              .name_group = r.name_group,
                              .similar_group = r.similar});
        test_support::insert_rows(images);
    }

    static std::vector<std::string> names(const std::vector<Photo>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.name);
        return out;
    }

    // Every row in the order keepers are ranked in.
    static std::vector<Photo> keeper_order() {
        db::Scope scope;
        return catalogue::select_photos(scope.conn(), "ORDER BY " + schema::KEEPER_ORDER);
    }
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(Picks, EmptyCatalogue) {
    EXPECT_TRUE(picks::deduped_rows(true).empty());
    EXPECT_TRUE(picks::deduped_rows(false).empty());
}

TEST_F(Picks, WithoutGroupsEveryRowIsItsOwnKeeper) {
    insert({{"b.jpg", 80, 2}, {"C.jpg", 90, 1}, {"a.jpg", 80, 2}, {"d.jpg", 80, 4}});
    // This order looks at quality, then at the name without regard to case, and not at stars:
    // d.jpg has four stars yet follows a.jpg and b.jpg. The keeper score does count stars and
    // moves it ahead of them.
    EXPECT_EQ(names(keeper_order()), (Names{"C.jpg", "a.jpg", "b.jpg", "d.jpg"}));
    // By keeper score; a.jpg and b.jpg tie and stay in read order.
    EXPECT_EQ(names(picks::deduped_rows(true)), (Names{"C.jpg", "d.jpg", "a.jpg", "b.jpg"}));
    EXPECT_TRUE(picks::deduped_rows(false).empty());
    EXPECT_EQ(picks::duplicate_component_count(), 0u);
}

TEST_F(Picks, KeeperTiesGoToStarsThenSizeThenNocaseOrder) {
    insert({
        {"few-stars.jpg", 80.5, 2, 3'000'000, "E0001"},
        {"more-stars.jpg", 80.5, 3, 1'000, "E0001"},
        {"small.jpg", 70, 3, 1'000, "", "N0001"},
        {"large.jpg", 70, 3, 2'000, "", "N0001"},
        {"b-tie.jpg", 60, 3, 1'000, "", "", "S0001"},
        {"A-tie.jpg", 60, 3, 1'000, "", "", "S0001"},
        // Under binary order "B" would come before "a".
        {"B-tie.jpg", 50, 3, 1'000, "", "", "S0002"},
        {"a-tie.jpg", 50, 3, 1'000, "", "", "S0002"},
    });
    // Stars outrank size: more-stars.jpg wins with 1,000 bytes against 3,000,000. At equal stars
    // large.jpg wins on size, and the S groups fall to the name. The picks come in falling
    // quality: 80.5, 70, 60, 50.
    EXPECT_EQ(names(picks::deduped_rows(false)),
              (Names{"more-stars.jpg", "large.jpg", "A-tie.jpg", "a-tie.jpg"}));
}

TEST_F(Picks, RowsEqualInQualityAndNocaseNameKeepInsertionOrder) {
    insert({
        {"Same.jpg", 60, 3, 1000, "", "", "S0001"},
        {"same.jpg", 60, 3, 1000, "", "", "S0001"},
        // Under binary order the upper-case twin would come first.
        {"twin.jpg", 60, 3, 1000, "", "", "S0002"},
        {"TWIN.jpg", 60, 3, 1000, "", "", "S0002"},
    });
    EXPECT_EQ(names(keeper_order()), (Names{"Same.jpg", "same.jpg", "twin.jpg", "TWIN.jpg"}));
    EXPECT_EQ(names(picks::deduped_rows(false)), (Names{"Same.jpg", "twin.jpg"}));
}

TEST_F(Picks, KeepersAreWholeRows) {
    insert({{"a.jpg", 70, 3, 1000, "E0001"}, {"b.jpg", 90, 4, 2000, "E0001"}});
    const auto keepers = picks::deduped_rows(true);
    ASSERT_EQ(keepers.size(), 1u);
    const Photo best = keeper_order().at(0);
    // Walks the whole column list, so a keeper that lacks a value fails under that column's name.
    for (const schema::Column& column : schema::IMAGE_COLUMNS)
        EXPECT_EQ(schema::value_of(keepers[0], column), schema::value_of(best, column)) << column.name;
}

TEST_F(Picks, ComponentsJoinAcrossKinds) {
    // a and b share E0001, b and c N0001, c and d S0002, so a and d end up together without a
    // group in common. In that set c.jpg wins on quality 99 although d.jpg has five stars.
    insert({
        {"a.jpg", 90, 3, 1000, "E0001"},
        {"b.jpg", 95, 3, 1000, "E0001", "N0001"},
        {"c.jpg", 99, 2, 1000, "", "N0001", "S0002"},
        {"d.jpg", 50, 5, 1000, "", "", "S0002"},
        {"e.jpg", 80, 3, 1000, "", "", "S0001"},
        {"f.jpg", 85, 3, 1000, "", "N0002", "S0001"},
        {"g.jpg", 40, 3, 1000},
        {"h.jpg", 30, 3, 1000, "", "N0002"},
    });
    // Components {a, b, c, d} and {e, f, h}, plus g alone.
    EXPECT_EQ(names(picks::deduped_rows(false)), (Names{"c.jpg", "f.jpg"}));
    EXPECT_EQ(names(picks::deduped_rows(true)), (Names{"c.jpg", "f.jpg", "g.jpg"}));
    EXPECT_EQ(picks::duplicate_component_count(), 2u);
}

TEST_F(Picks, ThePickFollowsTheUserThenANameWithoutCopyMarkers) {
    insert({
        // "Keep this one" on the weaker shot of a pair.
        {"IMG_1201.JPG", 70, 2, 1000, "", "", "S1"},
        {"IMG_1202.JPG", 80, 5, 1000, "", "", "S1"},
        // The best one thrown out by hand: the next one is the pick.
        {"best.jpg", 90, 5, 1000, "", "", "S2"},
        {"second.jpg", 60, 3, 1000, "", "", "S2"},
        // Every one thrown out: the best of them.
        {"x.jpg", 50, 3, 1000, "", "", "S3"},
        {"y.jpg", 40, 3, 1000, "", "", "S3"},
        // A byte copy ties with its original and comes first in read order.
        {"IMG_0005 (1).JPG", 75, 2, 5000, "E1", "", "S4"},
        {"IMG_0005.JPG", 75, 2, 5000, "E1", "", "S4"},
    });
    // Decisions are keyed by id, which insert does not return, so the ids are read back by name. A
    // name missing from the map would silently become id 0, so the spelling must match the rows
    // above.
    std::map<std::string, std::int64_t> id;
    for (const Photo& p : keeper_order()) id[p.name] = p.id;
    hand_decisions::apply({{id["IMG_1201.JPG"], Status::Selected, std::nullopt},
                           {id["IMG_1202.JPG"], Status::Waste, std::nullopt},
                           {id["best.jpg"], Status::Waste, std::nullopt},
                           {id["x.jpg"], Status::Waste, std::nullopt},
                           {id["y.jpg"], Status::Waste, std::nullopt}});
    // The space in IMG_0005 (1).JPG sorts before the dot in IMG_0005.JPG, so name order alone
    // would pick the copy. The list follows the picks' qualities, 75, 70, 60 and 50, not the group
    // numbers.
    EXPECT_EQ(names(picks::deduped_rows(false)),
              (Names{"IMG_0005.JPG", "IMG_1201.JPG", "second.jpg", "x.jpg"}));
    EXPECT_EQ(picks::duplicate_component_count(), 4u);
}

TEST_F(Picks, OpenEyesComeAfterTheUsersWordAndBeforeTheMeasures) {
    insert({
        // Eyes closed on the better shot: the open-eyed one is the pick.
        {"blink.jpg", 90, 5, 1000, "", "", "S1"},
        {"open.jpg", 70, 3, 1000, "", "", "S1"},
        // Kept by hand with its eyes closed: the user's word wins.
        {"kept_blink.jpg", 60, 3, 1000, "", "", "S2"},
        {"open2.jpg", 80, 3, 1000, "", "", "S2"},
        // Eyes that could not be judged are not closed.
        {"unjudged.jpg", 85, 3, 1000, "", "", "S3"},
        {"open3.jpg", 75, 3, 1000, "", "", "S3"},
    });
    const Face face{.x = 0, .y = 0, .width = 90, .height = 90, .eyes_closed = true, .sharpness = 300};
    Face open_face = face, unjudged = face;
    open_face.eyes_closed = false;
    unjudged.eyes_closed = std::nullopt;
    // One face with closed eyes is enough: blink.jpg also has an open-eyed face and still loses to
    // open.jpg. open3.jpg is given no faces at all.
    const std::map<std::string, std::vector<Face>> faces = {{"blink.jpg", {open_face, face}},
                                                            {"open.jpg", {open_face}},
                                                            {"kept_blink.jpg", {face}},
                                                            {"open2.jpg", {open_face}},
                                                            {"unjudged.jpg", {unjudged}}};
    std::map<std::string, std::int64_t> id;
    {
        db::Scope scope;
        std::vector<analysis::ImageRecord> records;
        for (const auto& [name, found] : faces) {
            analysis::ImageRecord& record = records.emplace_back();
            // The record carries just a path and faces, so the path is what ties them to the
            // inserted photo.
            record.path = "/photos/" + name;
            record.faces = found;
        }
        catalogue::write_faces(scope.conn(), records);
    }
    for (const Photo& p : keeper_order()) id[p.name] = p.id;
    hand_decisions::apply({{id["kept_blink.jpg"], Status::Selected, std::nullopt}});
    // The decision lifts kept_blink.jpg over open2.jpg, which has open eyes and quality 80;
    // unjudged.jpg beats open3.jpg on quality, 85 to 75.
    EXPECT_EQ(names(picks::deduped_rows(false)), (Names{"unjudged.jpg", "open.jpg", "kept_blink.jpg"}));
}
