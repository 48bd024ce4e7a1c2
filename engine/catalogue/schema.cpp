#include "catalogue/schema.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <exception>
#include <span>
#include <stdexcept>

#include "catalogue/mark_columns.h"

namespace velmora::schema {

namespace {

// Sized by their initialisers, so a column left out of a list cannot leave
// an empty entry behind.
constexpr auto IMAGE_COLUMN_LIST = std::to_array<Column>({
    {"id", "INTEGER PRIMARY KEY AUTOINCREMENT", &Photo::id},
    {"path", "TEXT NOT NULL UNIQUE", &Photo::path},
    {"name", "TEXT NOT NULL", &Photo::name},
    {"ext", "TEXT NOT NULL", &Photo::ext},
    {"size_bytes", "INTEGER NOT NULL", &Photo::size_bytes},
    {"width", "INTEGER NOT NULL", &Photo::width},
    {"height", "INTEGER NOT NULL", &Photo::height},
    {"sha256", "TEXT NOT NULL", &Photo::sha256},
    {"dhash", "TEXT NOT NULL", &Photo::dhash},
    {"blur_score", "REAL NOT NULL", &Photo::blur_score},
    {"brightness", "REAL NOT NULL DEFAULT 0", &Photo::brightness},
    {"contrast", "REAL NOT NULL DEFAULT 0", &Photo::contrast},
    {"saturation", "REAL NOT NULL DEFAULT 0", &Photo::saturation},
    {"quality_score", "REAL NOT NULL", &Photo::quality_score},
    {"category", "TEXT NOT NULL", &Photo::category},
    {"review_status", "TEXT NOT NULL DEFAULT 'selected'", &Photo::review_status},
    {"tags", "TEXT NOT NULL DEFAULT ''", &Photo::tags},
    {"star_rating", "INTEGER NOT NULL DEFAULT 0", &Photo::star_rating},
    {"exact_group", "TEXT NOT NULL DEFAULT ''", &Photo::exact_group},
    {"name_group", "TEXT NOT NULL DEFAULT ''", &Photo::name_group},
    {"similar_group", "TEXT NOT NULL DEFAULT ''", &Photo::similar_group},
    {"created_at", "TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", &Photo::created_at},
    {"label", "TEXT NOT NULL DEFAULT 'none'", &Photo::label},
});

constexpr auto FACT_COLUMN_LIST = std::to_array<FactColumn>({
    {"captured_at", "TEXT NOT NULL", &PhotoFacts::captured_at},
    {"captured_at_source", "TEXT NOT NULL", &PhotoFacts::captured_at_source},
    {"make", "TEXT NOT NULL", &PhotoFacts::make},
    {"model", "TEXT NOT NULL", &PhotoFacts::model},
    {"serial", "TEXT NOT NULL DEFAULT ''", &PhotoFacts::serial},
    {"lens", "TEXT NOT NULL", &PhotoFacts::lens},
    {"exposure_time", "TEXT NOT NULL", &PhotoFacts::exposure_time},
    {"f_number", "REAL", &PhotoFacts::f_number},
    {"iso", "INTEGER", &PhotoFacts::iso},
    {"focal_length_mm", "REAL", &PhotoFacts::focal_length_mm},
});

}  // namespace

const std::span<const Column> IMAGE_COLUMNS = IMAGE_COLUMN_LIST;
const std::span<const FactColumn> FACT_COLUMNS = FACT_COLUMN_LIST;

const std::string STATUS_RANK =
    "(CASE review_status WHEN 'selected' THEN 0 WHEN 'weak' THEN 1 WHEN 'empty' THEN 2 WHEN 'waste' THEN 3 "
    "ELSE 4 END)";
const std::string KEEPER_ORDER = "quality_score DESC, name COLLATE NOCASE, id";
const std::string LISTING_ORDER = STATUS_RANK + ", " + KEEPER_ORDER;

namespace {

// "name definition" of every fact column, each line after `lead`.
std::string fact_definitions(std::string lead) {
    for (const FactColumn& column : FACT_COLUMNS)
        lead.append(",\n    ").append(column.name).append(" ").append(column.definition);
    return lead;
}

// The columns of `images` that the analysis of one file does not give: the
// row's own, the size (part of the file's key in the cache), what the whole
// scan decides and the marks only a hand sets. The analysis cache keeps
// every other one.
constexpr std::string_view NOT_ANALYSED[] = {"id",         "path",          "size_bytes", "exact_group",
                                             "name_group", "similar_group", "created_at"};

// SQLite's type for a column declared as `definition`, by its first word.
int type_of(std::string_view definition) {
    const std::string_view word = definition.substr(0, definition.find(' '));
    if (word == "INTEGER") return SQLITE_INTEGER;
    if (word == "REAL") return SQLITE_FLOAT;
    if (word == "BLOB") return SQLITE_BLOB;
    return SQLITE_TEXT;
}

std::string_view type_name(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "INTEGER";
        case SQLITE_FLOAT:
            return "REAL";
        case SQLITE_BLOB:
            return "BLOB";
        default:
            return "TEXT";
    }
}

std::vector<CacheColumn> make_cache_record_columns() {
    std::vector<CacheColumn> columns = {{"size_bytes", type_of(column_of(&Photo::size_bytes).definition)},
                                        {"mtime_ns", SQLITE_INTEGER},
                                        {"inode", SQLITE_INTEGER},
                                        {"ctime_ns", SQLITE_INTEGER}};
    for (const Column& column : IMAGE_COLUMNS)
        if (std::ranges::find(NOT_ANALYSED, column.name) == std::end(NOT_ANALYSED) &&
            !marks::only_by_hand(column.name))
            columns.push_back({column.name, type_of(column.definition)});
    columns.insert(
        columns.end(),
        {{"thumb_width", SQLITE_INTEGER}, {"thumb_height", SQLITE_INTEGER}, {"thumb", SQLITE_BLOB}});
    return columns;
}

// The catalogue's own tables besides `images`.
constexpr std::string_view OTHER_TABLES[] = {
    // The folder the last scan took, written with its rows.
    R"sql(
CREATE TABLE IF NOT EXISTS scan_source (
    folder TEXT NOT NULL,
    recursive INTEGER NOT NULL
))sql",
    // Every copy an export made, as it was then, so a later export can tell
    // its own earlier copies from other files.
    R"sql(
CREATE TABLE IF NOT EXISTS exported_copies (
    path TEXT PRIMARY KEY,
    device INTEGER NOT NULL,
    inode INTEGER NOT NULL,
    birth_ns INTEGER NOT NULL
))sql",
    // The RAW files that go with a photo, by the photo's row.
    R"sql(
CREATE TABLE IF NOT EXISTS raw_companions (
    image_id INTEGER NOT NULL,
    path TEXT NOT NULL UNIQUE,
    size_bytes INTEGER NOT NULL,
    mtime_ns INTEGER NOT NULL
))sql",
    R"sql(
CREATE INDEX IF NOT EXISTS idx_raw_companions_image ON raw_companions(image_id))sql",
    // The bytes (SHA-256) each row's thumbnail "<id>.jpg" was written with. A
    // write replaces or removes a thumbnail only while the file still holds
    // them, so a file of anyone else's under such a name (the thumbnail
    // folder may be a link to a folder of pictures) is never touched.
    R"sql(
CREATE TABLE IF NOT EXISTS thumbnail_files (
    image_id INTEGER PRIMARY KEY,
    sha256 TEXT NOT NULL
))sql",
    // The faces found in a photo, by the photo's row, in its upright pixels.
    // eyes_closed: 1 shut, 0 open, NULL not judged.
    R"sql(
CREATE TABLE IF NOT EXISTS photo_faces (
    image_id INTEGER NOT NULL,
    x INTEGER NOT NULL,
    y INTEGER NOT NULL,
    width INTEGER NOT NULL,
    height INTEGER NOT NULL,
    eyes_closed INTEGER,
    sharpness REAL NOT NULL
))sql",
    R"sql(
CREATE INDEX IF NOT EXISTS idx_photo_faces_image ON photo_faces(image_id))sql",
    // How sharp a photo is where it is sharpest, by the photo's row: the
    // detail and that region in its upright pixels. soft: 1 well softer than
    // the sharpest of its group, 0 not, NULL in no group.
    R"sql(
CREATE TABLE IF NOT EXISTS photo_focus (
    image_id INTEGER PRIMARY KEY,
    detail REAL NOT NULL,
    x INTEGER NOT NULL,
    y INTEGER NOT NULL,
    width INTEGER NOT NULL,
    height INTEGER NOT NULL,
    soft INTEGER
))sql",
};

// The marks set by hand (catalogue/mark_columns.h), keyed by file, not by
// row id: ids change with every scan, a file's path and content do not.
std::string create_hand_decisions() {
    return marks::definitions(
               "CREATE TABLE IF NOT EXISTS hand_decisions (\n    path TEXT NOT NULL,\n    sha256 TEXT NOT "
               "NULL,\n    image_id INTEGER NOT NULL") +
           ",\n    updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,\n    PRIMARY KEY (path, sha256)\n)";
}

// A photo's facts, by its row.
std::string create_photo_facts() {
    return fact_definitions("CREATE TABLE IF NOT EXISTS photo_facts (\n    image_id INTEGER PRIMARY KEY") +
           "\n)";
}

std::string create_images() {
    std::string sql = "CREATE TABLE IF NOT EXISTS images (";
    for (const Column& column : IMAGE_COLUMNS) {
        sql += sql.back() == '(' ? "\n    " : ",\n    ";
        sql.append(column.name).append(" ").append(column.definition);
    }
    return sql + "\n)";
}

}  // namespace

const Column& column_of(const Member& member) {
    for (const Column& column : IMAGE_COLUMNS)
        if (column.member == member) return column;
    throw std::logic_error("no catalogue column holds this member");
}

Value value_of(const Photo& photo, const Column& column) {
    return std::visit([&](auto member) { return stored_value(photo.*member); }, column.member);
}

void assign(Photo& photo, const Column& column, const Value& value) {
    std::visit(
        [&](auto member) {
            auto& field = photo.*member;
            field = converted<std::decay_t<decltype(field)>>(value);
        },
        column.member);
}

std::string column_list(const std::vector<const Column*>& columns) {
    std::string list;
    for (const Column* column : columns) list.append(list.empty() ? "" : ", ").append(column->name);
    return list;
}

std::vector<const Column*> written_columns() {
    std::vector<const Column*> columns;
    for (const Column& column : IMAGE_COLUMNS)
        if (column.name != "id" && column.name != "created_at") columns.push_back(&column);
    return columns;
}

void create_missing_tables(SQLite::Database& conn) {
    conn.exec(create_images());
    conn.exec("CREATE INDEX IF NOT EXISTS idx_images_sha ON images(sha256)");
    conn.exec("CREATE INDEX IF NOT EXISTS idx_images_dhash ON images(dhash)");
    conn.exec("CREATE INDEX IF NOT EXISTS idx_images_category ON images(category)");
    conn.exec("CREATE INDEX IF NOT EXISTS idx_images_review_status ON images(review_status)");
    conn.exec("CREATE INDEX IF NOT EXISTS idx_images_listing ON images(" + LISTING_ORDER + ")");
    conn.exec("CREATE INDEX IF NOT EXISTS idx_images_keepers ON images(" + KEEPER_ORDER +
              ", exact_group, name_group, similar_group, star_rating, size_bytes)");
    for (std::string_view table : OTHER_TABLES) conn.exec(std::string(table));
    conn.exec(create_photo_facts());
    conn.exec(create_hand_decisions());
}

void bind(SQLite::Statement& statement, int index, const Value& value) {
    if (const auto* n = std::get_if<std::int64_t>(&value))
        statement.bind(index, *n);
    else if (const auto* d = std::get_if<double>(&value))
        statement.bind(index, *d);
    else if (const auto* text = std::get_if<std::string>(&value))
        statement.bind(index, *text);
    else
        statement.bind(index);
}

Value stored(const SQLite::Column& column) {
    if (column.isInteger()) return column.getInt64();
    if (column.isFloat()) return column.getDouble();
    if (column.isNull()) return std::monostate{};
    return column.getString();
}

Value value_of(const PhotoFacts& facts, const FactColumn& column) {
    return std::visit(
        [&](auto member) -> Value {
            const auto& field = facts.*member;
            using Field = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<Field, std::string>) {
                return field;
            } else {
                if (!field) return std::monostate{};
                if constexpr (std::is_same_v<Field, std::optional<int>>)
                    return std::int64_t{*field};
                else
                    return *field;
            }
        },
        column.member);
}

void assign(PhotoFacts& facts, const FactColumn& column, const Value& value) {
    std::visit(
        [&](auto member) {
            auto& field = facts.*member;
            using Field = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<Field, std::string>) {
                field = converted<std::string>(value);
            } else {
                if (std::holds_alternative<std::monostate>(value))
                    field.reset();
                else
                    field = converted<typename Field::value_type>(value);
            }
        },
        column.member);
}

std::string fact_column_list() {
    std::string list;
    for (const FactColumn& column : FACT_COLUMNS) list.append(list.empty() ? "" : ", ").append(column.name);
    return list;
}

const std::vector<CacheColumn>& cache_record_columns() {
    static const std::vector<CacheColumn> columns = make_cache_record_columns();
    return columns;
}

std::string cache_record_list() {
    std::string list;
    for (const CacheColumn& column : cache_record_columns())
        list.append(list.empty() ? "" : ", ").append(column.name);
    return list;
}

std::string cache_tables() {
    std::string entries =
        "CREATE TABLE IF NOT EXISTS entries (\n    path TEXT NOT NULL UNIQUE,\n    folder TEXT NOT NULL,\n"
        "    seen_at INTEGER NOT NULL";
    for (const CacheColumn& column : cache_record_columns())
        entries.append(",\n    ")
            .append(column.name)
            .append(" ")
            .append(type_name(column.type))
            .append(" NOT NULL");
    return "CREATE TABLE IF NOT EXISTS analyser (identity TEXT NOT NULL);\n" + fact_definitions(entries) +
           ",\n    faces TEXT,\n    focus TEXT\n);\nCREATE INDEX IF NOT EXISTS entries_folder ON "
           "entries(folder, path);\n";
}

}  // namespace velmora::schema
