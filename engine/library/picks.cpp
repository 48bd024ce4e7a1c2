#include "library/picks.h"

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <unordered_map>

#include "catalogue/photos.h"

namespace velmora::picks {

namespace {

constexpr std::array<std::string Photo::*, 3> GROUP_MEMBERS = {&Photo::exact_group, &Photo::name_group,
                                                               &Photo::similar_group};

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

// Joins each row to the first row with the same value of `group`.
void unite_by_group(const std::vector<Photo>& rows, std::string Photo::*group, Forest& forest) {
    std::unordered_map<std::string, std::size_t> first_with;
    first_with.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string& value = rows[i].*group;
        if (value.empty()) continue;
        const auto [it, first] = first_with.try_emplace(value, i);
        if (!first) forest.unite(it->second, i);
    }
}

Forest link_components(const std::vector<Photo>& rows) {
    Forest forest(rows.size());
    for (std::string Photo::*group : GROUP_MEMBERS) unite_by_group(rows, group, forest);
    return forest;
}

// The read order; id last so that rows equal under both keys keep their
// insertion order in every read. Built on use: KEEPER_ORDER is a global of
// another library, so a global built from it could be built before it.
std::string read_order() { return "ORDER BY " + schema::KEEPER_ORDER; }

// What decides the best of a component: quality, then stars, then size.
using KeeperScore = std::tuple<double, std::int64_t, std::int64_t>;

KeeperScore keeper_score(const Photo& photo) {
    return {photo.quality_score, photo.star_rating, photo.size_bytes};
}

}  // namespace

std::vector<std::int64_t> deduped_ids(SQLite::Database& conn, bool include_unique) {
    // Group and rank on the few columns that decide.
    const std::vector<Photo> rows =
        catalogue::select_photos(conn, read_order(), {},
                                 {&Photo::id, &Photo::exact_group, &Photo::name_group, &Photo::similar_group,
                                  &Photo::quality_score, &Photo::star_rating, &Photo::size_bytes});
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

    std::vector<std::int64_t> ids;
    ids.reserve(keepers.size());
    for (std::size_t i : keepers) ids.push_back(rows[i].id);
    return ids;
}

std::vector<std::int64_t> deduped_ids(bool include_unique) {
    db::Scope scope;
    return deduped_ids(scope.conn(), include_unique);
}

std::vector<Photo> deduped_rows(bool include_unique) {
    // Ranks and whole rows from one snapshot.
    db::Scope scope;
    scope.begin();
    return catalogue::photos_by_id(scope.conn(), deduped_ids(scope.conn(), include_unique));
}

std::size_t duplicate_component_count() {
    // Only the group columns of grouped rows matter for the count, so this
    // reads far less than the keepers themselves.
    std::vector<Photo> rows;
    {
        db::Scope scope;
        rows = catalogue::select_photos(scope.conn(),
                                        "WHERE exact_group != '' OR name_group != '' OR similar_group != ''",
                                        {}, {&Photo::exact_group, &Photo::name_group, &Photo::similar_group});
    }
    Forest forest = link_components(rows);
    std::vector<std::size_t> members(rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) ++members[forest.find(i)];
    return static_cast<std::size_t>(
        std::count_if(members.begin(), members.end(), [](std::size_t m) { return m >= 2; }));
}

}  // namespace velmora::picks
