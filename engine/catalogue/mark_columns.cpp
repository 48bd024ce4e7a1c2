/*
 * Describes each mark once, in a table of column names, SQL type, member of Marks and cleared
 * value, and derives the rest from it. The SQL lists, read and bind walk that table in the same
 * order, so statements built from names() and parameters() line up with the values. value_of and
 * assign turn a mark into a schema::Value and back, with an absent mark as the empty value.
 * shown_on and show use them to carry marks between Marks and a Photo.
 */
#include "catalogue/mark_columns.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace velmora::marks {

namespace {

// Sized by its initialisers, like the other column lists.
const auto MARK_COLUMN_LIST = std::to_array<MarkColumn>({
    // A verdict is only ever replaced by another one.
    {"review_status", "scan_review_status", "TEXT", &Marks::status, std::monostate{}},
    // 0 stars clear the hand's stars.
    {"star_rating", "scan_star_rating", "INTEGER", &Marks::stars, std::int64_t{0}},
    // The scan gives no label, so clearing one leaves none.
    {"label", "scan_label", "TEXT", &Marks::label, std::string(label_key(Label::None)), false},
});

// Joins one name field of the columns, each followed by `suffix`: with " = ?" the names become
// "review_status = ?, star_rating = ?, label = ?".
std::string listed(std::string_view suffix, std::string_view MarkColumn::*name) {
    std::string list;
    for (const MarkColumn& column : MARK_COLUMNS)
        list.append(list.empty() ? "" : ", ").append(column.*name).append(suffix);
    return list;
}

}  // namespace

// A view of the array above, which lasts as long as the program, so references into it may be
// kept.
const std::span<const MarkColumn> MARK_COLUMNS = MARK_COLUMN_LIST;

const MarkColumn& column(std::string_view name) {
    const auto found = std::ranges::find(MARK_COLUMNS, name, &MarkColumn::name);
    if (found == MARK_COLUMNS.end()) throw std::logic_error("no mark is called " + std::string(name));
    return *found;
}

schema::Value value_of(const Marks& marks, const MarkColumn& column) {
    // The member pointers differ in type, so the visit picks the code for the mark at hand.
    return std::visit(
        [&](auto member) -> schema::Value {
            const auto& mark = marks.*member;
            return mark ? schema::stored_value(*mark) : schema::Value{};
        },
        column.member);
}

void assign(Marks& marks, const MarkColumn& column, const schema::Value& value) {
    std::visit(
        [&](auto member) {
            auto& mark = marks.*member;
            using Mark = typename std::decay_t<decltype(mark)>::value_type;
            // An empty value, such as a NULL column, makes the mark absent rather than zero.
            if (std::holds_alternative<std::monostate>(value))
                mark.reset();
            else
                mark = schema::converted<Mark>(value);
        },
        column.member);
}

// `first` is a column index counted from 0, and there must be as many columns from there on as
// there are marks.
Marks read(SQLite::Statement& query, int first) {
    Marks marks;
    for (const MarkColumn& column : MARK_COLUMNS)
        assign(marks, column, schema::stored(query.getColumn(first++)));
    return marks;
}

// `first` is a parameter number, counted from 1. An absent mark is bound too, so no value of an
// earlier run stays behind.
void bind(SQLite::Statement& statement, int first, const Marks& marks) {
    for (const MarkColumn& column : MARK_COLUMNS) schema::bind(statement, first++, value_of(marks, column));
}

// A mark and its column in schema::IMAGE_COLUMNS are matched by name, so renaming one alone throws
// here.
const schema::Column& shown_column(const MarkColumn& column) {
    const auto shown = std::ranges::find(schema::IMAGE_COLUMNS, column.name, &schema::Column::name);
    if (shown == schema::IMAGE_COLUMNS.end())
        throw std::logic_error("no column of images shows the mark " + std::string(column.name));
    return *shown;
}

Marks shown_on(const Photo& photo) {
    Marks marks;
    for (const MarkColumn& column : MARK_COLUMNS)
        assign(marks, column, schema::value_of(photo, shown_column(column)));
    return marks;
}

// Absent marks are passed over, so the photo keeps its own value for them.
void show(Photo& photo, const Marks& marks) {
    for (const MarkColumn& column : MARK_COLUMNS)
        if (const schema::Value value = value_of(marks, column);
            !std::holds_alternative<std::monostate>(value))
            schema::assign(photo, shown_column(column), value);
}

// A name that belongs to no mark gives false.
bool only_by_hand(std::string_view name) {
    const auto found = std::ranges::find(MARK_COLUMNS, name, &MarkColumn::name);
    return found != MARK_COLUMNS.end() && !found->by_scan;
}

std::string names(std::string_view suffix) { return listed(suffix, &MarkColumn::name); }

std::string scan_names(std::string_view suffix) { return listed(suffix, &MarkColumn::scan_name); }

std::string parameters() {
    std::string list;
    for (std::size_t i = 0; i < MARK_COLUMNS.size(); ++i) list.append(i ? ", ?" : "?");
    return list;
}

// `lead` must already hold a column, as each addition starts with a comma. The hand's columns may
// be NULL, meaning not set by hand, while the scan's must have a value to clear back to.
std::string definitions(std::string lead) {
    for (const MarkColumn& column : MARK_COLUMNS)
        lead.append(",\n    ").append(column.name).append(" ").append(column.type);
    for (const MarkColumn& column : MARK_COLUMNS)
        lead.append(",\n    ").append(column.scan_name).append(" ").append(column.type).append(" NOT NULL");
    return lead;
}

}  // namespace velmora::marks
