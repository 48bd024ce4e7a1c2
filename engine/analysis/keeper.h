// Which member of a duplicate group is kept: one rule for the scan's review
// of each group, the de-duplicated picks and the compare view, so that the
// photo badged best is the photo kept everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::analysis {

// Quality scores closer than this count as one: re-encoding a photo of 1–8
// MP at JPEG quality 85 to 95 moved its score by up to 0.32. (Pictures
// smaller than the 512 sample are measured on their own pixels and move by
// up to 3; for them the file size is the steadier sign.)
inline constexpr double SCORE_NOISE = 0.5;

// What the user said of a member, best first: kept (精选 by hand, as "keep
// this one" leaves it), nothing, thrown out (废片 by hand).
enum class Said { Kept, Nothing, ThrownOut };

struct KeeperCandidate {
    Said said = Said::Nothing;
    // Not soft within its group and no face in it with its eyes shut.
    bool clean = true;
    double quality = 0;
    int stars = 0;
    std::int64_t size = 0;
    bool plain_name = true;  // no copy marker in the name
};

// The position of the keeper among `candidates` (at least one): the user's
// word first; then a clean member over one that is not (only when no member
// is clean does the choice fall on all); among those, the members whose
// quality is within SCORE_NOISE of the best; of these the most stars, then
// the largest file, then a name without copy markers, then the higher
// quality; on a full tie the earliest.
std::size_t choose_keeper(std::span<const KeeperCandidate> candidates);

}  // namespace velmora::analysis
