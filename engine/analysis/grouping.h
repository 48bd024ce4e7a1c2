// Exact, name and similar duplicate groups and the in-group review.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/image_record.h"

namespace velmora::analysis {

// Copy markers removed from a stem, in this order (ICU regular expressions).
extern const std::array<std::u16string_view, 5> COPY_PATTERNS;

// Position in the record list → group identifier, in insertion order.
using GroupMap = std::vector<std::pair<std::size_t, std::string>>;
// Positions of one group, ascending.
using Group = std::vector<std::size_t>;

// `stem` with every copy marker removed, separators kept.
std::string strip_copy_markers(const std::string& stem);

// The grouping key of name groups: stem without copy markers, separators
// removed, lower-cased.
std::string normalize_name(const std::string& name);

// True when the name's stem carries a copy marker ("拷贝", "(2)", "copy"…).
bool is_copy_marked(const std::string& name);

// A difference hash text as a number; the empty text is 0. Throws
// std::invalid_argument for a text that is not hexadecimal.
std::uint64_t hash_value(const std::string& hex);

// The folder part of a path as the scan listed it: up to its last separator.
std::string folder_of(const std::string& path);

// "E", "N" or "S" plus the number, zero-padded to at least four digits.
std::string group_identifier(char kind, std::size_t number);

struct KeyedGroups {
    std::vector<Group> groups;  // in order of their first member
    GroupMap map;
};

// Same sha256 → one "E" group, whatever the folders. Same folder and same
// normalize_name → one "N" group: copy markers are what a file manager adds
// to a second file of one name in one folder, while one name in two folders
// is camera numbering (a new card folder, a second body), not a copy.
KeyedGroups build_exact_groups(const std::vector<ImageRecord>& rows);
KeyedGroups build_name_groups(const std::vector<ImageRecord>& rows);

// Seeds in list order collect later, unassigned records of close aspect
// ratio (≤ 0.18 apart) whose dhash is within `threshold` bits of the seed's.
GroupMap build_similar_groups(const std::vector<ImageRecord>& rows, int threshold = 5);

// Identifier → positions, identifiers in order of first appearance.
std::vector<std::pair<std::string, Group>> invert_groups(const GroupMap& mapping);

// group_type: "exact", "name" or "similar". The keeper (choose_keeper in
// keeper.h: a clean member first, then quality within its noise, stars, size,
// a name without copy markers, the earliest) gets "组内最佳"; the others
// "重复", "waste", ≤ 2 stars.
void apply_duplicate_review(std::vector<ImageRecord>& rows, const std::vector<Group>& groups,
                            const std::string& group_type);

// Runs the whole grouping step in the scan's order and returns the maps;
// with `bursts`, each burst (bursts.h) joins the similar groups.
struct Grouping {
    GroupMap exact, name, similar;
};
Grouping group_and_review(std::vector<ImageRecord>& rows, int similar_threshold, bool bursts = true);

}  // namespace velmora::analysis
