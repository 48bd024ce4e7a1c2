// Cost of analysing one 24-megapixel JPEG against the cost of decoding it.
//
// The photo is 6000 × 4000 JPEG at quality 92: the photo named by
// VELMORA_BENCH_PHOTO resized to that size, or else a synthetic one with
// photo-like structure (smooth shapes, edges and sensor-like noise).
// BM_Decode is open_source_image (all pixels kept, always the general path),
// BM_DecodeRows decoding with the rows thrown away (libjpeg directly for an
// upright JPEG), or only measured for the focus, BM_ProcessImage the whole
// analysis; the argument is the EXIF
// orientation written into the file (6: stored turned, so the general path
// must hold the pixels to turn them). The CPU column counts every thread of
// the process: libvips decodes on a worker thread of its own.
//
//   build/bin/bench_analysis [--benchmark_filter=Decode|ProcessImage]
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "analysis/decode.h"
#include "analysis/fingerprint.h"
#include "analysis/focus.h"
#include "analysis/image_library.h"
#include "analysis/record.h"
#include "analysis/resample.h"

namespace {

namespace fs = std::filesystem;
using namespace velmora::analysis;

constexpr int WIDTH = 6000, HEIGHT = 4000;

// Replaces `image` by the result of one libvips operation on it.
template <typename Operation>
void step(VipsImage*& image, Operation operation) {
    VipsImage* next = nullptr;
    const int failed = operation(image, &next);
    g_object_unref(image);
    image = next;
    if (failed) throw std::runtime_error(image_library_error());
}

VipsImage* synthetic_photo() {
    // Three bands of Perlin noise at different scales for shapes and colour,
    // plus Gaussian grain.
    VipsImage* bands[3];
    const int cells[3] = {512, 300, 180};
    for (int b = 0; b < 3; ++b)
        if (vips_perlin(&bands[b], WIDTH, HEIGHT, "cell_size", cells[b], "seed", b + 1, nullptr))
            throw std::runtime_error(image_library_error());
    VipsImage* image = nullptr;
    if (vips_bandjoin(bands, &image, 3, nullptr)) throw std::runtime_error(image_library_error());
    for (VipsImage* band : bands) g_object_unref(band);
    step(image, [](VipsImage* in, VipsImage** out) { return vips_linear1(in, out, 110.0, 128.0, nullptr); });
    VipsImage* grain = nullptr;
    if (vips_gaussnoise(&grain, WIDTH, HEIGHT, "sigma", 6.0, "mean", 0.0, "seed", 7, nullptr))
        throw std::runtime_error(image_library_error());
    step(image, [&](VipsImage* in, VipsImage** out) { return vips_add(in, grain, out, nullptr); });
    g_object_unref(grain);
    return image;
}

VipsImage* resized_photo(const char* source) {
    VipsImage* image = vips_image_new_from_file(source, nullptr);
    if (!image) throw std::runtime_error(image_library_error());
    const double hscale = static_cast<double>(WIDTH) / vips_image_get_width(image);
    const double vscale = static_cast<double>(HEIGHT) / vips_image_get_height(image);
    step(image, [&](VipsImage* in, VipsImage** out) {
        return vips_resize(in, out, hscale, "vscale", vscale, nullptr);
    });
    return image;
}

// The benchmark photo with the given EXIF orientation (1 upright, 6 turned).
const fs::path& photo(int orientation) {
    static const VipsImage* pixels = [] {
        ensure_image_library();
        const char* source = std::getenv("VELMORA_BENCH_PHOTO");
        VipsImage* image = source && *source ? resized_photo(source) : synthetic_photo();
        step(image, [](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); });
        step(image, [](VipsImage* in, VipsImage** out) {
            *out = vips_image_copy_memory(in);
            return *out ? 0 : -1;
        });
        return image;
    }();
    static std::map<int, fs::path> paths;
    auto [it, added] = paths.try_emplace(orientation);
    if (!added) return it->second;
    it->second = fs::temp_directory_path() / ("velmora-bench-24mp-o" + std::to_string(orientation) + ".jpg");
    VipsImage* image = nullptr;
    if (vips_copy(const_cast<VipsImage*>(pixels), &image, nullptr))
        throw std::runtime_error(image_library_error());
    // libvips writes the orientation into an EXIF block that it is given.
    static constexpr char EMPTY_EXIF[] = "Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0";
    vips_image_set_blob_copy(image, "exif-data", EMPTY_EXIF, sizeof EMPTY_EXIF - 1);
    vips_image_set_int(image, "orientation", orientation);
    const int failed = vips_jpegsave(image, it->second.c_str(), "Q", 92, nullptr);
    g_object_unref(image);
    if (failed) throw std::runtime_error(image_library_error());
    return it->second;
}

void BM_Decode(benchmark::State& state) {
    const fs::path& path = photo(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(open_source_image(path));
}

// Decoding without keeping the pixels: what the analysis itself pays for
// decoding. With a second argument of 1 the focus is measured on the rows as
// the analysis measures it: the difference is what the measure costs.
void BM_DecodeRows(benchmark::State& state) {
    const fs::path& path = photo(static_cast<int>(state.range(0)));
    const bool focus = state.range(1) != 0;
    for (auto _ : state) {
        SourceImage source(path);
        FocusMeter meter(source.width(), source.height());
        std::size_t rows = 0;
        source.read_rows([&](int y, const std::uint8_t* row, std::size_t) {
            if (focus) meter.add_row(y, row);
            ++rows;
        });
        if (focus) benchmark::DoNotOptimize(meter.focus({source.photo_width(), source.photo_height()}));
        benchmark::DoNotOptimize(rows);
    }
}

void BM_Fingerprint(benchmark::State& state) {
    const fs::path& path = photo(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(sha256_file(path));
}

void BM_Sample(benchmark::State& state) {
    const Image image = open_source_image(photo(1));
    for (auto _ : state) benchmark::DoNotOptimize(make_sample(image));
}

void BM_ProcessImage(benchmark::State& state) {
    const fs::path& path = photo(static_cast<int>(state.range(0)));
    state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
    for (auto _ : state) benchmark::DoNotOptimize(process_image(path));
}

// Argument: the EXIF orientation of the photo.
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->MinTime(3.0)->MeasureProcessCPUTime()->Arg(1)->Arg(6);
// Arguments: the EXIF orientation, whether the focus is measured.
BENCHMARK(BM_DecodeRows)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->MeasureProcessCPUTime()
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({6, 0});
BENCHMARK(BM_Fingerprint)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime()->Arg(1);
BENCHMARK(BM_Sample)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();
BENCHMARK(BM_ProcessImage)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->MeasureProcessCPUTime()
    ->Arg(1)
    ->Arg(6);

}  // namespace

BENCHMARK_MAIN();
