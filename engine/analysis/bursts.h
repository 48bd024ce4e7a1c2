// Bursts: frames of one moment, shot in quick succession by one camera. The
// subject moves between them, so they often differ by more than the
// similarity threshold; they are still one choice for the user to make.
#pragma once

#include <chrono>
#include <vector>

#include "analysis/grouping.h"
#include "analysis/image_record.h"

namespace velmora::analysis {

// Frames further apart than this are two moments.
inline constexpr std::chrono::microseconds BURST_GAP = std::chrono::seconds(2);

// The bursts among `rows`, each a group of positions, ascending: frames from
// one camera (same make and model, and the same serial where both name one)
// in one folder, chained in order of their EXIF capture times (with the
// fraction of a second and the offset from UTC where the file gives them),
// each at most BURST_GAP after the previous one and with a difference hash within
// twice `similar_threshold` bits of its. A frame without a serial belongs
// to the one body of its model that the folder holds; beside two or more
// bodies it chains only with other frames without one. A file's own time
// never makes a burst.
std::vector<Group> find_bursts(const std::vector<ImageRecord>& rows, int similar_threshold);

// The similar groups with the bursts joined in: groups that share a member
// become one, numbered "S" in order of each group's first position, each
// group's positions ascending. Without bursts it is `similar` itself.
GroupMap join_groups(const GroupMap& similar, const std::vector<Group>& bursts);

}  // namespace velmora::analysis
