// The duplicate group a photo is compared within, and its scan keeper.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/photo.h"

namespace velmora::compare_group {

struct Group {
    std::vector<Photo> members;  // best first: quality, then name
    std::int64_t keeper_id = 0;  // the group's pick (picks.h), the user's word first
};

// The photo's similar group, else its name group, else its exact group
// (similar shots are what a photographer compares; byte-identical copies
// always share one). No members when the photo is in no group or unknown.
Group group_of(std::int64_t image_id);

// Which of its groups a photo is compared within, and how many photos that
// group holds: what a viewer says of a photo in place of group identifiers.
enum class GroupKind { Similar, Name, Exact };
struct GroupSize {
    GroupKind kind;
    std::int64_t members;
};
std::optional<GroupSize> group_size(const Photo& row);

}  // namespace velmora::compare_group
