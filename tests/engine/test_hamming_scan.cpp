#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "analysis/hamming_scan.h"

using namespace velmora::analysis;

// Every kernel finds what the plain count finds, for lengths around the
// kernels' step widths (a kernel the processor lacks runs the plain loop).
TEST(HammingScan, EveryKernelFindsWhatThePlainCountFinds) {
    std::mt19937_64 random(7);
    const std::uint64_t query = random();
    std::vector<std::uint64_t> hashes;
    for (int k = 0; k < 80; ++k) {
        // Near hashes in runs, so that a step holds none, one or several.
        std::uint64_t h = k % 5 < 2 ? query : random();
        for (int flips = k % 19; flips > 0; --flips) h ^= std::uint64_t{1} << (random() % 64);
        hashes.push_back(h);
    }
    for (const ScanKernel kernel : {ScanKernel::plain, ScanKernel::avx2, ScanKernel::avx512})
        for (std::size_t count : {0, 1, 7, 8, 15, 16, 17, 31, 33, 80})
            for (int radius = 0; radius <= 16; ++radius) {
                std::vector<std::uint32_t> expected, found = {99};
                for (std::uint32_t k = 0; k < count; ++k)
                    if (std::popcount(hashes[k] ^ query) <= radius) expected.push_back(k);
                expected.insert(expected.begin(), 99);
                scan_within(std::span(hashes).first(count), query, radius, found, kernel);
                ASSERT_EQ(found, expected)
                    << "kernel " << static_cast<int>(kernel) << ", " << count << " hashes, radius " << radius;
            }
}
