/*
 * Checks the SQLite catalogue layer against a real database file in the test's data folder: its
 * schema and query plans, the upgrade of older tables, the round trip of a photo, and
 * transactions. Each test starts from a reset folder and then either lets init_db build the tables
 * or first puts an old table or a text file in their place. Raw connections serve for schema
 * queries and for writing old tables, while a Scope carries most reads and writes of rows and ends
 * its transaction when it goes out of scope. Folders must exist before a database file is put in
 * place by hand, which is why some tests call ensure_dirs first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "catalogue/db.h"
#include "catalogue/facts.h"
#include "catalogue/photos.h"
#include "catalogue_rows.h"
#include "platform/paths.h"
#include "temp_data_dir.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

// init_db is left to the tests, because those about old catalogues have to write their tables
// before it runs.
class Catalogue : public ::testing::Test {
protected:
    void SetUp() override { test_support::reset_catalogue(); }
};

// Turns each result row into one line with a bar after every column, so a single column reads
// "images|". NULL becomes empty text: a column without a default shows as "||", while a default of
// '' shows as "|''|".
std::vector<std::string> schema_rows(SQLite::Database& conn, const std::string& sql) {
    SQLite::Statement q(conn, sql);
    std::vector<std::string> out;
    while (q.executeStep()) {
        std::string line;
        for (int i = 0; i < q.getColumnCount(); ++i) line += q.getColumn(i).getString() + "|";
        out.push_back(line);
    }
    return out;
}

// Only the path varies, since it is the one column that must be unique; the rest is the same for
// each row.
void insert_row(SQLite::Database& conn, const std::string& path) {
    test_support::insert_rows(conn,
                              {{.path = path, .name = "a.jpg", .blur_score = 1.5, .quality_score = 2.5}});
}

}  // namespace

TEST_F(Catalogue, SchemaMatchesTheTable) {
    db::init_db();
    const auto& loc = paths::locations();
    ASSERT_TRUE(fs::is_regular_file(loc.DB_PATH));
    ASSERT_TRUE(fs::is_directory(loc.THUMBS_DIR));
    auto conn = db::connect();
    // cid|name|type|notnull|dflt_value|pk|
    const std::vector<std::string> expected = {
        "0|id|INTEGER|0||1|",
        "1|path|TEXT|1||0|",
        "2|name|TEXT|1||0|",
        "3|ext|TEXT|1||0|",
        "4|size_bytes|INTEGER|1||0|",
        "5|width|INTEGER|1||0|",
        "6|height|INTEGER|1||0|",
        "7|sha256|TEXT|1||0|",
        "8|dhash|TEXT|1||0|",
        "9|blur_score|REAL|1||0|",
        "10|brightness|REAL|1|0|0|",
        "11|contrast|REAL|1|0|0|",
        "12|saturation|REAL|1|0|0|",
        "13|quality_score|REAL|1||0|",
        "14|category|TEXT|1||0|",
        "15|review_status|TEXT|1|'selected'|0|",
        "16|tags|TEXT|1|''|0|",
        "17|star_rating|INTEGER|1|0|0|",
        "18|exact_group|TEXT|1|''|0|",
        "19|name_group|TEXT|1|''|0|",
        "20|similar_group|TEXT|1|''|0|",
        "21|created_at|TEXT|1|CURRENT_TIMESTAMP|0|",
        "22|label|TEXT|1|'none'|0|",
    };
    EXPECT_EQ(schema_rows(conn, "PRAGMA table_info(images)"), expected);
    const std::string sql = conn.execAndGet("SELECT sql FROM sqlite_master WHERE name='images'").getString();
    EXPECT_NE(sql.find("AUTOINCREMENT"), std::string::npos);
    EXPECT_NE(sql.find("path TEXT NOT NULL UNIQUE"), std::string::npos);
    // The name filter leaves out the index SQLite makes by itself for the UNIQUE path.
    EXPECT_EQ(schema_rows(conn,
                          "SELECT name, tbl_name FROM sqlite_master WHERE type='index' "
                          "AND name LIKE 'idx_%' ORDER BY name"),
              (std::vector<std::string>{
                  "idx_images_category|images|", "idx_images_dhash|images|", "idx_images_keepers|images|",
                  "idx_images_listing|images|", "idx_images_review_status|images|", "idx_images_sha|images|",
                  "idx_photo_faces_image|photo_faces|", "idx_raw_companions_image|raw_companions|"}));
    // Listings and keeper reads walk their indexes instead of sorting the
    // table: a change to an order that no longer matches its index would
    // make every refresh of a large catalogue slow without failing.
    const struct {
        std::string sql, plan;
    } reads[] = {
        {"SELECT id FROM images ORDER BY " + schema::LISTING_ORDER,
         "SCAN images USING INDEX idx_images_listing"},
        {"SELECT id FROM images WHERE " + schema::STATUS_RANK + " = 2 ORDER BY " + schema::KEEPER_ORDER,
         "SEARCH images USING INDEX idx_images_listing (<expr>=?)"},
        {"SELECT id, exact_group, name_group, similar_group, quality_score, star_rating, size_bytes "
         "FROM images ORDER BY " +
             schema::KEEPER_ORDER,
         "SCAN images USING COVERING INDEX idx_images_keepers"},
    };
    // The plan text is the last column of each EXPLAIN row, so the bars around it demand the whole
    // step and not just its beginning. TEMP B-TREE is how SQLite reports a separate sort.
    for (const auto& read : reads) {
        std::string plan;
        for (const std::string& step : schema_rows(conn, "EXPLAIN QUERY PLAN " + read.sql)) plan += step;
        EXPECT_NE(plan.find("|" + read.plan + "|"), std::string::npos) << plan;
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    }
    // The filter on sqlite_ names drops sqlite_sequence, the table SQLite keeps for AUTOINCREMENT.
    // Views and triggers are asked for as well, so adding one fails here.
    EXPECT_EQ(schema_rows(conn,
                          "SELECT name FROM sqlite_master WHERE type IN ('table','view','trigger') "
                          "AND name NOT LIKE 'sqlite_%' ORDER BY name"),
              (std::vector<std::string>{"exported_copies|", "hand_decisions|", "images|", "photo_faces|",
                                        "photo_facts|", "photo_focus|", "raw_companions|", "scan_source|",
                                        "thumbnail_files|"}));
    // A second run on an up-to-date catalogue changes nothing.
    const auto before = schema_rows(conn, "SELECT type, name, sql FROM sqlite_master");
    db::init_db();
    EXPECT_EQ(schema_rows(conn, "SELECT type, name, sql FROM sqlite_master"), before);
}

// The old table has 16 columns and one row. init_db must add the seven it lacks, fill them with
// defaults and leave the row's own values alone.
TEST_F(Catalogue, MigratesAnOldTable) {
    {
        // init_db would create the current table, so only the folders are made here. The block
        // closes this connection before init_db runs.
        db::ensure_dirs();
        auto conn = db::connect();
        conn.exec(
            "CREATE TABLE images (id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL UNIQUE, "
            "name TEXT NOT NULL, ext TEXT NOT NULL, size_bytes INTEGER NOT NULL, width INTEGER NOT NULL, "
            "height INTEGER NOT NULL, sha256 TEXT NOT NULL, dhash TEXT NOT NULL, blur_score REAL NOT NULL, "
            "quality_score REAL NOT NULL, category TEXT NOT NULL, exact_group TEXT NOT NULL DEFAULT '', "
            "name_group TEXT NOT NULL DEFAULT '', similar_group TEXT NOT NULL DEFAULT '', "
            "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
        // Written by hand: the shared row fixture fills columns this old table lacks.
        conn.exec(
            "INSERT INTO images (path, name, ext, size_bytes, width, height, sha256, dhash, blur_score, "
            "quality_score, category) VALUES ('/p/old.jpg', 'a.jpg', '.jpg', 1, 2, 3, 's', 'd', 1.5, 2.5, "
            "'photo')");
    }
    db::init_db();
    db::Scope scope;
    std::vector<std::string> tail;
    for (const std::string& line : schema_rows(scope.conn(), "SELECT name FROM pragma_table_info('images')"))
        tail.push_back(line);
    // 16 old columns and 7 new ones make 23. SQLite adds columns at the end, so brightness is at
    // position 16 here but at 10 in a fresh table; code that reads images by position would go
    // wrong on one of the two.
    ASSERT_EQ(tail.size(), 23u);
    tail.erase(tail.begin(), tail.begin() + 16);
    EXPECT_EQ(tail, (std::vector<std::string>{"brightness|", "contrast|", "saturation|", "review_status|",
                                              "tags|", "star_rating|", "label|"}));
    const auto photos = catalogue::select_photos(scope.conn());
    ASSERT_EQ(photos.size(), 1u);
    const Photo& p = photos[0];
    EXPECT_EQ(std::tie(p.name, p.blur_score, p.quality_score), std::tuple("a.jpg", 1.5, 2.5));
    EXPECT_EQ(std::tie(p.brightness, p.contrast, p.saturation), std::tuple(0.0, 0.0, 0.0));
    EXPECT_EQ(p.review_status, Status::Selected);
    EXPECT_EQ(std::tie(p.tags, p.star_rating), std::tuple("", 0));
    // This index covers a column the old table did not have, so it can only be created after that
    // column has been added.
    EXPECT_EQ(scope.conn()
                  .execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE name='idx_images_review_status'")
                  .getInt(),
              1);
}

// A catalogue written before the camera's serial number was kept: its facts
// table gains the column, and the facts it holds stay readable.
TEST_F(Catalogue, MigratesAnOldFactsTable) {
    {
        db::ensure_dirs();
        auto conn = db::connect();
        conn.exec(
            "CREATE TABLE photo_facts (image_id INTEGER PRIMARY KEY, captured_at TEXT NOT NULL, "
            "captured_at_source TEXT NOT NULL, make TEXT NOT NULL, model TEXT NOT NULL, lens TEXT NOT NULL, "
            "exposure_time TEXT NOT NULL, f_number REAL, iso INTEGER, focal_length_mm REAL)");
        // The values are given without column names and so must follow the ten columns above in
        // order. No photo with id 7 exists; the facts are found by image_id alone.
        conn.exec(
            "INSERT INTO photo_facts VALUES (7, '2026-06-12T14:03:21.40', 'exif', 'Maker', 'M5', 'L85', "
            "'1/500', 2.8, 400, 85)");
    }
    // This file has a facts table but no images table, so one run has to create the missing tables
    // and upgrade the existing one.
    db::init_db();
    db::Scope scope;
    const auto facts = catalogue::facts_of(scope.conn(), {7});
    ASSERT_EQ(facts.size(), 1u);
    const PhotoFacts& f = facts.at(7);
    // The serial of a row written before the column existed reads as empty text, not as an error.
    EXPECT_EQ(
        std::tie(f.captured_at, f.captured_at_source, f.make, f.model, f.serial, f.lens, f.exposure_time),
        std::tuple("2026-06-12T14:03:21.40", "exif", "Maker", "M5", "", "L85", "1/500"));
    EXPECT_EQ(std::tie(f.f_number, f.iso, f.focal_length_mm), std::tuple(2.8, 400, 85.0));
}

// Nearly every member gets a value of its own, so that two columns swapped on writing or reading
// would show up in the comparison.
TEST_F(Catalogue, PhotosComeBackAsTheyWereWritten) {
    db::init_db();
    Photo written;
    written.path = "/p/b\xc3\xa4.jpg";
    written.name = "b\xc3\xa4.jpg";
    written.ext = ".jpg";
    // More than 4,294,967,295, so the size survives only if it is kept in 64 bits all the way.
    written.size_bytes = 5'000'000'000;
    written.width = 6000;
    written.height = 4000;
    written.sha256 = std::string(64, 'a');
    written.dhash = std::string(16, 'b');
    // The fractions here and below are quarters and halves, which binary floating point holds
    // exactly, so they can be compared for equality.
    written.blur_score = 151.25;
    written.brightness = 120.5;
    written.contrast = 40.75;
    written.saturation = 33.5;
    written.quality_score = 180.25;
    written.category = "photo";
    written.review_status = Status::Empty;
    written.tags = "空镜,组内最佳";
    written.star_rating = 4;
    written.exact_group = "E0001";
    written.name_group = "N0002";
    written.similar_group = "S0003";
    db::Scope scope;
    written.id = catalogue::PhotoInserter(scope.conn()).insert(written);
    ASSERT_GT(written.id, 0);

    // The unknown id is asked for first, which shows that results follow the order of the request
    // and not that of the table.
    const auto read = catalogue::photos_by_id(scope.conn(), {written.id + 1, written.id});
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].id, 0) << "an id not in the catalogue keeps its place, empty";
    EXPECT_FALSE(read[1].created_at.empty());
    // Going through the schema's own column list means a column added there is compared without
    // touching this test. created_at is left out because the database fills it in and `written`
    // has none.
    for (const schema::Column& column : schema::IMAGE_COLUMNS) {
        if (column.name != "created_at") {
            EXPECT_EQ(schema::value_of(read[1], column), schema::value_of(written, column)) << column.name;
        }
    }

    // Only the members asked for are read; a verdict text the program never
    // wrote is kept as it stands.
    scope.conn().exec("UPDATE images SET review_status = 'other'");
    const auto some = catalogue::select_photos(scope.conn(), "WHERE id = ?", {written.id},
                                               {&Photo::name, &Photo::review_status});
    ASSERT_EQ(some.size(), 1u);
    // The id and size stay 0 although the row has both and the id is even used in the condition:
    // members not asked for keep their defaults.
    EXPECT_EQ(std::tie(some[0].id, some[0].name, some[0].size_bytes), std::tuple(0, written.name, 0));
    EXPECT_EQ(some[0].review_status.status(), std::nullopt);
    EXPECT_EQ(some[0].review_status.text(), "other");

    EXPECT_THROW(catalogue::select_photos(scope.conn(), "WHERE no_such_column = 1"), SQLite::Exception);
    // One placeholder but two values: the extra one must raise an error instead of being dropped.
    EXPECT_THROW(catalogue::select_photos(scope.conn(), "WHERE id = ?", {std::int64_t{1}, std::int64_t{2}}),
                 SQLite::Exception);
}

// Ids 1 and 2 are used and deleted, so the next row must get 3. Without AUTOINCREMENT SQLite would
// start again at 1, and an id remembered from before could then point at another photo.
TEST_F(Catalogue, IdsKeepGrowingAfterDeletingEveryRow) {
    db::init_db();
    {
        db::Scope scope;
        insert_row(scope.conn(), "/p/1.jpg");
        insert_row(scope.conn(), "/p/2.jpg");
        scope.conn().exec("DELETE FROM images");
    }
    db::Scope scope;
    insert_row(scope.conn(), "/p/1.jpg");
    EXPECT_EQ(scope.conn().execAndGet("SELECT id FROM images").getInt(), 3);
}

TEST_F(Catalogue, ScopeCommitsOrRollsBack) {
    db::init_db();
    // The first insert succeeds and the second breaks the UNIQUE path. The exception leaves the
    // scope with its transaction open, and the count of 0 below shows that the first row was
    // undone too.
    EXPECT_THROW(
        {
            db::Scope scope;
            scope.begin();
            insert_row(scope.conn(), "/p/1.jpg");
            insert_row(scope.conn(), "/p/1.jpg");  // UNIQUE path
        },
        SQLite::Exception);
    {
        db::Scope scope;
        EXPECT_EQ(scope.conn().execAndGet("SELECT COUNT(*) FROM images").getInt(), 0);
        // No commit is called: leaving the block normally is what keeps the row, as the new scope
        // after it confirms.
        scope.begin();
        insert_row(scope.conn(), "/p/2.jpg");
    }
    db::Scope scope;
    EXPECT_EQ(scope.conn().execAndGet("SELECT COUNT(*) FROM images").getInt(), 1);
}

TEST_F(Catalogue, NotADatabaseFailsWithTheDatabaseError) {
    // Opening a file for writing does not create its folder, so the folder has to be there first.
    db::ensure_dirs();
    std::ofstream(paths::locations().DB_PATH) << "this is not a database, just some text\n";
    try {
        db::init_db();
        FAIL() << "init_db accepted a text file";
    } catch (const SQLite::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
    }
}

TEST_F(Catalogue, ThumbnailFolderIsRecreatedByTheNextConnection) {
    db::init_db();
    fs::remove_all(paths::locations().THUMBS_DIR);
    // init_db is not called again: connecting alone has to bring the folder back.
    auto conn = db::connect();
    EXPECT_TRUE(fs::is_directory(paths::locations().THUMBS_DIR));
}
