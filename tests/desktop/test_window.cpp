// The main window: start-up, views, counts, status texts, search, the
// verdict buttons, the column rule and the folder pickers.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "catalogue/faces.h"
#include "catalogue/focus.h"
#include "catalogue/hand_decisions.h"
#include "input/settings_store.h"
#include "library/views.h"
#include "look/face_look.h"
#include "platform/paths.h"
#include "window/desktop_app.h"
#include "window/termination.h"
#include "window_fixture.h"

using namespace velmora;
using namespace velmora::desktop;
using namespace velmora::desktop::testing;

namespace {

// Builds the object name from the view key, so "all" gives "count_all". The length is passed along
// because a string_view need not end in a zero byte. Look the button up again after a refresh:
// refreshing replaces the count buttons, so a kept pointer is good for comparing but not for
// reading.
QPushButton* count_button(const DesktopApp& app, std::string_view view) {
    return widget<QPushButton>(app, "count_" + QString::fromUtf8(view.data(), qsizetype(view.size())));
}

// The texts come in the order of views::VIEWS, so the expected lists below must keep that order
// too. A text is the label, a line break and the number, as in "全部\n0".
QStringList count_texts(const DesktopApp& app) {
    QStringList texts;
    for (const views::View& view : views::VIEWS) texts << count_button(app, view.key)->text();
    return texts;
}

QString count_text(const DesktopApp& app, std::string_view view) { return count_button(app, view)->text(); }

// Keeps the row order, so comparing two results checks the sorting as well as which photos are
// listed.
QList<qint64> listed_ids(const DesktopApp& app) {
    QList<qint64> ids;
    for (qint64 id : app.rows().ids()) ids << id;
    return ids;
}

QStringList listed_names(const DesktopApp& app) {
    QStringList names;
    for (std::size_t row = 0; row < app.rows().size(); ++row)
        names << QString::fromStdString(app.rows()[row].name);
    return names;
}

// Joins the texts of all navigation buttons marked as current. Comparing with a single label
// therefore also proves that no second button is marked: two marks would give "全部,推荐", and none an
// empty string.
QString current_nav(const DesktopApp& app) {
    QStringList marked;
    for (const views::View& view : views::VIEWS) {
        const auto* b =
            widget<QPushButton>(app, "nav_" + QString::fromUtf8(view.key.data(), qsizetype(view.key.size())));
        if (b->property("current").toBool()) marked << b->text();
    }
    return marked.join(",");
}

// Clicks control `part` of the card in row `row`; `button` picks a status button.
void click_card(DesktopApp& app, int row, CardPart part, int button = -1) {
    // visualRect() gives the whole grid cell in viewport coordinates. The margins are taken off
    // because CardGeometry works on the card alone, with its own corner as origin; that is why
    // card.topLeft() is added back before clicking. The cell must already be laid out, so callers
    // use a window from show_app().
    CardGridView* view = widget<CardGridView>(app, "grid_container");
    const QRect card = view->visualRect(cards(app)->index(row))
                           .adjusted(CARD_MARGIN, CARD_MARGIN, -CARD_MARGIN, -CARD_MARGIN);
    const CardGeometry geometry(card.size());
    // Anything but the tick box is taken as a status button, so `button` must then be a valid
    // index; the default of -1 fits the tick box alone.
    const QRect target = part == CardPart::tick ? geometry.tick() : geometry.status_buttons().at(button);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, card.topLeft() + target.center());
}

}  // namespace

// Qt Test runs the private slots as separate tests, with init() before each. A test inserts its
// rows, builds a window over them, drives it through widgets or public calls, and then reads back
// labels, rows and the database. Tests that click on cards or measure widths need a shown window;
// the others get by with make_app().
class TestWindow : public QObject {
    Q_OBJECT

    FakeDialogs* dialogs_ = nullptr;

    // Builds the window without showing it and points dialogs_ at the fake dialogs it uses. Read
    // dialogs_ only after this call, as it is null before the first window.
    std::unique_ptr<DesktopApp> make_app() { return make_window(dialogs_); }

    // `main_width` is the width wanted for the main area; the sidebar takes the other 304 pixels,
    // so 1000 makes a window 1304 wide. Below 776 the window's minimum width of 1080 would win and
    // the main area would come out wider than asked.
    std::unique_ptr<DesktopApp> show_app(int main_width) {
        auto app = make_app();
        app->resize(main_width + 304, 860);
        app->show();
        // Null means the window did not appear in time. Callers check for it with QVERIFY first,
        // since going on would dereference a null pointer.
        if (!QTest::qWaitForWindowExposed(app.get())) return nullptr;
        return app;
    }

private Q_SLOTS:
    // Called by Qt Test before each test slot because of its name. The tests count on an empty
    // catalogue here: they compare exact numbers such as "全部\n3" after three inserts.
    void init() { start_afresh(); }

    void starts_on_an_empty_catalogue() {
        auto app = make_app();
        QCOMPARE(app->view(), QString("all"));
        QCOMPARE(current_nav(*app), QString("全部"));
        // Finds the navigation buttons by name prefix; eight matches the eight counts checked
        // below, one for each view.
        QCOMPARE(app->findChildren<QPushButton*>(QRegularExpression("^nav_")).size(), 8);
        QCOMPARE(widget<QLabel>(*app, "title_label")->text(), QString("全部"));
        QCOMPARE(count_texts(*app), QStringList({"全部\n0", "未审\n0", "推荐\n0", "精选\n0", "较差\n0",
                                                 "空镜\n0", "废片\n0", "重复去重\n0"}));
        QCOMPARE(count_button(*app, "all")->property("current").toBool(), true);
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("0 张图片，已勾选 0 张。"));
        QCOMPARE(widget<QLabel>(*app, "side_status")->text(), widget<QLabel>(*app, "status_label")->text());
        QCOMPARE(cards(*app)->rowCount(), 0);
        // Drawn before the window is shown: the main area has no width yet.
        QCOMPARE(widget<CardGridView>(*app, "grid_container")->columns(), 3);
        QCOMPARE(widget<QSlider>(*app, "threshold_var")->value(), 5);
        QCOMPARE(widget<ToggleSwitch>(*app, "recursive_var")->isChecked(), false);
        QCOMPARE(widget<QLineEdit>(*app, "source_var")->text(),
                 QString::fromStdString(paths::locations().DEFAULT_FOLDER));
        // Starting up must not raise a dialog, not even with nothing in the catalogue.
        QVERIFY(dialogs_->shown.isEmpty());
    }

    void slider_takes_whole_numbers_0_to_16() {
        auto app = make_app();
        // QSlider pulls a value outside its range to the nearest end, so 17 becomes 16 and -1
        // becomes 0.
        widget<QSlider>(*app, "threshold_var")->setValue(17);
        QCOMPARE(widget<QSlider>(*app, "threshold_var")->value(), 16);
        widget<QSlider>(*app, "threshold_var")->setValue(-1);
        QCOMPARE(widget<QSlider>(*app, "threshold_var")->value(), 0);
    }

    void a_status_shows_in_both_places_and_none_as_ready() {
        QCOMPARE(status_text(""), QString("准备就绪"));
        QCOMPARE(status_text("已清空勾选。"), QString("已清空勾选。"));
        auto app = make_app();
        // Nothing is ticked here, yet clearing still reports its status, which makes it an easy
        // way to set a known text in both labels.
        app->clear_checked();
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("已清空勾选。"));
        QCOMPARE(widget<QLabel>(*app, "side_status")->text(), QString("已清空勾选。"));
    }

    void choosing_the_current_view_still_refreshes() {
        auto app = make_app();
        // Kept only to compare addresses. A refresh builds new navigation buttons, so a different
        // address after set_view() proves that choosing the same view did not return early. Don't
        // read through this pointer after that call.
        const QPushButton* old_nav = widget<QPushButton>(*app, "nav_all");
        insert_row("late.jpg");  // written behind the window's back
        app->set_view("all");
        QVERIFY(widget<QPushButton>(*app, "nav_all") != old_nav);
        QCOMPARE(current_nav(*app), QString("全部"));
        QCOMPARE(count_text(*app, "all"), QString("全部\n1"));
        QCOMPARE(cards(*app)->rowCount(), 1);
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("1 张图片，已勾选 0 张。"));
    }

    void recommend_and_selected_show_the_same_rows() {
        // Inserted with the lower score first, so the order a.jpg (80), b.jpg (60) can't come from
        // the order of insertion. The weak photo scores 90 and would lead if it slipped in.
        insert_row("b.jpg", "selected", 60);
        insert_row("a.jpg", "selected", 80);
        insert_row("c.jpg", "weak", 90);
        auto app = make_app();
        QCOMPARE(count_text(*app, "recommend"), QString("推荐\n2"));
        QCOMPARE(count_text(*app, "selected"), QString("精选\n2"));

        app->set_view("recommend");
        const QList<qint64> recommended = listed_ids(*app);
        QCOMPARE(widget<QLabel>(*app, "title_label")->text(), QString("推荐"));
        QCOMPARE(current_nav(*app), QString("推荐"));
        QVERIFY(count_button(*app, "recommend")->property("current").toBool());
        app->set_view("selected");
        QCOMPARE(widget<QLabel>(*app, "title_label")->text(), QString("精选"));
        QCOMPARE(listed_ids(*app), recommended);
        QCOMPARE(listed_names(*app), QStringList({"a.jpg", "b.jpg"}));
    }

    void unknown_status_counts_only_in_all_and_lists_last() {
        // The highest score goes to the status the program doesn't know. Sorted by score alone
        // odd.jpg (99) would lead; the expected order good (10), bad (20), odd (99) shows that
        // status is compared before score.
        insert_row("odd.jpg", "archived", 99);
        insert_row("good.jpg", "selected", 10);
        insert_row("bad.jpg", "waste", 20);
        auto app = make_app();
        // The unknown status is counted under 全部 and also under 未审, since no hand has marked the
        // photo, but under none of the status views.
        QCOMPARE(count_texts(*app), QStringList({"全部\n3", "未审\n3", "推荐\n1", "精选\n1", "较差\n0",
                                                 "空镜\n0", "废片\n1", "重复去重\n0"}));
        QCOMPARE(listed_names(*app), QStringList({"good.jpg", "bad.jpg", "odd.jpg"}));
        for (const char* view : {"recommend", "selected", "weak", "empty", "waste"}) {
            app->set_view(view);
            // The view key is passed as the message, so a failure names the view of the loop that
            // broke.
            QVERIFY2(!listed_names(*app).contains("odd.jpg"), view);
        }
        // The loop ended on the "waste" view, so row 0 is bad.jpg and this is the chip colour of a
        // waste photo.
        QCOMPARE(cards(*app)->card(0).chip_color, QColor("#d94a4a"));
    }

    void duplicate_view_has_its_own_wording() {
        // Two photos share the group E0001 and the third has no group. The group counts as one
        // result, not two, and is represented by its better photo (70 against 60); the ungrouped
        // photo is left out.
        insert_row("a.jpg", "selected", 70, "E0001");
        insert_row("a copy.jpg", "selected", 60, "E0001");
        insert_row("single.jpg");
        auto app = make_app();
        QCOMPARE(count_text(*app, "duplicate"), QString("重复去重\n1"));
        app->set_view("duplicate");
        QCOMPARE(widget<QLabel>(*app, "title_label")->text(), QString("重复去重"));
        QCOMPARE(listed_names(*app), QStringList({"a.jpg"}));
        QCOMPARE(widget<QLabel>(*app, "side_status")->text(),
                 QString("1 张重复去重结果；每个重复/相似组只保留最佳。已勾选 0 张。"));
    }

    void search_filters_on_key_release_and_is_kept_across_views() {
        insert_row("beach.jpg", "selected");
        insert_row("beach_2.jpg", "weak");
        insert_row("mountain.jpg", "selected");
        auto app = make_app();

        widget<QLineEdit>(*app, "search_var")->setText("zzz");  // no key: nothing is listed again
        QCOMPARE(app->rows().size(), std::size_t(3));
        // keyClick sends a press and a release, and the release is what starts the search. It
        // picks up the "zzz" set above, which matches no name, so the three rows go to none.
        QTest::keyClick(widget<QLineEdit>(*app, "search_var"),
                        Qt::Key_Shift);  // a key that types nothing still lists
        QCOMPARE(app->rows().size(), std::size_t(0));

        widget<QLineEdit>(*app, "search_var")->clear();
        // Spaces at either end and letter case don't matter to the match, so this finds both beach
        // photos.
        QTest::keyClicks(widget<QLineEdit>(*app, "search_var"), "  BEACH ");
        QCOMPARE(listed_names(*app), QStringList({"beach.jpg", "beach_2.jpg"}));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("2 张图片，已勾选 0 张。"));
        QCOMPARE(count_text(*app, "all"), QString("全部\n3"));  // counts ignore the search

        app->set_view("selected");
        // The field keeps the text exactly as typed, spaces included; the trimming applies to the
        // search alone. The new view is then filtered by the same text, leaving one of the two
        // matches.
        QCOMPARE(widget<QLineEdit>(*app, "search_var")->text(), QString("  BEACH "));
        QCOMPARE(listed_names(*app), QStringList({"beach.jpg"}));
    }

    void text_from_an_input_method_also_searches() {
        insert_row("西湖.jpg");
        insert_row("beach.jpg");
        auto app = make_app();
        // An input method commits its text as an event of its own, with no key release, so a
        // search tied to key releases alone would miss it.
        QInputMethodEvent commit;
        commit.setCommitString("西湖");
        QApplication::sendEvent(widget<QLineEdit>(*app, "search_var"), &commit);
        QCOMPARE(widget<QLineEdit>(*app, "search_var")->text(), QString("西湖"));
        // The text is in the field as soon as sendEvent() returns, but the listing may follow
        // later, so this polls instead of comparing once.
        QTRY_COMPARE(listed_names(*app), QStringList({"西湖.jpg"}));
    }

    void verdict_button_writes_and_refreshes() {
        const qint64 first = insert_row("one.jpg", "weak", 80);
        const qint64 second = insert_row("two.jpg", "weak", 70);
        auto app = show_app(1000);
        QVERIFY(app);
        // With scores of 80 and 70 the first photo is sure to be row 0, the one clicked next.
        app->set_view("weak");
        QCOMPARE(cards(*app)->card(0).id, first);

        click_card(*app, 0, CardPart::status_button, 0);  // "精选"
        QCOMPARE(status_of(first), std::string("selected"));
        // The first photo no longer fits the weak view and drops out of the listing. The second
        // moves up to row 0, which is why the next click uses row 0 again.
        QCOMPARE(listed_ids(*app), QList<qint64>({second}));
        QCOMPARE(count_text(*app, "selected"), QString("精选\n1"));
        QCOMPARE(count_text(*app, "recommend"), QString("推荐\n1"));
        QCOMPARE(count_text(*app, "weak"), QString("较差\n1"));

        // The card's own status still writes and refreshes.
        const QPushButton* old_count = count_button(*app, "all");
        click_card(*app, 0, CardPart::status_button, 1);  // "较差"
        QCOMPARE(status_of(second), std::string("weak"));
        // The status is the same as before, so the texts can't show a refresh; a newly built count
        // button does.
        QVERIFY(count_button(*app, "all") != old_count);
        QCOMPARE(listed_ids(*app), QList<qint64>({second}));
    }

    void double_click_on_the_picture_asks_to_open_the_original() {
        insert_row("gone.jpg");  // its source file does not exist
        auto app = show_app(1000);
        QVERIFY(app);
        QSignalSpy open(widget<CardGridView>(*app, "grid_container"), &CardGridView::open_requested);
        const QRect card = widget<CardGridView>(*app, "grid_container")
                               ->visualRect(cards(*app)->index(0))
                               .adjusted(CARD_MARGIN, CARD_MARGIN, -CARD_MARGIN, -CARD_MARGIN);
        const CardGeometry geometry(card.size());
        // A double click on a status button must not count as one on the picture. Whatever status
        // it writes, the photo stays in the 全部 view, so row 0 is still there for the second double
        // click.
        QTest::mouseDClick(widget<CardGridView>(*app, "grid_container")->viewport(), Qt::LeftButton, {},
                           card.topLeft() + geometry.status_buttons()[3].center());
        QCOMPARE(open.count(), 0);
        QTest::mouseDClick(widget<CardGridView>(*app, "grid_container")->viewport(), Qt::LeftButton, {},
                           card.topLeft() + geometry.picture().center());
        QCOMPARE(open.count(), 1);
        // The signal's argument is the row, not the photo's id.
        QCOMPARE(open.at(0).at(0).toInt(), 0);
        QCOMPARE(app->rows().size(), std::size_t(1));  // a missing original: nothing happens
    }

    void a_failing_action_leaves_the_window_as_it_was() {
        insert_row("one.jpg", "weak");
        auto app = show_app(1000);
        QVERIFY(app);
        {
            // The inner block ends the database scope before the window is used again. With the
            // table gone, both the write and any later reading of rows fail.
            db::Scope scope;
            scope.conn().exec("DROP TABLE images");
        }
        const QString status = widget<QLabel>(*app, "status_label")->text();
        click_card(*app, 0, CardPart::status_button, 0);  // the write fails
        QCOMPARE(dialogs_->shown.size(), 1);
        // Compares only the start: after the line break comes the detail of the database error,
        // whose wording isn't fixed here.
        QVERIFY2(dialogs_->shown[0].startsWith("error:操作失败:操作没有完成，窗口保持原样。\n"),
                 qPrintable(dialogs_->shown[0]));
        // The window keeps showing the rows it had already read. This checks that a failed action
        // neither empties the listing nor changes the counts and the status text.
        QCOMPARE(app->rows().size(), std::size_t(1));
        QCOMPARE(cards(*app)->rowCount(), 1);
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), status);
        QCOMPARE(count_text(*app, "weak"), QString("较差\n1"));
        QTest::keyClicks(widget<QLineEdit>(*app, "search_var"), "x");  // so does a refresh
        // No name needs to match "x" for this to hold: the new listing can't be read at all, so
        // the old row stays.
        QCOMPARE(app->rows().size(), std::size_t(1));
        QVERIFY(app->isVisible());
    }

    void verdict_click_keeps_the_place_in_a_long_listing() {
        // The scores fall from 90 to 51, so the listing starts in the order of insertion, and 40
        // cards are enough to scroll.
        for (int i = 0; i < 40; ++i) insert_row("img" + std::to_string(i) + ".jpg", "weak", 90 - i);
        auto app = show_app(1000);
        QVERIFY(app);
        QScrollBar* bar = widget<CardGridView>(*app, "grid_container")->verticalScrollBar();
        // A scroll bar cuts a value down to its maximum, so setValue(1000) below would not land on
        // 1000 with a shorter listing.
        QVERIFY(bar->maximum() > 1000);
        bar->setValue(1000);
        // Takes the card near the top left corner of what is now visible. A row above 0 confirms
        // that the grid really scrolled.
        const int row = widget<CardGridView>(*app, "grid_container")->indexAt(QPoint(50, 50)).row();
        QVERIFY(row > 0);
        // The id is read before the click, because the refresh lists the photos again and the same
        // row may then hold another one.
        const qint64 id = cards(*app)->card(row).id;
        click_card(*app, row, CardPart::status_button, 3);  // "废片"
        QCOMPARE(status_of(id), std::string("waste"));
        QCOMPARE(bar->value(), 1000);
    }

    void tick_box_ticks_and_survives_refresh() {
        const qint64 id = insert_row("one.jpg");
        auto app = show_app(1000);
        QVERIFY(app);
        click_card(*app, 0, CardPart::tick);
        QVERIFY(app->checked_ids().contains(id));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("1 张图片，已勾选 1 张。"));
        app->set_view("weak");
        // Ticks belong to photo ids and not to the listing: the photo isn't in this view, which
        // shows 0 photos, yet it still counts as ticked.
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("0 张图片，已勾选 1 张。"));
        app->set_view("all");
        // Back in 全部 the card is drawn from a new listing, so its check state must have come from
        // the ids that were kept.
        QCOMPARE(cards(*app)->data(cards(*app)->index(0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        click_card(*app, 0, CardPart::tick);
        QVERIFY(app->checked_ids().isEmpty());
    }

    // Each breakpoint from both sides, reached by resizing one shown window:
    // the columns follow at once, without a refresh.
    void column_rule_holds_at_every_width_at_once() {
        // Seven rows, because the loop looks at the card with index `columns`, at most 5, so at
        // least six cards must exist.
        for (int i = 0; i < 7; ++i) insert_row("img" + std::to_string(i) + ".jpg");
        auto app = show_app(1300);
        QVERIFY(app);
        QCOMPARE(widget<CardGridView>(*app, "grid_container")->columns(), 5);  // the first listing already
        // The breakpoints lie between 1219 and 1220 (four or five columns) and between 991 and 992
        // (three or four). The last two widths grow again, from 820 to 1000 and then to 1600, to
        // show that columns are added as well as taken away.
        const std::pair<int, int> cases[] = {{1300, 5}, {1220, 5}, {1219, 4}, {992, 4},
                                             {991, 3},  {820, 3},  {1000, 4}, {1600, 5}};
        for (const auto& [width, columns] : cases) {
            app->resize(width + 304, 860);
            // The layout may settle a little after resize(), so the width is polled. Once it is
            // right, the column count must be right too, which is why the next line compares just
            // once.
            QTRY_COMPARE(widget<QFrame>(*app, "main")->width(), width);
            QCOMPARE(widget<CardGridView>(*app, "grid_container")->columns(), columns);
            // The cards really wrap after that many columns, inside the view.
            const QRect first =
                widget<CardGridView>(*app, "grid_container")->visualRect(cards(*app)->index(0));
            const QRect wrapped =
                widget<CardGridView>(*app, "grid_container")->visualRect(cards(*app)->index(columns));
            // Card number `columns` starts the second row: the same left edge as the first card,
            // but lower.
            QCOMPARE(wrapped.left(), first.left());
            QVERIFY(wrapped.top() > first.top());
            const QRect last_in_row =
                widget<CardGridView>(*app, "grid_container")->visualRect(cards(*app)->index(columns - 1));
            QCOMPARE(last_in_row.top(), first.top());
            // Without this the last card of a row could be cut off at the right while the column
            // count still looked correct.
            QVERIFY(last_in_row.right() < widget<CardGridView>(*app, "grid_container")->viewport()->width());
        }
    }

    void sidebar_keeps_its_width_and_window_its_minimum() {
        auto app = show_app(1000);
        QVERIFY(app);
        QCOMPARE(widget<QFrame>(*app, "sidebar")->width(), 304);
        QCOMPARE(app->minimumSize(), QSize(1080, 720));
        app->resize(800, 600);
        // Qt holds a resize to the minimum size, so 800 x 600 ends as 1080 x 720. The main area
        // then gives way and not the sidebar: 1080 - 304 = 776.
        QCOMPARE(app->size(), QSize(1080, 720));
        QTRY_COMPARE(widget<QFrame>(*app, "main")->width(), 1080 - 304);
        QCOMPARE(widget<QFrame>(*app, "sidebar")->width(), 304);
    }

    void the_listing_follows_its_order_and_least_stars() {
        insert_row("b.jpg", "selected", 90);
        insert_row("a.jpg", "selected", 40);
        insert_row("c.jpg", "selected", 60);
        // This photo is inserted as a full record so that it can carry a star rating. Its score of
        // 70 puts it between b.jpg (90) and c.jpg (60) in the listing by quality.
        test_support::insert_rows_with_status_texts(
            {{.path = "/photos/d.jpg", .quality_score = 70, .star_rating = 5}}, {"selected"});
        auto app = show_app(1000);
        QVERIFY(app);
        QCOMPARE(listed_names(*app), QStringList({"b.jpg", "d.jpg", "c.jpg", "a.jpg"}));
        auto* sort = widget<QComboBox>(*app, "sort_var");
        QCOMPARE(sort->currentText(), QString("排序：质量"));
        // Entries are found by their stored value, not by position, so the test doesn't depend on
        // their order in the box. Changing the index lists again at once.
        sort->setCurrentIndex(sort->findData("name"));
        QCOMPARE(listed_names(*app), QStringList({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
        auto* stars = widget<QComboBox>(*app, "min_stars_var");
        stars->setCurrentIndex(stars->findData(4));
        QCOMPARE(stars->currentText(), QString("4 星以上"));
        // The name order is still in force, but of the four photos only the one with 5 stars
        // reaches the minimum of 4.
        QCOMPARE(listed_names(*app), QStringList({"d.jpg"}));
    }

    void faces_mark_the_cards_and_filter_the_listing() {
        insert_row("blink.jpg", "selected", 90);
        insert_row("open.jpg", "selected", 80);
        insert_row("nobody.jpg", "selected", 70);
        {
            const Face open{
                .x = 40, .y = 30, .width = 120, .height = 120, .eyes_closed = false, .sharpness = 0};
            Face closed = open;
            closed.eyes_closed = true;
            std::vector<analysis::ImageRecord> records(2);
            records[0].path = "/photos/blink.jpg";
            // One open and one closed face: a single face with closed eyes is enough to mark the
            // whole photo.
            records[0].faces = std::vector<Face>{open, closed};
            records[1].path = "/photos/open.jpg";
            records[1].faces = std::vector<Face>{open};
            db::Scope scope;
            catalogue::write_faces(scope.conn(), records);
        }
        auto app = show_app(1000);
        QVERIFY(app);
        const auto* model =
            static_cast<const CardModel*>(widget<CardGridView>(*app, "grid_container")->model());
        // Rows 0, 1 and 2 are blink, open and nobody, by their scores of 90, 80 and 70. The last
        // has no faces written, so it gets no mark.
        QVERIFY(model->card(0).face_marks.eyes_closed);
        QVERIFY(!model->card(1).face_marks.eyes_closed);
        QCOMPARE(face_mark_looks(model->card(0).face_marks).front().text, QString("闭眼"));
        QVERIFY(face_mark_looks(model->card(2).face_marks).empty());
        auto* faces = widget<QComboBox>(*app, "face_filter_var");
        QCOMPARE(faces->currentText(), QString("人脸不限"));
        faces->setCurrentIndex(faces->findData("eyes-closed"));
        QCOMPARE(faces->currentText(), QString("闭眼"));
        QCOMPARE(listed_names(*app), QStringList({"blink.jpg"}));
        faces->setCurrentIndex(faces->findData("soft"));
        // The faces above have a sharpness of 0, and that alone doesn't make them soft, so this
        // filter lists nothing.
        QCOMPARE(listed_names(*app), QStringList());
    }

    void out_of_focus_marks_the_card_and_filters_the_listing() {
        insert_row("sharp.jpg", "selected", 90);
        insert_row("missed.jpg", "selected", 80);
        insert_row("unmeasured.jpg", "selected", 70);
        {
            // Records are written for two of the three photos. The third stays without a
            // measurement, to show that a missing value is treated neither as in focus nor as out
            // of focus.
            std::vector<analysis::ImageRecord> records(2);
            records[0].path = "/photos/sharp.jpg";
            records[0].focus = Focus{.detail = 1.2, .soft = false};
            records[1].path = "/photos/missed.jpg";
            records[1].focus = Focus{.detail = 0.6, .soft = true};
            db::Scope scope;
            catalogue::write_focus(scope.conn(), records);
        }
        auto app = show_app(1000);
        QVERIFY(app);
        const auto* model =
            static_cast<const CardModel*>(widget<CardGridView>(*app, "grid_container")->model());
        // Returns the mark texts in the order in which they are given for the card, so an empty
        // list means an unmarked picture.
        const auto marks = [&](int row) {
            QStringList texts;
            for (const MarkLook& mark : picture_marks(model->card(row))) texts << mark.text;
            return texts;
        };
        QCOMPARE(marks(0), QStringList());
        QCOMPARE(marks(1), QStringList({"跑焦"}));
        QCOMPARE(marks(2), QStringList());
        auto* focus = widget<QComboBox>(*app, "focus_filter_var");
        QCOMPARE(focus->currentText(), QString("对焦不限"));
        focus->setCurrentIndex(focus->findData("soft"));
        QCOMPARE(focus->currentText(), QString("跑焦"));
        // The unmeasured photo is left out along with the sharp one: the filter wants a photo that
        // was found soft.
        QCOMPARE(listed_names(*app), QStringList({"missed.jpg"}));
    }

    void settings_are_saved_as_they_change_and_restored() {
        insert_row("a.jpg", "weak");
        const QString folder = QString::fromStdString(test_support::make_temp_dir("velmora-照片-").string());
        {
            // This window lives inside the block so that it is gone before the second one is
            // built; what the second shows can then come only from the stored settings.
            auto app = show_app(1000);
            QVERIFY(app);
            widget<QLineEdit>(*app, "source_var")->setText(folder);
            widget<QLineEdit>(*app, "output_var")->setText("/tmp/导出");
            widget<QSlider>(*app, "threshold_var")->setValue(11);
            widget<ToggleSwitch>(*app, "recursive_var")->setChecked(true);
            widget<ToggleSwitch>(*app, "pair_raw_var")->setChecked(false);
            widget<ToggleSwitch>(*app, "bursts_var")->setChecked(false);
            // The boxes are set by position here and checked by stored value later: position 1 is
            // "time" for the order, "flagged" for faces, "soft" for focus and "per-file" for the
            // profile, and position 2 means two stars.
            widget<QComboBox>(*app, "sort_var")->setCurrentIndex(1);
            widget<QComboBox>(*app, "min_stars_var")->setCurrentIndex(2);
            widget<QComboBox>(*app, "face_filter_var")->setCurrentIndex(1);
            widget<QComboBox>(*app, "focus_filter_var")->setCurrentIndex(1);
            widget<ToggleSwitch>(*app, "export_xmp_var")->setChecked(true);
            widget<QComboBox>(*app, "xmp_profile_var")->setCurrentIndex(1);
            app->set_view("weak");
            app->resize(1200, 800);
            // Ended by the system, not closed: the choices are saved already,
            // the geometry as the window closes on the signal.
            const QSettings saved = settings_store();
            for (const auto& [key, value] :
                 {std::pair{"output_folder", QVariant("/tmp/导出")}, std::pair{"threshold", QVariant(11)},
                  std::pair{"bursts", QVariant(false)}, std::pair{"sort", QVariant("time")},
                  std::pair{"view", QVariant("weak")}, std::pair{"xmp_profile", QVariant("per-file")}})
                QCOMPARE(saved.value(key).toString(), value.toString());
            // Must come before the signal is raised; otherwise SIGTERM would have its default
            // effect and end the whole test program.
            close_on_termination();
            ::raise(SIGTERM);
            // The window closes from the event loop and not inside raise(), so this polls, which
            // also keeps events running.
            QTRY_VERIFY(!app->isVisible());
        }
        auto app = make_app();
        QCOMPARE(widget<QLineEdit>(*app, "source_var")->text(), folder);
        QCOMPARE(widget<QLineEdit>(*app, "output_var")->text(), QString("/tmp/导出"));
        QCOMPARE(widget<QSlider>(*app, "threshold_var")->value(), 11);
        QCOMPARE(widget<QLabel>(*app, "threshold_value")->text(), QString("11"));
        QVERIFY(widget<ToggleSwitch>(*app, "recursive_var")->isChecked());
        QVERIFY(!widget<ToggleSwitch>(*app, "pair_raw_var")->isChecked());
        QVERIFY(!widget<ToggleSwitch>(*app, "bursts_var")->isChecked());
        QCOMPARE(widget<QComboBox>(*app, "sort_var")->currentData().toString(), QString("time"));
        QCOMPARE(widget<QComboBox>(*app, "min_stars_var")->currentData().toInt(), 2);
        QCOMPARE(widget<QComboBox>(*app, "face_filter_var")->currentData().toString(), QString("flagged"));
        QCOMPARE(widget<QComboBox>(*app, "focus_filter_var")->currentData().toString(), QString("soft"));
        QVERIFY(widget<ToggleSwitch>(*app, "export_xmp_var")->isChecked());
        QCOMPARE(widget<QComboBox>(*app, "xmp_profile_var")->currentData().toString(), QString("per-file"));
        QCOMPARE(app->view(), QString("weak"));
        QCOMPARE(widget<QLabel>(*app, "title_label")->text(), QString("较差"));
        QCOMPARE(current_nav(*app), QString("较差"));
        // The size was set after the last choice and is stored as the window closes, so this fails
        // if the signal ended the window without a proper close. Both values lie above the minimum
        // of 1080 x 720.
        QCOMPARE(app->size(), QSize(1200, 800));
        QCOMPARE(app->windowTitle(), "Velmora — " + QFileInfo(folder).fileName());
    }

    // Where the culling stopped: 未审 lists what no hand has marked yet, the
    // status line counts the reviewed photos, the label filter keeps a colour.
    void unreviewed_view_and_reviewed_count_follow_hand_marks() {
        const qint64 a = insert_row("a.jpg", "selected", 90);
        insert_row("b.jpg", "weak", 80);
        insert_row("c.jpg", "waste", 70);
        auto app = make_app();
        auto* reviewed = widget<QLabel>(*app, "reviewed_label");
        // The photos already have statuses, but these were inserted and not given by hand, so none
        // counts as reviewed.
        QCOMPARE(reviewed->text(), QString("已审 0 / 3"));
        app->set_view("unreviewed");
        QCOMPARE(widget<QLabel>(*app, "title_label")->text(), QString("未审"));
        QCOMPARE(listed_names(*app), QStringList({"a.jpg", "b.jpg", "c.jpg"}));

        // A status given through the window counts as a mark by hand. The photo leaves the 未审
        // listing because it is now reviewed, whichever status it was given.
        app->update_status(a, Status::Weak);
        QCOMPARE(listed_names(*app), QStringList({"b.jpg", "c.jpg"}));
        QCOMPARE(count_text(*app, "unreviewed"), QString("未审\n2"));
        app->set_view("all");
        QCOMPARE(reviewed->text(), QString("已审 1 / 3"));

        // Written directly, not through the window. The listing learns of the label when the
        // filter changes below and the photos are read again.
        hand_decisions::apply({{a, {.label = Label::Green}}});
        auto* labels = widget<QComboBox>(*app, "label_filter_var");
        labels->setCurrentIndex(labels->findData("green"));
        QCOMPARE(listed_names(*app), QStringList({"a.jpg"}));
        // "none" is a choice of its own, listing the photos without a label; it doesn't mean that
        // the filter is off, or a.jpg would be listed too.
        labels->setCurrentIndex(labels->findData("none"));
        QCOMPARE(listed_names(*app), QStringList({"b.jpg", "c.jpg"}));
    }

    void auto_advance_says_its_state_and_ctrl_q_closes() {
        auto app = show_app(1000);
        QVERIFY(app);
        auto* advance = widget<QToolButton>(*app, "auto_advance");
        QCOMPARE(advance->text(), QString("自动前进：开"));
        advance->click();
        QCOMPARE(advance->text(), QString("自动前进：关"));
        QTest::keyClick(app.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!app->isVisible());
    }

    void dropping_a_folder_sets_the_source_and_a_file_does_not() {
        const QString folder = QString::fromStdString(test_support::make_temp_dir("velmora-drop-").string());
        const QString file = folder + "/photo.jpg";
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before it is dropped.
        std::ofstream(file.toStdString()) << "x";
        QDir(folder).mkdir("第二天");
        auto app = show_app(1000);
        QVERIFY(app);
        const QString before = widget<QLineEdit>(*app, "source_var")->text();
        // A refused drop returns false, leaves the source field alone and names the offending file
        // in the status line.
        QVERIFY(!app->drop_paths({QUrl::fromLocalFile(file)}));
        QCOMPARE(widget<QLineEdit>(*app, "source_var")->text(), before);
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("请拖入文件夹：“photo.jpg”不是文件夹。"));
        QVERIFY(app->drop_paths({QUrl::fromLocalFile(folder)}));
        QCOMPARE(widget<QLineEdit>(*app, "source_var")->text(), folder);
        QCOMPARE(app->windowTitle(), "Velmora — " + QFileInfo(folder).fileName());

        QVERIFY(app->drop_paths({QUrl::fromLocalFile(folder + "/第二天")}));
        QCOMPARE(app->windowTitle(), QString("Velmora — 第二天"));
        widget<QLineEdit>(*app, "source_var")->clear();
        // The title follows the source field itself: with no folder in it, the dash and the folder
        // name go as well.
        QCOMPARE(app->windowTitle(), QString("Velmora"));
    }

    void empty_states_say_why_nothing_is_listed() {
        auto app = make_app();
        // This window is never shown, so isVisible() would be false for the label in any case.
        // isHidden() tells whether the label itself was hidden.
        QVERIFY(!widget<QLabel>(*app, "empty_label")->isHidden());
        QVERIFY(widget<QLabel>(*app, "empty_label")->text().startsWith("还没有筛选结果。"));
        insert_row("beach.jpg", "selected");
        // The row was inserted behind the window's back, so the counts and the listing are loaded
        // again by hand.
        app->load_stats();
        app->load_content();
        QVERIFY(widget<QLabel>(*app, "empty_label")->isHidden());
        QTest::keyClicks(widget<QLineEdit>(*app, "search_var"), "zzz");
        QCOMPARE(widget<QLabel>(*app, "empty_label")->text(), QString("没有文件名或文件夹包含“zzz”的图片。"));
        QVERIFY(!widget<QLabel>(*app, "empty_label")->isHidden());
        // The clear button empties the field with no key release; the listing follows.
        widget<QLineEdit>(*app, "search_var")->clear();
        QCOMPARE(app->rows().size(), std::size_t(1));
        QVERIFY(widget<QLabel>(*app, "empty_label")->isHidden());
        QVERIFY(widget<QLineEdit>(*app, "search_var")->isClearButtonEnabled());
        app->set_view("waste");
        QCOMPARE(widget<QLabel>(*app, "empty_label")->text(), QString("这个分类里还没有图片。"));

        // A filter that hides every photo of the view says so and offers to clear it.
        app->set_view("selected");
        auto* stars = widget<QComboBox>(*app, "min_stars_var");
        // The photo is in this view but has fewer than 5 stars. The message must blame the filter
        // and not say that the view has no photos.
        stars->setCurrentIndex(stars->findData(5));
        QVERIFY(app->rows().empty());
        auto* empty = widget<QLabel>(*app, "empty_label");
        QVERIFY(empty->text().startsWith("这个分类的 1 张图片都被筛选条件“5 星”隐藏了。"));
        // Emits the label's signal by name, as a click on its link would. This resets the minimum
        // to 0, no limit, and lists the photo again without a further call.
        QMetaObject::invokeMethod(empty, "linkActivated", Q_ARG(QString, "clear"));
        QCOMPARE(stars->currentData().toInt(), 0);
        QCOMPARE(app->rows().size(), std::size_t(1));
        QVERIFY(empty->isHidden());
    }

    void initial_dir_cases() {
        const QString home = QString::fromStdString(paths::current_platform().home.string());
        // Creates a real folder and a real file under the home folder, as the answers below depend
        // on what exists on disk.
        std::filesystem::create_directories(paths::current_platform().home / "photos");
        const std::filesystem::path file = paths::current_platform().home / "note.txt";
        std::ofstream(file) << "x";
        QCOMPARE(initial_dir(""), home);
        QCOMPARE(initial_dir("/no/such/folder"), home);
        QCOMPARE(initial_dir("~"), home);
        QCOMPARE(initial_dir("~/photos"), home + "/photos");
        QCOMPARE(initial_dir("~/missing"), home);
        // An existing file is given back unchanged and not replaced by its folder or by home; what
        // counts is that the path exists.
        QCOMPARE(initial_dir(QString::fromStdString(file.string())), QString::fromStdString(file.string()));
        // The leading space makes this a relative path that doesn't exist, so it falls back to
        // home although /tmp itself is there.
        QCOMPARE(initial_dir(" /tmp"), home);  // not trimmed
    }

    void folder_pickers_fill_their_field_or_leave_it() {
        auto app = make_app();
        const QString home = QString::fromStdString(paths::current_platform().home.string());
        widget<QLineEdit>(*app, "source_var")->setText("/no/such/folder");
        dialogs_->folder_answer = "";  // cancelled
        app->pick_source();
        QCOMPARE(widget<QLineEdit>(*app, "source_var")->text(), QString("/no/such/folder"));
        // The fake dialog notes its kind, title and starting folder, joined by colons. The field
        // holds a folder that doesn't exist, so the picker starts at home, while the cancelled
        // choice leaves the field's text as it was.
        QCOMPARE(dialogs_->shown.last(), "folder:选择原图文件夹:" + home);

        widget<QLineEdit>(*app, "output_var")->clear();
        app->pick_output();
        // An empty field also makes the picker start at home, but that folder must not be written
        // into the field when the user cancels.
        QCOMPARE(widget<QLineEdit>(*app, "output_var")->text(), QString());
        QCOMPARE(dialogs_->shown.last(), "folder:选择输出文件夹:" + home);

        // The same answer now serves both pickers, and each puts it into its own field.
        dialogs_->folder_answer = "/tmp";
        app->pick_output();
        QCOMPARE(widget<QLineEdit>(*app, "output_var")->text(), QString("/tmp"));
        app->pick_source();
        QCOMPARE(widget<QLineEdit>(*app, "source_var")->text(), QString("/tmp"));
    }
};

// The .moc file is included below because a class with Q_OBJECT defined in a .cpp file needs its
// generated code in the same file; without it the test would not link.
int main(int argc, char** argv) { return run_window_test<TestWindow>(argc, argv); }

#include "test_window.moc"
