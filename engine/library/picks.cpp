#include "library/picks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

#include "analysis/grouping.h"
#include "analysis/keeper.h"
#include "catalogue/faces.h"
#include "catalogue/focus.h"
#include "catalogue/hand_decisions.h"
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

// The read order; id last so that rows equal under both keys keep their
// insertion order in every read. Built on use: KEEPER_ORDER is a global of
// another library, so a global built from it could be built before it.
std::string read_order() { return "ORDER BY " + schema::KEEPER_ORDER; }

// The measures that rank members the user has not told apart: quality,
// then stars, then size.
using KeeperScore = std::tuple<double, std::int64_t, std::int64_t>;

constexpr std::uint32_t NO_GROUP = UINT32_MAX;

// The few values of a row the picks need; its group identifiers as small
// numbers, one numbering per kind of group.
struct Member {
    std::int64_t id;
    std::array<std::uint32_t, 3> groups;
    KeeperScore score;
    analysis::KeeperCandidate candidate;
};

// The rows the keeper rule passes over while a member is clean.
std::set<std::int64_t> rows_not_clean(SQLite::Database& conn) {
    std::set<std::int64_t> ids = catalogue::rows_with_eyes_closed(conn);
    ids.merge(catalogue::rows_out_of_focus(conn));
    return ids;
}

// What the keeper rule needs of a row read with its ranks.
analysis::KeeperCandidate keeper_candidate(const Photo& photo,
                                           const std::unordered_map<std::int64_t, Status>& by_hand,
                                           const std::set<std::int64_t>& not_clean) {
    const auto hand = by_hand.find(photo.id);
    const analysis::Said said = hand == by_hand.end()              ? analysis::Said::Nothing
                                : hand->second == Status::Selected ? analysis::Said::Kept
                                : hand->second == Status::Waste    ? analysis::Said::ThrownOut
                                                                   : analysis::Said::Nothing;
    return {said,
            !not_clean.contains(photo.id),
            photo.quality_score,
            photo.star_rating,
            photo.size_bytes,
            !analysis::is_copy_marked(photo.name)};
}

struct Members {
    std::vector<Member> rows;
    std::array<std::size_t, 3> group_counts{};
};

// Reads the rows `clause` picks without keeping whole rows: at 100,000 rows
// that is most of the cost of the picks.
Members read_members(SQLite::Database& conn, const std::string& clause, bool ranks) {
    catalogue::Fields fields = {&Photo::id, &Photo::exact_group, &Photo::name_group, &Photo::similar_group};
    if (ranks)
        fields.insert(fields.end(),
                      {&Photo::quality_score, &Photo::star_rating, &Photo::size_bytes, &Photo::name});
    const auto by_hand =
        ranks ? hand_decisions::hand_verdicts(conn) : std::unordered_map<std::int64_t, Status>{};
    const auto not_clean = ranks ? rows_not_clean(conn) : std::set<std::int64_t>{};
    std::array<std::unordered_map<std::string, std::uint32_t>, 3> numbers;
    Members members;
    catalogue::each_photo(conn, clause, {}, fields, [&](const Photo& photo) {
        Member& m = members.rows.emplace_back();
        m.id = photo.id;
        m.score = {photo.quality_score, photo.star_rating, photo.size_bytes};
        if (ranks) m.candidate = keeper_candidate(photo, by_hand, not_clean);
        for (std::size_t kind = 0; kind < GROUP_MEMBERS.size(); ++kind) {
            const std::string& value = photo.*GROUP_MEMBERS[kind];
            m.groups[kind] = value.empty()
                                 ? NO_GROUP
                                 : numbers[kind]
                                       .try_emplace(value, static_cast<std::uint32_t>(numbers[kind].size()))
                                       .first->second;
        }
    });
    for (std::size_t kind = 0; kind < GROUP_MEMBERS.size(); ++kind)
        members.group_counts[kind] = numbers[kind].size();
    return members;
}

// Joins each row to the first row of each of its groups.
Forest link_components(const Members& members) {
    Forest forest(members.rows.size());
    for (std::size_t kind = 0; kind < GROUP_MEMBERS.size(); ++kind) {
        std::vector<std::size_t> first_with(members.group_counts[kind], SIZE_MAX);
        for (std::size_t i = 0; i < members.rows.size(); ++i) {
            const std::uint32_t group = members.rows[i].groups[kind];
            if (group == NO_GROUP) continue;
            if (first_with[group] == SIZE_MAX)
                first_with[group] = i;
            else
                forest.unite(first_with[group], i);
        }
    }
    return forest;
}

}  // namespace

std::vector<std::int64_t> deduped_ids(SQLite::Database& conn, bool include_unique) {
    const Members members = read_members(conn, read_order(), true);
    const std::vector<Member>& rows = members.rows;
    const std::size_t n = rows.size();
    Forest forest = link_components(members);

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
    std::vector<analysis::KeeperCandidate> candidates;
    for (const auto& component : components) {
        if (!include_unique && component.size() == 1) continue;
        candidates.clear();
        for (std::size_t i : component) candidates.push_back(rows[i].candidate);
        keepers.push_back(component[analysis::choose_keeper(candidates)]);
    }
    std::stable_sort(keepers.begin(), keepers.end(),
                     [&](std::size_t a, std::size_t b) { return rows[b].score < rows[a].score; });

    std::vector<std::int64_t> ids;
    ids.reserve(keepers.size());
    for (std::size_t i : keepers) ids.push_back(rows[i].id);
    return ids;
}

std::int64_t pick_among(SQLite::Database& conn, const std::vector<Photo>& members) {
    const auto by_hand = hand_decisions::hand_verdicts(conn);
    const auto not_clean = rows_not_clean(conn);
    std::vector<analysis::KeeperCandidate> candidates;
    for (const Photo& photo : members) candidates.push_back(keeper_candidate(photo, by_hand, not_clean));
    return members.at(analysis::choose_keeper(candidates)).id;
}

std::vector<std::int64_t> deduped_ids(bool include_unique) {
    db::Scope scope;
    return deduped_ids(scope.conn(), include_unique);
}

std::set<std::int64_t> group_keepers() {
    const std::vector<std::int64_t> ids = deduped_ids(false);
    return {ids.begin(), ids.end()};
}

std::vector<Photo> deduped_rows(bool include_unique) {
    // Ranks and whole rows from one snapshot.
    db::Scope scope;
    scope.begin();
    return catalogue::photos_by_id(scope.conn(), deduped_ids(scope.conn(), include_unique));
}

std::size_t duplicate_component_count() {
    // Only the group columns of grouped rows matter for the count.
    Members members;
    {
        db::Scope scope;
        members = read_members(scope.conn(),
                               "WHERE exact_group != '' OR name_group != '' OR similar_group != ''", false);
    }
    Forest forest = link_components(members);
    std::vector<std::size_t> sizes(members.rows.size(), 0);
    for (std::size_t i = 0; i < members.rows.size(); ++i) ++sizes[forest.find(i)];
    return static_cast<std::size_t>(
        std::count_if(sizes.begin(), sizes.end(), [](std::size_t m) { return m >= 2; }));
}

}  // namespace velmora::picks
