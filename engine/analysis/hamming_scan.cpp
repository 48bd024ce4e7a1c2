/*
 * Compares a contiguous run of 64-bit hashes with one query by XOR and bit count, appending the
 * index of each hash whose count is at most the radius. scan_within chooses the loop: a vector
 * kernel runs only when has() finds the processor able, and everything else falls through to
 * scan_plain. The vector loops take whole blocks and leave the remainder to a scalar tail, so no
 * load reads past the run and indices come out ascending.
 */
#include "analysis/hamming_scan.h"

#include <bit>

#include "platform/x86_dispatch.h"

namespace velmora::analysis {

namespace {

// The build targets any x86-64, which has no bit-count instruction: the
// plain loop is also compiled with one.
VELMORA_TARGET_CLONES("popcnt", "default")
void scan_plain(const std::uint64_t* hashes, std::uint32_t count, std::uint64_t query, int radius,
                std::vector<std::uint32_t>& found) {
    for (std::uint32_t k = 0; k < count; ++k)
        if (std::popcount(hashes[k] ^ query) <= radius) found.push_back(k);
}

#if VELMORA_X86_DISPATCH
bool has(ScanKernel kernel) {
    // The bit-count instruction is required too, because the rescan and tail of scan_avx2 are
    // compiled to use it; the wider check inherits that through avx2.
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    static const bool avx512 =
        avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vpopcntdq");
    return kernel == ScanKernel::avx512 ? avx512 : kernel == ScanKernel::avx2 ? avx2 : true;
}

// All ones in each of the four lanes whose hash is further than the radius.
__attribute__((target("avx2"))) inline __m256i beyond(const std::uint64_t* four, __m256i query,
                                                      __m256i radius) {
    // Bits per nibble, looked up in both 128-bit halves.
    const __m256i nibble_bits = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2,
                                                 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i low = _mm256_set1_epi8(0x0f);
    // The load is unaligned because a run may start at any entry of a larger array.
    const __m256i x = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(four)), query);
    // The 16-bit shift drags bits in from the neighbouring byte, and the mask removes them. Byte
    // 0xB3 looks up 3 and 11, giving 2 + 3 = 5; a byte's sum is at most 8, so it cannot overflow.
    const __m256i bytes =
        _mm256_add_epi8(_mm256_shuffle_epi8(nibble_bits, _mm256_and_si256(x, low)),
                        _mm256_shuffle_epi8(nibble_bits, _mm256_and_si256(_mm256_srli_epi16(x, 4), low)));
    // Summing the eight byte counts of each lane gives its distance, 0 to 64.
    return _mm256_cmpgt_epi64(_mm256_sad_epu8(bytes, _mm256_setzero_si256()), radius);
}

// Sixteen hashes per step; the rare step with a hash inside the radius is
// gone through again one by one.
__attribute__((target("avx2,popcnt"))) void scan_avx2(const std::uint64_t* hashes, std::uint32_t count,
                                                      std::uint64_t query, int radius,
                                                      std::vector<std::uint32_t>& found) {
    const __m256i q = _mm256_set1_epi64x(static_cast<long long>(query));
    const __m256i r = _mm256_set1_epi64x(radius);
    std::uint32_t k = 0;
    for (; k + 16 <= count; k += 16) {
        const __m256i all_beyond =
            _mm256_and_si256(_mm256_and_si256(beyond(hashes + k, q, r), beyond(hashes + k + 4, q, r)),
                             _mm256_and_si256(beyond(hashes + k + 8, q, r), beyond(hashes + k + 12, q, r)));
        // -1 means all 32 byte masks are set, so none of the sixteen hashes is within the radius.
        if (_mm256_movemask_epi8(all_beyond) == -1) continue;
        for (std::uint32_t i = k; i < k + 16; ++i)
            if (__builtin_popcountll(hashes[i] ^ query) <= radius) found.push_back(i);
    }
    for (; k < count; ++k)
        if (__builtin_popcountll(hashes[k] ^ query) <= radius) found.push_back(k);
}

__attribute__((target("avx512f,avx512vpopcntdq,popcnt"))) void scan_avx512(
    const std::uint64_t* hashes, std::uint32_t count, std::uint64_t query, int radius,
    std::vector<std::uint32_t>& found) {
    const __m512i q = _mm512_set1_epi64(static_cast<long long>(query));
    const __m512i r = _mm512_set1_epi64(radius);
    std::uint32_t k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m512i x = _mm512_xor_si512(_mm512_loadu_si512(hashes + k), q);
        // Each mask bit is one hash, taken lowest first and then cleared: 0b00100100 appends k +
        // 2, then k + 5.
        for (unsigned near = _mm512_cmple_epu64_mask(_mm512_popcnt_epi64(x), r); near != 0; near &= near - 1)
            found.push_back(k + static_cast<std::uint32_t>(__builtin_ctz(near)));
    }
    for (; k < count; ++k)
        if (__builtin_popcountll(hashes[k] ^ query) <= radius) found.push_back(k);
}
#endif

}  // namespace

ScanKernel fastest_scan_kernel() {
#if VELMORA_X86_DISPATCH
    for (const ScanKernel kernel : {ScanKernel::avx512, ScanKernel::avx2})
        if (has(kernel)) return kernel;
#endif
    return ScanKernel::plain;
}

void scan_within(std::span<const std::uint64_t> hashes, std::uint64_t query, int radius,
                 std::vector<std::uint32_t>& found, ScanKernel kernel) {
    const auto count = static_cast<std::uint32_t>(hashes.size());
#if VELMORA_X86_DISPATCH
    // Support is checked again because a caller may name any kernel, and an unsupported
    // instruction would stop the process.
    if (kernel == ScanKernel::avx512 && has(kernel))
        return scan_avx512(hashes.data(), count, query, radius, found);
    if (kernel == ScanKernel::avx2 && has(kernel))
        return scan_avx2(hashes.data(), count, query, radius, found);
#else
    (void)kernel;
#endif
    scan_plain(hashes.data(), count, query, radius, found);
}

}  // namespace velmora::analysis
