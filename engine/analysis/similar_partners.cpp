#include "analysis/similar_partners.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

namespace velmora::analysis {

namespace {

// Work per run, in hashes tested; a run's seeds wait for each other, so runs
// are long enough to hide starting a thread.
constexpr double RUN_WORK = 1 << 23;
// Below this much work in a run a second thread costs more than it saves.
constexpr double PARALLEL_WORK = 1 << 16;
// Partners one list set may hold before its run ends (256 KiB): near-identical
// photos give long lists, and the first seed then takes most of them.
constexpr std::size_t LONG_LISTS = std::size_t{1} << 16;

}  // namespace

SimilarPartners::SimilarPartners(std::span<const std::uint64_t> hashes, std::span<const double> aspects,
                                 int radius)
    : hashes_(hashes), aspects_(aspects), radius_(radius), kernel_(fastest_scan_kernel()) {
    free_pos_.resize(hashes.size());
    for (std::size_t pos = 0; pos < hashes.size(); ++pos) free_pos_[pos] = static_cast<std::uint32_t>(pos);
    free_hash_.assign(hashes.begin(), hashes.end());
}

void SimilarPartners::next_run(const std::vector<bool>& taken, std::size_t from) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < free_pos_.size(); ++k) {
        const std::uint32_t pos = free_pos_[k];
        if (pos < from || taken[pos]) continue;
        free_pos_[kept] = pos;
        free_hash_[kept++] = free_hash_[k];
    }
    free_pos_.resize(kept);
    free_hash_.resize(kept);

    // A seed scans half the free records on average.
    const double scan_cost = static_cast<double>(kept) / 2 + 1;
    const double index_cost = HammingIndex::query_cost(hashes_.size(), radius_);
    use_index_ = index_cost < scan_cost;
    if (use_index_ && !index_) index_.emplace(hashes_, radius_);
    const double seed_cost = std::min(index_cost, scan_cost);
    const auto run = std::min<std::size_t>(kept, static_cast<std::size_t>(RUN_WORK / seed_cost) + 1);

    for (Lists& lists : lists_) lists.found.clear(), lists.ends.clear();
    if (run < 2 || static_cast<double>(run) * seed_cost < PARALLEL_WORK) {
        search(0, run, taken, lists_[0]);
        split_ = done_ = lists_[0].ends.size();
        return;
    }
    split_ = run / 2;
    // A failure on the second thread (out of memory) reaches the caller as
    // one on this thread would.
    std::exception_ptr failure;
    std::jthread second([&] {
        try {
            search(split_, run, taken, lists_[1]);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    search(0, split_, taken, lists_[0]);
    second.join();
    if (failure) std::rethrow_exception(failure);
    // The second half counts only when the first is complete.
    const std::size_t first_done = lists_[0].ends.size();
    done_ = first_done < split_ ? first_done : split_ + lists_[1].ends.size();
}

std::span<const std::uint32_t> SimilarPartners::partners(std::size_t k) const {
    const Lists& lists = lists_[k < split_ ? 0 : 1];
    const std::size_t i = k < split_ ? k : k - split_;
    const std::size_t begin = i == 0 ? 0 : lists.ends[i - 1];
    return std::span(lists.found).subspan(begin, lists.ends[i] - begin);
}

std::size_t SimilarPartners::resume() const {
    return done_ == 0 ? hashes_.size() : std::size_t{free_pos_[done_ - 1]} + 1;
}

void SimilarPartners::search(std::size_t begin, std::size_t end, const std::vector<bool>& taken,
                             Lists& lists) const {
    std::vector<std::uint32_t>& found = lists.found;
    for (std::size_t s = begin; s < end; ++s) {
        const std::uint32_t seed = free_pos_[s];
        const std::size_t mark = found.size();
        if (use_index_) {
            index_->find_within(hashes_[seed], seed, found);
        } else {
            // The seeds are the first free records, so the later ones follow it.
            scan_within(std::span(free_hash_).subspan(s + 1), hashes_[seed], radius_, found, kernel_);
            for (std::size_t k = mark; k < found.size(); ++k) found[k] = free_pos_[s + 1 + found[k]];
        }
        const auto far = std::remove_if(
            found.begin() + static_cast<std::ptrdiff_t>(mark), found.end(), [&](std::uint32_t pos) {
                return taken[pos] || std::abs(aspects_[seed] - aspects_[pos]) > MAX_ASPECT_GAP;
            });
        found.erase(far, found.end());
        lists.ends.push_back(found.size());
        if (found.size() >= LONG_LISTS) break;
    }
}

}  // namespace velmora::analysis
