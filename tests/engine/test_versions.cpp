// Catalogues as earlier releases of Velmora left them, opened by this one:
// every row and hand decision is kept and the layout becomes today's; a
// catalogue of a newer Velmora, or one an upgrade cannot finish, is left
// byte for byte as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/db.h"
#include "catalogue/versions.h"
#include "platform/path_text.h"
#include "platform/paths.h"
#include "temp_data_dir.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

// The first release: the photos' table and its indexes.
constexpr const char* FIRST_RELEASE = R"sql(
CREATE TABLE images (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    path TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    ext TEXT NOT NULL,
    size_bytes INTEGER NOT NULL,
    width INTEGER NOT NULL,
    height INTEGER NOT NULL,
    sha256 TEXT NOT NULL,
    dhash TEXT NOT NULL,
    blur_score REAL NOT NULL,
    brightness REAL NOT NULL DEFAULT 0,
    contrast REAL NOT NULL DEFAULT 0,
    saturation REAL NOT NULL DEFAULT 0,
    quality_score REAL NOT NULL,
    category TEXT NOT NULL,
    review_status TEXT NOT NULL DEFAULT 'selected',
    tags TEXT NOT NULL DEFAULT '',
    star_rating INTEGER NOT NULL DEFAULT 0,
    exact_group TEXT NOT NULL DEFAULT '',
    name_group TEXT NOT NULL DEFAULT '',
    similar_group TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX idx_images_sha ON images(sha256);
CREATE INDEX idx_images_dhash ON images(dhash);
CREATE INDEX idx_images_category ON images(category);
CREATE INDEX idx_images_review_status ON images(review_status);
)sql";

// The first hand decisions, before the scan's own verdict was kept beside
// them, and the first exported copies, known by size and time.
constexpr const char* FIRST_CULLING = R"sql(
CREATE TABLE hand_decisions (
    path TEXT NOT NULL,
    sha256 TEXT NOT NULL,
    image_id INTEGER NOT NULL,
    review_status TEXT,
    star_rating INTEGER,
    scan_star_rating INTEGER NOT NULL,
    updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    PRIMARY KEY (path, sha256)
);
CREATE TABLE exported_copies (
    path TEXT PRIMARY KEY,
    device INTEGER NOT NULL,
    inode INTEGER NOT NULL,
    size_bytes INTEGER NOT NULL,
    mtime_ns INTEGER NOT NULL
);
)sql";

// What the last layout before catalogues carried a version had besides the
// first release's, which it kept as it was. Version 1 wrote this layout too.
constexpr const char* LAST_UNVERSIONED = R"sql(
CREATE INDEX idx_images_listing ON images((CASE review_status WHEN 'selected' THEN 0 WHEN 'weak' THEN 1 WHEN 'empty' THEN 2 WHEN 'waste' THEN 3 ELSE 4 END), quality_score DESC, name COLLATE NOCASE, id);
CREATE INDEX idx_images_keepers ON images(quality_score DESC, name COLLATE NOCASE, id, exact_group, name_group, similar_group, star_rating, size_bytes);
CREATE TABLE scan_source (
    folder TEXT NOT NULL,
    recursive INTEGER NOT NULL
);
CREATE TABLE exported_copies (
    path TEXT PRIMARY KEY,
    device INTEGER NOT NULL,
    inode INTEGER NOT NULL,
    birth_ns INTEGER NOT NULL
);
CREATE TABLE raw_companions (
    image_id INTEGER NOT NULL,
    path TEXT NOT NULL UNIQUE,
    size_bytes INTEGER NOT NULL,
    mtime_ns INTEGER NOT NULL
);
CREATE INDEX idx_raw_companions_image ON raw_companions(image_id);
CREATE TABLE thumbnail_files (
    image_id INTEGER PRIMARY KEY,
    sha256 TEXT NOT NULL
);
CREATE TABLE photo_faces (
    image_id INTEGER NOT NULL,
    x INTEGER NOT NULL,
    y INTEGER NOT NULL,
    width INTEGER NOT NULL,
    height INTEGER NOT NULL,
    eyes_closed INTEGER,
    sharpness REAL NOT NULL
);
CREATE INDEX idx_photo_faces_image ON photo_faces(image_id);
CREATE TABLE photo_focus (
    image_id INTEGER PRIMARY KEY,
    detail REAL NOT NULL,
    x INTEGER NOT NULL,
    y INTEGER NOT NULL,
    width INTEGER NOT NULL,
    height INTEGER NOT NULL,
    soft INTEGER
);
CREATE TABLE hand_decisions (
    path TEXT NOT NULL,
    sha256 TEXT NOT NULL,
    image_id INTEGER NOT NULL,
    review_status TEXT,
    star_rating INTEGER,
    scan_star_rating INTEGER NOT NULL,
    scan_review_status TEXT NOT NULL,
    updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    PRIMARY KEY (path, sha256)
);
CREATE TABLE photo_facts (
    image_id INTEGER PRIMARY KEY,
    captured_at TEXT NOT NULL,
    captured_at_source TEXT NOT NULL,
    make TEXT NOT NULL,
    model TEXT NOT NULL,
    serial TEXT NOT NULL DEFAULT '',
    lens TEXT NOT NULL,
    exposure_time TEXT NOT NULL,
    f_number REAL,
    iso INTEGER,
    focal_length_mm REAL
);
)sql";

// On an empty table the two rows get ids 1 and 2 in this order, and the fixtures below rely on
// that when they name a photo by image_id. The columns left out, such as tags and saturation, take
// the defaults of the first release.
constexpr const char* PHOTOS = R"sql(
INSERT INTO images (path, name, ext, size_bytes, width, height, sha256, dhash, blur_score, quality_score,
                    category, review_status, star_rating)
VALUES ('/p/a.jpg', 'a.jpg', '.jpg', 10, 4, 3, 'sa', 'da', 1.5, 80, 'photo', 'waste', 2),
       ('/p/b.jpg', 'b.jpg', '.jpg', 20, 4, 3, 'sb', 'db', 2.5, 90, 'photo', 'selected', 0);
)sql";

// Fits the table of FIRST_CULLING, which has no column for the scan's verdict, so this row can't
// say what the scan had decided. The path and sha256 are those of a.jpg in PHOTOS.
constexpr const char* FIRST_HAND_DECISION = R"sql(
INSERT INTO hand_decisions (path, sha256, image_id, review_status, star_rating, scan_star_rating)
VALUES ('/p/a.jpg', 'sa', 1, 'waste', 2, 0);
)sql";

// The scan's verdict 'weak' differs from the hand's 'waste', so an upgrade that mixed the two up
// would show. The faces and facts belong to photo 2 and are inserted by position: their values
// must follow the column order in LAST_UNVERSIONED.
constexpr const char* DECISION_FACES_AND_FACTS = R"sql(
INSERT INTO hand_decisions (path, sha256, image_id, review_status, star_rating, scan_star_rating,
                            scan_review_status)
VALUES ('/p/a.jpg', 'sa', 1, 'waste', 2, 0, 'weak');
INSERT INTO photo_faces VALUES (2, 1, 1, 2, 2, 0, 30.5);
INSERT INTO photo_facts VALUES (2, '2026-06-12T14:03:21', 'exif', 'Maker', 'M5', 'SN1', 'L85', '1/500', 2.8,
                                400, 85);
)sql";

// Replaces the catalogue with one built from the statements, run in the order given, so tables
// have to come before their indexes and rows. Version 0 is what SQLite reports for a file that was
// never stamped. The connection closes on return, before a test opens or reads the file.
void write_catalogue(const std::vector<const char*>& statements, int version = 0) {
    test_support::reset_catalogue();
    // SQLite creates a missing file but not a missing folder, so the folders come first.
    db::ensure_dirs();
    SQLite::Database conn(utf8_of(paths::locations().DB_PATH), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    for (const char* sql : statements) conn.exec(sql);
    conn.exec("PRAGMA user_version = " + std::to_string(version));
}

// Turns each result row into one string, with a bar after every column, so that whole results
// compare as plain lists. A null is spelled out to keep it apart from empty text: the values 1,
// null and '' give "1|NULL||".
std::vector<std::string> rows(SQLite::Database& conn, const std::string& sql) {
    SQLite::Statement q(conn, sql);
    std::vector<std::string> out;
    while (q.executeStep()) {
        std::string line;
        for (int i = 0; i < q.getColumnCount(); ++i)
            line += (q.getColumn(i).isNull() ? "NULL" : q.getColumn(i).getString()) + "|";
        out.push_back(line);
    }
    return out;
}

// Every table, column and index: name, type and constraints. Columns an
// upgrade adds come last in their table, so they are compared by name.
constexpr const char* LAYOUT =
    "SELECT m.type, m.name, c.name, c.type, c.\"notnull\", c.pk FROM sqlite_master m "
    "LEFT JOIN pragma_table_info(m.name) c ON m.type = 'table' ORDER BY m.type, m.name, c.name";

// Binary mode keeps the bytes free of newline conversion, which a byte for byte comparison needs.
// A file that can't be opened reads as an empty string.
std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// init_db's refusal: the file's bytes afterwards and the message.
std::pair<std::string, std::string> refused_open() {
    try {
        db::init_db();
    } catch (const std::exception& e) {
        // The bytes are read after init_db has thrown and unwound, so they show what the failed
        // open left behind.
        return {bytes_of(paths::locations().DB_PATH), e.what()};
    }
    // An open that wrongly succeeds returns a word none of the expected messages contain, so the
    // caller's message checks fail instead of passing unnoticed.
    return {bytes_of(paths::locations().DB_PATH), "opened"};
}

}  // namespace

// A fresh catalogue made by init_db sets the layout to reach. Each earlier catalogue is then
// written, opened with the same init_db and compared with it, so the expected layout needs no copy
// here and follows the schema as it changes.
TEST(CatalogueVersions, EarlierCataloguesKeepEveryRowAndHandDecision) {
    test_support::reset_catalogue();
    db::init_db();
    std::vector<std::string> today;
    {
        // The inner block ends this scope before the loop below replaces the catalogue file.
        db::Scope scope;
        today = rows(scope.conn(), LAYOUT);
    }
    // An empty scan_verdict means that the catalogue held no hand decision. The last two entries
    // run the same statements and differ only in the version stamped on the file.
    const struct {
        const char* release;
        std::vector<const char*> statements;
        std::string scan_verdict;
        int version = 0;
    } earlier[] = {
        {"first release", {FIRST_RELEASE, PHOTOS}, ""},
        {"first culling", {FIRST_RELEASE, FIRST_CULLING, PHOTOS, FIRST_HAND_DECISION}, "selected"},
        {"last unversioned", {FIRST_RELEASE, LAST_UNVERSIONED, PHOTOS, DECISION_FACES_AND_FACTS}, "weak"},
        {"version 1", {FIRST_RELEASE, LAST_UNVERSIONED, PHOTOS, DECISION_FACES_AND_FACTS}, "weak", 1},
    };
    // The names bind to the struct's members by position, so reordering the members means
    // reordering them here too.
    for (const auto& [release, statements, scan_verdict, version] : earlier) {
        SCOPED_TRACE(release);
        write_catalogue(statements, version);
        db::init_db();
        db::Scope scope;
        auto& conn = scope.conn();
        EXPECT_EQ(conn.execAndGet("PRAGMA user_version").getInt(), versions::CURRENT);
        EXPECT_EQ(rows(conn, LAYOUT), today);
        // Photo 1 keeps its 'waste' and two stars. Its empty tags leave two bars side by side, and
        // saturation, a REAL column, reads back as 0.0.
        EXPECT_EQ(rows(conn, "SELECT id, path, review_status, star_rating, tags, saturation FROM images"),
                  (std::vector<std::string>{"1|/p/a.jpg|waste|2||0.0|", "2|/p/b.jpg|selected|0||0.0|"}));
        // No photo and no decision gains a colour label.
        EXPECT_EQ(rows(conn, "SELECT label FROM images"), (std::vector<std::string>{"none|", "none|"}));
        // This query runs for the first release too, which had no hand_decisions table, so the
        // upgrade has to create it even when there is nothing to put in it.
        const auto decisions = rows(conn,
                                    "SELECT path, review_status, star_rating, scan_review_status, label, "
                                    "scan_label FROM hand_decisions");
        // The first culling layout stored no scan verdict, and its upgraded row is expected to say
        // "selected"; the later layouts must keep the 'weak' they stored. The NULL is the hand's
        // label, never given, and "none" is the scan's.
        if (scan_verdict.empty())
            EXPECT_TRUE(decisions.empty());
        else
            EXPECT_EQ(decisions,
                      std::vector<std::string>{"/p/a.jpg|waste|2|" + scan_verdict + "|NULL|none|"});
        // Only these two catalogues had faces and facts to keep. The release is made a std::string
        // because comparing two char pointers would compare addresses, not text.
        if (std::string(release) == "last unversioned" || version == 1) {
            EXPECT_EQ(rows(conn, "SELECT image_id, eyes_closed, sharpness FROM photo_faces"),
                      std::vector<std::string>{"2|0|30.5|"});
            EXPECT_EQ(rows(conn, "SELECT image_id, serial, iso FROM photo_facts"),
                      std::vector<std::string>{"2|SN1|400|"});
        }
    }
}

TEST(CatalogueVersions, UpToDateOrNewerCataloguesAreNeverWritten) {
    const auto& file = paths::locations().DB_PATH;
    // One above CURRENT stays newer than this build however far CURRENT moves on.
    write_catalogue({FIRST_RELEASE, LAST_UNVERSIONED, PHOTOS}, versions::CURRENT + 1);
    const std::string before = bytes_of(file);
    const auto [after, message] = refused_open();
    EXPECT_EQ(after, before);
    // The message has to name the file, so that the user knows which catalogue was refused.
    EXPECT_NE(message.find(utf8_of(file)), std::string::npos) << message;
    EXPECT_NE(message.find("made by a newer Velmora"), std::string::npos) << message;
    EXPECT_NE(message.find("leaves it as it is"), std::string::npos) << message;

    // The second half opens an up-to-date catalogue twice. Comparing bytes rather than rows also
    // catches a write that changes the file but leaves its contents equal.
    test_support::reset_catalogue();
    db::init_db();
    const std::string current = bytes_of(file);
    db::init_db();
    EXPECT_EQ(bytes_of(file), current);
}

// SQLite keeps tables and indexes in one namespace, so the planted table makes the creation of the
// index fail partway through the upgrade.
TEST(CatalogueVersions, AFailedUpgradeLeavesTheCatalogueAsItWas) {
    // A table under the name of an index the upgrade makes, after it has
    // already created tables and an index.
    write_catalogue({FIRST_RELEASE, PHOTOS, "CREATE TABLE idx_images_keepers (x)"});
    const std::string before = bytes_of(paths::locations().DB_PATH);
    const auto [after, message] = refused_open();
    // Equal bytes mean that the tables and the index made before the failing step are gone as
    // well, not just that the old rows survived.
    EXPECT_EQ(after, before);
    EXPECT_NE(message.find(utf8_of(paths::locations().DB_PATH)), std::string::npos) << message;
    EXPECT_NE(message.find("from version 0"), std::string::npos) << message;
    // The newline in the searched text is part of the check: the reason for the failure has to
    // start on a line of its own.
    EXPECT_NE(message.find("\nthere is already a table named idx_images_keepers"), std::string::npos)
        << message;
}
