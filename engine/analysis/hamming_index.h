// Finds the stored 64-bit hashes within a Hamming radius of a query without
// comparing the query with every stored hash.
//
// The 64 bits are cut into chunks so that, by pigeonhole, two hashes within
// the radius differ in at most `slack` bits on at least one chunk. Each chunk
// is a direct-address table from chunk value to the hashes holding it, kept
// contiguous so that a slot is tested by the scan kernel, and a query visits
// the slots whose value lies within `slack` bits of its own chunk. The layout
// is chosen by an estimate of the work per query; when no layout beats it
// (few hashes, wide radius) the index is one table of every hash, a plain
// scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/hamming_scan.h"

namespace velmora::analysis {

class HammingIndex {
public:
    HammingIndex(std::span<const std::uint64_t> hashes, int radius,
                 ScanKernel kernel = fastest_scan_kernel());

    // Estimated work of one query on `count` hashes, in hashes tested.
    static double query_cost(std::size_t count, int radius);

    // Appends to `found` every position after `after` whose hash is within
    // the radius of `query`, once each, in no particular order.
    void find_within(std::uint64_t query, std::size_t after, std::vector<std::uint32_t>& found) const;

private:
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

    int radius_;
    int slack_ = 0;
    ScanKernel kernel_;
    std::vector<Chunk> chunks_;
    // The entries: per chunk, by key, positions ascending.
    std::vector<std::uint64_t> hashes_;
    std::vector<std::uint32_t> positions_;
};

}  // namespace velmora::analysis
