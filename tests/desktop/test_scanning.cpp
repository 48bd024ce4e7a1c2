// Scans from the window: the start checks, the three button states, how
// each scan's end is shown, progress, stopping, and closing during a scan.
#include <QDir>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "catalogue/scan_lock.h"
#include "image_fixtures.h"
#include "platform/paths.h"
#include "window/desktop_app.h"
#include "window_fixture.h"

using namespace velmora;
using namespace velmora::desktop;
using namespace velmora::desktop::testing;
using namespace std::chrono_literals;

namespace {

// The options one scan was started with, as the window passed them on. The scan function fills it
// in when called and the test holds the same object through a shared_ptr, so read it only once
// idle() is true again.
struct ScanCall {
    // Stays empty until a scan runs, which is how a test can tell that none did.
    std::string folder;
    int threshold = -1;
    bool recursive = false;
    bool pair_raw = false;
    bool bursts = false;
};

// Stands in for the engine: records its arguments and returns `summary`.
ScanFunction recording_scan(std::shared_ptr<ScanCall> call, scanner::ScanSummary summary = {}) {
    // Both captures are copies: the shared_ptr keeps the record alive for as long as the window
    // holds the function, and each scan replaces the whole record, so it describes the latest call
    // only.
    return [call, summary](const std::string& folder, const scanner::ScanOptions& options) {
        *call = {folder, options.similar_threshold, options.recursive, options.pair_raw, options.bursts};
        return summary;
    };
}

// Stands in for the engine: every scan ends as `end` does, with its summary
// or what it throws.
ScanFunction ending_with(std::function<scanner::ScanSummary()> end) {
    // `end` runs again for each scan, so what it reaches through a captured pointer can be changed
    // between two scans of the same window.
    return [end](const std::string&, const scanner::ScanOptions&) { return end(); };
}

// True when no scan is under way as far as the window shows: both start buttons enabled and the
// progress row hidden. It asks isHidden() rather than !isVisible(), because a child of a window
// that is not on screen is never visible, whatever its own state.
bool idle(const DesktopApp& app) {
    return widget<QPushButton>(app, "scan_button")->isEnabled() &&
           widget<QPushButton>(app, "demo_button")->isEnabled() &&
           widget<QFrame>(app, "scan_row")->isHidden();
}

// Reads the catalogue itself rather than the window's listing, so views and searches have no
// effect. The order is fixed so that two results can be compared as they are.
std::vector<std::int64_t> stored_ids() {
    db::Scope scope;
    SQLite::Statement query(scope.conn(), "SELECT id FROM images ORDER BY id");
    std::vector<std::int64_t> ids;
    while (query.executeStep()) ids.push_back(query.getColumn(0).getInt64());
    return ids;
}

// The form a user would type or see: on Windows C:/photos becomes C:\photos, elsewhere the path is
// unchanged.
QString native(const std::filesystem::path& path) {
    return QDir::toNativeSeparators(QString::fromStdString(path.string()));
}

}  // namespace

// Each test builds its own window with make_app(), starts a scan and waits for idle(). The waiting
// macros run the event loop, and the end of a scan reaches the window only there; what is checked
// straight after a start is therefore the running state, however quickly the scan ends. dialogs_
// is null until make_app() is called, so build the window before touching it.
class TestScanning : public QObject {
    Q_OBJECT

    FakeDialogs* dialogs_ = nullptr;

    // Tests name only the scan function in `workers`. Without one the window's default scan runs,
    // which the tests for a held lock and a missing folder count on.
    std::unique_ptr<DesktopApp> make_app(Workers workers = {}) {
        return make_window(dialogs_, std::move(workers));
    }

    // Three photos, two of them the same file under other names.
    static void write_photos(const std::filesystem::path& folder) {
        using namespace test_support;
        write_image(folder / "keep_one.jpg", pattern_image(200, 150), Format::jpeg);
        // Copied rather than written a second time, so both files have the same bytes and form the
        // one exact group expected later.
        std::filesystem::copy_file(folder / "keep_one.jpg", folder / "keep_two.jpg");
        auto other = pattern_image(200, 150);
        // Covers 120 of the 200 columns at full height, 60% of the picture, so this file is no
        // copy of the first. Whether it counts as similar is left to the engine.
        fill_rect(other, 0, 0, 120, 150, {20, 90, 200});
        write_image(folder / "other.jpg", other, Format::jpeg);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so a test may add rows or
    // drop a table without putting things back.
    void init() { start_afresh(); }

    // Qt Test pairs this with the test of the same name without _data and runs that test once per
    // row.
    void empty_source_asks_for_a_folder_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << QString("   ");
        // U+3000 is a space outside ASCII, followed here by an ordinary one. A check that strips
        // only ASCII spaces would take it for a folder name.
        QTest::newRow("ideographic space") << QString::fromUtf8("\u3000 ");
    }
    void empty_source_asks_for_a_folder() {
        QFETCH(QString, source);
        auto call = std::make_shared<ScanCall>();
        auto app = make_app({.scan = recording_scan(call)});
        widget<QLineEdit>(*app, "source_var")->setText(source);
        // The refusal happens inside this call, so the checks below need no waiting.
        app->scan_async();
        QCOMPARE(dialogs_->shown,
                 QStringList({"information:请选择原图文件夹:请先点击“选择”，授权要筛选的原图文件夹。"}));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("请先选择原图文件夹。"));
        QCOMPARE(widget<QLabel>(*app, "side_status")->text(), QString("请先选择原图文件夹。"));
        // The field keeps what was typed, spaces included; only the check ignores them.
        QCOMPARE(widget<QLineEdit>(*app, "source_var")->text(), source);
        // Starting a scan shows the progress row before returning: none started.
        QVERIFY(idle(*app));
        QCOMPARE(widget<QPushButton>(*app, "scan_button")->text(), QString("开始筛选"));
    }

    void a_scan_is_refused_while_another_uses_the_data_folder() {
        // Gives the refused scan something it could wrongly remove; the count at the end must
        // still be 1.
        insert_row("kept.jpg");
        auto app = make_app();
        // Held until the end of the test, so the window's scan finds the data folder taken for its
        // whole run.
        const ScanLock other(paths::locations().DATA_DIR);
        // A folder that exists, so the error comes from the lock and not from a missing source.
        widget<QLineEdit>(*app, "source_var")->setText(native(paths::locations().DATA_DIR.parent_path()));
        app->scan_async();
        QTRY_VERIFY_WITH_TIMEOUT(idle(*app), 20000);
        const QString busy = "另一个筛选正在进行，请稍后再试。";
        QCOMPARE(dialogs_->shown.size(), 1);
        // The fake records a dialog as kind:title:message. The first line of the message is fixed;
        // of the detail below it, only the data folder's path is required.
        QVERIFY(dialogs_->shown[0].startsWith("error:筛图失败:" + busy + "\n"));
        QVERIFY(dialogs_->shown[0].contains(native(paths::locations().DATA_DIR)));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), busy);
        QCOMPARE(stored_ids().size(), std::size_t(1));
    }

    void missing_folder_fails_and_keeps_the_listing() {
        // One row in each of two views, so that the weak view lists exactly one and a jump to
        // another view would show.
        const qint64 kept = insert_row("kept.jpg", "weak");
        insert_row("other.jpg", "selected");
        auto app = make_app();
        app->set_view("weak");
        app->toggle_checked(kept);
        widget<QLineEdit>(*app, "source_var")->setText("/no/such/folder");

        app->scan_async();
        // Only the button that started the job changes its text; the other is disabled but keeps
        // its label. The demo test checks the reverse.
        QVERIFY(!widget<QPushButton>(*app, "scan_button")->isEnabled());
        QCOMPARE(widget<QPushButton>(*app, "scan_button")->text(), QString("筛选中..."));
        QVERIFY(!widget<QPushButton>(*app, "demo_button")->isEnabled());
        QCOMPARE(widget<QPushButton>(*app, "demo_button")->text(), QString("载入 Tamsel 演示数据"));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("正在筛选图片，原图不会被删除或移动..."));
        QVERIFY(!widget<QFrame>(*app, "scan_row")->isHidden());

        QTRY_VERIFY_WITH_TIMEOUT(idle(*app), 20000);
        // In Chinese, with the engine's text beneath.
        QCOMPARE(dialogs_->shown,
                 QStringList({"error:筛图失败:找不到原图文件夹，请检查路径是否存在。\nfolder not found: "
                              "/no/such/folder"}));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("找不到原图文件夹，请检查路径是否存在。"));
        QCOMPARE(widget<QLabel>(*app, "side_status")->text(), widget<QLabel>(*app, "status_label")->text());
        QCOMPARE(widget<QPushButton>(*app, "scan_button")->text(), QString("开始筛选"));
        // A failed scan leaves view, listing and ticks as they were, whereas a finished one clears
        // the ticks.
        QCOMPARE(app->view(), QString("weak"));
        QCOMPARE(app->rows().size(), std::size_t(1));
        QCOMPARE(app->rows()[0].id, kept);
        QVERIFY(app->checked_ids().contains(kept));
    }

    void finished_scan_keeps_the_view_without_ticks() {
        test_support::TempDir photos("velmora-scan-");
        write_photos(photos.path());
        // Exists only to be ticked, so that the empty set at the end proves the ticks were
        // dropped.
        const qint64 old = insert_row("old.jpg");
        // The real engine, watched.
        auto call = std::make_shared<ScanCall>();
        // Keeps the engine's own result for the test, because the number of similar groups in the
        // expected status text is not fixed here.
        auto summary = std::make_shared<scanner::ScanSummary>();
        auto app = make_app({.scan = [call, summary](const std::string& folder,
                                                     const scanner::ScanOptions& options) {
            *call = {folder, options.similar_threshold, options.recursive, options.pair_raw, options.bursts};
            return *summary = scanner::scan_folder_with(folder, options);
        }});
        app->toggle_checked(old);
        app->set_view("selected");
        widget<QLineEdit>(*app, "search_var")->setText("keep");
        // The settings are moved away from what the scan would otherwise get, so the recorded
        // values show that each control is really read.
        widget<QSlider>(*app, "threshold_var")->setValue(9);
        widget<ToggleSwitch>(*app, "recursive_var")->setChecked(true);
        QVERIFY(widget<ToggleSwitch>(*app, "pair_raw_var")->isChecked());  // on by default
        widget<ToggleSwitch>(*app, "pair_raw_var")->setChecked(false);
        QVERIFY(widget<ToggleSwitch>(*app, "bursts_var")->isChecked());  // on by default
        widget<ToggleSwitch>(*app, "bursts_var")->setChecked(false);
        // Spaces on both sides: the engine must receive the bare path, while the field keeps the
        // text as entered.
        const QString entry = "  " + native(photos.path()) + " ";
        widget<QLineEdit>(*app, "source_var")->setText(entry);
        // The settings are read during this call. The changes right after it, threshold 9 to 2 and
        // subfolders on to off, must not reach the engine, which is checked below as 9 and true.
        app->scan_async();
        widget<QSlider>(*app, "threshold_var")->setValue(2);  // too late for this scan
        widget<ToggleSwitch>(*app, "recursive_var")->setChecked(false);
        QTRY_VERIFY_WITH_TIMEOUT(idle(*app), 60000);

        // On failure this prints the dialogs, which carry the engine's error text.
        QVERIFY2(dialogs_->shown.isEmpty(), qPrintable(dialogs_->shown.join("; ")));
        QCOMPARE(call->folder, photos.path().string());
        QCOMPARE(call->threshold, 9);
        QCOMPARE(call->recursive, true);
        QCOMPARE(call->pair_raw, false);
        QCOMPARE(call->bursts, false);
        // Three files, of which keep_one.jpg and keep_two.jpg are the same bytes: total 3, one
        // exact group.
        QCOMPARE(summary->total, 3);
        QCOMPARE(summary->exact_groups, 1);
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("筛选完成：3 张，重复 1 组，相似 %1 组。").arg(summary->similar_groups));
        QCOMPARE(widget<QLabel>(*app, "side_status")->text(), widget<QLabel>(*app, "status_label")->text());
        QCOMPARE(app->view(), QString("selected"));
        QCOMPARE(widget<QLabel>(*app, "title_label")->text(), QString("精选"));
        QVERIFY(app->checked_ids().isEmpty());
        QCOMPARE(widget<QLineEdit>(*app, "source_var")->text(), entry);
        // The search stays and filters the new listing.
        QCOMPARE(widget<QLineEdit>(*app, "search_var")->text(), QString("keep"));
        // Needed before the loop, which would pass without checking anything on an empty listing.
        QVERIFY(!app->rows().empty());
        for (std::size_t row = 0; row < app->rows().size(); ++row)
            QVERIFY(QString::fromStdString(app->rows()[row].name).startsWith("keep"));
    }

    // Photos only below the chosen folder: a memory card (DCIM) turns
    // subfolders on by itself; any other folder asks, and a "no" scans nothing.
    void photos_only_in_subfolders_are_offered() {
        test_support::TempDir card("velmora-card-");
        std::filesystem::create_directories(card.path() / "DCIM" / "100CANON");
        write_photos(card.path() / "DCIM" / "100CANON");
        // The same three photos one level down, but with no DCIM folder above them, so here the
        // window has to ask.
        test_support::TempDir folder("velmora-day-");
        std::filesystem::create_directories(folder.path() / "morning");
        write_photos(folder.path() / "morning");
        // The scan is only recorded, so the 3 in the question comes from the window's own look
        // into the subfolders before it starts the scan.
        auto call = std::make_shared<ScanCall>();
        auto app = make_app({.scan = recording_scan(call)});
        auto* recursive = widget<ToggleSwitch>(*app, "recursive_var");
        const QString question =
            "yes_no:包含子文件夹:这个文件夹里没有照片，它的子文件夹里有 3 张。包含子文件夹一起筛选吗？";

        recursive->setChecked(false);
        widget<QLineEdit>(*app, "source_var")->setText(native(folder.path()));
        // With "no" everything is over when scan_async() returns: one question, no scan, and a
        // status line that names the switch to turn on.
        dialogs_->yes_answer = false;
        app->scan_async();
        QCOMPARE(dialogs_->shown, QStringList({question}));
        QVERIFY(idle(*app));
        QVERIFY(call->folder.empty());  // nothing scanned
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("这个文件夹里没有照片，它的子文件夹里有 3 张。打开“包含子文件夹”即可筛选它们。"));

        dialogs_->yes_answer = true;
        app->scan_async();
        QTRY_VERIFY(idle(*app));
        QCOMPARE(call->recursive, true);
        // "Yes" turns the switch itself on and it stays on, rather than applying to this one scan.
        QVERIFY(recursive->isChecked());

        // The "yes" above left the switch on. Without this reset the card would be scanned with
        // subfolders anyway and prove nothing.
        recursive->setChecked(false);
        widget<QLineEdit>(*app, "source_var")->setText(native(card.path()));
        // Emptied so that the check below speaks of the card alone: no question was asked for it.
        dialogs_->shown.clear();
        app->scan_async();
        QTRY_VERIFY(idle(*app));
        QVERIFY(dialogs_->shown.isEmpty());
        QCOMPARE(call->folder, card.path().string());
        QCOMPARE(call->recursive, true);
    }

    void demo_load_confirms_and_uses_fixed_settings() {
        auto call = std::make_shared<ScanCall>();
        // Exact and similar groups get different counts, so swapped numbers would show in the
        // status text. The four name groups are not added to either: the text says 2 duplicate and
        // 3 similar groups.
        scanner::ScanSummary summary;
        summary.total = 7;
        summary.exact_groups = 2;
        summary.name_groups = 4;
        summary.similar_groups = 3;
        summary.raw_companions = 4;
        auto app = make_app({.scan = recording_scan(call, summary)});
        // Every setting is put at odds with the demo's own: threshold 12 against 5, and the three
        // switches off against on. The scan must still receive 5 and three times true.
        widget<QSlider>(*app, "threshold_var")->setValue(12);
        widget<ToggleSwitch>(*app, "recursive_var")->setChecked(false);
        widget<ToggleSwitch>(*app, "pair_raw_var")->setChecked(false);
        widget<ToggleSwitch>(*app, "bursts_var")->setChecked(false);
        app->set_view("weak");
        // Taken after set_view(), which writes the status line itself, so that a "no" can be shown
        // to change neither text.
        const QString source = widget<QLineEdit>(*app, "source_var")->text();
        const QString status = widget<QLabel>(*app, "status_label")->text();
        const QString question =
            "yes_no:载入演示数据:确认载入 Tamsel 演示数据？当前扫描结果会被替换，原图不会被删除。";

        dialogs_->yes_answer = false;
        app->load_demo_async();
        QCOMPARE(dialogs_->shown, QStringList({question}));
        QCOMPARE(widget<QLineEdit>(*app, "source_var")->text(), source);
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), status);
        QVERIFY(idle(*app));  // no scan started

        dialogs_->yes_answer = true;
        app->load_demo_async();
        const std::filesystem::path demo = paths::locations().TAMSEL_DEMO_DIR;
        // The demo folder is put into the source field at the start, before the scan has ended.
        QCOMPARE(widget<QLineEdit>(*app, "source_var")->text(), native(demo));
        QVERIFY(!widget<QPushButton>(*app, "scan_button")->isEnabled());
        QCOMPARE(widget<QPushButton>(*app, "scan_button")->text(), QString("开始筛选"));
        QVERIFY(!widget<QPushButton>(*app, "demo_button")->isEnabled());
        QCOMPARE(widget<QPushButton>(*app, "demo_button")->text(), QString("载入中..."));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("正在载入 Tamsel 演示数据..."));

        QTRY_VERIFY(idle(*app));
        QCOMPARE(call->folder, demo.string());
        QCOMPARE(call->threshold, 5);
        QCOMPARE(call->recursive, true);
        QCOMPARE(call->pair_raw, true);
        QCOMPARE(call->bursts, true);
        // A finished demo load leaves the weak view for "all"; an ordinary scan stays where it
        // was.
        QCOMPARE(app->view(), QString("all"));
        QCOMPARE(widget<QPushButton>(*app, "demo_button")->text(), QString("载入 Tamsel 演示数据"));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("已载入 Tamsel 演示数据：7 张，其中 4 张带 RAW，重复 2 组，相似 3 组。"));
        // Two questions, one for each load_demo_async(); the finished load added no dialog.
        QCOMPARE(dialogs_->shown.size(), 2);
    }

    // However a scan ends, the buttons come back and the window says how;
    // only a finished scan changes the view.
    void each_ending_restores_the_buttons_and_is_shown() {
        scanner::ScanSummary summary;
        summary.total = 2;
        summary.exact_groups = 1;
        summary.similar_groups = 1;
        const QString failed = "筛选没有完成，之前的结果保持不变。";
        const QString busy = "另一个筛选正在进行，请稍后再试。";
        // One way for a scan to end and what the window must then show. `demo` picks the start
        // used, and `dialogs` holds only those that appear after the start.
        struct Case {
            const char* name;
            std::function<scanner::ScanSummary()> end;
            bool demo;
            QStringList dialogs;
            QString status;
            QString view;
        };
        // Details that are easy to break: a demo without RAW companions leaves out the RAW part of
        // its text, an error with an empty message adds no line break after the Chinese sentence,
        // and a stopped scan opens no dialog. The busy case starts as a demo yet stays in the weak
        // view, because it did not finish.
        const Case cases[] = {
            {"done",
             [summary] { return summary; },
             false,
             {},
             "筛选完成：2 张，重复 1 组，相似 1 组。",
             "weak"},
            {"demo done",
             [summary] { return summary; },
             true,
             {},
             "已载入 Tamsel 演示数据：2 张，重复 1 组，相似 1 组。",
             "all"},
            {"failed",
             []() -> scanner::ScanSummary { throw std::runtime_error("first"); },
             false,
             {"error:筛图失败:" + failed + "\nfirst"},
             failed,
             "weak"},
            {"failed without a message",
             []() -> scanner::ScanSummary { throw std::runtime_error(""); },
             false,
             {"error:筛图失败:" + failed},
             failed,
             "weak"},
            {"stopped",
             []() -> scanner::ScanSummary { throw scanner::ScanStopped(); },
             false,
             {},
             "已停止筛选，结果未改变。",
             "weak"},
            {"busy",
             []() -> scanner::ScanSummary { throw ScanBusy("held elsewhere"); },
             true,
             {"error:筛图失败:" + busy + "\nheld elsewhere"},
             busy,
             "weak"},
        };
        for (const Case& c : cases) {
            // A new window for each case, so no button state, view or dialog carries over from the
            // case before.
            auto app = make_app({.scan = ending_with(c.end)});
            app->set_view("weak");
            // The demo cases rely on the fake dialogs answering yes by default; with a "no" the
            // next check would fail.
            c.demo ? app->load_demo_async() : app->scan_async();
            QVERIFY2(!idle(*app), c.name);
            // This has to come before the wait: an error dialog appears only once events run, and
            // clearing later would lose it.
            dialogs_->shown.clear();  // the demo's question
            QTRY_VERIFY2(idle(*app), c.name);
            QCOMPARE(dialogs_->shown, c.dialogs);
            QCOMPARE(widget<QLabel>(*app, "status_label")->text(), c.status);
            QCOMPARE(widget<QLabel>(*app, "side_status")->text(), c.status);
            QCOMPARE(app->view(), c.view);
            QCOMPARE(widget<QPushButton>(*app, "scan_button")->text(), QString("开始筛选"));
            QCOMPARE(widget<QPushButton>(*app, "demo_button")->text(), QString("载入 Tamsel 演示数据"));
        }
    }

    void unreadable_files_are_counted_and_listed() {
        // Shared with the scan function, so emptying the list of failures further down changes
        // what the second scan returns.
        auto summary = std::make_shared<scanner::ScanSummary>();
        summary->total = 2;
        // The second name holds U+202E, which makes the text after it display from right to left.
        // The list must wrap that name in the isolates U+2068 and U+2069, and leaves the plain
        // name unwrapped.
        summary->failed = {{"broken.jpg", "not a known image format"},
                           {"locked-\u202Egnp.jpg", "Permission denied"}};
        auto app = make_app({.scan = ending_with([summary] { return *summary; })});
        app->scan_async();
        QTRY_VERIFY(idle(*app));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("筛选完成：2 张，重复 0 组，相似 0 组，2 个文件无法读取。"));
        auto* button = widget<QPushButton>(*app, "failures_button");
        // Asks whether the button would be visible if the window were, so the window need not be
        // on screen.
        QVERIFY(button->isVisibleTo(app.get()));
        button->click();
        QCOMPARE(dialogs_->shown,
                 QStringList({"list:无法读取的文件:以下 2 个文件无法读取，已跳过；原图没有改动。"}));
        // The override stays inside the name: the reason is not shown backwards.
        QCOMPARE(dialogs_->listed, QStringList({"broken.jpg: not a known image format",
                                                "\u2068locked-\u202Egnp.jpg\u2069: Permission denied"}));

        // A scan without failures says nothing of them and hides the list.
        summary->failed.clear();
        app->scan_async();
        QTRY_VERIFY(idle(*app));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("筛选完成：2 张，重复 0 组，相似 0 组。"));
        QVERIFY(!button->isVisibleTo(app.get()));
    }

    void a_failing_refresh_after_a_scan_leaves_the_window_usable() {
        // Empty means the scan ends well; any other text is thrown as its error. This lets one
        // window go through both endings.
        auto failure = std::make_shared<std::string>();
        auto app = make_app({.scan = ending_with([failure]() -> scanner::ScanSummary {
                                 if (!failure->empty()) throw std::runtime_error(*failure);
                                 return {};
                             })});
        {
            // In a block of its own, so this scope is gone before the scan starts.
            db::Scope scope;
            scope.conn().exec("DROP TABLE images");
        }
        app->scan_async();  // ends well; the refresh after it fails
        QTRY_VERIFY(idle(*app));
        QCOMPARE(dialogs_->shown.size(), 1);
        // The title differs from that of a failed scan: the scan itself succeeded, and only the
        // reading of the new listing did not.
        QVERIFY2(dialogs_->shown[0].startsWith("error:操作失败:操作没有完成，窗口保持原样。\n"),
                 qPrintable(dialogs_->shown[0]));
        QVERIFY(dialogs_->shown[0].contains("no such table"));

        // The next scan's end is still taken up.
        *failure = "after the failure";
        app->scan_async();
        // Waits for the second dialog; the first is still on record, so the count goes from 1 to
        // 2.
        QTRY_COMPARE(dialogs_->shown.size(), 2);
        QCOMPARE(dialogs_->shown[1],
                 QString("error:筛图失败:筛选没有完成，之前的结果保持不变。\nafter the failure"));
        // Does not wait: by the time the error is on record the buttons must be back.
        QVERIFY(idle(*app));
    }

    void progress_shows_and_stop_leaves_the_catalogue() {
        test_support::TempDir photos("velmora-scan-");
        write_photos(photos.path());
        insert_row("before_a.jpg");
        insert_row("before_b.jpg", "weak");
        // The ids, not just their number: a stopped scan that rewrote the rows under new ids would
        // be caught.
        const std::vector<std::int64_t> before = stored_ids();
        // The real engine; the first scan is held after its first file until
        // the stop button is pressed.
        auto scans = std::make_shared<std::atomic<int>>(0);
        auto app = make_app({.scan = [scans](const std::string& folder, const scanner::ScanOptions& options) {
            // The counter is 0 only for the first scan, so the second one passes straight through.
            const bool hold = (*scans)++ == 0;
            scanner::ScanOptions held = options;
            // Wraps the window's own callback in a copy of the options, which are const. The
            // references stay valid because both objects live until scan_folder_with() returns.
            held.progress = [&](int done, int total) {
                // Passed on before the hold; the other way round the bar would not reach 1 and the
                // test would never get to press stop.
                options.progress(done, total);
                if (hold && done == 1) wait_for(*options.stop);
            };
            return scanner::scan_folder_with(folder, held);
        }});
        app->toggle_checked(before[0]);
        widget<QLineEdit>(*app, "source_var")->setText(native(photos.path()));

        app->scan_async();
        QVERIFY(!widget<QFrame>(*app, "scan_row")->isHidden());
        QCOMPARE(widget<QPushButton>(*app, "stop_button")->text(), QString("停止筛选"));
        // The count is on the bar; the status keeps its reassurance.
        QTRY_COMPARE_WITH_TIMEOUT(widget<QProgressBar>(*app, "scan_progress")->value(), 1, 20000);
        QCOMPARE(widget<QProgressBar>(*app, "scan_progress")->maximum(), 3);
        QCOMPARE(widget<QProgressBar>(*app, "scan_progress")->text(), QString("1/3"));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("正在筛选图片，原图不会被删除或移动..."));
        QCOMPARE(widget<QLabel>(*app, "side_status")->text(), widget<QLabel>(*app, "status_label")->text());

        // Sets the flag the held scan is waiting for, so the same press lets the engine go on and
        // tells it to stop.
        widget<QPushButton>(*app, "stop_button")->click();
        // Disabled after one press; the next scan has to enable it again, which is checked further
        // down.
        QVERIFY(!widget<QPushButton>(*app, "stop_button")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(idle(*app), 20000);
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("已停止筛选，结果未改变。"));
        QVERIFY(dialogs_->shown.isEmpty());
        QCOMPARE(stored_ids(), before);
        QCOMPARE(app->rows().size(), std::size_t(2));
        QCOMPARE(app->view(), QString("all"));
        // The tick set before the scan survives the stop, as it does after a failure.
        QCOMPARE(app->checked_ids().size(), 1);

        // The next scan starts afresh and runs to the end.
        app->scan_async();
        QVERIFY(widget<QPushButton>(*app, "stop_button")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(idle(*app), 60000);
        // Only the start is compared, since the number of similar groups is up to the engine.
        QVERIFY(widget<QLabel>(*app, "status_label")->text().startsWith("筛选完成：3 张"));
    }

    void closing_waits_for_a_write_only() {
        struct Shared {
            // Each scan function holds its own shared_ptr to this, because the scan thread can
            // outlive both the window and the test's block. The flags are atomic as both threads
            // use them.
            std::atomic<bool> started{false}, saw_stop{false}, release{false}, wrote{false};
        };
        // In its write phase: the window waits until the write is over.
        {
            auto shared = std::make_shared<Shared>();
            auto app = make_app({.scan = [shared](const std::string&, const scanner::ScanOptions& options) {
                // Set before `started`: once the test sees the scan running, the write phase is
                // already marked, so closing cannot slip in ahead of it.
                options.writing->store(true);
                shared->started = true;
                // Long enough for the test to reach the close while the write is going on. A
                // window that did not wait would be gone with `wrote` still false.
                std::this_thread::sleep_for(300ms);
                shared->wrote = true;
                return scanner::ScanSummary{};
            }});
            // The folder need not exist, as the scan function never opens it.
            widget<QLineEdit>(*app, "source_var")->setText("/anywhere");
            app->scan_async();
            wait_for(shared->started);
            app.reset();
            // A plain check on purpose: the write must be over when the destructor returns, not
            // some time later. The thread itself may take a little longer to end.
            QVERIFY(shared->wrote);
            QTRY_VERIFY(!scan_threads_running());
        }
        // Analysing: the window asks it to stop and does not wait.
        {
            auto shared = std::make_shared<Shared>();
            auto app =
                make_app({.scan = [shared](const std::string&,
                                           const scanner::ScanOptions& options) -> scanner::ScanSummary {
                    shared->started = true;
                    wait_for(*options.stop);
                    shared->saw_stop = true;
                    options.progress(1, 2);  // reported after the window has gone: dropped
                    // Keeps the scan alive after it has seen the stop, so the test can observe a
                    // thread still running without its window.
                    wait_for(shared->release);
                    throw scanner::ScanStopped();
                }});
            widget<QLineEdit>(*app, "source_var")->setText("/anywhere");
            app->scan_async();
            wait_for(shared->started);
            // Must return while the scan is still held. `release` is set only further down, so a
            // window that waited for the scan here would hang.
            app.reset();
            QTRY_VERIFY(shared->saw_stop);
            QVERIFY(scan_threads_running());
            // Lets the scan end, and the wait after it keeps the thread from running on into
            // another test.
            shared->release = true;
            QTRY_VERIFY(!scan_threads_running());
        }
    }
};

int main(int argc, char** argv) { return run_window_test<TestScanning>(argc, argv); }

#include "test_scanning.moc"
