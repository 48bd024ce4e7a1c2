// "Keep this one": of a duplicate group, one photo kept and the others
// thrown out, with stars that agree with that; and a single hand verdict
// whose stars agree with it likewise.
#pragma once

#include <cstdint>
#include <vector>

#include "catalogue/hand_decisions.h"

namespace velmora::keeping {

// The hand changes that keep `keep` among `members`: it becomes 精选 with the
// stars the scan gave it before the group demoted it, and at least one star
// more than any member it throws out; each other member becomes 废片 with at
// most 2 stars, as the scan's own review leaves a group's non-keepers.
std::vector<hand_decisions::HandChange> keep_one(std::int64_t keep, const std::vector<std::int64_t>& members);

// One photo's verdict by hand. 精选 also gives a photo that a group demoted
// back the stars its own measures gave it, as keep_one does for the kept
// photo; stars set by hand stay as they are.
hand_decisions::HandChange verdict_by_hand(std::int64_t id, Status status);

}  // namespace velmora::keeping
