#include "catalogue/versions.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "catalogue/db.h"
#include "catalogue/schema.h"

namespace velmora::versions {

namespace {

int version_of(SQLite::Database& conn) { return conn.execAndGet("PRAGMA user_version").getInt(); }

// What the rows already there get in a column that earlier catalogues lack
// and that has no default of its own.
struct Fill {
    std::string_view table, column, value;
};
constexpr Fill FILLS[] = {
    // The scan's own verdict was not kept then. The next scan of the file
    // writes it; until then, forgetting the decision gives the verdict a row
    // starts with.
    {"hand_decisions", "scan_review_status", "'selected'"},
    // The scan gives no colour label.
    {"hand_decisions", "scan_label", "'none'"},
    // Copies were then known by size and time. With no birth time noted, an
    // earlier copy never passes for the export's own, so it is never
    // replaced.
    {"exported_copies", "birth_ns", "0"},
};

struct ColumnInfo {
    std::string name;
    std::string type;
    bool not_null;
    std::optional<std::string> default_value;
};

// The columns of `table`, in table order.
std::vector<ColumnInfo> columns_of(SQLite::Database& conn, const std::string& table) {
    SQLite::Statement query(conn, "SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info(?)");
    query.bind(1, table);
    std::vector<ColumnInfo> columns;
    while (query.executeStep()) {
        std::optional<std::string> default_value;
        if (!query.getColumn(3).isNull()) default_value = query.getColumn(3).getString();
        columns.push_back({query.getColumn(0).getString(), query.getColumn(1).getString(),
                           query.getColumn(2).getInt() != 0, default_value});
    }
    return columns;
}

// The SQL of every table or index (`type`) of `conn`, by name.
std::map<std::string, std::string> objects_of(SQLite::Database& conn, const char* type) {
    SQLite::Statement query(conn,
                            "SELECT name, sql FROM sqlite_master WHERE type = ? AND sql IS NOT NULL "
                            "AND name NOT LIKE 'sqlite_%'");
    query.bind(1, type);
    std::map<std::string, std::string> objects;
    while (query.executeStep()) objects[query.getColumn(0).getString()] = query.getColumn(1).getString();
    return objects;
}

// Gives `table` the columns of `wanted` it lacks and takes away those no
// release reads any more.
void match_columns(SQLite::Database& conn, const std::string& table, const std::vector<ColumnInfo>& wanted) {
    const auto have = columns_of(conn, table);
    const auto lacks = [](const std::vector<ColumnInfo>& columns, const std::string& name) {
        return std::ranges::find(columns, name, &ColumnInfo::name) == columns.end();
    };
    // Names come from the program's own layout or from the catalogue's own
    // table list, never from a user.
    for (const ColumnInfo& column : wanted) {
        const std::string& name = column.name;
        if (!lacks(have, name)) continue;
        std::string definition = column.type + (column.not_null ? " NOT NULL" : "");
        const auto fill =
            std::ranges::find_if(FILLS, [&](const Fill& f) { return f.table == table && f.column == name; });
        if (column.default_value)
            definition += " DEFAULT " + *column.default_value;
        else if (fill != std::end(FILLS))
            definition += " DEFAULT " + std::string(fill->value);
        conn.exec("ALTER TABLE " + table + " ADD COLUMN " + name + " " + definition);
    }
    for (const ColumnInfo& column : have)
        if (lacks(wanted, column.name)) conn.exec("ALTER TABLE " + table + " DROP COLUMN " + column.name);
}

// Version 0: whatever tables and columns an earlier release made, brought
// to this program's layout. The layout is built in memory from the one
// declaration of it, then every table, column and index the catalogue
// lacks is made like it.
void adopt(SQLite::Database& conn) {
    SQLite::Database layout(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    schema::create_missing_tables(layout);
    const auto tables = objects_of(conn, "table");
    for (const auto& [name, sql] : objects_of(layout, "table")) {
        if (tables.contains(name))
            match_columns(conn, name, columns_of(layout, name));
        else
            conn.exec(sql);
    }
    // An index of an earlier release under the same name may hold other
    // terms: it is made anew.
    const auto indexes = objects_of(conn, "index");
    for (const auto& [name, sql] : objects_of(layout, "index")) {
        const auto found = indexes.find(name);
        if (found != indexes.end() && found->second == sql) continue;
        if (found != indexes.end()) conn.exec("DROP INDEX " + name);
        conn.exec(sql);
    }
}

// Version 1 to 2: the colour label, a mark only a hand sets. Rows and
// remembered decisions made before it have none. Written out as it was
// then, so that later changes to the declaration do not change this step.
void add_labels(SQLite::Database& conn) {
    conn.exec("ALTER TABLE images ADD COLUMN label TEXT NOT NULL DEFAULT 'none'");
    conn.exec("ALTER TABLE hand_decisions ADD COLUMN label TEXT");
    conn.exec("ALTER TABLE hand_decisions ADD COLUMN scan_label TEXT NOT NULL DEFAULT 'none'");
}

// One upgrade: the version it takes a catalogue from, the one it leaves
// it at, and what it does in a user's words.
struct Step {
    int from;
    int to;
    std::string_view what;
    void (*run)(SQLite::Database&);
};

// In order of `from`. Adopting builds today's layout, so it leads straight
// to the current version.
constexpr Step STEPS[] = {
    {0, CURRENT, "bringing a catalogue from before versions to this layout", adopt},
    {1, 2, "adding colour labels", add_labels},
};

}  // namespace

void bring_up_to_date(db::Scope& scope, const std::string& file) {
    SQLite::Database& conn = scope.conn();
    for (int version = version_of(conn); version != CURRENT; version = version_of(conn)) {
        if (version > CURRENT)
            throw TooNew("the catalogue " + file + " was made by a newer Velmora (catalogue version " +
                         std::to_string(version) + ", this one knows up to " + std::to_string(CURRENT) +
                         "); this version leaves it as it is");
        const Step* step = std::ranges::find(STEPS, version, &Step::from);
        if (step == std::end(STEPS))
            throw UpgradeFailed("the catalogue " + file + " has version " + std::to_string(version) +
                                ", which no Velmora made; it was left as it is");
        scope.begin();
        try {
            // Another Velmora may have taken this step while this one waited.
            if (version_of(conn) == version) {
                step->run(conn);
                conn.exec("PRAGMA user_version = " + std::to_string(step->to));
            }
            scope.commit();
        } catch (const std::exception& e) {
            scope.rollback();
            throw UpgradeFailed("the catalogue " + file + " could not be upgraded from version " +
                                std::to_string(version) + " (" + std::string(step->what) +
                                "); it was left as it was\n" + e.what());
        }
    }
}

}  // namespace velmora::versions
