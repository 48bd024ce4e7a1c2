// Exact, name and similar duplicate groups and the in-group review.
#pragma once

#include "image_record.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmora::scanner {

// Position in the record list → group identifier, in insertion order.
using GroupMap = std::vector<std::pair<std::size_t, std::string>>;
using Group = std::vector<std::size_t>;

std::string normalize_name(const std::string& name);

struct KeyedGroups {
    std::vector<Group> groups;  // in order of their first member
    GroupMap map;
};

KeyedGroups build_exact_groups(const std::vector<ImageRecord>& rows);
KeyedGroups build_name_groups(const std::vector<ImageRecord>& rows);
GroupMap build_similar_groups(const std::vector<ImageRecord>& rows, int threshold = 5);

// Identifier → positions, identifiers in order of first appearance.
std::vector<std::pair<std::string, Group>> invert_groups(const GroupMap& mapping);

// group_type: "exact", "name" or "similar".
void apply_duplicate_review(std::vector<ImageRecord>& rows, const std::vector<Group>& groups,
                            const std::string& group_type);

// Runs the whole grouping step in the scan's order and returns the maps.
struct Grouping {
    GroupMap exact, name, similar;
};
Grouping group_and_review(std::vector<ImageRecord>& rows, int similar_threshold);

}  // namespace velmora::scanner
