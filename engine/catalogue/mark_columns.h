// Every mark a user sets by hand, declared once: the column of `images` that
// shows it, the two columns of `hand_decisions` that remember it (the hand's
// value and the scan's), the Marks member that carries it, the value with
// which a change clears it back to the scan's and whether the scan gives it
// at all. The hand decisions' table, its reads and writes, undo's snapshots,
// the marks a rescan puts back, the CLI's `set` and `list --json`'s
// "by_hand" are all built from this list.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "catalogue/schema.h"
#include "domain/marks.h"

namespace velmora::marks {

using MarksMember = std::variant<std::optional<StoredStatus> Marks::*, std::optional<int> Marks::*,
                                 std::optional<Label> Marks::*>;

struct MarkColumn {
    std::string_view name;       // in `images` and, for the hand's value, in `hand_decisions`
    std::string_view scan_name;  // in `hand_decisions`: what the scan gave
    std::string_view type;       // SQLite's type: TEXT or INTEGER
    MarksMember member;
    // A change to this value puts the scan's back; none for a mark that a
    // change only ever sets.
    schema::Value cleared;
    // Whether the scan gives it too. A mark only a hand sets starts at its
    // column's default on every row, and the analysis cache does not keep it.
    bool by_scan = true;
};

// In the order of the marks' columns.
extern const std::span<const MarkColumn> MARK_COLUMNS;

// The mark of that column name; throws std::logic_error for any other name.
const MarkColumn& column(std::string_view name);

// The mark of `column` in `marks` as the catalogue stores it; none when absent.
schema::Value value_of(const Marks& marks, const MarkColumn& column);
// Sets the mark from a stored value; none makes it absent.
void assign(Marks& marks, const MarkColumn& column, const schema::Value& value);

// The marks read from `first` on of a result row, one column per mark.
Marks read(SQLite::Statement& query, int first);
// Binds every mark of `marks` from parameter `first` on, NULL for an absent one.
void bind(SQLite::Statement& statement, int first, const Marks& marks);

// The column of `images` that shows the mark: the one of its name.
const schema::Column& shown_column(const MarkColumn& column);
// The marks a catalogue row shows, every one present.
Marks shown_on(const Photo& photo);
// Shows the present marks of `marks` on the row; the others stay as they are.
void show(Photo& photo, const Marks& marks);
// Whether the column of `images` called `name` shows a mark that only a
// hand sets.
bool only_by_hand(std::string_view name);

// "a, b": the marks' names, each followed by `suffix` (such as " = ?").
std::string names(std::string_view suffix = "");
// "a, b" of the scan's columns, each with `suffix`.
std::string scan_names(std::string_view suffix = "");
// "?, ?": a parameter for each mark.
std::string parameters();
// The `hand_decisions` definitions of the marks' columns, each line after
// `lead`: the hand's value (NULL: the scan's), then the scan's.
std::string definitions(std::string lead);

}  // namespace velmora::marks
