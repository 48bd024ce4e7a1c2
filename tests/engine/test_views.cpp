/*
 * Checks what the catalogue's views list, count and search, and in what order, against small
 * catalogues built for each test. The fixture empties the catalogue and lays out a new one, a test
 * writes photos and, where needed, their facts, faces, focus or hand marks, and the results are
 * read back through views::query_rows, load_counts and, once, the command line. Rows go in before
 * the hand marks, because a mark needs the id the catalogue gave the photo. Listings are mostly
 * compared as ordered lists of names, so a wrong order fails as surely as a wrong photo.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/db.h"
#include "catalogue/faces.h"
#include "catalogue/facts.h"
#include "catalogue/focus.h"
#include "catalogue/hand_decisions.h"
#include "catalogue/source_folders.h"
#include "catalogue_rows.h"
#include "cli_run.h"
#include "library/views.h"
#include "temp_data_dir.h"

using namespace velmora;

namespace {

// A photo as a test states it. Tests fill it by position, so the order of the members matters, and
// an empty exact_group means that the photo belongs to no duplicate group.
struct Row {
    std::string name;
    std::string status = "selected";
    double quality = 50;
    std::string exact_group = "";
};

// The tests of this fixture share one catalogue location, so each starts by clearing what the last
// one left.
class Views : public ::testing::Test {
protected:
    // The reset has to come first: init_db then lays out a new catalogue instead of opening the
    // previous test's rows.
    void SetUp() override {
        test_support::reset_catalogue();
        db::init_db();
    }

    // A status that is no verdict's key is written as it stands.
    static void insert(const std::vector<Row>& rows) {
        // The two lists run in parallel: the status at an index belongs to the image at the same
        // index, so both must grow together.
        std::vector<test_support::ImageRow> images;
        std::vector<std::string> statuses;
        for (const auto& r : rows) {
            // The running number gives each photo a folder of its own, such as "/photos/0/a.jpg",
            // so photos may share a name although the catalogue's paths are unique.
            images.push_back({.path = "/photos/" + std::to_string(next_path_++) + "/" + r.name,
                              .name = r.name,
                              .quality_score = r.quality,
                              .exact_group = r.exact_group});
            statuses.push_back(r.status);
        }
        test_support::insert_rows_with_status_texts(images, statuses);
    }

    // Keeps the order of query_rows, so comparing with a list checks the order as well as the
    // choice of photos.
    static std::vector<std::string> names(const std::string& view, const std::string& search = "") {
        std::vector<std::string> out;
        for (const auto& row : views::query_rows(view, search)) out.push_back(row.name);
        return out;
    }

private:
    // Static because insert is, and not reset between tests. Nothing may depend on its value, only
    // on its being different for each photo.
    static inline int next_path_ = 0;
};

using Names = std::vector<std::string>;

}  // namespace

TEST(ViewTables, KeysAndWords) {
    for (Status status : STATUSES) EXPECT_EQ(status_from_key(status_key(status)), status);
    // "recommend" is the key of a view and not of a verdict, and keys are matched with their case,
    // so neither text gives a status.
    EXPECT_EQ(status_from_key("recommend"), std::nullopt);
    EXPECT_EQ(status_from_key("Selected"), std::nullopt);
    EXPECT_EQ(status_word(Status::Empty), "空镜");
    // An assertion that stops the test, since the next line dereferences the pointer and an
    // unknown key yields null.
    ASSERT_NE(views::view_of("duplicate"), nullptr);
    EXPECT_EQ(views::view_of("duplicate")->word, "重复去重");
    EXPECT_EQ(views::view_of("other"), nullptr);
    // Two view keys can stand for one verdict: "recommend" leads to Selected just as "selected"
    // does. "all" is tied to no verdict and gives nothing.
    EXPECT_EQ(views::status_of_view("recommend"), Status::Selected);
    EXPECT_EQ(views::status_of_view("waste"), Status::Waste);
    EXPECT_EQ(views::status_of_view("all"), std::nullopt);
    // A verdict's view shows the verdict's word.
    for (Status status : STATUSES) EXPECT_EQ(views::view_of(status_key(status))->word, status_word(status));
    // Every word has its English: a verdict for one photo, a view for many.
    for (const views::View& view : views::VIEWS) EXPECT_FALSE(view.english.empty()) << view.key;
    EXPECT_EQ(views::view_of("waste")->word_in(Language::english), "Rejects");
    EXPECT_EQ(views::view_of("waste")->word_in(Language::chinese), "废片");
    EXPECT_EQ(status_word(Status::Waste, Language::english), "Reject");
}

TEST_F(Views, EmptyCatalogueCountsZero) {
    const auto counts = views::load_counts();
    for (auto v : counts.values) EXPECT_EQ(v, 0);
    EXPECT_TRUE(views::query_rows("all", "").empty());
    EXPECT_TRUE(views::query_rows("duplicate", "").empty());
}

TEST_F(Views, CountsPerViewAndUnknownStatus) {
    insert({{"a.jpg", "selected", 10, "E0001"},
            {"b.jpg", "selected", 20, "E0001"},
            {"c.jpg", "weak"},
            {"d.jpg", "waste", 50, "E0002"},
            {"e.jpg", "waste", 50, "E0002"},
            {"f.jpg", "Selected"},
            {"g.jpg", "other"}});
    // Of the seven photos two are selected, one is weak and two are waste. "Selected" and "other"
    // match no verdict, so those two photos count in "all" alone among these. The duplicates come
    // to 2 and not 4, because each group counts once, through its pick.
    const auto counts = views::load_counts();
    EXPECT_EQ(counts.values, (decltype(counts.values){7, 7, 2, 2, 1, 0, 2, 2}));
    EXPECT_EQ(counts.of("all"), 7);
    EXPECT_EQ(counts.of("duplicate"), 2);
    // An unknown key counts nothing, although listing an unknown key shows the same photos as
    // "all".
    EXPECT_EQ(counts.of("nonsense"), 0);
}

TEST_F(Views, OrderStatusRankQualityThenNameNocase) {
    // The qualities run against the ranks on purpose: weak c.jpg with 95 must still follow
    // selected z.jpg with 10. a.jpg and B.jpg tie at 70, so only the name decides, and a
    // comparison by case would put B.jpg first. The two unknown texts share the last rank, where
    // 100 goes before 99.
    insert({{"odd.jpg", "mystery", 99},
            {"b.jpg", "waste", 90},
            {"z.jpg", "selected", 10},
            {"B.jpg", "selected", 70},
            {"a.jpg", "selected", 70},
            {"c.jpg", "weak", 95},
            {"e.jpg", "empty", 1},
            {"SEL.jpg", "Selected", 100}});
    // Unknown texts (case differs too) rank after every known status.
    EXPECT_EQ(names("all"),
              (Names{"a.jpg", "B.jpg", "z.jpg", "c.jpg", "e.jpg", "b.jpg", "SEL.jpg", "odd.jpg"}));
    EXPECT_EQ(names("recommend"), (Names{"a.jpg", "B.jpg", "z.jpg"}));
    EXPECT_EQ(names("selected"), names("recommend"));
    EXPECT_EQ(names("weak"), Names{"c.jpg"});
    EXPECT_EQ(names("empty"), Names{"e.jpg"});
    EXPECT_EQ(names("waste"), Names{"b.jpg"});
    // An unknown key lists like "all".
    EXPECT_EQ(names("whatever"), names("all"));
}

TEST_F(Views, SearchFindsTheNameAsTypedInEveryView) {
    // In each of the two groups the photo with the higher quality is the pick: holiday_beach.jpg
    // with 80 and Émile.jpg with 60.
    insert({{"holiday_beach.jpg", "selected", 80, "E0001"},
            {"holiday-beach.jpg", "selected", 10, "E0001"},
            {"Émile.jpg", "weak", 60, "E0002"},
            {"émile copy.jpg", "weak", 50, "E0002"},
            {"mountain.jpg", "selected", 70},
            {"it's.jpg", "selected", 65}});

    // Every view finds the name as typed: letters of any script in either
    // case, and "_" or "%" as themselves.
    EXPECT_EQ(names("all", "HOLIDAY"), (Names{"holiday_beach.jpg", "holiday-beach.jpg"}));
    // The duplicate view shows one photo per group, so the hyphenated copy is missing here
    // although it matches the search.
    EXPECT_EQ(names("duplicate", "HOLIDAY"), Names{"holiday_beach.jpg"});
    // SQLite's own case folding covers ASCII letters only, so a plain LIKE or NOCASE would miss
    // the capital É.
    EXPECT_EQ(names("all", "émile"), (Names{"Émile.jpg", "émile copy.jpg"}));
    EXPECT_EQ(names("duplicate", "émile"), Names{"Émile.jpg"});
    EXPECT_EQ(names("all", "_"), Names{"holiday_beach.jpg"});
    EXPECT_EQ(names("duplicate", "_"), Names{"holiday_beach.jpg"});
    // Taken as a LIKE pattern, this text would match "holiday_beach.jpg"; taken as typed, it
    // matches nothing.
    EXPECT_TRUE(names("all", "day%bea").empty());
    EXPECT_TRUE(names("duplicate", "day%bea").empty());

    // Blank searches (ideographic space included) are no search; quotes are data.
    EXPECT_EQ(names("all", " \u3000 "), names("all"));
    // The blanks around the word are dropped before the search, the ideographic space as well as
    // the ordinary one.
    EXPECT_EQ(names("all", "\u3000mountain "), Names{"mountain.jpg"});
    EXPECT_EQ(names("all", "it's"), Names{"it's.jpg"});
    EXPECT_EQ(names("weak", "ÉMILE"), (Names{"Émile.jpg", "émile copy.jpg"}));
}

TEST_F(Views, SearchFindsTheFoldersBelowTheScannedFolderToo) {
    // Two cards' IMG_0004.JPG, one duplicate group: 101CANON's is its pick.
    test_support::insert_rows(
        {{.path = "/shoot/100CANON/IMG_0004.JPG", .quality_score = 40, .exact_group = "E1"},
         {.path = "/shoot/101CANON/IMG_0004.JPG", .quality_score = 60, .exact_group = "E1"},
         {.path = "/shoot/IMG_0005.JPG", .quality_score = 50}});
    {
        // Without the scanned folder on record there is nothing to tell which part of a path lies
        // below it, and both the search and Photo::folder depend on that.
        db::Scope scope;
        sources::record_scan_source(scope.conn(), "/shoot", true);
    }
    const auto paths = [](const std::string& view, const std::string& search) {
        Names out;
        for (const Photo& photo : views::query_rows(view, search)) out.push_back(photo.path);
        return out;
    };
    EXPECT_EQ(paths("all", "101canon"), Names{"/shoot/101CANON/IMG_0004.JPG"});
    EXPECT_EQ(paths("all", "img_0004"),
              (Names{"/shoot/101CANON/IMG_0004.JPG", "/shoot/100CANON/IMG_0004.JPG"}));
    // The search runs over folder and name joined by a slash, so one text can span both.
    // "CANON/IMG_0004" fits the two card folders alike.
    EXPECT_EQ(paths("all", "CANON/IMG_0004"), paths("all", "img_0004"));
    EXPECT_EQ(paths("duplicate", "101canon"), Names{"/shoot/101CANON/IMG_0004.JPG"});
    // The group does have a photo in 100CANON, but it isn't the pick. The search narrows the list
    // of picks and doesn't choose another one.
    EXPECT_TRUE(paths("duplicate", "100canon").empty());
    // The scanned folder itself is in every path, so it finds nothing.
    EXPECT_TRUE(paths("all", "shoot").empty());
    EXPECT_TRUE(paths("duplicate", "shoot").empty());

    Names folders;
    for (const Photo& photo : views::query_rows("all", "")) folders.push_back(photo.folder);
    // The photos come by quality, 60, 50 and 40. IMG_0005.JPG lies directly in the scanned folder,
    // so its folder is empty.
    EXPECT_EQ(folders, (Names{"101CANON", "", "100CANON"}));
}

TEST_F(Views, UnreviewedListsWhatNoHandHasMarkedAndRowsTellWhichMarksAHandSet) {
    insert({{"verdict.jpg", "selected", 90},
            {"stars.jpg", "selected", 80},
            {"label.jpg", "selected", 70},
            {"untouched.jpg", "selected", 60}});
    // The falling qualities fix the order, so ids[0] is verdict.jpg and ids[3] is untouched.jpg.
    // The marks below are given by these positions.
    const auto ids = views::query_ids("all", "");
    // Each change names a photo and then its verdict, stars and label. A nullopt leaves that mark
    // alone, so three photos get one hand mark each, of three different kinds.
    hand_decisions::apply({{ids[0], Status::Weak, std::nullopt},
                           {ids[1], std::nullopt, 4},
                           {ids[2], std::nullopt, std::nullopt, Label::Red}});

    EXPECT_EQ(names("unreviewed"), Names{"untouched.jpg"});
    EXPECT_EQ(views::load_counts().of("unreviewed"), 1);
    EXPECT_EQ(views::reviewed_count(ids), 3);
    // Only the ids passed in are counted: of these two, label.jpg has a hand mark and
    // untouched.jpg has none.
    EXPECT_EQ(views::reviewed_count({ids[2], ids[3]}), 1);
    EXPECT_EQ(views::reviewed_count({}), 0);
    // Keyed by name so that the check doesn't depend on the order of the listing. A mark the hand
    // didn't set must stay empty, even where the photo has a value from the scan.
    std::map<std::string, Marks> by_hand;
    for (const Photo& photo : views::query_rows("all", "")) by_hand[photo.name] = photo.by_hand;
    EXPECT_EQ(by_hand, (std::map<std::string, Marks>{{"verdict.jpg", {Status::Weak, std::nullopt}},
                                                     {"stars.jpg", {std::nullopt, 4}},
                                                     {"label.jpg", {std::nullopt, std::nullopt, Label::Red}},
                                                     {"untouched.jpg", {}}}));

    // The label filter, in any view; none keeps the photos without one.
    struct Case {
        std::string view;
        std::optional<Label> label;
        Names expected;
    };
    // Red in the unreviewed view finds nothing, because the red label is itself a hand mark and
    // takes its photo out of that view.
    for (const Case& c : {Case{"all", Label::Red, {"label.jpg"}}, Case{"all", Label::Blue, {}},
                          Case{"all", Label::None, {"stars.jpg", "untouched.jpg", "verdict.jpg"}},
                          Case{"selected", Label::Red, {"label.jpg"}}, Case{"unreviewed", Label::Red, {}}}) {
        Names listed;
        for (const Photo& photo : views::query_rows(c.view, "", {.label = c.label}))
            listed.push_back(photo.name);
        // Sorted because only the choice of photos matters here; the expected names are written in
        // alphabetical order.
        std::ranges::sort(listed);
        EXPECT_EQ(listed, c.expected) << c.view << " " << (c.label ? label_key(*c.label) : "any");
    }

    // Taking the only hand mark off leaves the photo unreviewed again.
    hand_decisions::apply({{ids[2], std::nullopt, std::nullopt, Label::None}});
    // Label::None is a value to set, unlike nullopt, which would have left the red label in place.
    // With it gone, label.jpg is back in the view and ahead of untouched.jpg by its quality, 70
    // against 60.
    EXPECT_EQ(names("unreviewed"), (Names{"label.jpg", "untouched.jpg"}));
    EXPECT_EQ(views::reviewed_count(ids), 2);
}

TEST_F(Views, ListingHasNoCap) {
    std::vector<Row> rows;
    // Starting at 10000 gives each number five digits, so the order of the names as text is also
    // the order of the numbers. With equal qualities the name decides, and the last one is 10000 +
    // 1004, n11004.jpg.
    for (int i = 0; i < 1005; ++i) rows.push_back({"n" + std::to_string(10000 + i) + ".jpg", "selected", 50});
    rows.push_back({"best.jpg", "selected", 99});
    insert(rows);
    const auto listed = names("all");
    ASSERT_EQ(listed.size(), 1006u);
    EXPECT_EQ(listed.front(), "best.jpg");
    EXPECT_EQ(listed.back(), "n11004.jpg");
    EXPECT_EQ(views::load_counts().of("all"), 1006);
    // Both n10000 and n11004 begin with "n1", as do all the names between them, so the search
    // finds the 1005 numbered photos and leaves best.jpg out.
    EXPECT_EQ(views::query_rows("selected", "n1").size(), 1005u);
}

TEST_F(Views, UpdateStatusMovesARowBetweenViews) {
    insert({{"a.jpg", "selected"}, {"b.jpg", "selected"}});
    // The search leaves only b.jpg, and at(0) throws if it isn't found, so the update can't go to
    // a wrong photo.
    const auto id = views::query_rows("all", "b.jpg").at(0).id;
    hand_decisions::set_status(id, Status::Waste);
    EXPECT_EQ(names("waste"), Names{"b.jpg"});
    EXPECT_EQ(names("selected"), Names{"a.jpg"});
    const auto row = views::query_rows("waste", "").at(0);
    // The hash and the quality were not touched by the update. Their values come from the defaults
    // of the helper's row and of Row.
    EXPECT_EQ(std::tie(row.name, row.sha256, row.quality_score),
              std::tuple("b.jpg", "s", 50.0));  // whole rows
}

TEST_F(Views, ListingsOrderByCaptureTimeOrNameAndKeepAtLeastNStars) {
    struct Shot {
        std::string name;
        double quality;
        int stars;
        std::string captured_at;  // none: a row without facts, as older catalogues hold
    };
    // a.jpg and b.jpg share a capture time while b.jpg has the higher quality, so ordering by time
    // shows which tie-break applies. D.jpg is the one photo without a time.
    const std::vector<Shot> shots = {{"b.jpg", 90, 5, "2026-06-12T10:00:00"},
                                     {"a.jpg", 80, 3, "2026-06-12T10:00:00"},
                                     {"c.jpg", 70, 1, "2026-06-11T09:00:00.5"},
                                     {"D.jpg", 60, 4, ""}};
    {
        db::Scope scope;
        std::vector<test_support::ImageRow> rows;
        std::vector<analysis::ImageRecord> records;
        for (const Shot& shot : shots) {
            rows.push_back(
                {.path = "/photos/" + shot.name, .quality_score = shot.quality, .star_rating = shot.stars});
            // No record is added for D.jpg, so it gets no facts at all, which is different from
            // facts with an empty time.
            if (shot.captured_at.empty()) continue;
            // The reference is used only within this turn of the loop; the next emplace_back may
            // move the records and leave it dangling.
            analysis::ImageRecord& record = records.emplace_back();
            record.path = "/photos/" + shot.name;
            record.facts.captured_at = shot.captured_at;
        }
        test_support::insert_rows(scope.conn(), rows);
        catalogue::write_facts(scope.conn(), records);
    }
    struct Case {
        views::Order order;
        int min_stars;
        Names expected;
    };
    // By time, the tie goes to the name, a.jpg before b.jpg, and the photo without a time comes
    // last. By name, case is ignored, or D.jpg would lead. The star limit is inclusive: 3 keeps
    // a.jpg with its three stars, and 4 keeps D.jpg with four but not a.jpg.
    for (const Case& c : {Case{views::Order::Quality, 0, {"b.jpg", "a.jpg", "c.jpg", "D.jpg"}},
                          Case{views::Order::Time, 0, {"c.jpg", "a.jpg", "b.jpg", "D.jpg"}},
                          Case{views::Order::Name, 0, {"a.jpg", "b.jpg", "c.jpg", "D.jpg"}},
                          Case{views::Order::Time, 3, {"a.jpg", "b.jpg", "D.jpg"}},
                          Case{views::Order::Quality, 4, {"b.jpg", "D.jpg"}}}) {
        Names listed;
        for (const Photo& photo : views::query_rows("all", "", {c.order, c.min_stars}))
            listed.push_back(photo.name);
        EXPECT_EQ(listed, c.expected) << views::ORDER_KEYS[static_cast<int>(c.order)] << " " << c.min_stars;
    }
}

TEST_F(Views, FacesFilterTheListingAndComeWithWholeRows) {
    // The photos' own sharpness is 500: a face under a fifth of it is soft.
    struct Shot {
        std::string name;
        double quality;
        std::vector<Face> faces;
        std::string exact_group = "";
    };
    // A fifth of 500 is 100, so this face with 400 is sharp, and the copy given 60 below is soft.
    // Each copy differs from this one in a single field, so a filter can react to that field
    // alone.
    const Face open{.x = 10, .y = 20, .width = 100, .height = 100, .eyes_closed = false, .sharpness = 400};
    Face closed = open, soft = open, not_judged = open;
    closed.eyes_closed = true;
    soft.sharpness = 60;
    not_judged.eyes_closed = std::nullopt;
    // Listed from the highest quality to the lowest, the order query_rows returns. The comparison
    // of the faces further down pairs both lists by index and needs this.
    const std::vector<Shot> shots = {{"blink.jpg", 90, {open, closed}, "E1"},
                                     {"soft.jpg", 80, {soft}},
                                     {"fine.jpg", 70, {open}, "E1"},
                                     {"unjudged.jpg", 60, {not_judged}},
                                     {"nobody.jpg", 50, {}}};
    {
        db::Scope scope;
        std::vector<test_support::ImageRow> rows;
        std::vector<analysis::ImageRecord> records;
        for (const Shot& shot : shots) {
            rows.push_back({.path = "/photos/" + shot.name,
                            .blur_score = 500,
                            .quality_score = shot.quality,
                            .exact_group = shot.exact_group});
            analysis::ImageRecord& record = records.emplace_back();
            // A record names its photo by path, so it has to carry exactly the path of the row
            // just added.
            record.path = rows.back().path;
            record.faces = shot.faces;
        }
        test_support::insert_rows(scope.conn(), rows);
        catalogue::write_faces(scope.conn(), records);
    }
    struct Case {
        std::string view;
        FaceFilter filter;
        Names expected;
    };
    // Flagged takes in closed eyes and soft faces alike. A face whose eyes could not be judged is
    // not flagged, and neither is a photo without faces. In the duplicate view the filter looks at
    // the pick only: blink.jpg has closed eyes, but fine.jpg stands for the group, so nothing is
    // listed.
    for (const Case& c :
         {Case{"all", FaceFilter::Any, {"blink.jpg", "soft.jpg", "fine.jpg", "unjudged.jpg", "nobody.jpg"}},
          Case{"all", FaceFilter::Flagged, {"blink.jpg", "soft.jpg"}},
          Case{"all", FaceFilter::EyesClosed, {"blink.jpg"}}, Case{"all", FaceFilter::Soft, {"soft.jpg"}},
          // The pick of blink.jpg's group is the open-eyed fine.jpg.
          Case{"duplicate", FaceFilter::Any, {"fine.jpg"}}, Case{"duplicate", FaceFilter::EyesClosed, {}}}) {
        Names listed;
        for (const Photo& photo : views::query_rows(c.view, "", {views::Order::Quality, 0, c.filter}))
            listed.push_back(photo.name);
        EXPECT_EQ(listed, c.expected) << c.view << " " << FACE_FILTER_KEYS[static_cast<int>(c.filter)];
    }
    const std::vector<Photo> rows = views::query_rows("all", "");
    // Stops the test when the sizes differ, since the loop below uses one index for both lists.
    ASSERT_EQ(rows.size(), shots.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].faces, shots[i].faces) << rows[i].name;
    // One closed pair of eyes marks the photo, even though its other face has them open.
    EXPECT_TRUE(face_marks(rows[0]).eyes_closed);
    EXPECT_FALSE(face_marks(rows[0]).soft);
    EXPECT_TRUE(face_marks(rows[1]).soft);
    // Eyes that were not judged hold nullopt, which must not be read as closed.
    EXPECT_FALSE(face_marks(rows[3]).eyes_closed);
}

TEST_F(Views, TheFocusFilterKeepsThePhotosOutOfFocusInTheWindowAndTheCli) {
    // Tells three cases apart: soft or sharp as judged, measured without a judgement (soft is
    // nullopt), and not measured at all, where no focus is written.
    struct Shot {
        std::string name;
        std::optional<bool> soft;
        bool measured = true;
    };
    // One duplicate group, whose pick (the best score) is in focus.
    const std::vector<Shot> shots = {{"sharp.jpg", false},
                                     {"missed.jpg", true},
                                     {"alone.jpg", std::nullopt},
                                     {"unmeasured.jpg", {}, false}};
    {
        db::Scope scope;
        std::vector<test_support::ImageRow> rows;
        std::vector<analysis::ImageRecord> records;
        // The quality drops by 10 before each use, giving 80, 70, 60 and 50, so the photos list in
        // the order written and sharp.jpg is the best of its group.
        for (double quality = 90; const Shot& shot : shots) {
            // The group depends on whether soft holds a value, not on what it is, so sharp.jpg,
            // with false, joins E1 together with missed.jpg.
            rows.push_back({.path = "/photos/" + shot.name,
                            .quality_score = quality -= 10,
                            .exact_group = shot.soft ? "E1" : ""});
            analysis::ImageRecord& record = records.emplace_back();
            record.path = rows.back().path;
            if (shot.measured) record.focus = Focus{.detail = 1, .soft = shot.soft};
        }
        test_support::insert_rows(scope.conn(), rows);
        catalogue::write_focus(scope.conn(), records);
    }
    struct Case {
        std::string view;
        FocusFilter filter;
        Names expected;
    };
    // Neither alone.jpg nor unmeasured.jpg passes the soft filter: without a judgement a photo
    // doesn't count as out of focus. The duplicate view lists nothing, because the pick sharp.jpg
    // is in focus and missed.jpg doesn't take its place.
    for (const Case& c :
         {Case{"all", FocusFilter::Any, {"sharp.jpg", "missed.jpg", "alone.jpg", "unmeasured.jpg"}},
          Case{"all", FocusFilter::Soft, {"missed.jpg"}}, Case{"duplicate", FocusFilter::Soft, {}}}) {
        Names listed;
        for (const Photo& photo : views::query_rows(c.view, "", {.focus = c.filter})) {
            listed.push_back(photo.name);
            EXPECT_EQ(out_of_focus(photo), photo.name == "missed.jpg") << photo.name;
        }
        EXPECT_EQ(listed, c.expected) << c.view << " " << FOCUS_FILTER_KEYS[static_cast<int>(c.filter)];
    }
    // The command line reads the catalogue written above and has to arrive at the same single
    // photo. Output that isn't JSON makes parse throw, which fails the test.
    const auto listed = nlohmann::json::parse(test_support::cli("list --json --focus soft").out);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["name"], "missed.jpg");
    EXPECT_EQ(listed[0]["focus"]["soft"], true);
    // An unknown filter word must end in an error status and not fall back to the unfiltered list.
    EXPECT_NE(test_support::cli("list --focus blurry").status, 0);
}
