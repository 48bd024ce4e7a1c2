// Which photo is current after a hand change refreshed the listing. The
// listing may reorder (a verdict moves a photo to another section or out of
// the view), so the choice is made from the order the user saw before.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora::desktop {

// Which photo a hand change leaves current.
enum class Follow {
    next_photo,  // auto-advance: the photo that followed the changed one
    same_photo,  // the changed photo, wherever it went (the loupe)
    same_place,  // the photo now at the changed one's place (the grid)
};

// `before`: the listing's ids before the change; `index`: the changed
// photo's place in it; `after`: the listing's ids now. next_photo: the photo
// that followed the changed one before the change (never one that slid into
// its place); same_photo: the changed photo itself; for either, when that
// photo is not listed any more, the nearest listed one after it in the old
// order, then before it. same_place: the row at `index`, or the last row.
// Returns a row of `after`, or -1 when it is empty.
int next_current(const std::vector<std::int64_t>& before, int index, const std::vector<std::int64_t>& after,
                 Follow follow);

}  // namespace velmora::desktop
