#include "analysis/hamming_index.h"

#include <algorithm>
#include <bit>

namespace velmora::analysis {

namespace {

// At least four chunks, so that no table is wider than 16 bits.
constexpr int MIN_CHUNKS = 4;
// A probe (one table slot fetched from memory and the kernel's start) costs
// about as much as testing this many hashes in a row.
constexpr double PROBE_COST = 64;

struct Layout {
    int chunks = 0;  // none: one table of no bits, the plain scan
    int slack = 0;
    double cost = 0;
};

int chunk_width(int chunks, int index) { return 64 / chunks + (index < 64 % chunks ? 1 : 0); }

// Keys within `slack` bits of one key of `width` bits.
double keys_within(int width, int slack) {
    double sum = 0, term = 1;
    for (int k = 0; k <= std::min(slack, width); ++k) {
        sum += term;
        term = term * (width - k) / (k + 1);
    }
    return sum;
}

// Estimated work per query, against a plain scan of half the positions.
Layout choose_layout(std::size_t count, int radius) {
    const double n = static_cast<double>(count);
    Layout best{0, 0, n / 2 + PROBE_COST};
    for (int slack = 0; slack <= std::min(radius, 16); ++slack) {
        const int chunks = std::max(MIN_CHUNKS, (radius + 1 + slack) / (slack + 1));
        if (chunks > 64) continue;
        double cost = 0;
        for (int c = 0; c < chunks; ++c) {
            const double keys = static_cast<double>(std::uint64_t{1} << chunk_width(chunks, c));
            // Probes, the entries they test, and building the table spread over the queries.
            cost += keys_within(chunk_width(chunks, c), slack) * (PROBE_COST + n / keys) + keys / n;
        }
        if (cost < best.cost) best = {chunks, slack, cost};
    }
    return best;
}

}  // namespace

double HammingIndex::query_cost(std::size_t count, int radius) { return choose_layout(count, radius).cost; }

HammingIndex::HammingIndex(std::span<const std::uint64_t> hashes, int radius, ScanKernel kernel)
    : radius_(radius), kernel_(kernel) {
    const Layout layout = choose_layout(hashes.size(), radius);
    const int tables = std::max(layout.chunks, 1);
    slack_ = layout.slack;
    hashes_.resize(hashes.size() * static_cast<std::size_t>(tables));
    positions_.resize(hashes_.size());
    int shift = 0;
    for (int c = 0; c < tables; ++c) {
        Chunk& chunk = chunks_.emplace_back();
        chunk.shift = shift;
        chunk.width = layout.chunks ? chunk_width(layout.chunks, c) : 0;
        chunk.mask = (std::uint64_t{1} << chunk.width) - 1;
        chunk.base = hashes.size() * static_cast<std::size_t>(c);
        shift += chunk.width;

        // Counting sort by key keeps each key's positions ascending.
        chunk.offsets.assign((std::size_t{1} << chunk.width) + 1, 0);
        for (std::uint64_t h : hashes) ++chunk.offsets[((h >> chunk.shift) & chunk.mask) + 1];
        for (std::size_t k = 1; k < chunk.offsets.size(); ++k) chunk.offsets[k] += chunk.offsets[k - 1];
        std::vector<std::uint32_t> next(chunk.offsets.begin(), chunk.offsets.end() - 1);
        for (std::size_t pos = 0; pos < hashes.size(); ++pos) {
            const std::uint64_t key = (hashes[pos] >> chunk.shift) & chunk.mask;
            const std::size_t at = chunk.base + next[key]++;
            hashes_[at] = hashes[pos];
            positions_[at] = static_cast<std::uint32_t>(pos);
        }
    }
}

void HammingIndex::find_within(std::uint64_t query, std::size_t after,
                               std::vector<std::uint32_t>& found) const {
    struct Slot {
        std::size_t begin, end;
        std::size_t chunk;
    };
    // The slots lie far apart: ask for all of them before testing the first,
    // so that their fetches from memory overlap.
    thread_local std::vector<Slot> slots;
    slots.clear();
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
        const Chunk& chunk = chunks_[c];
        const auto key = static_cast<std::uint32_t>((query >> chunk.shift) & chunk.mask);
        for_each_key_within(chunk, key, 0, slack_, [&](std::uint32_t probe) {
            const std::size_t begin = chunk.base + chunk.offsets[probe];
            const std::size_t end = chunk.base + chunk.offsets[probe + 1];
            if (begin == end) return;
            __builtin_prefetch(hashes_.data() + begin);
            slots.push_back({begin, end, c});
        });
    }
    // A whole slot is tested and the earlier positions dropped after: finds
    // are rare, and searching each slot for its first later position would
    // wait on memory once more. A find that an earlier chunk also finds is
    // dropped, so that near-identical photos are not listed once per chunk.
    const auto found_before = [&](std::uint64_t hash, std::size_t chunk) {
        for (std::size_t c = 0; c < chunk; ++c)
            if (std::popcount((hash ^ query) & (chunks_[c].mask << chunks_[c].shift)) <= slack_) return true;
        return false;
    };
    for (const Slot& slot : slots) {
        const std::size_t mark = found.size();
        scan_within(std::span(hashes_).subspan(slot.begin, slot.end - slot.begin), query, radius_, found,
                    kernel_);
        std::size_t kept = mark;
        for (std::size_t k = mark; k < found.size(); ++k) {
            const std::size_t at = slot.begin + found[k];
            if (positions_[at] > after && !found_before(hashes_[at], slot.chunk))
                found[kept++] = positions_[at];
        }
        found.resize(kept);
    }
}

}  // namespace velmora::analysis
