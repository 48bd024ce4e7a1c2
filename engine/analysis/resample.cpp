#include "analysis/resample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>

#include "analysis/errors.h"
#include "platform/x86_dispatch.h"

// The resampling loops come in variants for the processor at hand; being
// integer arithmetic, every variant gives the same bits.
namespace velmora::analysis {

namespace {

std::atomic<bool> vector_allowed{true};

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
// The vector path multiplies 16-bit halves with pmaddwd, which is much
// cheaper than 32-bit multiplies: k = kh * 2^SPLIT_BITS + kl with kl in
// [0, 2^SPLIT_BITS). Both partial sums wrap like the plain accumulators, and
// recombined they give the same 32-bit sum.
constexpr int SPLIT_BITS = 11;
// Taps per vector.
constexpr int SPLIT_TAPS = 16;

// The horizontal taps as vectors of SPLIT_TAPS low halves followed by
// SPLIT_TAPS high halves, padded with zeros: output x multiplies
// `vectors[x] * SPLIT_TAPS` samples of each channel plane from first[x] on.
struct SplitTaps {
    std::vector<std::size_t> first;
    std::vector<int> vectors;
    std::size_t stride = 0;
    std::vector<std::int16_t> k;
    std::size_t reach = 0;  // samples past a plane's start that some output reads
};

// Empty when a high half does not fit 16 bits (weights far beyond those of
// any real reduction or enlargement).
std::optional<SplitTaps> split_taps(const Taps& taps) {
    const std::size_t outputs = taps.first.size();
    SplitTaps st;
    const int most = (taps.stride + SPLIT_TAPS - 1) / SPLIT_TAPS;
    st.stride = static_cast<std::size_t>(most) * 2 * SPLIT_TAPS;
    st.first.resize(outputs);
    st.vectors.resize(outputs);
    st.k.assign(outputs * st.stride, 0);
    for (std::size_t x = 0; x < outputs; ++x) {
        const int n = taps.count[x];
        st.first[x] = static_cast<std::size_t>(taps.first[x]);
        st.vectors[x] = (n + SPLIT_TAPS - 1) / SPLIT_TAPS;
        for (int j = 0; j < n; ++j) {
            const std::int32_t k = taps.k[x * taps.stride + j];
            const std::int32_t high = k >> SPLIT_BITS;
            if (high < INT16_MIN || high > INT16_MAX) return std::nullopt;
            std::int16_t* v =
                &st.k[x * st.stride + static_cast<std::size_t>(j / SPLIT_TAPS) * 2 * SPLIT_TAPS];
            v[j % SPLIT_TAPS] = static_cast<std::int16_t>(k & ((1 << SPLIT_BITS) - 1));
            v[SPLIT_TAPS + j % SPLIT_TAPS] = static_cast<std::int16_t>(high);
        }
        st.reach = std::max(st.reach, st.first[x] + static_cast<std::size_t>(st.vectors[x]) * SPLIT_TAPS);
    }
    return st;
}

// pshufb masks that gather channel c of 16 RGB pixels from the third
// `part` of their 48 bytes.
struct RgbMasks {
    alignas(16) std::uint8_t m[3][3][16];
    RgbMasks() {
        for (int c = 0; c < 3; ++c)
            for (int part = 0; part < 3; ++part)
                for (int o = 0; o < 16; ++o) {
                    const int s = 3 * o + c;
                    m[c][part][o] = s / 16 == part ? static_cast<std::uint8_t>(s % 16) : 0x80;
                }
    }
};

// Splits an interleaved row into 16-bit channel planes `plane_len` apart.
__attribute__((target("avx2"))) void to_planes(const std::uint8_t* src, int width, int channels,
                                               std::int16_t* planes, std::size_t plane_len) {
    int i = 0;
    if (channels == 3) {
        static const RgbMasks masks;
        const auto* m = reinterpret_cast<const __m128i*>(masks.m);
        for (; i + 16 <= width; i += 16) {
            const auto* s = reinterpret_cast<const __m128i*>(src + static_cast<std::size_t>(i) * 3);
            const __m128i b0 = _mm_loadu_si128(s), b1 = _mm_loadu_si128(s + 1), b2 = _mm_loadu_si128(s + 2);
            for (int c = 0; c < 3; ++c) {
                const __m128i bytes =
                    _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b0, _mm_load_si128(m + 3 * c)),
                                              _mm_shuffle_epi8(b1, _mm_load_si128(m + 3 * c + 1))),
                                 _mm_shuffle_epi8(b2, _mm_load_si128(m + 3 * c + 2)));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes + c * plane_len + i),
                                    _mm256_cvtepu8_epi16(bytes));
            }
        }
    }
    for (; i < width; ++i)
        for (int c = 0; c < channels; ++c)
            planes[c * plane_len + i] = src[static_cast<std::size_t>(i) * channels + c];
}

// The 32-bit lanes that the high and low halves' lanes make together.
__attribute__((target("avx2"))) inline __m256i lanes_of(__m256i high, __m256i low) {
    return _mm256_add_epi32(_mm256_slli_epi32(high, SPLIT_BITS), low);
}

// The total of all eight lanes.
__attribute__((target("avx2"))) inline std::uint32_t lane_total(__m256i lanes) {
    __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(sum));
}

// Three channels' lane totals, rounded and clipped like clip8, stored as one
// RGB pixel; the channels share each step of the adding up.
__attribute__((target("avx2"))) inline void store_rgb(__m256i r, __m256i g, __m256i b, std::uint8_t* out) {
    const __m256i pairs = _mm256_hadd_epi32(_mm256_hadd_epi32(r, g), _mm256_hadd_epi32(b, b));
    __m128i sums = _mm_add_epi32(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1));
    sums = _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(static_cast<int>(ROUNDING))), PRECISION_BITS);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sums, sums), sums);
    out[0] = static_cast<std::uint8_t>(_mm_extract_epi8(bytes, 0));
    out[1] = static_cast<std::uint8_t>(_mm_extract_epi8(bytes, 1));
    out[2] = static_cast<std::uint8_t>(_mm_extract_epi8(bytes, 2));
}

// The same sums as horizontal_row_plain, from CH channel planes
// `plane_len` apart; output samples are `step` bytes apart. The channels
// share each load of the weights.
template <int CH>
__attribute__((target("avx2"))) void horizontal_planes(const std::int16_t* planes, std::size_t plane_len,
                                                       const SplitTaps& st, int step, std::uint8_t* out) {
    for (std::size_t x = 0; x < st.first.size(); ++x) {
        const std::int16_t* k = &st.k[x * st.stride];
        const std::int16_t* p = planes + st.first[x];
        __m256i low[CH], high[CH];
        // Unrolled, so that the accumulators live in registers.
#pragma GCC unroll 4
        for (int c = 0; c < CH; ++c) low[c] = high[c] = _mm256_setzero_si256();
        for (int v = 0; v < st.vectors[x]; ++v, p += SPLIT_TAPS, k += 2 * SPLIT_TAPS) {
            const __m256i kl = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k));
            const __m256i kh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k + SPLIT_TAPS));
#pragma GCC unroll 4
            for (int c = 0; c < CH; ++c) {
                const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + c * plane_len));
                low[c] = _mm256_add_epi32(low[c], _mm256_madd_epi16(px, kl));
                high[c] = _mm256_add_epi32(high[c], _mm256_madd_epi16(px, kh));
            }
        }
        if constexpr (CH == 3) {
            store_rgb(lanes_of(high[0], low[0]), lanes_of(high[1], low[1]), lanes_of(high[2], low[2]),
                      out + x * step);
        } else {
#pragma GCC unroll 4
            for (int c = 0; c < CH; ++c)
                out[x * step + c] = clip8(ROUNDING + lane_total(lanes_of(high[c], low[c])));
        }
    }
}

// RGB in one go; other channel counts one plane at a time.
__attribute__((target("avx2"))) void horizontal_row_avx2(const std::int16_t* planes, std::size_t plane_len,
                                                         const SplitTaps& st, int channels,
                                                         std::uint8_t* out) {
    if (channels == 3) return horizontal_planes<3>(planes, plane_len, st, channels, out);
    for (int c = 0; c < channels; ++c)
        horizontal_planes<1>(planes + c * plane_len, plane_len, st, channels, out + c);
}
#endif

// `len` samples of one output row from `count` source rows, each read from
// offset `at` on.
__attribute__((always_inline)) inline void vertical_span(const std::uint8_t* const* rows, std::size_t at,
                                                         const std::int32_t* k, int count, std::size_t len,
                                                         std::uint8_t* out) {
    std::uint32_t acc[BLOCK];
    for (std::size_t l = 0; l < len; ++l) acc[l] = ROUNDING;
    for (int j = 0; j < count; ++j) {
        const std::uint8_t* src = rows[j] + at;
        const auto kj = static_cast<std::uint32_t>(k[j]);
        for (std::size_t l = 0; l < len; ++l) acc[l] += src[l] * kj;
    }
    for (std::size_t l = 0; l < len; ++l) out[l] = clip8(acc[l]);
}

// One output row of `n` samples from `count` source rows weighted by `k`.
VELMORA_TARGET_CLONES("avx2", "default")
void vertical_row(const std::uint8_t* const* rows, const std::int32_t* k, int count, std::size_t n,
                  std::uint8_t* out) {
    std::size_t i = 0;
    for (; i + BLOCK <= n; i += BLOCK) vertical_span(rows, i, k, count, BLOCK, out + i);
    if (i < n) vertical_span(rows, i, k, count, n - i, out + i);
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
#if VELMORA_X86_DISPATCH
    // The vector path's taps, and the row being worked on as channel planes.
    std::optional<SplitTaps> split;
    std::vector<std::int16_t> planes;
    std::size_t plane_len = 0;
#endif
    // The horizontal pass covers only the source rows that the vertical pass reads.
    int first_row = 0, last_row = 0;
    // Without a vertical pass, rows go straight to the result. With one, the
    // latest narrowed rows wait in a ring, source row y in slot y % slots,
    // until the output rows that read them are made; nothing full-height is held.
    Image ring;
    int next_output = 0;
    int last_added = -1;
    std::vector<const std::uint8_t*> window;
    Image out;
    std::vector<std::uint8_t> padded;

    void narrow_row(const std::uint8_t* row, std::size_t readable, std::uint8_t* out);
    void make_ready_outputs(int y);
};

// The horizontal pass of one source row into `out`.
void RowResizer::Plan::narrow_row(const std::uint8_t* row, std::size_t readable, std::uint8_t* out) {
    const std::size_t row_bytes = static_cast<std::size_t>(in_width) * channels;
    if (!horizontal) {
        std::memcpy(out, row, row_bytes);
        return;
    }
#if VELMORA_X86_DISPATCH
    if (split) {
        to_planes(row, in_width, channels, planes.data(), plane_len);
        horizontal_row_avx2(planes.data(), plane_len, *split, channels, out);
        return;
    }
#endif
    // Padded reads run past the row's end, where they meet zero weights; a
    // row too close to the end of its buffer is copied first.
    if (readable < horizontal_taps.reach) {
        std::memcpy(padded.data(), row, row_bytes);
        row = padded.data();
    }
    horizontal_row_plain(row, horizontal_taps, channels, out);
}

// Makes every output row whose source rows have all arrived, `y` being the latest.
void RowResizer::Plan::make_ready_outputs(int y) {
    const Taps& t = vertical_taps;
    const int slots = ring.height;
    for (; next_output < out.height; ++next_output) {
        const int first = t.first[next_output], count = t.count[next_output];
        if (first + count - 1 > y) return;
        for (int j = 0; j < count; ++j) window[j] = ring.row((first + j) % slots);
        vertical_row(window.data(), &t.k[static_cast<std::size_t>(next_output) * t.stride], count,
                     out.stride(), out.row(next_output));
    }
}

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
        const Taps taps = compute_taps(in_width, out_width);
#if VELMORA_X86_DISPATCH
        // Chosen by what the processor offers.
        static const bool avx2 = __builtin_cpu_supports("avx2");
        if (avx2 && vector_allowed) p.split = split_taps(taps);
        if (p.split) {
            // Samples past the row's end stay zero and meet zero weights.
            p.plane_len = std::max(p.split->reach, static_cast<std::size_t>(in_width));
            p.planes.assign(p.plane_len * channels, 0);
        } else
#endif
        {
            p.horizontal_taps = spread_taps(taps, channels);
            p.padded.assign(std::max(p.horizontal_taps.reach, static_cast<std::size_t>(in_width) * channels),
                            0);
        }
    }
    p.out = Image(out_width, out_height, channels);
    if (p.vertical) {
        const int most = *std::max_element(p.vertical_taps.count.begin(), p.vertical_taps.count.end());
        p.ring = Image(out_width, most, channels);
        p.window.resize(most);
    }
}

RowResizer::~RowResizer() = default;

void RowResizer::add_row(int y, const std::uint8_t* row, std::size_t readable) {
    Plan& p = *plan_;
    if (y < p.first_row || y >= p.last_row) return;
    // Rows that start over from the top are all made again.
    if (y <= p.last_added) p.next_output = 0;
    p.last_added = y;
    std::uint8_t* out = p.vertical ? p.ring.row(y % p.ring.height) : p.out.row(y);
    p.narrow_row(row, readable, out);
    if (p.vertical) p.make_ready_outputs(y);
}

Image RowResizer::finish() { return std::move(plan_->out); }

Image resize(const Image& image, int width, int height) {
    if (width == image.width && height == image.height) return image;
    RowResizer resizer(image.width, image.height, image.channels, width, height);
    for (int y = 0; y < image.height; ++y)
        resizer.add_row(y, image.row(y), image.data.size() - static_cast<std::size_t>(y) * image.stride());
    return resizer.finish();
}

void allow_vector_resampling(bool allowed) { vector_allowed = allowed; }

Image fit_inside(const Image& image, int box_width, int box_height) {
    const Size size = fit_size(image.width, image.height, box_width, box_height);
    return resize(image, size.width, size.height);
}

Image make_sample(const Image& image) { return fit_inside(image, SAMPLE_BOX, SAMPLE_BOX); }

}  // namespace velmora::analysis
