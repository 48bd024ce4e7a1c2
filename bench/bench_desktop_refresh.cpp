// A verdict click's whole refresh in the window: writing the status, the
// counts strip, the listing and the grid, laid out and painted. Catalogue:
// 10,000 rows in 5,000 duplicate pairs, so "all" lists all 10,000 rows and
// "duplicate" lists 5,000 keepers. VELMORA_BENCH_ROWS sets another row count
// (100000 for the large catalogue), still in pairs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/db.h"
#include "catalogue/facts.h"
#include "catalogue/hand_decisions.h"
#include "catalogue_rows.h"
#include "grid/thumbnails.h"
#include "library/views.h"
#include "window/desktop_app.h"

using namespace velmora;
using namespace velmora::desktop;

namespace {

// Read once, before main starts, so the rows, their capture times and the reported context share
// one count. Text that is not a number gives 0, as atoi does.
const int ROWS = [] {
    const char* rows = std::getenv("VELMORA_BENCH_ROWS");
    return rows ? std::atoi(rows) : 10000;
}();
// Taken by i % 5, so of every ten rows four are Selected and two each Weak, Empty and Waste. Five
// is odd, so the pairs mix: rows 0 and 1 are both Selected, rows 2 and 3 Weak and Empty.
const Status SPREAD[] = {Status::Selected, Status::Selected, Status::Weak, Status::Empty, Status::Waste};

void fill_catalogue() {
    db::init_db();
    std::vector<test_support::ImageRow> rows;
    rows.reserve(ROWS);
    for (int i = 0; i < ROWS; ++i) {
        const std::string name = "IMG_" + std::to_string(100000 + i) + ".JPG";
        // Scores step by 0.37 and wrap within 20.00 to 94.99: row 1 gets 20.37, row 203 gets 20.11
        // (7511 % 7500 = 11). Every third row has no tags. Halving i makes the pairs: rows 0 and 1
        // share E10000, rows 2 and 3 E10001.
        rows.push_back({.path = "/photos/" + name,
                        .size_bytes = 1000000 + i,
                        .width = 4000,
                        .height = 3000,
                        .sha256 = "",
                        .dhash = "",
                        .blur_score = 100,
                        .quality_score = 20.0 + (i * 37 % 7500) / 100.0,
                        .category = "camera",
                        .review_status = SPREAD[i % 5],
                        .tags = i % 3 ? "清晰,光线好" : "",
                        .star_rating = 1 + i % 5,
                        .exact_group = "E" + std::to_string(10000 + i / 2)});
    }
    test_support::insert_rows(rows);
    // Every photo's facts: capture times a few seconds apart, in bursts of
    // three in one second (ties broken by name), shuffled against the ids.
    std::vector<analysis::ImageRecord> records(static_cast<std::size_t>(ROWS));
    for (int i = 0; i < ROWS; ++i) {
        // The remainder is taken before the division by 3. With 10,000 rows the remainders are all
        // different, so three neighbouring ones share a second: row 1 gives 7919 / 3 = 2639,
        // written as 00:43:59. At 100,000 rows the product stays under 792 million, within an int.
        const int second = (i * 7919) % ROWS / 3;
        char time[32];
        // The day wraps after 28, so it stays a valid day of June. 10,000 rows end at second 3333,
        // 00:55:33 on the first day.
        std::snprintf(time, sizeof time, "2026-06-%02dT%02d:%02d:%02d", 1 + second / 86400 % 28,
                      second / 3600 % 24, second / 60 % 60, second % 60);
        records[i].path = rows[i].path;
        records[i].facts.captured_at = time;
        records[i].facts.captured_at_source = "exif";
    }
    db::Scope scope;
    scope.begin();
    catalogue::write_facts(scope.conn(), records);
}

// One verdict click in `view` listed in the order `order`, then the window's
// layout and paint.
void verdict_click(benchmark::State& state, DesktopApp& app, const char* view, const char* order) {
    auto* sort = app.findChild<QComboBox*>("sort_var");
    // `order` has to be the data of an entry in the box: findData gives -1 for anything else,
    // which leaves nothing selected.
    sort->setCurrentIndex(sort->findData(QString::fromLatin1(order)));
    app.set_view(view);
    QApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        // The id is looked up on each pass, since the refresh before may have changed the listing.
        // Ten positions and two verdicts keep in step: position 3 gets Selected at n = 3, 13 and
        // 23, position 4 gets Weak.
        const qint64 id = app.rows().id(n % 10);
        app.update_status(id, n++ % 2 ? Status::Selected : Status::Weak);
        // Inside the timing, so layout and paint events left in the queue by the click count too.
        QApplication::processEvents();
    }
    state.counters["listed"] = static_cast<double>(app.rows().size());
    // The window is shared with the benchmarks that follow, so the sort box goes back to its first
    // entry.
    sort->setCurrentIndex(0);
}

// A window's first listing of the catalogue: every name and tag line is
// measured once, as after a scan.
void first_listing(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // A new window for each pass, built with the clock stopped: one that had already listed
        // the catalogue would not show the cost of a first listing.
        DesktopApp fresh(std::make_unique<QtDialogs>(nullptr));
        fresh.resize(1320, 860);
        state.ResumeTiming();
        fresh.set_view("all");
        QApplication::processEvents();
    }
}

void refresh_part(benchmark::State& state, DesktopApp& app, const char* view, void (DesktopApp::*part)()) {
    // The switch of view and its events are done before the loop, so only the repeated `part` and
    // the events it causes are timed.
    app.set_view(view);
    QApplication::processEvents();
    for (auto _ : state) {
        (app.*part)();
        QApplication::processEvents();
    }
}

// The engine's share: the reads every refresh of these views makes.
void engine_read(benchmark::State& state, const std::function<void()>& read) {
    for (auto _ : state) read();
}

void load_thumb(benchmark::State& state) {
    QImage image(480, 320, QImage::Format_RGB888);
    // A colour pattern that varies in both directions, so the JPEG is not one flat area: pixel
    // (300, 10) is (44, 10, 54).
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(x % 256, y % 256, (x + y) % 256));
    const std::filesystem::path file = thumbnail_file(1);
    image.save(QString::fromStdString(file.string()), "JPEG", 88);
    // The file is written once, before the loop; only reading it back is timed.
    for (auto _ : state) benchmark::DoNotOptimize(render_thumbnail(file));
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (!mkdtemp(data.data())) return 1;
    // mkdtemp has replaced the X's in `data` itself, so this is the real folder. It must be set
    // before fill_catalogue opens the catalogue.
    setenv("VELMORA_DATA_DIR", data.c_str(), 1);
    // Qt picks its platform when QApplication is built, so this comes first. A platform already
    // set in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    if (!init_imaging(argv[0])) return 1;
    // After QApplication, which takes Qt's own options out of argv first.
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("catalogue rows", std::to_string(ROWS));

    fill_catalogue();
    DesktopApp app(std::make_unique<QtDialogs>(nullptr));
    app.show();
    QElapsedTimer waited;
    waited.start();
    // Qt paints a window only once it is exposed, and the refreshes are meant to include painting.
    // After five seconds the run goes on regardless.
    while (!(app.windowHandle() && app.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QApplication::processEvents();

    // Six benchmarks, three orders by two views. Arguments are stored until the run, hence
    // std::ref for the window, which cannot be copied; the texts are literals and outlive the
    // loop.
    for (const char* order : {"quality", "time", "name"})
        for (const char* view : {"all", "duplicate"})
            benchmark::RegisterBenchmark((std::string("verdict_click/") + view + "/" + order).c_str(),
                                         verdict_click, std::ref(app), view, order)
                ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("first_listing/all", first_listing)->Unit(benchmark::kMillisecond);
    for (const char* view : {"all", "duplicate"}) {
        benchmark::RegisterBenchmark((std::string("load_stats/") + view).c_str(), refresh_part, std::ref(app),
                                     view, &DesktopApp::load_stats)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("load_content/") + view).c_str(), refresh_part,
                                     std::ref(app), view, &DesktopApp::load_content)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("render_grid/") + view).c_str(), refresh_part,
                                     std::ref(app), view, &DesktopApp::render_grid)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("engine/views::query_ids(all)", engine_read, [] {
        views::query_ids("all", "");
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("engine/views::query_ids(duplicate)", engine_read, [] {
        views::query_ids("duplicate", "");
    })->Unit(benchmark::kMillisecond);
    // `order` is captured by value because the read runs after this loop has ended.
    for (const auto order : {views::Order::Time, views::Order::Name})
        benchmark::RegisterBenchmark((std::string("engine/views::query_ids(all, ") +
                                      std::string(views::ORDER_KEYS[static_cast<int>(order)]) + ")")
                                         .c_str(),
                                     engine_read, [order] { views::query_ids("all", "", {order}); })
            ->Unit(benchmark::kMillisecond);
    // The counter lives in the lambda and alternates Weak and Selected, so successive calls on
    // photo 1 write a different status from the one before.
    benchmark::RegisterBenchmark("engine/hand_decisions::set_status", engine_read, [n = 0]() mutable {
        hand_decisions::set_status(1, n++ % 2 ? Status::Selected : Status::Weak);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load_thumb/480x320_jpeg", load_thumb)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app.close();
    std::error_code ec;
    // With an error code, a failed removal throws nothing and leaves the exit status at 0.
    std::filesystem::remove_all(data, ec);
    return 0;
}
