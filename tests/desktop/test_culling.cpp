// Culling from the keyboard: key → intent through real key events, the
// focus after a change that reorders the listing, undo and redo (also of
// "keep this one"), the loupe at the ends of the listing, compare panes, the
// zoom arithmetic and the bounded decode-ahead cache.
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QTranslator>
#include <QUndoStack>
#include <future>
#include <mutex>

#include "catalogue/hand_decisions.h"
#include "catalogue/source_folders.h"
#include "catalogue_rows.h"
#include "input/focus_rule.h"
#include "viewer/compare_view.h"
#include "viewer/filmstrip.h"
#include "viewer/loupe_geometry.h"
#include "viewer/loupe_view.h"
#include "viewer/photo_info.h"
#include "viewer/preview_cache.h"
#include "viewer/tones.h"
#include "window_fixture.h"

using namespace velmora;
using namespace velmora::desktop;
using namespace velmora::desktop::testing;

namespace {

std::int64_t stars_of_image(qint64 id) { return *hand_decisions::snapshot({id}).at(0).shown.stars; }

void set_group(qint64 id, const std::string& group) {
    db::Scope scope;
    SQLite::Statement update(scope.conn(), "UPDATE images SET similar_group = ? WHERE id = ?");
    update.bind(1, group);
    update.bind(2, static_cast<std::int64_t>(id));
    update.exec();
}

// A decoder that makes a plain picture of the asked size at once.
QImage fake_decode(const QString&, int max_side) {
    QImage image(max_side ? max_side : 4000, max_side ? max_side / 2 : 2000, QImage::Format_RGB888);
    image.fill(Qt::gray);
    return image;
}

// Twelve photos of a camera's 6000 × 4000, read from no catalogue.
ListedRows camera_rows() {
    std::vector<std::int64_t> ids = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    return ListedRows(ids, [](const std::vector<std::int64_t>& wanted) {
        std::vector<Photo> found;
        for (std::int64_t id : wanted) {
            Photo& row = found.emplace_back();
            row.id = id;
            row.path = "/photos/" + std::to_string(id) + ".jpg";
            row.width = 6000;
            row.height = 4000;
        }
        return found;
    });
}

}  // namespace

class TestCulling : public QObject {
    Q_OBJECT

    // Sends a key to whatever has the focus, as a person typing would.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

private Q_SLOTS:
    void init() { start_afresh(); }

    void tones_count_levels_and_mark_clipping() {
        QImage picture(3, 2, QImage::Format_RGB888);
        picture.setPixelColor(0, 0, QColor(255, 255, 255));  // clipped highlight
        picture.setPixelColor(1, 0, QColor(0, 0, 0));        // clipped shadow
        picture.setPixelColor(2, 0, QColor(255, 255, 254));  // one colour short of white: not clipped
        picture.setPixelColor(0, 1, QColor(255, 0, 0));      // pure red is no clipped highlight
        picture.setPixelColor(1, 1, QColor(10, 20, 30));
        picture.setPixelColor(2, 1, QColor(10, 20, 30));
        const Tones tones = tones_of(picture);
        QCOMPARE(tones.counts[0][255], 3);
        QCOMPARE(tones.counts[2][30], 2);
        QCOMPARE(tones.counts[3][255], 2);  // white, and 255, 255, 254 rounded
        QCOMPARE(tones.counts[3][0], 1);
        QCOMPARE(tones.clipped.size(), picture.size());
        const int marks[2][3] = {{CLIPPED_WHITE, CLIPPED_BLACK, 0}, {0, 0, 0}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) QCOMPARE(tones.clipped.pixelIndex(x, y), marks[y][x]);
        // A full resolution's: the same clipping, no levels counted.
        const Tones clipping = tones_of(picture, false);
        QCOMPARE(clipping.clipped, tones.clipped);
        QCOMPARE(clipping.counts, (Tones{}.counts));
    }

    void facts_line() {
        PhotoFacts full;
        full.captured_at = "2026-06-12T14:03:21.40+08:00";
        full.captured_at_source = "exif";
        full.make = "Canon";
        full.model = "Canon EOS R5";
        full.lens = "RF85mm F1.2 L USM";
        full.exposure_time = "1/500";
        full.f_number = 2.8;
        full.iso = 400;
        full.focal_length_mm = 85;
        QCOMPARE(facts_text(full),
                 QString("1/500 s · f/2.8 · ISO 400 · 85 mm · 2026-06-12 14:03:21.40 · Canon EOS R5 · "
                         "RF85mm F1.2 L USM"));
        PhotoFacts sparse;  // a maker missing from its model's name; the file's time
        sparse.captured_at = "2026-03-01T10:20:30";
        sparse.captured_at_source = "file";
        sparse.make = "SONY";
        sparse.model = "ILCE-7M3";
        sparse.f_number = 8;
        QCOMPARE(facts_text(sparse), QString("f/8 · 2026-03-01 10:20:30（文件时间） · SONY ILCE-7M3"));
        QCOMPARE(facts_text(PhotoFacts{}), QString());
    }

    void focus_rule_uses_the_order_before_the_change() {
        const std::vector<std::int64_t> before = {10, 11, 12, 13};
        using enum Follow;
        struct Case {
            int index;
            std::vector<std::int64_t> after;
            Follow follow;
            int expected;
        } cases[] = {
            {1, {10, 12, 13, 11}, next_photo, 1},  // 11 moved to the end: 12 follows, not 13
            {1, {10, 12, 13}, next_photo, 1},      // 11 left the view
            {1, {10, 12, 13, 11}, same_photo, 3},  // the loupe: stay on 11 where it went
            {1, {10, 12, 13}, same_photo, 1},      // ... or the one after it when it left
            {1, {10, 12, 13, 11}, same_place, 1},  // the grid: the place stays, 12 now there
            {1, {10, 11, 12, 13}, same_place, 1},  // ... 11 itself when it did not move
            {3, {10, 11, 12, 13}, next_photo, 3},  // the last stays last
            {3, {10, 11, 12}, next_photo, 2},      // the last left: the one before it
            {3, {10, 11, 12}, same_place, 2},     {0, {}, next_photo, -1},
        };
        for (const Case& c : cases) QCOMPARE(next_current(before, c.index, c.after, c.follow), c.expected);
    }

    void zoom_arithmetic() {
        const QSizeF image(4000, 2000), view(1000, 800);
        QCOMPARE(fit_scale(image, view), 0.25);
        QCOMPARE(fit_scale(QSizeF(400, 200), view), 1.0);  // never enlarged
        QCOMPARE(image_rect(Zoom{}, image, view), QRectF(0, 150, 1000, 500));

        // 100 % at a point keeps the image point under it in place.
        const Zoom actual = toggle_actual_size(Zoom{}, image, view, QPointF(750, 400));
        QVERIFY(!actual.fit);
        QCOMPARE(actual.scale, 1.0);
        QCOMPARE(image_rect(actual, image, view).left() + 0.75 * 4000, 750.0);
        QCOMPARE(toggle_actual_size(actual, image, view, QPointF(0, 0)), Zoom{});

        // Panning stops at the image's edges.
        const Zoom far = pan(actual, image, view, QPointF(-100000, 100000));
        QCOMPARE(far.centre, QPointF(1.0 - 500.0 / 4000, 400.0 / 2000));
        const QRectF r = image_rect(far, image, view);
        QCOMPARE(r.right(), 1000.0);
        QCOMPARE(r.top(), 0.0);
        // Zooming out below fit returns to fit; zooming in is capped.
        QCOMPARE(zoom_at(actual, image, view, QPointF(10, 10), 0.1), Zoom{});
        QCOMPARE(zoom_at(actual, image, view, QPointF(10, 10), 100).scale, MAX_ZOOM);
    }

    void zoom_figure() {
        const QSizeF camera(6000, 4000), view(1200, 800);
        const struct {
            Zoom zoom;
            QSizeF image;
            const char* text;
        } cases[] = {
            {Zoom{}, camera, "适合 · 20 %"},
            {Zoom{false, 1.0, {0.3, 0.7}}, camera, "100 %"},
            {Zoom{false, 2.5, {0.5, 0.5}}, camera, "250 %"},
            {Zoom{false, 0.333, {0.5, 0.5}}, camera, "33 %"},
            {Zoom{}, QSizeF(480, 320), "适合 · 100 %"},  // never enlarged
            {Zoom{}, QSizeF(600000, 400000), "适合 · 1 %"},
        };
        for (const auto& c : cases) QCOMPARE(zoom_text(c.zoom, c.image, view), QString(c.text));
    }

    // Keep zoom (Shift+Z): ←/→ keep 100 % and the place looked at, so a
    // burst is checked frame by frame; off, a flip fits the photo again.
    void keep_zoom_keeps_the_zoom_and_the_place_across_a_flip() {
        std::vector<test_support::ImageRow> photos;
        for (int i = 0; i < 4; ++i)
            photos.push_back({.path = "/photos/burst" + std::to_string(i) + ".jpg",
                              .width = 6000,
                              .height = 4000,
                              .quality_score = 90.0 - i});
        const auto ids = test_support::insert_rows(photos);
        auto app = shown_window();
        QVERIFY(app);
        press(Qt::Key_Return);
        auto* loupe = widget<LoupeView>(*app, "loupe");
        auto* canvas = widget<PhotoCanvas>(*app, "loupe_canvas");
        auto* figure = widget<QLabel>(*app, "loupe_zoom");
        auto* keep_sign = widget<QLabel>(*app, "loupe_keep_zoom");
        QVERIFY(figure->text().startsWith(QStringLiteral("适合 · ")));
        QVERIFY(!keep_sign->isVisible());

        press(Qt::Key_Z);
        QCOMPARE(figure->text(), QString("100 %"));
        const Zoom looked_at{false, 1.0, {0.3, 0.6}};  // where a drag went
        canvas->set_zoom(looked_at);
        press(Qt::Key_Z, Qt::ShiftModifier);
        QVERIFY(loupe->keeps_zoom());
        QVERIFY(keep_sign->isVisible());
        QCOMPARE(keep_sign->text(), QString("保持缩放"));
        QVERIFY(settings_store().value("keep_zoom").toBool());  // remembered at once
        press(Qt::Key_Right);
        QCOMPARE(loupe->photo_id(), ids[1]);
        QCOMPARE(canvas->zoom(), looked_at);
        QCOMPARE(figure->text(), QString("100 %"));
        press(Qt::Key_Left);
        QCOMPARE(loupe->photo_id(), ids[0]);
        QCOMPARE(canvas->zoom(), looked_at);

        press(Qt::Key_Z, Qt::ShiftModifier);
        QVERIFY(!loupe->keeps_zoom());
        QVERIFY(!keep_sign->isVisible());
        QVERIFY(!settings_store().value("keep_zoom").toBool());
        press(Qt::Key_Right);
        QCOMPARE(loupe->photo_id(), ids[1]);
        QCOMPARE(canvas->zoom(), Zoom{});
        QVERIFY(figure->text().startsWith(QStringLiteral("适合 · ")));
    }

    // Zoomed in before the full resolution is decoded, the screen-sized
    // picture stands in, enlarged, and a sign says the sharp one is coming;
    // it goes when that is drawn, or when the photo is fitted again.
    void the_loading_sign_shows_until_the_full_resolution_is_in() {
        std::promise<void> held;
        std::shared_future<void> released = held.get_future().share();
        PreviewCache cache(
            [released](const QString& path, int side) {
                if (!side) released.wait();  // full resolution held
                return fake_decode(path, side);
            },
            {1500, 4, 2});
        // Gone before the cache: a failing check still lets its worker end.
        std::promise<void> release = std::move(held);
        LoupeView loupe(&cache);
        loupe.resize(1000, 800);
        loupe.show();
        auto* canvas = loupe.findChild<PhotoCanvas*>("loupe_canvas");
        auto* sign = widget<QLabel>(loupe, "loading_sign");
        loupe.show_at(camera_rows(), 0);
        QTRY_VERIFY(cache.find(1) && !cache.find(1)->screen.isNull());
        QVERIFY(!sign->isVisible());  // fitted, the screen size is sharp
        loupe.handle(Intent::zoom);
        QVERIFY(canvas->waits_for_full());
        QVERIFY(sign->isVisible());
        loupe.handle(Intent::zoom);
        QVERIFY(!sign->isVisible());
        loupe.handle(Intent::zoom);
        QVERIFY(sign->isVisible());
        release.set_value();
        QTRY_VERIFY(!sign->isVisible());
        QVERIFY(!canvas->waits_for_full());
        QVERIFY(!cache.find(1)->full.isNull());
    }

    // Return and Enter have one Chinese name: the help names it once.
    void the_help_names_each_key_once() {
        QTranslator chinese;
        QVERIFY(chinese.load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QApplication::installTranslator(&chinese);
        QWidget results;
        const QStringList lines = Actions(&results).help_text(Language::chinese).split('\n');
        QApplication::removeTranslator(&chinese);
        QVERIFY(lines.contains(QStringLiteral("回车 / L　放大查看 / 返回网格")));
        QVERIFY(lines.contains(QStringLiteral("Shift+Z　翻页时保持缩放和位置")));
        for (const QString& line : lines) {
            const QStringList keys = line.section(QStringLiteral("　"), 0, 0).split(QStringLiteral(" / "));
            QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
        }
    }

    void preview_cache_stays_bounded() {
        PreviewCache cache(fake_decode, {64, 4, 2});
        // Twelve photos, read from no catalogue.
        const ListedRows rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                              [](const std::vector<std::int64_t>& ids) {
                                  std::vector<Photo> found;
                                  for (std::int64_t id : ids) {
                                      Photo& row = found.emplace_back();
                                      row.id = id;
                                      row.path = "/photos/" + std::to_string(id) + ".jpg";
                                  }
                                  return found;
                              });
        for (int index = 0; index < 12; ++index) {
            cache.want(loupe_requests(rows, index));
            QTRY_VERIFY(cache.find(index + 1) && !cache.find(index + 1)->full.isNull());
            QVERIFY(cache.held() <= 4);
            QVERIFY(cache.held_full() <= 2);
            QCOMPARE(cache.find(index + 1)->screen.width(), 64);
        }
        // The neighbour is decoded ahead.
        cache.want(loupe_requests(rows, 5));
        QTRY_VERIFY(cache.find(7) && !cache.find(7)->screen.isNull());
        // A full picture is shown first; its tones (H, J at 100 %) follow,
        // measured on that very picture.
        QTRY_VERIFY(cache.find(6) && cache.find(6)->full_tones);
        QCOMPARE(cache.find(6)->full_tones->clipped.size(), cache.find(6)->full.size());
        QVERIFY(cache.find(6)->screen_tones);
    }

    // Flipping through reads ahead the way the user goes, every screen size
    // before the shown photo's full resolution; at 100 % that one is decoded
    // at once, beside the screen sizes, and no full decode holds them up.
    void flipping_reads_ahead_the_way_it_goes() {
        const ListedRows rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, [](const std::vector<std::int64_t>& ids) {
            std::vector<Photo> found;
            for (std::int64_t id : ids) {
                Photo& row = found.emplace_back();
                row.id = id;
                row.path = "/" + std::to_string(id);
            }
            return found;
        });
        const auto ids_of = [](const std::vector<PreviewRequest>& requests) {
            std::vector<qint64> ids;
            for (const auto& r : requests) ids.push_back(r.id);
            return ids;
        };
        QCOMPARE(ids_of(loupe_requests(rows, 5, 1)), (std::vector<qint64>{6, 7, 8, 5}));
        QCOMPARE(ids_of(loupe_requests(rows, 5, -1)), (std::vector<qint64>{6, 5, 4, 7}));

        // Both workers are held on a first decode while the plan is made;
        // later the full decode of /4.
        std::promise<void> held, held_4;
        std::shared_future<void> released = held.get_future().share(),
                                 released_4 = held_4.get_future().share();
        std::mutex mutex;
        QStringList decoded;
        PreviewCache cache(
            [&decoded, &mutex, released, released_4](const QString& path, int side) {
                {
                    std::lock_guard lock(mutex);
                    decoded << path + (side ? " screen" : " full");
                }
                released.wait();
                if (path == "/4" && !side) released_4.wait();
                return fake_decode(path, side);
            },
            {64, 6, 3});
        // Gone before the cache: a failing check still lets its workers end.
        std::promise<void> go = std::move(held), go_on = std::move(held_4);
        const auto seen = [&] {
            std::lock_guard lock(mutex);
            return decoded;
        };
        cache.want({{99, "/held"}}, 1, true);
        QTRY_COMPARE(seen().size(), 2);
        QVERIFY(seen().contains("/held screen") && seen().contains("/held full"));
        cache.want(loupe_requests(rows, 5, -1), 1, false);
        go.set_value();
        QTRY_COMPARE(seen().mid(2),
                     QStringList({"/6 screen", "/5 screen", "/4 screen", "/7 screen", "/6 full"}));
        // At 100 %: the full resolution at once; the screen sizes go on
        // beside it.
        cache.want(loupe_requests(rows, 3, -1), 1, true);
        QTRY_VERIFY(seen().contains("/4 full"));
        QTRY_VERIFY(cache.find(2) && !cache.find(2)->screen.isNull());
        go_on.set_value();
        QTRY_VERIFY(cache.find(4) && !cache.find(4)->full.isNull());
    }

    // 清除手动调整 asks first, naming every mark it clears; a no keeps them,
    // a yes takes the verdict, stars and colour label back to the scan's.
    void clearing_hand_changes_asks_and_takes_every_mark_back() {
        const qint64 id = insert_row("a.jpg", "selected", 90);
        insert_row("b.jpg", "selected", 80);
        FakeDialogs* dialogs = nullptr;
        auto app = make_window(dialogs);
        app->show();
        QVERIFY(QTest::qWaitForWindowActive(app.get()));
        widget<QToolButton>(*app, "auto_advance")->defaultAction()->setChecked(false);
        app->update_status(id, Status::Weak);  // listed after b.jpg now
        app->set_current_row(app->rows().row_of(id));
        widget<CardGridView>(*app, "grid_container")->setFocus();
        press(Qt::Key_7);
        const auto marks = [id] {
            db::Scope scope;
            return catalogue::photos_by_id(scope.conn(), {id}, {&Photo::review_status, &Photo::label})
                .front();
        };
        QCOMPARE(marks().label, Label::Yellow);

        dialogs->yes_answer = false;
        widget<QToolButton>(*app, "forget_hand")->click();
        QVERIFY(dialogs->shown.last().startsWith(
            "yes_no:清除手动调整:确认清除所有手动设置的判定、星级和颜色标签？"));
        QCOMPARE(marks().label, Label::Yellow);

        dialogs->yes_answer = true;
        widget<QToolButton>(*app, "forget_hand")->click();
        QCOMPARE(marks().label, Label::None);
        QCOMPARE(marks().review_status.status(), Status::Selected);
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("已清除手动调整 1 张。"));
    }

    void verdict_keys_advance_past_the_reordering() {
        // Listing order: a (90), b (80), c (70), d (60), all selected.
        const qint64 a = insert_row("a.jpg", "selected", 90);
        const qint64 b = insert_row("b.jpg", "selected", 80);
        const qint64 c = insert_row("c.jpg", "selected", 70);
        insert_row("d.jpg", "selected", 60);
        auto app = shown_window();
        QVERIFY(app);
        QCOMPARE(app->current_id(), a);
        press(Qt::Key_Right);  // to b
        QCOMPARE(app->current_id(), b);

        press(Qt::Key_X);  // b → waste: it moves to the end; c is next
        QCOMPARE(status_of(b), std::string("waste"));
        QCOMPARE(app->current_id(), c);

        press(Qt::Key_4);
        QCOMPARE(stars_of_image(c), std::int64_t{4});
        press(Qt::Key_Left);
        press(Qt::Key_Left);
        QCOMPARE(app->current_id(), a);
        press(Qt::Key_W);
        QCOMPARE(status_of(a), std::string("weak"));

        // Undo one step per key press, redo both ways.
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(status_of(a), std::string("selected"));
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(stars_of_image(c), std::int64_t{3});
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(stars_of_image(c), std::int64_t{4});
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(status_of(a), std::string("weak"));

        // Backspace clears back to the scan's stars; 6–9 set a colour label
        // and 0 clears it, undoable like the rest; Space ticks.
        app->set_current_row(0);
        const qint64 id = app->current_id();
        press(Qt::Key_5);
        widget<QToolButton>(*app, "auto_advance")->defaultAction()->setChecked(false);
        app->set_current_row(0);
        press(Qt::Key_Backspace);
        QCOMPARE(stars_of_image(id), std::int64_t{3});
        const auto label = [id] {
            db::Scope scope;
            return catalogue::photos_by_id(scope.conn(), {id}, {&Photo::label}).front().label;
        };
        for (const auto& [key, set] :
             {std::pair{Qt::Key_6, Label::Red}, std::pair{Qt::Key_7, Label::Yellow},
              std::pair{Qt::Key_8, Label::Green}, std::pair{Qt::Key_9, Label::Blue}}) {
            press(key);
            QCOMPARE(label(), set);
        }
        press(Qt::Key_0);
        QCOMPARE(label(), Label::None);
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(label(), Label::Blue);
        press(Qt::Key_Space);
        QVERIFY(app->checked_ids().contains(app->current_id()));

        // Typing in the search field types, it does not cull.
        widget<QLineEdit>(*app, "search_var")->setFocus();
        press(Qt::Key_P);
        QCOMPARE(widget<QLineEdit>(*app, "search_var")->text(), QString("p"));
    }

    void b_and_d_show_the_face_boxes_and_the_sharpest_region_in_the_loupe_and_compare() {
        insert_row("a.jpg", "selected", 90, "E1");
        insert_row("b.jpg", "selected", 80, "E1");
        auto app = shown_window();
        QVERIFY(app);
        QVERIFY(widget<QLabel>(*app, "help_overlay")->text().contains(QStringLiteral("D　最清晰区域框")));
        const struct {
            Qt::Key key;
            bool Overlays::*shown;
            bool Overlays::*other;
        } cases[] = {{Qt::Key_B, &Overlays::faces, &Overlays::focus},
                     {Qt::Key_D, &Overlays::focus, &Overlays::faces}};
        for (const auto& c : cases) {
            app->set_current_row(0);
            press(Qt::Key_Return);
            auto* loupe = app->findChild<PhotoCanvas*>("loupe_canvas");
            QVERIFY(!(loupe->overlays().*c.shown));
            press(c.key);
            QVERIFY(loupe->overlays().*c.shown);
            QVERIFY(!(loupe->overlays().*c.other));
            QVERIFY(!loupe->overlays().histogram);
            press(Qt::Key_C);  // kept in compare, on every pane
            QVERIFY(app->findChild<PhotoCanvas*>("compare_canvas_1")->overlays().*c.shown);
            press(c.key);
            QVERIFY(!(app->findChild<PhotoCanvas*>("compare_canvas_0")->overlays().*c.shown));
            press(Qt::Key_Escape);
        }
    }

    void the_outline_is_drawn_round_the_region_of_a_photo_that_has_one() {
        PhotoCanvas canvas;
        canvas.resize(400, 300);
        const QSize full(4000, 3000);
        QImage picture(400, 300, QImage::Format_RGB888);
        picture.fill(Qt::gray);
        canvas.set_photo(full, picture, QImage());
        canvas.set_overlays({.focus = true});
        const QRectF target = image_rect(canvas.zoom(), full, canvas.size());
        const double scale = target.width() / full.width();
        // The middle of the region's left edge, on the screen.
        const QPoint edge(qRound(target.left() + 2000 * scale), qRound(target.top() + 1800 * scale));
        const auto colour_at_edge = [&](const std::optional<Focus>& focus) {
            Photo row;
            row.focus = focus;
            canvas.set_marks(row);
            return canvas.grab().toImage().pixelColor(edge);
        };
        QCOMPARE(colour_at_edge(std::nullopt), QColor(Qt::gray));
        const Focus region{
            .detail = 1, .x = 2000, .y = 1500, .width = 800, .height = 600, .soft = std::nullopt};
        QCOMPARE(colour_at_edge(region), QColor("#0ea5e9"));
        Focus missed = region;
        missed.soft = true;
        QCOMPARE(colour_at_edge(missed), QColor("#7c3aed"));
    }

    void loupe_flips_within_the_listing() {
        const qint64 first = insert_row("a.jpg", "selected", 90, "E0001");
        insert_row("b.jpg", "selected", 80, "E0001");
        const qint64 last = insert_row("c.jpg", "selected", 70);
        // c.jpg lies in a card folder below the scanned one, with a red label
        // and stars set by hand; a.jpg at the top has none of these.
        {
            db::Scope scope;
            sources::record_scan_source(scope.conn(), "/photos", true);
            scope.conn().exec(
                "UPDATE images SET path = '/photos/101CANON/c.jpg', label = 'red' WHERE name = 'c.jpg'");
        }
        hand_decisions::apply({{.image_id = last, .marks = {.stars = 4}}});
        auto app = shown_window();
        QVERIFY(app);
        press(Qt::Key_Return);
        QCOMPARE(widget<QStackedWidget>(*app, "surfaces")->currentWidget(), widget<LoupeView>(*app, "loupe"));
        auto* folder = widget<QLabel>(*app, "loupe_folder");
        auto* label = widget<QLabel>(*app, "loupe_label");
        auto* hand = widget<QLabel>(*app, "loupe_hand");
        QVERIFY(folder->isHidden() && label->isHidden() && hand->isHidden());
        // The group in words, not its identifier.
        auto* group = widget<QLabel>(*app, "loupe_groups");
        QCOMPARE(group->text(), QString("重复组 · 2 张"));
        auto* position = app->findChild<QLabel*>("loupe_position");
        QCOMPARE(position->text(), QString("1 / 3"));
        press(Qt::Key_Left);  // at the start: stays
        QCOMPARE(widget<LoupeView>(*app, "loupe")->photo_id(), first);
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        press(Qt::Key_Right);  // at the end: stays
        QCOMPARE(widget<LoupeView>(*app, "loupe")->photo_id(), last);
        QCOMPARE(position->text(), QString("3 / 3"));
        QCOMPARE(app->findChild<QLabel*>("loupe_name")->text(), QString("c.jpg"));
        QCOMPARE(group->text(), QString("无分组"));
        QVERIFY(!folder->isHidden() && !label->isHidden() && !hand->isHidden());
        QCOMPARE(folder->text(), QString("101CANON"));
        QVERIFY(folder->minimumSizeHint().width() < folder->sizeHint().width());  // shortened, never widening
        QCOMPARE(label->text(), QString("● 红色"));
        QCOMPARE(hand->toolTip(), QString("手动设置了星级"));

        press(Qt::Key_P);  // a verdict in the loupe acts on its photo
        QCOMPARE(status_of(last), std::string("selected"));
        press(Qt::Key_X);
        QCOMPARE(status_of(last), std::string("waste"));
        QCOMPARE(hand->toolTip(), QString("手动设置了判定和星级"));

        press(Qt::Key_Escape);
        QCOMPARE(widget<QStackedWidget>(*app, "surfaces")->currentWidget(), widget<QFrame>(*app, "main"));
        QCOMPARE(app->current_id(), last);
        QCOMPARE(QApplication::focusWidget(), widget<CardGridView>(*app, "grid_container"));
    }

    void compare_panes_and_keep_this_one() {
        std::vector<qint64> six;
        for (int i = 0; i < 6; ++i) {
            six.push_back(insert_row("burst" + std::to_string(i) + ".jpg", "selected", 90 - i));
            set_group(six.back(), "S0001");
        }
        const qint64 pair_a = insert_row("pair_a.jpg", "weak", 50);
        const qint64 pair_b = insert_row("pair_b.jpg", "waste", 40);
        set_group(pair_a, "S0002");
        set_group(pair_b, "S0002");
        auto app = shown_window();
        QVERIFY(app);

        press(Qt::Key_C);                   // on burst0
        QCoreApplication::processEvents();  // the new panes are laid out
        auto* compare = widget<CompareView>(*app, "compare");
        QCOMPARE(widget<QStackedWidget>(*app, "surfaces")->currentWidget(), compare);
        // Every member at once, in a grid of more than one row within the view.
        QCOMPARE(compare->pane_count(), 6);
        QVERIFY(compare->columns() < 6);
        for (int pane = 0; pane < 6; ++pane) {
            const auto* frame = app->findChild<QFrame*>(QString("compare_pane_%1").arg(pane));
            QVERIFY(frame->isVisible());
            QVERIFY(compare->rect().contains(frame->geometry()));
        }
        QVERIFY(app->findChild<QLabel*>("compare_position")->isHidden());
        QVERIFY(!app->findChild<QLabel*>("compare_keeper_0")->isHidden());  // the scan's keeper
        QVERIFY(app->findChild<QLabel*>("compare_keeper_1")->isHidden());
        for (int i = 0; i < 5; ++i) press(Qt::Key_Right);
        QCOMPARE(compare->focused_id(), six[5]);
        QCOMPARE(compare->first_shown(), 0);

        // Zoom is shared by every pane; Z zooms at the pointer when it is
        // over a photo (here near the focused pane's left edge).
        auto* focused = app->findChild<PhotoCanvas*>("compare_canvas_5");
        QCursor::setPos(focused->mapToGlobal(QPoint(4, focused->height() / 2)));
        press(Qt::Key_Z);
        QVERIFY(!widget<CompareView>(*app, "compare")->zoom().fit);
        QVERIFY(widget<CompareView>(*app, "compare")->zoom().centre.x() < 0.5);
        for (int pane = 0; pane < 6; ++pane)
            QCOMPARE(app->findChild<PhotoCanvas*>(QString("compare_canvas_%1").arg(pane))->zoom(),
                     widget<CompareView>(*app, "compare")->zoom());

        press(Qt::Key_Left);
        std::vector<std::int64_t> stars_before;
        for (qint64 id : six) stars_before.push_back(stars_of_image(id));
        press(Qt::Key_K);  // burst4 kept, every other member waste, as one step
        for (qint64 id : six) {
            QCOMPARE(status_of(id), std::string(id == six[4] ? "selected" : "waste"));
            if (id != six[4]) {
                QVERIFY(stars_of_image(id) <= 2);
                QVERIFY(stars_of_image(id) < stars_of_image(six[4]));
            }
        }
        press(Qt::Key_Z, Qt::ControlModifier);
        for (std::size_t i = 0; i < six.size(); ++i) {
            QCOMPARE(status_of(six[i]), std::string("selected"));
            QCOMPARE(stars_of_image(six[i]), stars_before[i]);
        }
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(status_of(six[0]), std::string("waste"));
        press(Qt::Key_Escape);
        QCOMPARE(widget<QStackedWidget>(*app, "surfaces")->currentWidget(), widget<QFrame>(*app, "main"));

        // A group of two shows two panes.
        app->set_current_row(app->rows().row_of(pair_a));
        press(Qt::Key_C);
        QCOMPARE(widget<CompareView>(*app, "compare")->pane_count(), 2);
        // The panes' facts follow a change and its undo (pair_b is waste
        // already).
        const auto chips = [&] {
            return QStringList{app->findChild<QLabel*>("compare_0_chip")->text(),
                               app->findChild<QLabel*>("compare_1_chip")->text()};
        };
        const QStringList before = chips();
        press(Qt::Key_X);
        QCOMPARE(chips(), QStringList({"废片", "废片"}));
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(chips(), before);
        QVERIFY(before.contains("较差"));
        press(Qt::Key_Escape);

        // A group larger than the grid: the line says which members are
        // shown, and → reaches the rest.
        std::vector<qint64> eleven;
        for (int i = 0; i < MAX_COMPARE_PANES + 3; ++i) {
            eleven.push_back(insert_row("long" + std::to_string(i) + ".jpg", "selected", 30 - i));
            set_group(eleven.back(), "S0003");
        }
        app->set_view("all");
        app->set_current_row(app->rows().row_of(eleven[0]));
        press(Qt::Key_C);
        QCOMPARE(compare->pane_count(), MAX_COMPARE_PANES);
        auto* position = app->findChild<QLabel*>("compare_position");
        QVERIFY(!position->isHidden());
        QCOMPARE(position->text(), QString("1–%1 / %2").arg(MAX_COMPARE_PANES).arg(eleven.size()));
        for (std::size_t i = 1; i < eleven.size(); ++i) press(Qt::Key_Right);
        QCOMPARE(compare->focused_id(), eleven.back());
        QCOMPARE(position->text(), QString("4–%1 / %1").arg(eleven.size()));
        press(Qt::Key_Escape);

        // A photo in no group has nothing to compare.
        insert_row("alone.jpg", "selected", 99);
        app->set_view("all");
        app->set_current_row(0);
        press(Qt::Key_C);
        QCOMPARE(widget<QStackedWidget>(*app, "surfaces")->currentWidget(), widget<QFrame>(*app, "main"));
    }

    // The keys reach the photos from the start, after a click on any control
    // and after the search; Esc closes the help before anything else.
    void keys_reach_the_grid_wherever_the_focus_is() {
        const qint64 a = insert_row("a.jpg", "selected", 90);
        const qint64 b = insert_row("b.jpg", "selected", 80);
        const qint64 c = insert_row("c.jpg", "selected", 70);
        auto app = std::make_unique<DesktopApp>(std::make_unique<FakeDialogs>());
        app->show();
        app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.get()));
        auto* grid = widget<CardGridView>(*app, "grid_container");
        QCOMPARE(QApplication::focusWidget(), grid);
        QCOMPARE(app->current_id(), a);
        press(Qt::Key_Right);
        QCOMPARE(app->current_id(), b);

        // A click on the slider or a button leaves the keys with the grid.
        auto* slider = widget<QSlider>(*app, "threshold_var");
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, slider->height() / 2));
        QTest::mouseClick(widget<QPushButton>(*app, "clear_checked"), Qt::LeftButton);
        const int threshold = slider->value();
        press(Qt::Key_Right);
        QCOMPARE(app->current_id(), c);
        QCOMPARE(slider->value(), threshold);

        // Ctrl+F types into the search, never into the photos; Esc comes back.
        press(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), widget<QLineEdit>(*app, "search_var"));
        QTest::keyClicks(QApplication::focusWidget(), "xyz");
        QCOMPARE(status_of(a), std::string("selected"));
        QCOMPARE(widget<QLineEdit>(*app, "search_var")->text(), QString("xyz"));
        press(Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), grid);
        widget<QLineEdit>(*app, "search_var")->clear();

        // F1 toggles the help every time; Esc closes only the help.
        auto* help = widget<QLabel>(*app, "help_overlay");
        auto* surfaces = widget<QStackedWidget>(*app, "surfaces");
        for (bool shown : {true, false, true}) {
            press(Qt::Key_F1);
            QCOMPARE(help->isVisible(), shown);
        }
        // Whole within the smallest window.
        QVERIFY(help->y() >= 0 && help->geometry().bottom() < surfaces->height());
        press(Qt::Key_Escape);
        QVERIFY(!help->isVisible());
        press(Qt::Key_F1);
        QVERIFY(help->isVisible());
        press(Qt::Key_Return);  // the loupe, under the help
        press(Qt::Key_Escape);
        QVERIFY(!help->isVisible());
        QCOMPARE(surfaces->currentWidget(), widget<LoupeView>(*app, "loupe"));
        press(Qt::Key_Escape);
        QCOMPARE(surfaces->currentWidget(), widget<QFrame>(*app, "main"));
        QCOMPARE(QApplication::focusWidget(), grid);

        // Ctrl+1 … Ctrl+8 choose the views, from the loupe too; Ctrl+B hides
        // the sidebar and shows it again.
        press(Qt::Key_4, Qt::ControlModifier);
        QCOMPARE(app->view(), QString("selected"));
        press(Qt::Key_Return);
        press(Qt::Key_8, Qt::ControlModifier);
        QCOMPARE(app->view(), QString("duplicate"));
        QCOMPARE(surfaces->currentWidget(), widget<QFrame>(*app, "main"));
        press(Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(app->view(), QString("all"));
        auto* sidebar = widget<QFrame>(*app, "sidebar");
        press(Qt::Key_B, Qt::ControlModifier);
        QVERIFY(sidebar->isHidden());
        press(Qt::Key_B, Qt::ControlModifier);
        QVERIFY(!sidebar->isHidden());
    }

    // The loupe's filmstrip: the neighbours in sight, the shown photo marked
    // in the middle; a click shows another; F hides and shows it.
    void the_filmstrip_shows_the_neighbours_and_opens_one() {
        std::vector<qint64> ids;
        for (int i = 0; i < 30; ++i)
            ids.push_back(insert_row("f" + std::to_string(i) + ".jpg", "selected", 90 - i));
        auto app = shown_window();
        QVERIFY(app);
        app->set_current_row(12);
        press(Qt::Key_Return);
        auto* strip = widget<Filmstrip>(*app, "filmstrip");
        QVERIFY(strip->isVisible());
        const auto [first, last] = strip->shown_rows();
        QVERIFY(first < 12 && last > 12);
        QVERIFY(std::abs((12 - first) - (last - 12)) <= 1);  // in the middle
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->cell_of(14).center());
        QCOMPARE(widget<LoupeView>(*app, "loupe")->photo_id(), ids[14]);
        QCOMPARE(app->current_id(), ids[14]);
        press(Qt::Key_F);
        QVERIFY(!strip->isVisible());
        press(Qt::Key_F);
        QVERIFY(strip->isVisible());
    }

    // Smaller cards and the sidebar out of the way: a 1920 × 1080 window shows
    // at least 24 whole cards; the size is remembered.
    void a_full_hd_window_shows_two_dozen_cards() {
        for (int i = 0; i < 60; ++i)
            insert_row("IMG_" + std::to_string(1000 + i) + ".JPG", "selected", 90 - i);
        {
            auto app = shown_window();
            QVERIFY(app);
            app->resize(1920, 1080);
            press(Qt::Key_B, Qt::ControlModifier);
            for (int i = 0; i < 3; ++i) press(Qt::Key_Minus, Qt::ControlModifier);
            QCOMPARE(widget<QSlider>(*app, "card_size_var")->value(), 0);
            QCoreApplication::processEvents();
            auto* grid = widget<CardGridView>(*app, "grid_container");
            int whole = 0;
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                if (grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(row, 0))))
                    ++whole;
            QVERIFY2(whole >= 24, qPrintable(QString::number(whole)));
            press(Qt::Key_Equal, Qt::ControlModifier);
            QCOMPARE(widget<QSlider>(*app, "card_size_var")->value(), 1);
            app->close();
        }
        auto app = shown_window();
        QVERIFY(app);
        QCOMPARE(widget<QSlider>(*app, "card_size_var")->value(), 1);
        widget<QSlider>(*app, "card_size_var")->setValue(3);
        app->close();
    }

    // Without auto-advance a verdict keeps the grid where it was: the focus
    // stays at its place, on the photo that now stands there.
    void a_verdict_keeps_the_grid_in_place() {
        std::vector<qint64> ids;
        for (int i = 0; i < 6; ++i)
            ids.push_back(insert_row("p" + std::to_string(i) + ".jpg", "selected", 90 - i));
        auto app = shown_window();
        QVERIFY(app);
        widget<QToolButton>(*app, "auto_advance")->defaultAction()->setChecked(false);
        press(Qt::Key_Right);
        QCOMPARE(app->current_id(), ids[1]);
        press(Qt::Key_W);  // p1 → weak: listed after every selected photo
        QCOMPARE(status_of(ids[1]), std::string("weak"));
        QCOMPARE(app->current_id(), ids[2]);
    }

    void mouse_verdict_moves_the_focus_like_a_key() {
        insert_row("a.jpg", "selected", 90);
        const qint64 b = insert_row("b.jpg", "selected", 80);
        const qint64 c = insert_row("c.jpg", "selected", 70);
        auto app = shown_window();
        QVERIFY(app);
        app->update_status(b, Status::Empty);  // b moves down; the focus goes to c
        QCOMPARE(app->current_id(), c);
        QCOMPARE(widget<QUndoStack>(*app, "hand_changes")->count(), 1);
    }
};

int main(int argc, char** argv) { return run_window_test<TestCulling>(argc, argv); }

#include "test_culling.moc"
