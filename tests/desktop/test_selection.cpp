// Ticks: kept across refreshes, ticking the listing, the de-duplicated
// result and clearing.
#include "window/desktop_app.h"
#include "window_fixture.h"

using namespace velmora;
using namespace velmora::desktop;
using namespace velmora::desktop::testing;

namespace {

// The ticks as the cards show them, read from the model's check state and not from checked_ids().
// Only listed cards are covered, so under a view or search this can be smaller than the ticked
// set.
QSet<qint64> ticked_cards(const DesktopApp& app) {
    QSet<qint64> ticked;
    for (int row = 0; row < cards(app)->rowCount(); ++row)
        if (cards(app)->data(cards(app)->index(row), Qt::CheckStateRole).toInt() == Qt::Checked)
            ticked.insert(cards(app)->card(row).id);
    return ticked;
}

}  // namespace

// The tests compare two things that must agree without being equal: checked_ids(), the ticks held
// for the whole catalogue, and ticked_cards(), the part of them in the current listing. A new
// window is built after the rows are inserted, so it lists them from the start.
class TestSelection : public QObject {
    Q_OBJECT

    std::unique_ptr<DesktopApp> make_app() {
        // The window owns the dialogs and no pointer is kept, as these tests never look at them.
        return std::make_unique<DesktopApp>(std::make_unique<FakeDialogs>());
    }

private Q_SLOTS:
    void init() { start_afresh(); }

    void ticks_survive_views_searches_and_verdicts() {
        const qint64 beach = insert_row("beach.jpg", "selected", 80);
        const qint64 hill = insert_row("hill.jpg", "weak", 60);
        auto app = make_app();
        app->toggle_checked(beach);
        app->toggle_checked(hill);
        app->toggle_checked(hill);
        app->toggle_checked(hill);  // untick and tick again: held once
        QCOMPARE(app->checked_ids(), QSet<qint64>({beach, hill}));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("2 张图片，已勾选 2 张。"));

        app->set_view("weak");
        // The first number counts the listing, the second all ticks: only hill is weak, but beach
        // stays ticked out of sight.
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("1 张图片，已勾选 2 张。"));
        QCOMPARE(ticked_cards(*app), QSet<qint64>({hill}));
        // No row here belongs to a group, so this view is empty, and still both ticks are counted.
        app->set_view("duplicate");
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("0 张重复去重结果；每个重复/相似组只保留最佳。已勾选 2 张。"));
        app->set_view("all");
        QTest::keyClicks(widget<QLineEdit>(*app, "search_var"), "beach");
        QCOMPARE(ticked_cards(*app), QSet<qint64>({beach}));
        // The new verdict changes the row but not its id, and ticks are held by id.
        app->update_status(beach, Status::Waste);
        QCOMPARE(ticked_cards(*app), QSet<qint64>({beach}));
        QCOMPARE(app->checked_ids().size(), 2);

        app->toggle_checked(beach);  // the tick shown goes with the set
        QCOMPARE(ticked_cards(*app), QSet<qint64>());
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("1 张图片，已勾选 1 张。"));
    }

    void check_all_current_ticks_only_the_listing() {
        const qint64 outside = insert_row("hill.jpg", "weak");
        const qint64 a = insert_row("beach_a.jpg");
        const qint64 b = insert_row("beach_b.jpg");
        insert_row("forest.jpg");
        auto app = make_app();
        app->toggle_checked(outside);
        QTest::keyClicks(widget<QLineEdit>(*app, "search_var"), "beach");
        // Pressed twice because the action adds ticks and must not toggle them: the second press
        // changes nothing. The status counts the 2 listed photos, while 3 are ticked in all.
        for (int press = 0; press < 2; ++press) {
            app->check_all_current();
            QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("已勾选当前 2 张。"));
            QCOMPARE(widget<QLabel>(*app, "side_status")->text(),
                     widget<QLabel>(*app, "status_label")->text());
            QCOMPARE(app->checked_ids(), QSet<qint64>({outside, a, b}));
        }
        QCOMPARE(ticked_cards(*app), QSet<qint64>({a, b}));

        // Unlike ticking, clearing goes beyond the listing: hill.jpg loses its tick too, though
        // the search hides it.
        app->clear_checked();
        QVERIFY(app->checked_ids().isEmpty());
        QVERIFY(ticked_cards(*app).isEmpty());
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("已清空勾选。"));
    }

    void check_deduped_result_in_and_out_of_the_duplicate_view() {
        // Two groups of two and one photo without a group. The higher score is kept in each, 70
        // over 60 and 40 over 30, so the result is a, b and single.
        const qint64 a = insert_row("a.jpg", "selected", 70, "E0001");
        const qint64 a_copy = insert_row("a copy.jpg", "selected", 60, "E0001");
        const qint64 b = insert_row("b.jpg", "weak", 40, "E0002");
        insert_row("b (1).jpg", "weak", 30, "E0002");
        const qint64 single = insert_row("single.jpg", "waste", 90);
        auto app = make_app();

        // The weak view lists only b of the three keepers, yet all three are ticked: outside the
        // duplicate view the whole catalogue counts.
        app->set_view("weak");
        app->toggle_checked(a_copy);  // not a keeper: dropped
        app->check_deduped_result();
        QCOMPARE(app->checked_ids(), QSet<qint64>({a, b, single}));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("已勾选去重结果 3 张。"));
        QCOMPARE(ticked_cards(*app), QSet<qint64>({b}));

        // Every keeper of a group, though the search hides them.
        app->set_view("duplicate");
        QTest::keyClicks(widget<QLineEdit>(*app, "search_var"), "zzz");
        QCOMPARE(app->rows().size(), std::size_t(0));
        app->check_deduped_result();
        // In the duplicate view only groups count, so single loses its tick and 2 remain.
        QCOMPARE(app->checked_ids(), QSet<qint64>({a, b}));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("已勾选去重结果 2 张。"));
    }

    void check_deduped_result_on_an_empty_catalogue() {
        auto app = make_app();
        // No row has this id, but it is ticked all the same. The empty result then replaces the
        // set and removes it.
        app->toggle_checked(41);
        app->check_deduped_result();
        QVERIFY(app->checked_ids().isEmpty());
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("已勾选去重结果 0 张。"));
    }

    void failed_read_leaves_the_ticks() {
        const qint64 id = insert_row("a.jpg");
        auto app = make_app();
        app->toggle_checked(id);
        {
            db::Scope scope;
            scope.conn().exec("DROP TABLE images");
        }
        // The error reaches the caller. The ticks may be replaced only after the read has
        // succeeded, so the old set and the old status text must both still be there.
        QVERIFY_THROWS_EXCEPTION(std::exception, app->check_deduped_result());
        QCOMPARE(app->checked_ids(), QSet<qint64>({id}));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("1 张图片，已勾选 1 张。"));
    }
};

int main(int argc, char** argv) { return run_window_test<TestSelection>(argc, argv); }

#include "test_selection.moc"
