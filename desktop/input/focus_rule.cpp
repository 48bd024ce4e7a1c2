/*
 * Picks the row to make current by trying the old listing's ids in order of preference until one
 * is found in the new listing.
 */
#include "input/focus_rule.h"

#include <algorithm>

namespace velmora::desktop {

int next_current(const std::vector<std::int64_t>& before, int index, const std::vector<std::int64_t>& after,
                 Follow follow) {
    if (after.empty()) return -1;
    if (follow == Follow::same_place) return std::clamp(index, 0, static_cast<int>(after.size()) - 1);
    const bool advance = follow == Follow::next_photo;
    const int count = static_cast<int>(before.size());
    // With four rows and index 1, next_photo tries 2, 3, 1, 0 and same_photo tries 1, 2, 3, 0.
    std::vector<int> preference;
    if (index >= 0 && index < count) {
        if (!advance) preference.push_back(index);
        for (int i = index + 1; i < count; ++i) preference.push_back(i);
        if (advance) preference.push_back(index);
        for (int i = index - 1; i >= 0; --i) preference.push_back(i);
    }
    for (int i : preference) {
        const auto it = std::find(after.begin(), after.end(), before[static_cast<std::size_t>(i)]);
        if (it != after.end()) return static_cast<int>(it - after.begin());
    }
    // Reached when index was outside the old listing or none of its photos is left.
    return std::clamp(index, 0, static_cast<int>(after.size()) - 1);
}

}  // namespace velmora::desktop
