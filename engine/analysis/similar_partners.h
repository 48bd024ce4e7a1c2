// The search half of similar grouping: for a run of seeds at a time, the
// later records that each seed takes if they are still free — within the
// radius and of close aspect ratio. Whether a pair passes does not depend on
// who took whom, so the run's seeds are shared between two threads; the
// caller then hands the records out in seed order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/hamming_index.h"
#include "analysis/hamming_scan.h"

namespace velmora::analysis {

// Aspect ratios further apart than this never make a similar pair.
inline constexpr double MAX_ASPECT_GAP = 0.18;

class SimilarPartners {
public:
    SimilarPartners(std::span<const std::uint64_t> hashes, std::span<const double> aspects, int radius);

    // Takes the next run of seeds: the positions from `from` on that `taken`
    // leaves free, and finds each one's partners among the free records after
    // it. A run holds about a fixed amount of work, and ends early when the
    // partner lists grow long (many near-identical photos).
    void next_run(const std::vector<bool>& taken, std::size_t from);

    // The run's seeds, ascending, and the partners of seed k: a superset of
    // those still free when it is taken.
    std::size_t seed_count() const { return done_; }
    std::uint32_t seed(std::size_t k) const { return free_pos_[k]; }
    std::span<const std::uint32_t> partners(std::size_t k) const;

    // Where the next run starts.
    std::size_t resume() const;

private:
    struct Lists {
        std::vector<std::uint32_t> found;
        std::vector<std::size_t> ends;  // per seed, the end of its partners in `found`
    };
    // Fills `lists` for the seeds free_pos_[begin, end) in order, stopping
    // after the seed that makes them long.
    void search(std::size_t begin, std::size_t end, const std::vector<bool>& taken, Lists& lists) const;

    std::span<const std::uint64_t> hashes_;
    std::span<const double> aspects_;
    int radius_;
    ScanKernel kernel_;
    std::optional<HammingIndex> index_;  // built when first it beats the scan
    bool use_index_ = false;
    // The free records from the run's first seed on, as one contiguous
    // array of hashes for the scan.
    std::vector<std::uint32_t> free_pos_;
    std::vector<std::uint64_t> free_hash_;
    Lists lists_[2];
    std::size_t split_ = 0;  // seeds searched in lists_[0]
    std::size_t done_ = 0;
};

}  // namespace velmora::analysis
