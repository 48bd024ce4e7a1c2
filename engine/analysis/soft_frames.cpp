/*
 * Each group is walked twice, first for its highest detail, then to judge every focus against it.
 */
#include "analysis/soft_frames.h"

#include <algorithm>

namespace velmora::analysis {

void mark_soft_frames(std::vector<ImageRecord>& rows, const std::vector<Group>& groups) {
    for (ImageRecord& r : rows)
        if (r.focus) r.focus->soft.reset();
    for (const Group& group : groups) {
        double sharpest = 0;
        for (std::size_t pos : group)
            if (rows.at(pos).focus) sharpest = std::max(sharpest, rows[pos].focus->detail);
        // With a sharpest detail of 40 the bar is 30: 29.9 is soft, 30 is not.
        for (std::size_t pos : group)
            if (auto& focus = rows[pos].focus) focus->soft = focus->detail < SOFT_SHARE * sharpest;
    }
}

}  // namespace velmora::analysis
