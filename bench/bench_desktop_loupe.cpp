// The loupe on 24-megapixel JPEGs: a key press to the next photo drawn when
// it was decoded ahead, the first open of a photo not decoded ahead (until
// its screen-sized picture is drawn), and a photo opened straight at 100 %
// (until its full resolution is drawn), in the loupe alone, offscreen.
// bench_desktop_loupe_window drives the whole window instead.
#include "camera_photos.h"  // libvips first, before Qt
//
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "catalogue/db.h"
#include "grid/thumbnails.h"
#include "viewer/loupe_view.h"
#include "viewer/preview_cache.h"
#include "window/desktop_app.h"

using namespace velmora;
using namespace velmora::desktop;

namespace {

constexpr int PHOTOS = 6;
const std::filesystem::path FOLDER = "/tmp/velmora-bench-24mp";

// The listing of the photos, read from no catalogue.
ListedRows rows() {
    std::vector<Photo> out;
    for (int i = 0; i < PHOTOS; ++i) {
        Photo& row = out.emplace_back();
        row.id = i + 1;
        row.path = (FOLDER / ("photo" + std::to_string(i) + ".jpg")).string();
        row.name = "photo" + std::to_string(i) + ".jpg";
        row.width = 6000;
        row.height = 4000;
    }
    std::vector<std::int64_t> ids;
    for (const auto& row : out) ids.push_back(row.id);
    return ListedRows(ids, [out](const std::vector<std::int64_t>& wanted) {
        std::vector<Photo> found;
        for (std::int64_t id : wanted) found.push_back(out[static_cast<std::size_t>(id - 1)]);
        return found;
    });
}

bool screen_ready(const PreviewCache& cache, qint64 id) {
    const Preview* p = cache.find(id);
    return p && !p->screen.isNull();
}

void wait_for(const std::function<bool()>& done) {
    while (!done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Right arrow to the next photo, already decoded ahead, drawn.
void flip_to_decoded_neighbour(benchmark::State& state) {
    PreviewCache cache;
    LoupeView loupe(&cache);
    loupe.resize(1016, 800);
    loupe.show();
    const auto listing = rows();
    int index = 0;
    for (auto _ : state) {
        state.PauseTiming();
        index = index % (PHOTOS - 1);
        loupe.show_at(listing, index);
        const qint64 next = listing[static_cast<std::size_t>(index + 1)].id;
        // Until the neighbour's screen size and the photo's own full
        // resolution are in: the worker is idle.
        const qint64 shown = listing[static_cast<std::size_t>(index)].id;
        wait_for([&] { return screen_ready(cache, next) && !cache.find(shown)->full.isNull(); });
        state.ResumeTiming();
        loupe.show_at(listing, index + 1);
        loupe.repaint();
        ++index;
    }
}

// A photo nobody asked for before, opened on an empty cache: fitted until its
// screen size is drawn, or at once at 100 % (Z) until its full resolution is.
void cold_open(benchmark::State& state, bool actual_size) {
    const auto listing = rows();
    int index = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto cache = std::make_unique<PreviewCache>();  // empty: nothing decoded ahead
            LoupeView loupe(cache.get());
            loupe.resize(1016, 800);
            loupe.show();
            QApplication::processEvents();
            const qint64 id = listing[static_cast<std::size_t>(index % PHOTOS)].id;
            state.ResumeTiming();
            loupe.show_at(listing, index % PHOTOS);
            if (actual_size) loupe.handle(Intent::zoom);
            wait_for([&] {
                const Preview* p = cache->find(id);
                return p && !(actual_size ? p->full : p->screen).isNull();
            });
            loupe.repaint();
            state.PauseTiming();
        }  // the worker finishes its decodes ahead outside the timing
        ++index;
        state.ResumeTiming();
    }
}

// Flipping on at four photos a second from a photo just opened: the longest
// a flip showed no picture (正在载入…), in milliseconds.
void steady_flips(benchmark::State& state) {
    const auto listing = rows();
    double longest = 0;
    for (auto _ : state) {
        auto cache = std::make_unique<PreviewCache>();
        LoupeView loupe(cache.get());
        loupe.resize(1016, 800);
        loupe.show();
        QElapsedTimer opened;
        opened.start();
        loupe.show_at(listing, 0);
        wait_for([&] { return screen_ready(*cache, listing[0].id) && opened.elapsed() >= 250; });
        for (int index = 1; index < PHOTOS; ++index) {
            QElapsedTimer flip;
            flip.start();
            loupe.show_at(listing, index);
            wait_for([&] { return screen_ready(*cache, listing[static_cast<std::size_t>(index)].id); });
            longest = std::max(longest, static_cast<double>(flip.elapsed()));
            wait_for([&] { return flip.elapsed() >= 250; });
        }
    }
    state.counters["longest_wait_ms"] = longest;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!init_imaging(argv[0])) return 1;
    bench::camera_photos(FOLDER, PHOTOS);
    benchmark::RegisterBenchmark("loupe/flip_to_decoded_neighbour_24MP", flip_to_decoded_neighbour)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    benchmark::RegisterBenchmark("loupe/first_open_24MP", cold_open, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(6);
    benchmark::RegisterBenchmark("loupe/first_actual_size_24MP", cold_open, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(6);
    benchmark::RegisterBenchmark("loupe/steady_flips_4_per_second_24MP", steady_flips)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
