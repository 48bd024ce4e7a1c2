// The loupe in the whole window, as a photographer meets it: a folder of
// 24-megapixel JPEGs scanned by the window, the loupe opened with Enter, ←
// and → pressed, Z for 100 % right after the loupe opened. Each figure runs from the key press until the
// picture is drawn: the canvas painted with the photo (for 100 %, with its
// full resolution) and the event loop back, so the window has been flushed.
// Run it on a real display, e.g.
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/bench_desktop_loupe_window
// Prints the median, least and most of each figure, in milliseconds. With a
// file name as argument it also saves a screenshot of the loupe at 100 %
// with keep zoom on, after a flip.
#include "camera_photos.h"  // libvips first, before Qt
//
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "grid/thumbnails.h"
#include "viewer/loupe_view.h"
#include "viewer/photo_canvas.h"
#include "viewer/preview_cache.h"
#include "window/desktop_app.h"

using namespace velmora;
using namespace velmora::desktop;

namespace {

constexpr int PHOTOS = 24;
const std::filesystem::path FOLDER = "/tmp/velmora-bench-24mp";
// Time to look at a photo before the next key: the decodes ahead finish.
constexpr int LOOK_MS = 1500;

// Notes, before the canvas paints, whether that paint shows what is awaited;
// the paint itself and the flush follow in the same turn of the event loop.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(PhotoCanvas* canvas) : canvas_(canvas) { canvas->installEventFilter(this); }

    // Presses `key` and returns the milliseconds until a paint for which
    // `shows` holds has been drawn.
    double time_key(QWidget* target, Qt::Key key, const std::function<bool()>& shows) {
        shows_ = shows;
        drawn_ = false;
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(target, key);
        while (!drawn_) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (timer.elapsed() > 30000) {
                std::fprintf(stderr, "the picture was not drawn in 30 s\n");
                std::exit(1);
            }
        }
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        shows_ = nullptr;
        return ms;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == canvas_ && event->type() == QEvent::Paint && shows_ && shows_()) drawn_ = true;
        return false;
    }

private:
    PhotoCanvas* canvas_;
    std::function<bool()> shows_;
    bool drawn_ = false;
};

void wait_ms(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void report(const char* what, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    std::printf("%-44s median %7.1f ms   least %7.1f   most %7.1f   (%zu)\n", what, median, samples.front(),
                samples.back(), n);
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (!mkdtemp(data.data())) return 1;
    setenv("VELMORA_DATA_DIR", data.c_str(), 1);
    QApplication qapp(argc, argv);
    if (!init_imaging(argv[0])) return 1;
    bench::camera_photos(FOLDER, PHOTOS);

    DesktopApp app;
    app.resize(1600, 1000);
    app.show();
    app.activateWindow();
    if (!QTest::qWaitForWindowActive(&app)) {
        std::fprintf(stderr, "the window never became active\n");
        return 1;
    }
    app.findChild<QLineEdit*>("source_var")->setText(QString::fromStdString(FOLDER.string()));
    app.scan_async();
    auto* scan_button = app.findChild<QPushButton*>("scan_button");
    while (!scan_button->isEnabled()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    app.set_view("all");
    if (app.rows().size() != static_cast<std::size_t>(PHOTOS)) {
        std::fprintf(stderr, "the scan listed %zu photos of %d\n", app.rows().size(), PHOTOS);
        return 1;
    }
    wait_ms(LOOK_MS);  // thumbnails drawn
    app.findChild<QWidget*>("grid_container")->setFocus();

    auto* loupe = app.findChild<LoupeView*>("loupe");
    auto* canvas = app.findChild<PhotoCanvas*>("loupe_canvas");
    auto* cache = app.findChild<PreviewCache*>();
    PaintWatch watch(canvas);
    const auto focused = [] { return QApplication::focusWidget(); };
    // The photo of `row` drawn: fitted, its screen size; at 100 %, sharp.
    const auto drawn = [&](int row) {
        return [&, id = app.rows()[static_cast<std::size_t>(row)].id] {
            const Preview* p = cache->find(id);
            return loupe->photo_id() == id && p && !p->screen.isNull() && !canvas->waits_for_full();
        };
    };
    const auto sharp = [&](int row) {
        return [&, id = app.rows()[static_cast<std::size_t>(row)].id] {
            const Preview* p = cache->find(id);
            return loupe->photo_id() == id && !canvas->zoom().fit && p && !p->full.isNull() &&
                   !canvas->waits_for_full();
        };
    };

    // Opening photos nothing decoded ahead, four apart, then Z at once (to
    // check the focus) until the full resolution is drawn.
    std::vector<double> opening, actual_size;
    for (int row = 0; row < PHOTOS; row += 4) {
        app.set_current_row(row);
        opening.push_back(watch.time_key(focused(), Qt::Key_Return, drawn(row)));
        actual_size.push_back(watch.time_key(focused(), Qt::Key_Z, sharp(row)));
        wait_ms(LOOK_MS);
        QTest::keyClick(focused(), Qt::Key_Escape);
        wait_ms(300);
    }

    // Through the listing with →, then back with ←, a look at each photo.
    std::vector<double> first_visits, revisits;
    app.set_current_row(0);
    watch.time_key(focused(), Qt::Key_Return, drawn(0));
    wait_ms(LOOK_MS);
    for (int row = 1; row < PHOTOS / 2; ++row) {
        first_visits.push_back(watch.time_key(focused(), Qt::Key_Right, drawn(row)));
        wait_ms(LOOK_MS / 3);
    }
    for (int row = PHOTOS / 2 - 2; row >= 0; --row) {
        revisits.push_back(watch.time_key(focused(), Qt::Key_Left, drawn(row)));
        wait_ms(LOOK_MS / 3);
    }
    QTest::keyClick(focused(), Qt::Key_Escape);

    // A burst checked at 100 % with keep zoom: → after a look at each photo,
    // until the next one is drawn sharp.
    std::vector<double> kept_zoom;
    app.set_current_row(PHOTOS / 2);
    watch.time_key(focused(), Qt::Key_Return, drawn(PHOTOS / 2));
    QTest::keyClick(focused(), Qt::Key_Z, Qt::ShiftModifier);
    watch.time_key(focused(), Qt::Key_Z, sharp(PHOTOS / 2));
    wait_ms(LOOK_MS / 3);
    for (int row = PHOTOS / 2 + 1; row < PHOTOS; ++row) {
        kept_zoom.push_back(watch.time_key(focused(), Qt::Key_Right, sharp(row)));
        wait_ms(LOOK_MS / 3);
    }
    QTest::keyClick(focused(), Qt::Key_Z, Qt::ShiftModifier);
    QTest::keyClick(focused(), Qt::Key_Escape);

    // With a file name after the options: the loupe at 100 % with keep zoom
    // on, as the screen shows it, saved there.
    if (argc > 1) {
        app.set_current_row(3);
        watch.time_key(focused(), Qt::Key_Return, drawn(3));
        QTest::keyClick(focused(), Qt::Key_Z, Qt::ShiftModifier);
        watch.time_key(focused(), Qt::Key_Z, sharp(3));
        watch.time_key(focused(), Qt::Key_Right, sharp(4));
        wait_ms(LOOK_MS);
        if (!app.screen()->grabWindow(app.winId()).save(QString::fromLocal8Bit(argv[1]))) return 1;
    }

    report("opening the loupe (Enter)", opening);
    report("next photo, first visit (-> after 0.5 s)", first_visits);
    report("photo before, revisit (<- after 0.5 s)", revisits);
    report("first 100 % sharp (Z once the loupe is open)", actual_size);
    report("next photo at 100 %, keep zoom (-> after 0.5 s)", kept_zoom);
    return 0;
}
