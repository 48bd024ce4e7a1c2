// Finds the hashes within a Hamming radius of a query by testing every one of
// a contiguous run: for wide radii this beats any index, since the pigeonhole
// tables then probe more slots than there are hashes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velmora::analysis {

// The plain loop, or the same test on four (avx2) or eight (avx512, with its
// bit-count instruction) hashes per instruction.
enum class ScanKernel { plain, avx2, avx512 };

// The fastest kernel this processor runs.
ScanKernel fastest_scan_kernel();

// Appends to `found`, ascending, the index of every hash within `radius` bits
// of `query`. Every kernel gives the same list; asking for a kernel the
// processor lacks runs the plain one.
void scan_within(std::span<const std::uint64_t> hashes, std::uint64_t query, int radius,
                 std::vector<std::uint32_t>& found, ScanKernel kernel);

}  // namespace velmora::analysis
