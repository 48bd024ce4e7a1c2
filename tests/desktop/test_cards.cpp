// What a card shows, where its parts sit, and its picture.
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTextLayout>
#include <QToolTip>
#include <filesystem>
#include <fstream>

#include "grid/card.h"
#include "grid/card_delegate.h"
#include "grid/card_geometry.h"
#include "grid/card_grid_view.h"
#include "grid/card_model.h"
#include "grid/thumbnails.h"
#include "look/display_name.h"
#include "platform/paths.h"
#include "window/desktop_app.h"
#include "window_fixture.h"

using namespace velmora;
using namespace velmora::desktop;
using namespace velmora::desktop::testing;

namespace {

// Checks the card grid from the bottom up: the text and colours that make_card derives from a
// Photo, the rectangles that CardGeometry hands out, the pixels and tips of a painted card, the
// thumbnails, and the listing that feeds them all. Tests with a matching _data slot run once per
// row of that table. Painted cards come from OneCard, which joins a store, a model and a view
// round a single photo. Thumbnail tests write real JPEG files with write_thumbnail and measure the
// result with picture_area. Tests of background loading must attach their signal spy before they
// ask for a picture, then let the event loop run.
const QColor RED(255, 0, 0);
// Background of a thumbnail picture, which picture_area leaves out, and the fill OneCard::painted
// starts from.
const QColor CANVAS("#f8fafc");
// More than 8 away from CANVAS in red (238 against 248), so picture_area would count a placeholder
// as picture, not as background.
const QColor MISSING("#eef2f7");

Photo photo_with_id(std::int64_t id) {
    Photo photo;
    photo.id = id;
    return photo;
}

// JPEG is lossy, so a red that was saved and decoded again may be off by a few levels; 8 per
// channel absorbs that. Pure white is also near CANVAS (7, 5 and 3 apart), so this cannot tell
// those two from each other.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
}

// A solid red JPEG of `size` as the thumbnail file of `id`.
std::filesystem::path write_thumbnail(qint64 id, QSize size) {
    QImage image(size, QImage::Format_RGB888);
    image.fill(RED);
    const std::filesystem::path file = thumbnail_file(id);
    std::filesystem::create_directories(file.parent_path());
    // A failed save ends the whole run through qFatal, since the tests that follow would only
    // measure a placeholder. Quality 95 keeps the red within the tolerance of near.
    if (!image.save(QString::fromStdString(file.string()), "JPEG", 95))
        qFatal("could not write %s", file.c_str());
    return file;
}

// The bounds of the non-canvas area of a card picture.
QRect picture_area(const QImage& picture) {
    // Starts null, and uniting a null rectangle with another gives the other, so the first
    // differing pixel sets the area. A picture that is all canvas returns the null rectangle.
    QRect area;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (!near(picture.pixelColor(x, y), CANVAS)) area |= QRect(x, y, 1, 1);
    return area;
}

// One card of `photo` in a grid of one column, its picture still loading.
struct OneCard {
    explicit OneCard(const Photo& photo) : model(&store, &checked) {
        // The loader ignores the ids it is asked for and returns its own copy of the photo, so no
        // catalogue row is needed.
        model.set_listing(ListedRows(
            {photo.id}, [photo](const std::vector<std::int64_t>&) { return std::vector<Photo>{photo}; }));
        view.setModel(&model);
        view.resize(260, 400);
        // 310 is the height that CardGeometry::height_for(1, 1, {}) gives in
        // card_parts_and_clicks.
        view.set_layout(1, 310);
    }
    QModelIndex index() const { return model.index(0); }
    QStyleOptionViewItem option() const {
        QStyleOptionViewItem option;
        // The cell sits at the origin, so a pixel found in painted() can be passed to tip_at
        // unchanged.
        option.rect = QRect(QPoint(0, 0), view.card_delegate()->cell());
        return option;
    }
    // The card as the grid paints it, in a cell of its own.
    QImage painted() const {
        QImage image(view.card_delegate()->cell(), QImage::Format_RGB32);
        image.fill(CANVAS);
        QPainter painter(&image);
        view.card_delegate()->paint(&painter, option(), index());
        return image;
    }
    // The tip the card shows for the pointer at `at` in its cell.
    QString tip_at(QPoint at) {
        QToolTip::hideText();
        // A help event carries the same point twice, in the viewport's coordinates and in the
        // screen's.
        QHelpEvent event(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        view.card_delegate()->helpEvent(&event, &view, option(), index());
        // An empty result means that no tip is showing, which tests compare with an empty expected
        // text.
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    // Declaration order matters: the model is built with the addresses of store and checked, so
    // both come before it. Destruction runs backwards, so the view goes before the model it shows,
    // and the model before the store.
    ThumbnailStore store;
    const QSet<qint64> checked;
    CardModel model;
    CardGridView view;
};

}  // namespace

// QtTest runs the private slots as tests. A Q_OBJECT class defined in a .cpp file also needs the
// include of its .moc file, which has to come after the class.
class TestCards : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and again before each row of a data table, so no
    // row sees what an earlier one stored.
    void init() { test_support::reset_catalogue(); }

    // Scores round to the nearest whole number, with exact halves going to the even one: 72.5
    // gives 72, 73.5 gives 74 and 0.5 gives 0. Zero or negative stars read as unrated.
    void rating_line_data() {
        QTest::addColumn<qint64>("stars");
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("line");
        QTest::newRow("unrated") << qint64(0) << 72.5 << "未评分  分数 72";
        QTest::newRow("negative stars") << qint64(-2) << 10.0 << "未评分  分数 10";
        QTest::newRow("three stars, half up to even") << qint64(3) << 73.5 << "★★★  分数 74";
        QTest::newRow("one star, half down to even") << qint64(1) << 0.5 << "★  分数 0";
        QTest::newRow("five stars") << qint64(5) << 99.49 << "★★★★★  分数 99";
        QTest::newRow("just above a half") << qint64(2) << 72.51 << "★★  分数 73";
    }
    void rating_line() {
        QFETCH(qint64, stars);
        QFETCH(double, score);
        QFETCH(QString, line);
        // The namespace is needed: inside this class the bare name means the test slot, not the
        // function under test.
        QCOMPARE(desktop::rating_line(stars, score), line);
    }

    void chip_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::newRow("selected") << "selected"
                                  << "精选"
                                  << "#0f9f76";
        QTest::newRow("weak") << "weak"
                              << "较差"
                              << "#df8a22";
        QTest::newRow("empty") << "empty"
                               << "空镜"
                               << "#6d5bd0";
        QTest::newRow("waste") << "waste"
                               << "废片"
                               << "#d94a4a";
        // A status outside the four known ones is shown word for word, in a grey of its own.
        QTest::newRow("unknown") << "archived"
                                 << "archived"
                                 << "#64748b";
        QTest::newRow("missing counts as selected") << ""
                                                    << "精选"
                                                    << "#0f9f76";
    }
    void chip() {
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(QString, color);
        Photo photo = photo_with_id(7);
        photo.review_status = StoredStatus::from_text(status.toStdString());
        const Card card = make_card(photo);
        QCOMPARE(card.chip_text, text);
        QCOMPARE(card.chip_color, QColor(color));
    }

    void card_text_comes_from_the_row() {
        Photo photo = photo_with_id(42);
        photo.name = "西湖.jpg";
        photo.star_rating = 2;
        photo.quality_score = 61.5;
        photo.tags = "清晰,组内最佳";
        photo.path = "/photos/西湖.jpg";
        const Card card = make_card(photo);
        QCOMPARE(card.id, qint64(42));
        QCOMPARE(card.name, QString("西湖.jpg"));
        QCOMPARE(card.rating, QString("★★  分数 62"));
        QCOMPARE(card.tags, QString("清晰,组内最佳"));
        QCOMPARE(card.path, QString("/photos/西湖.jpg"));
        // The RAW flag follows the companions: the same photo turns raw once a .CR2 file is listed
        // beside it.
        QVERIFY(!card.raw);
        photo.companions = {"/photos/西湖.CR2"};
        QVERIFY(make_card(photo).raw);
        // A default Photo stands for a row without details; its tags line gets a fixed text
        // instead of staying blank.
        QCOMPARE(make_card(Photo{}).tags, QString("无标签"));
        QCOMPARE(make_card(Photo{}).rating, QString("未评分  分数 0"));
    }

    // A name with bidi controls or right-to-left letters is set apart, so the
    // text after it keeps its order; a stray closing isolate in the name
    // cannot end that early. Other names are shown as they are.
    void names_cannot_reorder_the_text_beside_them() {
        QCOMPARE(display_name("西湖 IMG_0001 (2).jpg"), QString("西湖 IMG_0001 (2).jpg"));
        // In order: a right-to-left override; a closing isolate followed by an override; an opened
        // isolate that is never closed; an embedding with an override inside it; and Hebrew
        // letters, which need no control character to turn the direction.
        const std::string names[] = {"IMG\u202Egpj.exe", "a\u2069\u202Eb", "\u2067\u202Ec", "d\u202B\u202De",
                                     "\u05E9\u05DC\u05D5\u05DD (1).jpg"};
        const QString reason = QStringLiteral(": not a picture");
        for (const std::string& name : names) {
            const QString line = display_name(name) + reason;
            QTextLayout layout(line, QFont());
            layout.beginLayout();
            const QTextLine laid = layout.createLine();
            layout.endLayout();
            // Counted back from the end, because display_name may return more characters than the
            // name holds.
            const qsizetype start = line.size() - reason.size();
            // Each step along the reason must move the cursor to the right; a reversed stretch
            // would move it left. The check starts one past the seam, where the cursor can stand
            // on either side if the direction changes.
            for (qsizetype i = start + 1; i < line.size(); ++i)
                QVERIFY2(laid.cursorToX(i + 1) > laid.cursorToX(i), name.c_str());
        }
    }

    // The pairs 991/992 and 1219/1220 pin the widths where a column is added for 184-pixel
    // pictures, 228 pixels apart. Three columns remain even at width 0, and no more than five
    // appear at 4000.
    void grid_columns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("picture");
        QTest::addColumn<int>("columns");
        for (auto [w, p, c] : {std::tuple{0, 184, 3},
                               {820, 184, 3},
                               {991, 184, 3},
                               {992, 184, 4},
                               {1000, 184, 4},
                               {1219, 184, 4},
                               {1220, 184, 5},
                               {1300, 184, 5},
                               {4000, 184, 5},
                               // Half-size cards: twice as many, ten at most.
                               {820, 92, 5},
                               {1876, 92, 10},
                               {4000, 92, 10},
                               {1600, 120, 7}})
            QTest::newRow(qPrintable(QString("%1 at %2").arg(w).arg(p))) << w << p << c;
    }
    void grid_columns() {
        QFETCH(int, width);
        QFETCH(int, picture);
        QFETCH(int, columns);
        // Qualified for the same reason as in rating_line: the slot hides the function.
        QCOMPARE(desktop::grid_columns(width, picture), columns);
    }

    // The colour label as a band along the card's top edge; the hand mark
    // beside the chip, its tip saying what was set by hand; anywhere else the
    // tip tells the folder and the name, so that two IMG_0004.JPG differ.
    void label_hand_mark_and_hover_text_data() {
        QTest::addColumn<int>("label");
        QTest::addColumn<bool>("status_by_hand");
        QTest::addColumn<bool>("stars_by_hand");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("band");  // empty: the card's own white
        QTest::addColumn<QString>("hand_tip");
        QTest::addColumn<QString>("tip");
        QTest::newRow("as the scan gave it, at the top") << int(Label::None) << false << false << ""
                                                         << ""
                                                         << ""
                                                         << "IMG_0004.JPG";
        QTest::newRow("red, verdict by hand") << int(Label::Red) << true << false << "101CANON"
                                              << "#ef4444"
                                              << "手动设置了判定"
                                              << "101CANON/IMG_0004.JPG";
        QTest::newRow("yellow, stars by hand") << int(Label::Yellow) << false << true << "102CANON"
                                               << "#eab308"
                                               << "手动设置了星级"
                                               << "102CANON/IMG_0004.JPG";
        QTest::newRow("green, both by hand") << int(Label::Green) << true << true << "day 1/cam b"
                                             << "#22c55e"
                                             << "手动设置了判定和星级"
                                             << "day 1/cam b/IMG_0004.JPG";
        QTest::newRow("blue, label only") << int(Label::Blue) << false << false << ""
                                          << "#3b82f6"
                                          << ""
                                          << "IMG_0004.JPG";
    }
    void label_hand_mark_and_hover_text() {
        QFETCH(int, label);
        QFETCH(bool, status_by_hand);
        QFETCH(bool, stars_by_hand);
        QFETCH(QString, folder);
        QFETCH(QString, band);
        QFETCH(QString, hand_tip);
        QFETCH(QString, tip);
        Photo photo = photo_with_id(9);
        photo.name = "IMG_0004.JPG";
        photo.folder = folder.toStdString();
        photo.label = static_cast<Label>(label);
        // Only the by_hand fields are set here, and they alone bring up the mark; review_status
        // keeps its default.
        if (status_by_hand) photo.by_hand.status = Status::Selected;
        if (stars_by_hand) photo.by_hand.stars = 4;
        OneCard one(photo);
        const QImage painted = one.painted();
        // The card is the cell less CARD_MARGIN on each side. CardGeometry counts from the card's
        // own corner, so each of its positions below is shifted by the card's left and top before
        // it is used on the image.
        const QRect card = QRect(QPoint(0, 0), painted.size())
                               .adjusted(CARD_MARGIN, CARD_MARGIN, -CARD_MARGIN, -CARD_MARGIN);
        QCOMPARE(painted.pixelColor(card.center().x(), card.top() + 2),
                 band.isEmpty() ? QColor("#ffffff") : QColor(band));

        // Between the tick box and the chip the card is blank but for the
        // hand mark; its tip is read where it was painted.
        const CardGeometry geometry(card.size());
        const int middle = card.top() + geometry.tick().center().y();
        int hand_at = -1;
        // The scan keeps two pixels clear of the tick box and of the chip, so that neither is
        // taken for the mark. chip(0) stands for a chip at its least width.
        for (int x = card.left() + geometry.tick().right() + 2; x < card.left() + geometry.chip(0).left() - 2;
             ++x)
            if (painted.pixelColor(x, middle) != QColor("#ffffff")) {
                // The first pixel that is not white is the mark's left edge.
                hand_at = x;
                break;
            }
        // A mark must be there exactly when the row expects a tip for it, so a stray one fails as
        // well as a lacking one.
        QCOMPARE(hand_at >= 0, !hand_tip.isEmpty());
        // Two pixels further right lies inside the mark rather than on its edge.
        if (hand_at >= 0) QCOMPARE(one.tip_at({hand_at + 2, middle}), hand_tip);

        // The model's tip and the one the delegate shows over the picture must agree; the verdict
        // button answers with its own text and key.
        QCOMPARE(one.model.data(one.index(), Qt::ToolTipRole).toString(), tip);
        QCOMPARE(one.tip_at(card.topLeft() + geometry.picture().center()), tip);
        QCOMPARE(one.tip_at(card.topLeft() + geometry.status_buttons()[0].center()), QString("精选（P）"));
    }

    // Badges left of the chip never reach the tick box: on a narrow card the
    // RAW badge gives way to the hand mark.
    void badges_beside_the_chip_data() {
        QTest::addColumn<int>("card_width");
        QTest::addColumn<int>("picture_width");
        QTest::addColumn<bool>("hand");
        QTest::addColumn<bool>("raw");
        QTest::addColumn<bool>("hand_shown");
        QTest::addColumn<bool>("raw_shown");
        QTest::newRow("full size, both") << 210 << 184 << true << true << true << true;
        QTest::newRow("full size, RAW alone") << 210 << 184 << false << true << false << true;
        // On a 146-pixel card the two badges do not fit side by side, so RAW is dropped; the next
        // row shows that RAW fits there when it is alone.
        QTest::newRow("half size, both") << 146 << 92 << true << true << true << false;
        QTest::newRow("half size, RAW alone") << 146 << 92 << false << true << false << true;
        QTest::newRow("neither") << 210 << 184 << false << false << false << false;
    }
    void badges_beside_the_chip() {
        QFETCH(int, card_width);
        QFETCH(int, picture_width);
        QFETCH(bool, hand);
        QFETCH(bool, raw);
        QFETCH(bool, hand_shown);
        QFETCH(bool, raw_shown);
        const CardGeometry card(QSize(card_width, 310), picture_size(picture_width));
        const QRect chip = card.chip(24);
        // Text widths of "手动" and "RAW" in the chip's font.
        const CardBadges badges = card.badges(chip, hand ? 22 : 0, raw ? 28 : 0);
        // A text width of 0 asks for no badge. A badge not asked for and one without room both
        // come back as a null rectangle.
        QCOMPARE(!badges.hand.isNull(), hand_shown);
        QCOMPARE(!badges.raw.isNull(), raw_shown);
        // Walks leftwards from the chip: the hand mark must end before the chip starts, and RAW
        // before whatever was placed last. A null badge is skipped without moving this mark, so
        // RAW alone is measured against the chip.
        QRect taken = chip;
        for (const QRect& badge : {badges.hand, badges.raw}) {
            if (badge.isNull()) continue;
            QVERIFY(badge.right() < taken.left());
            QVERIFY(badge.left() > card.tick().right());
            QCOMPARE(badge.top(), chip.top());
            taken = badge;
        }
        QVERIFY(!card.label_band().intersects(card.tick()) && !card.label_band().intersects(chip));
    }

    void card_parts_and_clicks() {
        const CardGeometry card(QSize(210, 310));
        const auto buttons = card.status_buttons();
        for (const QRect& b : buttons) {
            QCOMPARE(b.height(), 28);
            QVERIFY(b.width() >= 44);
            // QRect::bottom() is the last row inside the rectangle, hence the extra 1: a gap of 8
            // under the buttons on a 310-pixel card puts it at 301.
            QCOMPARE(b.bottom(), 310 - 8 - 1);
        }
        // The chip is 12 wider than its text but at least 48, and ends 10 short of the card's
        // right edge. A text of 30 would make 42 and is raised to 48, so the chip starts at 152; a
        // text of 60 makes 72.
        QCOMPARE(card.chip(30), QRect(210 - 10 - 48, 10, 48, 24));
        QCOMPARE(card.chip(60), QRect(210 - 10 - 72, 10, 72, 24));      // a long unknown status
        QCOMPARE(card.chip(1000).left(), card.tick().right() + 1 + 8);  // never over the tick box
        // Centred across the card: (210 - 184) / 2 = 13.
        QCOMPARE(card.picture(), QRect(13, 38, 184, 132));
        QCOMPARE(card.hit(card.tick().center()).part, CardPart::tick);
        QCOMPARE(card.hit(card.picture().center()).part, CardPart::thumbnail);
        QCOMPARE(card.hit({11, 40}).part, CardPart::thumbnail);  // the cell beside the picture too
        QCOMPARE(card.hit(buttons[2].center()).button, 2);
        // The chip only informs; a click on it belongs to no part.
        QCOMPARE(card.hit(card.chip(30).center()).part, CardPart::none);
        // 310 is the base height of a full-size card; larger first two arguments must make it
        // taller.
        QCOMPARE(CardGeometry::height_for(1, 1, {}), 310);
        QVERIFY(CardGeometry::height_for(4, 3, {}) > 310);

        // A half-size card: the picture and text at half the width, no
        // verdict buttons (the keys set verdicts).
        const CardGeometry small(QSize(120, 180), picture_size(92));
        // Centred again, (120 - 92) / 2 = 14, and half of 132 high, while the top stays at 38 as
        // on a full-size card.
        QCOMPARE(small.picture(), QRect(14, 38, 92, 66));
        QCOMPARE(small.text_wrap(), 92);
        QVERIFY(!small.has_buttons());
        // This point is near the bottom, where a larger card has its verdict buttons; here it must
        // hit nothing.
        QCOMPARE(small.hit({60, 170}).part, CardPart::none);
        QVERIFY(CardGeometry::height_for(1, 1, {}, picture_size(92)) < 200);
    }

    void thumbnail_placement_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QRect>("placed");
        // The width limits the scale: 184 / 480 is about 0.383, so 320 becomes 122.7, rounded to
        // 123. The 9 rows left over are split as 4 above and 5 below.
        QTest::newRow("wide") << QSize(480, 320) << QRect(0, 4, 184, 123);
        // The height limits here: 132 / 480 = 0.275 makes the width 88, leaving 48 on either side.
        QTest::newRow("tall") << QSize(320, 480) << QRect(48, 0, 88, 132);
        QTest::newRow("small, not enlarged") << QSize(100, 80) << QRect(42, 26, 100, 80);
        QTest::newRow("exact box") << QSize(184, 132) << QRect(0, 0, 184, 132);
        // Scaled by 0.092 the height would be 0.28 of a pixel; it is held at 1 so that the picture
        // does not vanish.
        QTest::newRow("thin line") << QSize(2000, 3) << QRect(0, 65, 184, 1);
    }
    void thumbnail_placement() {
        QFETCH(QSize, source);
        QFETCH(QRect, placed);
        QCOMPARE(thumb_fit(source), placed.size());
        const QImage picture = render_thumbnail(write_thumbnail(1, source));
        QCOMPARE(picture.size(), QSize(184, 132));
        QCOMPARE(picture_area(picture), placed);
        // The bounds alone would not tell a picture from the placeholder in the exact-box row, as
        // both fill all 184 × 132 pixels; the red centre does.
        QVERIFY(near(picture.pixelColor(placed.center()), RED));
    }

    void missing_or_broken_thumbnail_is_a_flat_placeholder() {
        const QImage missing = render_thumbnail(thumbnail_file(404));
        QCOMPARE(missing.size(), QSize(184, 132));
        // Compared exactly, without near: the placeholder is a flat fill and has not been through
        // JPEG. The two opposite corners show that it reaches the edges.
        QCOMPARE(missing.pixelColor(0, 0), MISSING);
        QCOMPARE(missing.pixelColor(183, 131), MISSING);
        // No thumbnail has been written in this test, so the folder may not exist yet, and the
        // stream below would not create it.
        std::filesystem::create_directories(thumbnail_file(5).parent_path());
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the next line reads it.
        std::ofstream(thumbnail_file(5)) << "not a jpeg";
        QCOMPARE(render_thumbnail(thumbnail_file(5)), missing);
    }

    void a_loaded_picture_is_kept() {
        write_thumbnail(3, QSize(480, 320));
        ThumbnailStore store;
        // Attached before the request, so that the signal cannot be missed.
        QSignalSpy loaded(&store, &ThumbnailStore::loaded);
        // The first call returns null and queues the load; the picture is handed out by a later
        // call, after loaded has fired.
        QVERIFY(!store.find_or_request(3));
        // Runs the event loop until the signal arrives, and gives false after five seconds.
        QVERIFY(loaded.wait(5000));
        const QPixmap* cached = store.find_or_request(3);
        QVERIFY(cached);
        QCOMPARE(cached->size(), QSize(184, 132));
        // Both sides pass through QPixmap, since that conversion may change the pixel format and
        // the comparison would then see two different images.
        QCOMPARE(cached->toImage(), QPixmap::fromImage(render_thumbnail(thumbnail_file(3))).toImage());
    }

    void listing_reads_rows_a_page_at_a_time() {
        std::vector<std::int64_t> ids;
        for (std::int64_t id = 1000; id > 700; --id) ids.push_back(id);  // 300, not in id order
        std::vector<std::size_t> reads;
        const ListedRows listing(ids, [&](const std::vector<std::int64_t>& wanted) {
            // Noted before the throw below, so a failed read is counted too.
            reads.push_back(wanted.size());
            // Id 744 is row 256, the first row of the third page, so exactly that page fails.
            if (std::find(wanted.begin(), wanted.end(), 1000 - 256) != wanted.end())
                throw std::runtime_error("database is locked");
            std::vector<Photo> found;
            for (std::int64_t id : wanted) found.push_back(photo_with_id(id));
            return found;
        });
        const ListedRows copy = listing;  // shares the rows read
        // Rows 0 to 255 fill two pages of 128, so 256 lookups cost two reads.
        for (std::size_t row = 0; row < 256; ++row) QCOMPARE(listing[row].id, ids[row]);
        // Answered from the shared rows: the count checked next is still two.
        QCOMPARE(copy[255].id, ids[255]);
        QCOMPARE(reads, (std::vector<std::size_t>{128, 128}));
        // A page that cannot be read shows empty cards, and is not read again.
        QCOMPARE(listing[299].id, 0);
        QCOMPARE(listing[256].path, std::string());
        // The last page holds the remaining 300 - 256 = 44 rows. Both lookups above fall in it,
        // yet it was asked for once.
        QCOMPARE(reads, (std::vector<std::size_t>{128, 128, 44}));
        // Ids run down from 1000, so row 299 holds 701; an id that is not listed gives -1.
        QCOMPARE(listing.row_of(1000 - 299), 299);
        QCOMPARE(listing.row_of(5), -1);
        // Exports read every row afresh, and hear of the failure.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, listing.all());
    }

    void pictures_load_in_the_background_and_update_one_item() {
        write_thumbnail(1, QSize(480, 320));
        write_thumbnail(2, QSize(100, 80));
        ThumbnailStore store;
        const QSet<qint64> checked;
        CardModel model(&store, &checked);
        // The rows come back as default Photos, so the right picture can only be found through the
        // ids of the listing itself.
        model.set_listing(ListedRows(
            {1, 2}, [](const std::vector<std::int64_t>& ids) { return std::vector<Photo>(ids.size()); }));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        QVERIFY(!model.picture(1));  // queued, not waited for
        QVERIFY(changed.wait(5000));
        // Taken out of the spy, so that the last check sees only signals beyond this one.
        const auto args = changed.takeFirst();
        // The first and last changed index are the same and the only role is the decoration, so a
        // view has one item's picture to refresh.
        QCOMPARE(args.at(0).toModelIndex(), model.index(1));
        QCOMPARE(args.at(1).toModelIndex(), model.index(1));
        QCOMPARE(args.at(2).value<QList<int>>(), QList<int>({Qt::DecorationRole}));
        const QPixmap* picture = model.picture(1);
        QVERIFY(picture);
        // Row 1 is id 2, the 100 × 80 file, centred without enlarging: (184 - 100) / 2 = 42 and
        // (132 - 80) / 2 = 26. The file of id 1 would have filled the width.
        QCOMPARE(picture_area(picture->toImage()), QRect(42, 26, 100, 80));
        QVERIFY(changed.isEmpty());  // no other item was touched
    }
};

int main(int argc, char** argv) { return run_window_test<TestCards>(argc, argv); }

#include "test_cards.moc"
