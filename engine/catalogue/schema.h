// Every table the program keeps, declared once: the catalogue's `images`
// column by column with the Photo member each holds, the catalogue's other
// tables, and the analysis cache's. Creating, inserting, selecting and the
// CLI's JSON rows are all built from these declarations.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "domain/photo.h"

namespace SQLite {
class Column;
class Database;
class Statement;
}  // namespace SQLite

namespace velmora::schema {

// One value as SQLite stores it.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// The Photo member a column of `images` holds.
using Member = std::variant<std::int64_t Photo::*, int Photo::*, double Photo::*, std::string Photo::*,
                            StoredStatus Photo::*, Label Photo::*>;

struct Column {
    std::string_view name;
    std::string_view definition;  // type and constraints, as CREATE TABLE takes them
    Member member;
};

// The columns of `images`, in table order.
extern const std::span<const Column> IMAGE_COLUMNS;

// The column holding `member`; throws std::logic_error for a member that
// no column holds.
const Column& column_of(const Member& member);

// The value of `column` in `photo`, as the catalogue stores it.
Value value_of(const Photo& photo, const Column& column);
// Sets the member of `column` from a stored value; a value of another type
// is converted.
void assign(Photo& photo, const Column& column, const Value& value);

// "a, b, c": the names of `columns` for a statement.
std::string column_list(const std::vector<const Column*>& columns);
// Every column of `images` but `id` and `created_at`: what a write gives.
std::vector<const Column*> written_columns();

// Creates every table and index of the catalogue that is missing, as this
// version lays them out; tables already there are left as they are.
void create_missing_tables(SQLite::Database& conn);

// The PhotoFacts member a column of `photo_facts` (and of the analysis
// cache's entries) holds.
using FactMember = std::variant<std::string PhotoFacts::*, std::optional<double> PhotoFacts::*,
                                std::optional<int> PhotoFacts::*>;

struct FactColumn {
    std::string_view name;
    std::string_view definition;
    FactMember member;
};

// A stored value as the type `T`: SQLite may hand back a number for a
// text column or the reverse. A verdict keeps any text; a label that is no
// label's key is none.
template <typename T>
T converted(const Value& value) {
    if constexpr (std::is_same_v<T, StoredStatus>) {
        return StoredStatus::from_text(converted<std::string>(value));
    } else if constexpr (std::is_same_v<T, Label>) {
        return label_from_key(converted<std::string>(value)).value_or(Label::None);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (const auto* s = std::get_if<std::string>(&value)) return *s;
        if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
        if (const auto* d = std::get_if<double>(&value)) return std::to_string(*d);
    } else {
        if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<T>(*i);
        if (const auto* d = std::get_if<double>(&value)) return static_cast<T>(*d);
        if (const auto* s = std::get_if<std::string>(&value)) try {
                return static_cast<T>(std::stod(*s));
            } catch (const std::exception&) {
            }
    }
    return T{};
}

// A field's value as the catalogue stores it: a verdict or a label as its
// text, a whole number as a 64-bit one.
template <typename T>
Value stored_value(const T& field) {
    if constexpr (std::is_same_v<T, StoredStatus>)
        return std::string(field.text());
    else if constexpr (std::is_same_v<T, Label>)
        return std::string(label_key(field));
    else if constexpr (std::is_integral_v<T>)
        return std::int64_t{field};
    else
        return field;
}

// Binds a value to parameter `index` (NULL for none).
void bind(SQLite::Statement& statement, int index, const Value& value);
// A result column's value as SQLite holds it (a blob as text).
Value stored(const SQLite::Column& column);

// The facts' columns, in table order; an absent number is NULL.
extern const std::span<const FactColumn> FACT_COLUMNS;

Value value_of(const PhotoFacts& facts, const FactColumn& column);
void assign(PhotoFacts& facts, const FactColumn& column, const Value& value);
// "a, b, c": the names of the facts' columns.
std::string fact_column_list();

// The order of every listing but the duplicate view: verdict (selected,
// weak, empty, waste, then anything else), quality highest first, name
// under NOCASE, then id, so that rows equal in everything else keep their
// insertion order (within one status, the keeper order below). The
// catalogue holds an index on exactly these terms, so a listing is read in
// order instead of sorted.
extern const std::string STATUS_RANK;
extern const std::string LISTING_ORDER;
// The order in which duplicate components are read and their keepers
// ranked: quality highest first, name under NOCASE, id. Its index also
// holds the columns that decide keepers, so they are read without the
// table.
extern const std::string KEEPER_ORDER;

// One column of the analysis cache's entries that holds a part of the
// analysis record: its name and SQLite's type for it.
struct CacheColumn {
    std::string_view name;
    int type;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT or SQLITE_BLOB
};

// The record's columns of the analysis cache, in the order its statements
// read and bind them: the file's key (size, change times, inode), the
// columns of `images` the analysis fills, then the thumbnail.
const std::vector<CacheColumn>& cache_record_columns();
// "a, b, c": the names of cache_record_columns().
std::string cache_record_list();

// The analysis cache's tables, created in an empty cache file.
std::string cache_tables();

}  // namespace velmora::schema
