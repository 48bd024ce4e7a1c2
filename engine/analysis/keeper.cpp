/*
 * Narrows the candidates step by step: the best `said` present, then its clean members if it has
 * any, then those near the top quality, and last the highest rank.
 */
#include "analysis/keeper.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace velmora::analysis {

std::size_t choose_keeper(std::span<const KeeperCandidate> candidates) {
    if (candidates.empty()) throw std::invalid_argument("a group without members has no keeper");
    const Said said =
        std::min_element(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
            return a.said < b.said;
        })->said;
    // Asked only within the best `said`: a clean thrown-out member does not rule out an unclean
    // kept one.
    const bool any_clean = std::any_of(candidates.begin(), candidates.end(),
                                       [&](const KeeperCandidate& c) { return c.said == said && c.clean; });
    const auto eligible = [&](const KeeperCandidate& c) { return c.said == said && (c.clean || !any_clean); };
    double best_quality = 0;
    bool first = true;
    for (const KeeperCandidate& c : candidates)
        if (eligible(c) && (first || c.quality > best_quality)) {
            best_quality = c.quality;
            first = false;
        }
    const auto rank = [](const KeeperCandidate& c) {
        return std::tuple(c.stars, c.size, c.plain_name, c.quality);
    };
    std::optional<std::size_t> keeper;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const KeeperCandidate& c = candidates[i];
        // With a best of 80, a 79.6 stays and can win on stars; a 79.4 is out.
        if (!eligible(c) || c.quality < best_quality - SCORE_NOISE) continue;
        if (!keeper || rank(c) > rank(candidates[*keeper])) keeper = i;
    }
    // Never empty: the member that set best_quality passes both tests above.
    return *keeper;
}

}  // namespace velmora::analysis
