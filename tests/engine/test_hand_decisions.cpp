// Hand verdicts and stars: what the catalogue row shows, what the table of
// hand decisions remembers, exact restores for undo, refusals that change
// nothing, the compare group, and `velmora-cli set`.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/review.h"
#include "catalogue/db.h"
#include "catalogue/hand_decisions.h"
#include "catalogue/mark_columns.h"
#include "catalogue/scan_lock.h"
#include "catalogue_rows.h"
#include "checkout.h"
#include "library/compare_group.h"
#include "library/keep_one.h"
#include "platform/paths.h"
#include "temp_data_dir.h"

using namespace velmora;
using hand_decisions::HandChange;

namespace {

// Filled by position in the calls below, so the order of the fields matters: {"b.jpg", 3, "S0001",
// 40, 9000} gives stars, group, quality, size. An empty group means the photo stands alone.
struct Row {
    std::string name;
    std::int64_t stars = 3;
    std::string similar_group = "";
    double quality = 50;
    std::int64_t size = 1000;
};

// Path and hash are derived from the name, so inserting the same name again after a delete gives a
// new id for what counts as the same file. The rescan test relies on this.
std::int64_t insert(const Row& r) {
    return test_support::insert_rows({{.path = "/photos/" + r.name,
                                       .name = r.name,
                                       .size_bytes = r.size,
                                       .sha256 = "sha-" + r.name,
                                       .quality_score = r.quality,
                                       .review_status = Status::Weak,
                                       .star_rating = static_cast<int>(r.stars),
                                       .similar_group = r.similar_group}})
        .at(0);
}

// Reads the catalogue row's marks, not the hand record. The id must have a row, and both marks
// must be set, since they are dereferenced unchecked.
std::pair<StoredStatus, std::int64_t> shown(std::int64_t id) {
    const auto s = hand_decisions::snapshot({id}).at(0);
    return {*s.shown.status, *s.shown.stars};
}

// A sharp, well exposed photo of group S1: its own measures are worth more
// than the 2 stars a group leaves the members it throws out.
test_support::ImageRow sharp(const std::string& name, Status status, int stars, double quality) {
    // These measures are repeated as {120, 55, 60, 900} (brightness, contrast, saturation, blur)
    // in the base_review calls further down. Change both together, or the stars expected there no
    // longer belong to these rows.
    return {.path = "/photos/" + name,
            .name = name,
            .sha256 = "sha-" + name,
            .blur_score = 900,
            .brightness = 120,
            .contrast = 55,
            .saturation = 60,
            .quality_score = quality,
            .review_status = status,
            .star_rating = stars,
            .similar_group = "S1"};
}

class HandDecisions : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so ids and hand records left by one test don't reach
    // the next. The checks that count records depend on that.
    void SetUp() override {
        test_support::reset_catalogue();
        db::init_db();
    }
};

}  // namespace

TEST_F(HandDecisions, StarsAndVerdictsAreShownAndRemembered) {
    const auto id = insert({"a.jpg", 3});
    hand_decisions::apply({{id, Status::Selected, 5}});
    EXPECT_EQ(shown(id), std::pair(StoredStatus(Status::Selected), std::int64_t{5}));
    auto record = hand_decisions::record_of(id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->path, "/photos/a.jpg");
    EXPECT_EQ(record->sha256, "sha-a.jpg");
    // A record keeps two sets of marks: `hand` is what the user chose, `scan` is what the row
    // showed before, kept so that a hand mark can be taken off again.
    EXPECT_EQ(record->hand.status, Status::Selected);
    EXPECT_EQ(record->hand.stars, 5);
    EXPECT_EQ(record->scan.stars, 3);

    // Changing the stars twice still clears back to the scan's.
    hand_decisions::apply({{id, std::nullopt, 1}});
    // Zero is no rating here: it takes the hand stars off. The row goes back to the 3 saved before
    // the first change, not to the 5 that stood before the 1.
    hand_decisions::apply({{id, std::nullopt, 0}});
    EXPECT_EQ(shown(id).second, 3);
    record = hand_decisions::record_of(id);
    ASSERT_TRUE(record);
    // The record outlives its stars because it still holds a verdict by hand.
    EXPECT_FALSE(record->hand.stars);
    EXPECT_EQ(record->hand.status, Status::Selected);

    // A verdict alone leaves the stars alone.
    hand_decisions::set_status(id, Status::Waste);
    EXPECT_EQ(shown(id), std::pair(StoredStatus(Status::Waste), std::int64_t{3}));
}

TEST_F(HandDecisions, ALabelIsRememberedBesideTheOtherMarksAndNoneTakesItOff) {
    const auto id = insert({"a.jpg", 3});
    // Two changes to one photo in a single call add up: an unset mark means "leave alone", so the
    // second change doesn't wipe the label set by the first.
    hand_decisions::apply(
        {{id, std::nullopt, std::nullopt, Label::Green}, {id, Status::Selected, std::nullopt}});
    EXPECT_EQ(hand_decisions::snapshot({id}).at(0).shown.label, Label::Green);
    auto record = hand_decisions::record_of(id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->hand, (Marks{Status::Selected, std::nullopt, Label::Green}));
    EXPECT_EQ(record->scan.label, Label::None);

    hand_decisions::apply({{id, std::nullopt, std::nullopt, Label::None}});
    EXPECT_EQ(hand_decisions::snapshot({id}).at(0).shown.label, Label::None);
    record = hand_decisions::record_of(id);
    ASSERT_TRUE(record);
    // Label::None plays the part that 0 plays for stars: the hand label becomes unset, rather than
    // being remembered as a choice of "none".
    EXPECT_EQ(record->hand, (Marks{Status::Selected, std::nullopt, std::nullopt}));
}

TEST_F(HandDecisions, ARecordFromAnEarlierScanClearsToThisScansStars) {
    const auto old_id = insert({"a.jpg", 2});
    hand_decisions::apply({{old_id, std::nullopt, 5}});
    {  // a rescan: the file's row comes back under a new id with new stars
        // The inner block closes this scope before the next insert. The statement names just
        // `images`, as the test needs the hand record of the old row to remain.
        db::Scope scope;
        scope.conn().exec("DELETE FROM images");
    }
    const auto new_id = insert({"a.jpg", 4});
    // The old record says scan stars 2, hand stars 5. Clearing must give the 4 of the new row;
    // falling back to the 2 in the record would bring back an outdated rating.
    hand_decisions::apply({{new_id, std::nullopt, 0}});
    EXPECT_EQ(shown(new_id).second, 4);
    // The stars were the one mark the record held, so with them gone the record goes too.
    EXPECT_EQ(hand_decisions::record_of(new_id), std::nullopt);
}

TEST_F(HandDecisions, RestorePutsBackExactlyWhatWasThere) {
    const auto a = insert({"a.jpg", 3});
    const auto b = insert({"b.jpg", 1});
    // A verdict text outside the four, as another program may have written it.
    const auto c = test_support::insert_rows_with_status_texts({{.path = "/photos/c.jpg", .sha256 = "sha-c"}},
                                                               {"archived"})
                       .at(0);
    // Gives b a record before the snapshot, so restoring has to bring back an older record for b
    // but remove the new one for a.
    hand_decisions::apply({{b, Status::Empty, 4}});
    const auto before = hand_decisions::snapshot({a, b, c});
    // For b, the 0 clears the 4 stars back to the scan's 1 while the verdict is replaced, so both
    // marks differ from the snapshot.
    hand_decisions::apply(
        {{a, Status::Selected, std::nullopt}, {b, Status::Waste, 0}, {c, Status::Weak, std::nullopt}});
    const auto after = hand_decisions::snapshot({a, b, c});
    EXPECT_NE(before, after);
    hand_decisions::restore(before);
    EXPECT_EQ(hand_decisions::snapshot({a, b, c}), before);
    // The text must survive as it was written: mapping it to one of the known verdicts would make
    // undo alter the row.
    EXPECT_EQ(hand_decisions::snapshot({c}).at(0).shown.status->text(), "archived");
    EXPECT_FALSE(hand_decisions::record_of(a));  // no record had been there
    // The same call serves as redo, since a snapshot holds the full state, records included, and
    // not a difference.
    hand_decisions::restore(after);
    EXPECT_EQ(hand_decisions::snapshot({a, b, c}), after);
}

TEST_F(HandDecisions, ABadChangeChangesNothing) {
    const auto a = insert({"a.jpg", 3});
    const auto before = hand_decisions::snapshot({a});
    // The first list opens with a valid change, so it shows that a later unknown id undoes or
    // prevents the earlier one. The other two lie just outside the accepted 0 to 5 stars.
    const std::vector<std::vector<HandChange>> bad = {
        {{a, Status::Selected, std::nullopt}, {a + 100, Status::Waste, std::nullopt}},
        {{a, Status::Selected, 6}},
        {{a, std::nullopt, -1}},
    };
    for (const auto& changes : bad) {
        EXPECT_THROW(hand_decisions::apply(changes), std::invalid_argument);
        EXPECT_EQ(hand_decisions::snapshot({a}), before);
    }
}

TEST_F(HandDecisions, CompareGroupHasItsMembersAndTheScansKeeper) {
    // The largest file but the lowest quality: it must come last, which shows that quality weighs
    // before size.
    const auto low = insert({"b.jpg", 3, "S0001", 40, 9000});
    // Same quality and size: the plain name keeps over its earlier copy.
    const auto copy = insert({"c (1).jpg", 3, "S0001", 80, 1000});
    const auto plain = insert({"c.jpg", 3, "S0001", 80, 1000});
    insert({"other.jpg", 3, "S0002", 90});
    const auto alone = insert({"alone.jpg"});
    const auto group = compare_group::group_of(low);
    std::vector<std::int64_t> ids;
    for (const auto& row : group.members) ids.push_back(row.id);
    // Best quality first: 80, 80, 40. The keeper is named by its id because it need not be the
    // first member; here it is the second.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{copy, plain, low}));
    EXPECT_EQ(group.keeper_id, plain);
    EXPECT_TRUE(compare_group::group_of(alone).members.empty());
}

namespace {

// Runs the CLI through the shell with both output streams sent to `output`. `args` is pasted in as
// it is, so callers quote paths themselves. Returns the exit code, or -1 if the process did not
// exit normally.
int cli(const std::string& args, const std::string& output = "/dev/null") {
    const int raw = std::system((test_support::cli_path() + " " + args + " >'" + output + "' 2>&1").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

TEST_F(HandDecisions, CliSet) {
    const auto id = insert({"a.jpg", 3});
    const std::string sid = std::to_string(id);
    EXPECT_EQ(cli("set " + sid + " --status selected --stars 5"), 0);
    EXPECT_EQ(shown(id), std::pair(StoredStatus(Status::Selected), std::int64_t{5}));
    EXPECT_EQ(cli("set " + sid + " --stars 0"), 0);
    EXPECT_EQ(shown(id).second, 3);

    const auto before = hand_decisions::snapshot({id});
    // In order: an unknown id, a valid verdict beside stars out of range, an unknown verdict,
    // stars that are no number, and no mark at all. The second must not leave the verdict behind.
    for (const std::string& args : std::vector<std::string>{
             "set 9999 --status waste", "set " + sid + " --status waste --stars 6",
             "set " + sid + " --status maybe", "set " + sid + " --stars many", "set " + sid})
        EXPECT_NE(cli(args), 0) << args;
    EXPECT_EQ(hand_decisions::snapshot({id}), before);
}

TEST_F(HandDecisions, CliScanForgetsThemOnlyWhenTheScanRuns) {
    const auto id = insert({"a.jpg", 3});
    hand_decisions::set_status(id, Status::Selected);
    const auto folder = test_support::make_temp_dir("velmora-forget-");
    const std::string flag = " --forget-hand-decisions";

    // A scan that cannot start must not cost the user the hand decisions, so forgetting has to
    // wait until the folder and the lock have been checked.
    EXPECT_NE(cli("scan '" + (folder / "missing").string() + "'" + flag), 0);
    EXPECT_TRUE(hand_decisions::record_of(id));
    {
        // Held by the test process while the CLI runs as another one. The block releases it before
        // the scan that is meant to succeed.
        const ScanLock other(paths::locations().DATA_DIR);
        EXPECT_NE(cli("scan '" + folder.string() + "'" + flag), 0);
    }
    EXPECT_TRUE(hand_decisions::record_of(id));

    // An empty folder scans fine (and empties the catalogue).
    const auto output = folder / "output.txt";
    // The shell creates output.txt inside the scanned folder before the CLI starts. It is no
    // photo, so the scan still finds none.
    EXPECT_EQ(cli("scan '" + folder.string() + "'" + flag, output.string()), 0);
    db::Scope scope;
    // Counts the whole table instead of asking record_of(id), because the scan has removed the row
    // that id stood for.
    EXPECT_EQ(scope.conn().execAndGet("SELECT count(*) FROM hand_decisions").getInt(), 0);
    std::stringstream printed;
    printed << std::ifstream(output).rdbuf();
    EXPECT_NE(printed.str().find("forgot 1 hand decisions"), std::string::npos) << printed.str();
    std::filesystem::remove_all(folder);
}

TEST_F(HandDecisions, KeepingOnePhotoGivesItStarsAboveTheOnesItThrowsOut) {
    auto blurred = sharp("IMG_1300.JPG", Status::Waste, 1, 20);
    blurred.blur_score = 10;
    const auto ids = test_support::insert_rows({sharp("IMG_1201.JPG", Status::Waste, 2, 85),
                                                sharp("IMG_1202.JPG", Status::Waste, 5, 90),
                                                sharp("IMG_1203.JPG", Status::Waste, 1, 60), blurred});
    const analysis::Review own = analysis::base_review("IMG_1201.JPG", {120, 55, 60, 900}, 85);
    // Without this the test proves little: stars of 2 or fewer could not be told from those left
    // to a photo that is thrown out.
    ASSERT_GT(own.star_rating, 2);

    hand_decisions::apply(keeping::keep_one(ids[0], ids));
    EXPECT_EQ(shown(ids[0]), std::pair(StoredStatus(Status::Selected), std::int64_t{own.star_rating}));
    // Thrown-out photos are capped at 2 stars, not set to 2: the 5 drops to 2, while the 1 of the
    // next photo stays.
    EXPECT_EQ(shown(ids[1]), std::pair(StoredStatus(Status::Waste), std::int64_t{2}));
    EXPECT_EQ(shown(ids[2]), std::pair(StoredStatus(Status::Waste), std::int64_t{1}));

    // A photo whose own measures are poor still ends above the ones it
    // throws out.
    hand_decisions::apply(keeping::keep_one(ids[3], ids));
    // One above the cap of 2. The photo kept a moment ago now falls from its own stars to 2.
    EXPECT_EQ(shown(ids[3]), std::pair(StoredStatus(Status::Selected), std::int64_t{3}));
    EXPECT_EQ(shown(ids[0]).second, 2);
}

TEST_F(HandDecisions, SelectingADemotedPhotoGivesItsOwnStarsBackAndTheCompareKeeperFollows) {
    // Two frames of one group: the scan kept the first and demoted the
    // second to 2 stars, though its own measures are worth more.
    const auto ids = test_support::insert_rows(
        {sharp("IMG_1.JPG", Status::Selected, 4, 85), sharp("IMG_2.JPG", Status::Waste, 2, 85)});
    const int own = analysis::base_review("IMG_2.JPG", {120, 55, 60, 900}, 85).star_rating;
    ASSERT_GT(own, 2);
    EXPECT_EQ(compare_group::group_of(ids[1]).keeper_id, ids[0]);

    const auto before = hand_decisions::snapshot({ids[1]});
    // Changes this one photo. The first frame stays selected, so the keeper below is decided
    // between two selected frames by the verdict given by hand.
    hand_decisions::apply({keeping::verdict_by_hand(ids[1], Status::Selected)});
    EXPECT_EQ(shown(ids[1]), std::pair(StoredStatus(Status::Selected), std::int64_t{own}));
    // The photo kept by hand is the group's keeper wherever it is shown.
    EXPECT_EQ(compare_group::group_of(ids[0]).keeper_id, ids[1]);
    hand_decisions::restore(before);
    EXPECT_EQ(shown(ids[1]), std::pair(StoredStatus(Status::Waste), std::int64_t{2}));

    // Stars set by hand are the user's: 精选 leaves them; other verdicts
    // never touch stars; the CLI's set does the same.
    hand_decisions::apply({{ids[1], std::nullopt, 1}});
    // Builds the change without applying it; unset stars mean that the 1 set by hand would stay.
    EXPECT_EQ(keeping::verdict_by_hand(ids[1], Status::Selected).marks.stars, std::nullopt);
    EXPECT_EQ(keeping::verdict_by_hand(ids[0], Status::Weak).marks.stars, std::nullopt);
    // Takes the hand stars off, leaving the scan's 2. Otherwise the CLI call would find stars set
    // by hand and leave them at 1.
    hand_decisions::apply({{ids[1], std::nullopt, 0}});
    EXPECT_EQ(cli("set " + std::to_string(ids[1]) + " --status selected"), 0);
    EXPECT_EQ(shown(ids[1]).second, own);
}

TEST(MarkColumns, StoredValuesOfAnyTypeReadBackAsTheirMarks) {
    // A catalogue edited by another program may hold a number in a text
    // column or the reverse; each reads as the old statements read it.
    struct Case {
        std::string_view mark;
        schema::Value stored;
        schema::Value read;
    };
    // An unknown verdict keeps its text, whereas an unknown label reads as "none". A null stays
    // null instead of becoming 0 stars.
    const Case cases[] = {
        {"review_status", std::string("waste"), std::string("waste")},
        {"review_status", std::string("archived"), std::string("archived")},
        {"review_status", std::int64_t{3}, std::string("3")},
        {"star_rating", std::int64_t{4}, std::int64_t{4}},
        {"star_rating", std::string("2"), std::int64_t{2}},
        {"star_rating", 3.0, std::int64_t{3}},
        {"star_rating", std::monostate{}, std::monostate{}},
        {"label", std::string("green"), std::string("green")},
        // Text that is no label's key, as another program may write it, is no label.
        {"label", std::string("Purple"), std::string("none")},
        {"label", std::int64_t{2}, std::string("none")},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a value assigned by an earlier one cannot pass for this one's
        // result.
        Marks marks;
        marks::assign(marks, marks::column(c.mark), c.stored);
        EXPECT_EQ(marks::value_of(marks, marks::column(c.mark)), c.read) << c.mark;
    }
}
