// Finds the stored 64-bit hashes within a Hamming radius of a query without
// comparing the query with every stored hash.
//
// The 64 bits are cut into chunks so that, by pigeonhole, two hashes within
// the radius differ in at most `slack` bits on at least one chunk. Each chunk
// is a direct-address table from chunk value to the positions holding it, and
// a query visits the tables' entries whose value lies within `slack` bits of
// its own chunk. The layout is chosen by an estimate of the entries visited;
// when no layout beats it (few hashes, wide radius) the index is one table of
// every position, a plain scan.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora::scanner {

class HammingIndex {
public:
    HammingIndex(std::span<const std::uint64_t> hashes, int radius);

    // Estimated work of one query on `count` hashes, in entries visited.
    static double query_cost(std::size_t count, int radius);

    // Calls visit(position) for every position after `after` whose hash is
    // within the radius of `query`, in no particular order and possibly more
    // than once.
    template <class Visit>
    void for_each_within(std::uint64_t query, std::size_t after, Visit&& visit) const {
        for (const Chunk& chunk : chunks_) {
            const auto key = static_cast<std::uint32_t>((query >> chunk.shift) & chunk.mask);
            for_each_key_within(chunk, key, 0, slack_, [&](std::uint32_t probe) {
                const Entry* e = first_after(chunk, probe, after);
                const Entry* end = entries_.data() + chunk.base + chunk.offsets[probe + 1];
                for (; e != end; ++e)
                    if (std::popcount(e->hash ^ query) <= radius_) visit(std::size_t{e->position});
            });
        }
    }

private:
    struct Entry {
        std::uint64_t hash;
        std::uint32_t position;
    };
    struct Chunk {
        int shift = 0, width = 0;
        std::uint64_t mask = 0;
        std::size_t base = 0;                // this chunk's first entry
        std::vector<std::uint32_t> offsets;  // key → start of its entries, plus the end
    };

    // Every key that differs from `key` in at most `slack` of the bits from
    // `from` on, each once.
    template <class Probe>
    static void for_each_key_within(const Chunk& chunk, std::uint32_t key, int from, int slack,
                                    Probe&& probe) {
        probe(key);
        if (slack == 0) return;
        for (int bit = from; bit < chunk.width; ++bit)
            for_each_key_within(chunk, key ^ (1u << bit), bit + 1, slack - 1, probe);
    }

    const Entry* first_after(const Chunk& chunk, std::uint32_t key, std::size_t after) const;

    int radius_;
    int slack_ = 0;
    std::vector<Chunk> chunks_;
    std::vector<Entry> entries_;  // per chunk, by key, positions ascending
};

}  // namespace velmora::scanner
