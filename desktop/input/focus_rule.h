// Which photo is current after a hand change refreshed the listing. The
// listing may reorder (a verdict moves a photo to another section or out of
// the view), so the choice is made from the order the user saw before.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora::desktop {

// `before`: the listing's ids before the change; `index`: the changed
// photo's place in it; `after`: the listing's ids now. With `advance`, the
// photo that followed the changed one before the change (never one that slid
// into its place); otherwise the changed photo itself. When that photo is not
// listed any more, the nearest listed one after it in the old order, then
// before it. Returns a row of `after`, or -1 when it is empty.
int next_current(const std::vector<std::int64_t>& before, int index, const std::vector<std::int64_t>& after,
                 bool advance);

}  // namespace velmora::desktop
