// Frames softer than the sharpest of their group: the burst frame whose focus
// missed, told apart from its sharp neighbour by their detail at 100 %.
#pragma once

#include <vector>

#include "analysis/grouping.h"
#include "analysis/image_record.h"

namespace velmora::analysis {

// A member is soft when its detail is under this share of its group's
// sharpest member's.
inline constexpr double SOFT_SHARE = 0.75;

// Sets the focus's `soft` of every member of `groups` that has a focus (true
// under SOFT_SHARE of the group's sharpest, else false); every other record's
// is none. Detail measures compare only within one scene, so a photo in no
// group is never judged.
void mark_soft_frames(std::vector<ImageRecord>& rows, const std::vector<Group>& groups);

}  // namespace velmora::analysis
