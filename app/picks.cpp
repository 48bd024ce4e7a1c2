#include "picks.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

namespace velmora::picks {

namespace {

constexpr std::array<const char*, 3> GROUP_COLUMNS = {"exact_group", "name_group", "similar_group"};

// Union–find over row positions (a row's id and its read position are one to
// one, the id being the table's key).
class Forest {
public:
    explicit Forest(std::size_t n) : parent_(n) {
        for (std::size_t i = 0; i < n; ++i) parent_[i] = i;
    }

    // Path halving.
    std::size_t find(std::size_t x) {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }

    void unite(std::size_t left, std::size_t right) {
        const std::size_t root_left = find(left);
        const std::size_t root_right = find(right);
        if (root_left != root_right) parent_[root_right] = root_left;
    }

private:
    std::vector<std::size_t> parent_;
};

// Joins each row to the first row with the same value of `column`.
void unite_by_column(const std::vector<db::CatalogueRow>& rows, const char* column, Forest& forest) {
    std::unordered_map<std::string, std::size_t> first_with;
    first_with.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string value = rows[i].text(column);
        if (value.empty()) continue;
        const auto [it, first] = first_with.try_emplace(std::move(value), i);
        if (!first) forest.unite(it->second, i);
    }
}

Forest link_components(const std::vector<db::CatalogueRow>& rows) {
    Forest forest(rows.size());
    for (const char* column : GROUP_COLUMNS) unite_by_column(rows, column, forest);
    return forest;
}

// The read order; id last so that rows equal under both keys keep their
// insertion order in every read.
constexpr const char* READ_ORDER = " ORDER BY quality_score DESC, name COLLATE NOCASE ASC, id";

// The full rows of `ids`, in that order, each id being a row of the table.
std::vector<db::CatalogueRow> rows_by_id(SQLite::Database& conn, const std::vector<std::int64_t>& ids) {
    std::string list = "[";
    for (std::int64_t id : ids) list += std::to_string(id) + ',';
    list.back() = ']';
    std::vector<db::CatalogueRow> found =
        db::fetch_rows(conn, "SELECT * FROM images WHERE id IN (SELECT value FROM json_each(?))", {list});

    std::unordered_map<std::int64_t, std::size_t> slot_of_id;
    for (std::size_t i = 0; i < ids.size(); ++i) slot_of_id.emplace(ids[i], i);
    std::vector<db::CatalogueRow> out(ids.size());
    for (auto& row : found) out[slot_of_id.at(row.integer("id"))] = std::move(row);
    return out;
}

}  // namespace

std::vector<db::CatalogueRow> all_rows() {
    db::Scope scope;
    return db::fetch_rows(scope.conn(), std::string("SELECT * FROM images") + READ_ORDER);
}

KeeperScore keeper_score(const db::CatalogueRow& row) {
    // Missing, NULL and empty values all read as 0.
    return {row.real("quality_score"), row.integer("star_rating"), row.integer("size_bytes")};
}

std::vector<db::CatalogueRow> deduped_rows(bool include_unique) {
    // Group and rank on the few columns that decide, then read whole rows
    // only for the keepers, all in one snapshot.
    db::Scope scope;
    scope.begin();
    const std::vector<db::CatalogueRow> rows = db::fetch_rows(
        scope.conn(), std::string("SELECT id, exact_group, name_group, similar_group, quality_score, "
                                  "star_rating, size_bytes FROM images") +
                          READ_ORDER);
    const std::size_t n = rows.size();

    Forest forest = link_components(rows);

    // Components in order of their first row, each in read order.
    std::vector<std::size_t> component_of_root(n, n);
    std::vector<std::vector<std::size_t>> components;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t& slot = component_of_root[forest.find(i)];
        if (slot == n) {
            slot = components.size();
            components.emplace_back();
        }
        components[slot].push_back(i);
    }

    std::vector<std::size_t> keepers;
    std::vector<KeeperScore> scores(n);
    for (std::size_t i = 0; i < n; ++i) scores[i] = keeper_score(rows[i]);
    for (const auto& component : components) {
        if (!include_unique && component.size() == 1) continue;
        std::size_t best = component.front();
        for (std::size_t i : component)
            if (scores[best] < scores[i]) best = i;  // strict: ties keep the earlier row
        keepers.push_back(best);
    }
    std::stable_sort(keepers.begin(), keepers.end(),
                     [&](std::size_t a, std::size_t b) { return scores[b] < scores[a]; });

    if (keepers.empty()) return {};
    std::vector<std::int64_t> ids;
    ids.reserve(keepers.size());
    for (std::size_t i : keepers) ids.push_back(rows[i].integer("id"));
    return rows_by_id(scope.conn(), ids);
}

std::vector<db::CatalogueRow> duplicate_keeper_rows() { return deduped_rows(false); }

std::size_t duplicate_component_count() {
    // Only the group columns of grouped rows matter for the count, so this
    // reads far less than the keepers themselves.
    std::vector<db::CatalogueRow> rows;
    {
        db::Scope scope;
        rows = db::fetch_rows(scope.conn(),
                              "SELECT exact_group, name_group, similar_group FROM images "
                              "WHERE exact_group != '' OR name_group != '' OR similar_group != ''");
    }
    Forest forest = link_components(rows);
    std::vector<std::size_t> members(rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) ++members[forest.find(i)];
    return static_cast<std::size_t>(
        std::count_if(members.begin(), members.end(), [](std::size_t m) { return m >= 2; }));
}

}  // namespace velmora::picks
