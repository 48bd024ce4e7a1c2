#include "resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>

#include "errors.h"

// The resampling loops come in variants for the processor at hand; being
// integer arithmetic, every variant gives the same bits.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELMORA_X86_DISPATCH 1
#include <immintrin.h>
#else
#define VELMORA_X86_DISPATCH 0
#endif
#if VELMORA_X86_DISPATCH && defined(__ELF__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define VELMORA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef VELMORA_VECTOR_CLONES
#define VELMORA_VECTOR_CLONES
#endif

namespace velmora::scanner {

namespace {

constexpr int PRECISION_BITS = 22;
constexpr std::uint32_t ROUNDING = 1u << (PRECISION_BITS - 1);
// Width of the horizontal accumulator: a multiple of every channel count, so
// that lane l always belongs to channel l % channels.
constexpr int LANES = 24;
// Samples of one row that the vertical pass accumulates at once.
constexpr std::size_t BLOCK = 32;

double sinc(double x) {
    if (x == 0.0) return 1.0;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

double lanczos(double x) { return (-3.0 <= x && x < 3.0) ? sinc(x) * sinc(x / 3.0) : 0.0; }

// Fixed-point filter taps of one axis: output i reads `count[i]` source
// samples from `first[i]` on, weighted by k[i * stride + j].
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    int stride = 0;
    std::vector<std::int32_t> k;
};

Taps compute_taps(int in_size, int out_size) {
    const double scale = static_cast<double>(in_size) / out_size;
    const double filter_scale = std::max(scale, 1.0);
    const double support = 3.0 * filter_scale;
    Taps taps;
    taps.stride = static_cast<int>(std::ceil(support)) * 2 + 1;
    taps.first.resize(out_size);
    taps.count.resize(out_size);
    taps.k.assign(static_cast<std::size_t>(out_size) * taps.stride, 0);
    std::vector<double> w(taps.stride);
    for (int i = 0; i < out_size; ++i) {
        const double center = (i + 0.5) * scale;
        const int lo = std::max(0, static_cast<int>(center - support + 0.5));
        const int hi = std::min(in_size, static_cast<int>(center + support + 0.5));
        double sum = 0.0;
        for (int j = lo; j < hi; ++j) {
            w[j - lo] = lanczos((j - center + 0.5) / filter_scale);
            sum += w[j - lo];
        }
        std::int32_t* k = &taps.k[static_cast<std::size_t>(i) * taps.stride];
        for (int j = 0; j < hi - lo; ++j) {
            if (sum != 0.0) w[j] /= sum;
            const double scaled = w[j] * (1 << PRECISION_BITS);
            k[j] = static_cast<std::int32_t>(w[j] < 0 ? scaled - 0.5 : scaled + 0.5);
        }
        taps.first[i] = lo;
        taps.count[i] = hi - lo;
    }
    return taps;
}

// Accumulators run in unsigned (wrapping) arithmetic; the true sum always
// fits in 32 signed bits, so the result equals the signed sum.
inline std::uint8_t clip8(std::uint32_t acc) {
    const std::int32_t v = static_cast<std::int32_t>(acc) >> PRECISION_BITS;
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// The horizontal taps spread over interleaved channels and padded with zeros
// to whole LANES blocks: output x multiplies `blocks[x] * LANES` bytes from
// channel sample first[x] * channels on.
struct LaneTaps {
    std::vector<std::size_t> start;
    std::vector<int> blocks;
    std::size_t stride = 0;
    std::vector<std::uint32_t> k;
    std::size_t reach = 0;  // bytes past a row's start that some output reads
};

LaneTaps spread_taps(const Taps& taps, int channels) {
    const std::size_t outputs = taps.first.size();
    LaneTaps lt;
    lt.stride = (static_cast<std::size_t>(taps.stride) * channels + LANES - 1) / LANES * LANES;
    lt.start.resize(outputs);
    lt.blocks.resize(outputs);
    lt.k.assign(outputs * lt.stride, 0);
    for (std::size_t x = 0; x < outputs; ++x) {
        const int n = taps.count[x];
        lt.start[x] = static_cast<std::size_t>(taps.first[x]) * channels;
        lt.blocks[x] = (n * channels + LANES - 1) / LANES;
        for (int j = 0; j < n; ++j)
            for (int c = 0; c < channels; ++c)
                lt.k[x * lt.stride + j * channels + c] =
                    static_cast<std::uint32_t>(taps.k[x * taps.stride + j]);
        lt.reach = std::max(lt.reach, lt.start[x] + static_cast<std::size_t>(lt.blocks[x]) * LANES);
    }
    return lt;
}

// Sums one output's lanes per channel and stores the clipped samples.
inline void store_lanes(const std::uint32_t* lanes, int channels, std::uint8_t* out) {
    for (int c = 0; c < channels; ++c) {
        std::uint32_t sum = ROUNDING;
        for (int l = c; l < LANES; l += channels) sum += lanes[l];
        out[c] = clip8(sum);
    }
}

void horizontal_row_plain(const std::uint8_t* src, const LaneTaps& lt, int channels, std::uint8_t* out) {
    for (std::size_t x = 0; x < lt.start.size(); ++x) {
        const std::uint8_t* s = src + lt.start[x];
        const std::uint32_t* k = &lt.k[x * lt.stride];
        std::uint32_t acc[LANES] = {};
        for (int b = 0; b < lt.blocks[x]; ++b, s += LANES, k += LANES)
            for (int l = 0; l < LANES; ++l) acc[l] += s[l] * k[l];
        store_lanes(acc, channels, out + x * channels);
    }
}

#if VELMORA_X86_DISPATCH
// Eight pixel samples times their eight weights.
__attribute__((target("avx2"))) inline __m256i weighted8(const std::uint8_t* s, const std::uint32_t* k) {
    const __m256i px = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)));
    return _mm256_mullo_epi32(px, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k)));
}

// The same sums as horizontal_row_plain, eight lanes per instruction.
__attribute__((target("avx2"))) void horizontal_row_avx2(const std::uint8_t* src, const LaneTaps& lt,
                                                         int channels, std::uint8_t* out) {
    static_assert(LANES == 24);
    for (std::size_t x = 0; x < lt.start.size(); ++x) {
        const std::uint8_t* s = src + lt.start[x];
        const std::uint32_t* k = &lt.k[x * lt.stride];
        __m256i sum0 = _mm256_setzero_si256(), sum1 = sum0, sum2 = sum0;
        for (int b = 0; b < lt.blocks[x]; ++b, s += LANES, k += LANES) {
            sum0 = _mm256_add_epi32(sum0, weighted8(s, k));
            sum1 = _mm256_add_epi32(sum1, weighted8(s + 8, k + 8));
            sum2 = _mm256_add_epi32(sum2, weighted8(s + 16, k + 16));
        }
        alignas(32) std::uint32_t acc[LANES];
        _mm256_store_si256(reinterpret_cast<__m256i*>(acc), sum0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(acc + 8), sum1);
        _mm256_store_si256(reinterpret_cast<__m256i*>(acc + 16), sum2);
        store_lanes(acc, channels, out + x * channels);
    }
}
#endif

using HorizontalRow = void (*)(const std::uint8_t*, const LaneTaps&, int, std::uint8_t*);

// Chosen once per process by what the processor offers.
HorizontalRow pick_horizontal_row() {
#if VELMORA_X86_DISPATCH
    if (__builtin_cpu_supports("avx2")) return horizontal_row_avx2;
#endif
    return horizontal_row_plain;
}

// `len` samples of one output row from `count` source rows `stride` apart.
__attribute__((always_inline)) inline void vertical_span(const std::uint8_t* src, std::size_t stride,
                                                         const std::int32_t* k, int count, std::size_t len,
                                                         std::uint8_t* out) {
    std::uint32_t acc[BLOCK];
    for (std::size_t l = 0; l < len; ++l) acc[l] = ROUNDING;
    for (int j = 0; j < count; ++j, src += stride) {
        const auto kj = static_cast<std::uint32_t>(k[j]);
        for (std::size_t l = 0; l < len; ++l) acc[l] += src[l] * kj;
    }
    for (std::size_t l = 0; l < len; ++l) out[l] = clip8(acc[l]);
}

// Resamples `in`, whose row 0 is source row `row_offset`, to the height of
// the taps.
VELMORA_VECTOR_CLONES
Image vertical_pass(const Image& in, int row_offset, const Taps& taps) {
    const int out_height = static_cast<int>(taps.first.size());
    Image out(in.width, out_height, in.channels);
    const std::size_t n = in.stride();
    for (int y = 0; y < out_height; ++y) {
        const std::uint8_t* src = in.row(taps.first[y] - row_offset);
        const std::int32_t* k = &taps.k[static_cast<std::size_t>(y) * taps.stride];
        std::uint8_t* dst = out.row(y);
        std::size_t i = 0;
        for (; i + BLOCK <= n; i += BLOCK) vertical_span(src + i, n, k, taps.count[y], BLOCK, dst + i);
        if (i < n) vertical_span(src + i, n, k, taps.count[y], n - i, dst + i);
    }
    return out;
}

}  // namespace

Size fit_size(int width, int height, int box_width, int box_height) {
    const double ratio = static_cast<double>(width) / height;
    const double box_ratio = static_cast<double>(box_width) / box_height;
    Size size{box_width, box_height};
    if (ratio > box_ratio)
        size.height = static_cast<int>(std::nearbyint(static_cast<double>(height) / width * box_width));
    else if (ratio < box_ratio)
        size.width = static_cast<int>(std::nearbyint(static_cast<double>(width) / height * box_height));
    if (size.width < 1 || size.height < 1)
        throw UnidentifiedImageError("image of " + std::to_string(width) + "x" + std::to_string(height) +
                                     " pixels is too elongated to fit a " + std::to_string(box_width) + "x" +
                                     std::to_string(box_height) + " box");
    return size;
}

struct RowResizer::Plan {
    int in_width = 0, channels = 0;
    bool horizontal = false, vertical = false;
    Taps vertical_taps;
    LaneTaps horizontal_taps;
    // The horizontal pass covers only the source rows that the vertical pass reads.
    int first_row = 0, last_row = 0;
    Image narrowed;  // those rows at the output width
    std::vector<std::uint8_t> padded;
};

RowResizer::RowResizer(int in_width, int in_height, int channels, int out_width, int out_height)
    : plan_(std::make_unique<Plan>()) {
    if (in_width < 1 || in_height < 1 || out_width < 1 || out_height < 1)
        throw std::invalid_argument("resize: sizes must be positive");
    if (channels < 1 || LANES % channels != 0)
        throw std::invalid_argument("resize: unsupported channel count");
    Plan& p = *plan_;
    p.in_width = in_width;
    p.channels = channels;
    p.horizontal = out_width != in_width;
    p.vertical = out_height != in_height;
    p.last_row = in_height;
    if (p.vertical) {
        p.vertical_taps = compute_taps(in_height, out_height);
        p.first_row = p.vertical_taps.first.front();
        p.last_row = p.vertical_taps.first.back() + p.vertical_taps.count.back();
    }
    if (p.horizontal) {
        p.horizontal_taps = spread_taps(compute_taps(in_width, out_width), channels);
        p.padded.assign(std::max(p.horizontal_taps.reach, static_cast<std::size_t>(in_width) * channels), 0);
    }
    p.narrowed = Image(out_width, p.last_row - p.first_row, channels);
}

RowResizer::~RowResizer() = default;

void RowResizer::add_row(int y, const std::uint8_t* row, std::size_t readable) {
    static const HorizontalRow horizontal_row = pick_horizontal_row();
    Plan& p = *plan_;
    if (y < p.first_row || y >= p.last_row) return;
    std::uint8_t* out = p.narrowed.row(y - p.first_row);
    const std::size_t row_bytes = static_cast<std::size_t>(p.in_width) * p.channels;
    if (!p.horizontal) {
        std::memcpy(out, row, row_bytes);
        return;
    }
    // Padded reads run past the row's end, where they meet zero weights; a
    // row too close to the end of its buffer is copied first.
    if (readable < p.horizontal_taps.reach) {
        std::memcpy(p.padded.data(), row, row_bytes);
        row = p.padded.data();
    }
    horizontal_row(row, p.horizontal_taps, p.channels, out);
}

Image RowResizer::finish() {
    Plan& p = *plan_;
    return p.vertical ? vertical_pass(p.narrowed, p.first_row, p.vertical_taps) : std::move(p.narrowed);
}

Image resize(const Image& image, int width, int height) {
    if (width == image.width && height == image.height) return image;
    RowResizer resizer(image.width, image.height, image.channels, width, height);
    for (int y = 0; y < image.height; ++y)
        resizer.add_row(y, image.row(y), image.data.size() - static_cast<std::size_t>(y) * image.stride());
    return resizer.finish();
}

Image fit_inside(const Image& image, int box_width, int box_height) {
    const Size size = fit_size(image.width, image.height, box_width, box_height);
    return resize(image, size.width, size.height);
}

Image make_sample(const Image& image) { return fit_inside(image, SAMPLE_BOX, SAMPLE_BOX); }

}  // namespace velmora::scanner
