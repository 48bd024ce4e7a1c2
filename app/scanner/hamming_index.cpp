#include "hamming_index.h"

#include <algorithm>

namespace velmora::scanner {

namespace {

// At least four chunks, so that no table is wider than 16 bits.
constexpr int MIN_CHUNKS = 4;
// A probe (one table slot and its search) costs about as much as visiting a
// few entries.
constexpr double PROBE_COST = 4;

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
            // Probes, the entries they find, and building the table spread over the queries.
            cost += keys_within(chunk_width(chunks, c), slack) * (PROBE_COST + n / 2 / keys) + keys / n;
        }
        if (cost < best.cost) best = {chunks, slack, cost};
    }
    return best;
}

}  // namespace

double HammingIndex::query_cost(std::size_t count, int radius) { return choose_layout(count, radius).cost; }

HammingIndex::HammingIndex(std::span<const std::uint64_t> hashes, int radius) : radius_(radius) {
    const Layout layout = choose_layout(hashes.size(), radius);
    const int tables = std::max(layout.chunks, 1);
    slack_ = layout.slack;
    entries_.resize(hashes.size() * static_cast<std::size_t>(tables));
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
            entries_[chunk.base + next[key]++] = {hashes[pos], static_cast<std::uint32_t>(pos)};
        }
    }
}

const HammingIndex::Entry* HammingIndex::first_after(const Chunk& chunk, std::uint32_t key,
                                                     std::size_t after) const {
    const Entry* begin = entries_.data() + chunk.base + chunk.offsets[key];
    const Entry* end = entries_.data() + chunk.base + chunk.offsets[key + 1];
    return std::upper_bound(begin, end, after,
                            [](std::size_t pos, const Entry& e) { return pos < e.position; });
}

}  // namespace velmora::scanner
