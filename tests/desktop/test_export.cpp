// Exports from the window: the output folder, names of the copies, the
// four exports and their messages, opening the output folder, and the
// buttons of the export block.
#include <QComboBox>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "catalogue/companions.h"
#include "image_fixtures.h"
#include "look/toggle_switch.h"
#include "platform/paths.h"
#include "window/desktop_app.h"
#include "window/translations.h"
#include "window_fixture.h"

using namespace velmora;
using namespace velmora::desktop;
using namespace velmora::desktop::testing;
namespace fs = std::filesystem;

namespace {

// The stream is a temporary, so it is closed at the end of the statement and the bytes can be read
// back on the next line. Binary mode keeps them exactly as given, which the whole-content
// comparisons below need.
void write_text(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::string read_text(const fs::path& file) { return test_support::read_bytes(file); }

// A row whose source is a real file holding its own name.
qint64 insert_file_row(const fs::path& folder, const std::string& name,
                       const std::string& status = "selected", double quality = 50,
                       const std::string& exact_group = "") {
    // The content equals the name, so reading a copy later tells which source it came from and
    // whether it was overwritten.
    write_text(folder / name, name);
    // The row goes in under its bare name first. The update below then points it at the real file,
    // because an export copies from the stored path.
    const qint64 id = insert_row(name, status, quality, exact_group);
    db::Scope scope;
    SQLite::Statement update(scope.conn(), "UPDATE images SET path = ? WHERE id = ?");
    update.bind(1, (folder / name).string());
    update.bind(2, static_cast<std::int64_t>(id));
    update.exec();
    return id;
}

// Uses up identifiers, so the next row gets `next`.
void skip_ids_to(qint64 next) {
    // The insertion happens in the loop condition, so the body stays empty. For `next` = 7 in a
    // fresh catalogue the fillers get 1 to 6, and the loop ends when 6 is returned.
    for (int n = 0; insert_row("filler" + std::to_string(n) + ".jpg") < next - 1; ++n) {
    }
    db::Scope scope;
    // This empties the whole table, so call the helper before inserting rows the test wants to
    // keep. It relies on deleted identifiers not being handed out again, which the first test
    // checks by expecting 7.
    scope.conn().exec("DELETE FROM images");
}

// Lists bare names, subfolders included. A missing folder gives the same empty list as an empty
// one, so tests that care about the difference ask the file system as well.
QStringList files_in(const fs::path& folder) {
    QStringList names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder))
        names << QString::fromStdString(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared
    // with literal lists.
    names.sort();
    return names;
}

// Exports run in the background; the bar's row hides when one has ended.
// The wait is no measure of speed: a thousand copies on a loaded machine
// take their time, and only a hung export should fail here.
void wait_for_export(const DesktopApp& app) {
    // The macro keeps the event loop running while it waits, up to four minutes. If no export was
    // started the row is already hidden and the wait ends at once, so it can also follow an action
    // that refused or only changed ticks.
    QTRY_VERIFY_WITH_TIMEOUT(widget<QFrame>(app, "export_row")->isHidden(), 240000);
}

}  // namespace

// Each private slot below is one test with its own folders, and the usual path is rows first, then
// a window, then an action, then the files and status text. `dialogs_` is filled in by `make_app`,
// so no test may use it before building its window.
class TestExport : public QObject {
    Q_OBJECT

    FakeDialogs* dialogs_ = nullptr;
    // Sources and output live in two separate temporary folders, because an output folder inside
    // or around the sources is refused. Both are replaced before each test.
    std::unique_ptr<test_support::TempDir> sources_, output_;

    std::unique_ptr<DesktopApp> make_app(Workers workers = {}) {
        auto app = make_window(dialogs_, std::move(workers));
        // The folder is entered through the widget, as a user would do it, so tests can later
        // overwrite the same entry with blanks, a tilde or a forbidden path.
        widget<QLineEdit>(*app, "output_var")->setText(QString::fromStdString(out().string()));
        return app;
    }

    fs::path src() const { return sources_->path(); }
    // Names a subfolder that nobody creates in advance, so a test can tell whether an action made
    // the output folder itself.
    fs::path out() const { return output_->path() / "exports"; }

private Q_SLOTS:
    // Qt Test runs this before every test slot, so identifiers, files and output from one test do
    // not reach the next.
    void init() {
        start_afresh();
        sources_ = std::make_unique<test_support::TempDir>("velmora-sources-");
        output_ = std::make_unique<test_support::TempDir>("velmora-output-");
    }

    void export_checked_names_overwrites_and_skips_missing_sources() {
        // Starting at 7 makes the prefix of a copy recognisable as the row's identifier: the first
        // ticked photo must become 0007, where a running count would give 0001.
        skip_ids_to(7);
        const qint64 first = insert_file_row(src(), "IMG_0001.JPG", "selected", 40);
        QCOMPARE(first, qint64(7));
        // The weak photo has the higher quality and still becomes 0008, so neither status nor rank
        // decides the number.
        const qint64 best = insert_file_row(src(), "best.jpg", "weak", 90);
        const qint64 gone = insert_file_row(src(), "gone.jpg", "selected", 70);
        insert_file_row(src(), "not_ticked.jpg");
        // The row stays in the catalogue while its file is gone. Three photos are ticked, but the
        // status must count two, and no dialog may appear for the missing one.
        fs::remove(src() / "gone.jpg");
        // 24 * 400 hours is 400 days back, far enough that a copy stamped with the current time
        // could not pass for one that kept the source's time.
        const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
        fs::last_write_time(src() / "IMG_0001.JPG", old_time);

        auto app = make_app();
        app->set_view("weak");  // the view and search do not matter
        for (qint64 id : {first, best, gone}) app->toggle_checked(id);
        app->export_checked();
        wait_for_export(*app);
        const fs::path target = out() / "手动勾选";
        QCOMPARE(files_in(target), QStringList({"0007_IMG_0001.JPG", "0008_best.jpg"}));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("已导出勾选 2 张，原图未删除。"));
        QCOMPARE(fs::last_write_time(target / "0007_IMG_0001.JPG"), old_time);

        // Spoils one copy so that the second export has something to repair. The same two names
        // and the original content afterwards show that a repeated export overwrites and does not
        // add numbered variants.
        write_text(target / "0008_best.jpg", "changed by hand");
        app->export_checked();
        wait_for_export(*app);
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("已导出勾选 2 张，原图未删除。"));
        QCOMPARE(files_in(target), QStringList({"0007_IMG_0001.JPG", "0008_best.jpg"}));
        QCOMPARE(read_text(target / "0008_best.jpg"), std::string("best.jpg"));
        QCOMPARE(read_text(src() / "best.jpg"), std::string("best.jpg"));  // sources only read
        QVERIFY(dialogs_->shown.isEmpty());
    }

    void nothing_to_export_asks_and_creates_nothing() {
        auto app = make_app();
        // The text is taken before any action, because an export with nothing to do must leave the
        // status line as it was.
        const QString status = widget<QLabel>(*app, "status_label")->text();
        app->export_checked();
        wait_for_export(*app);
        app->export_current_view();
        wait_for_export(*app);
        app->export_deduped_all();
        wait_for_export(*app);
        QCOMPARE(dialogs_->shown, QStringList({"information:没有勾选:先勾选要导出的图片。",
                                               "information:没有图片:当前分类没有可导出的图片。",
                                               "information:没有图片:当前没有可导出的图片。"}));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), status);
        // The output folder may only be created once there is something to put in it.
        QVERIFY(!fs::exists(out()));
    }

    void empty_output_entry_asks_for_a_folder() {
        const qint64 id = insert_file_row(src(), "a.jpg");
        auto app = make_app();
        app->toggle_checked(id);
        using Export = void (DesktopApp::*)();
        // The five actions share one signature, so a table of member pointers can run the same
        // checks on each. Opening the folder is among them because it needs an output folder too.
        for (Export action :
             {&DesktopApp::export_checked, &DesktopApp::export_current_view, &DesktopApp::export_deduped_all,
              &DesktopApp::export_all_categories, &DesktopApp::open_output}) {
            // Clearing first lets the comparison below demand exactly one message per action, with
            // nothing left from the previous one.
            dialogs_->shown.clear();
            app->set_view("all");  // a status of its own before each action
            // A space and a tab must count as no folder at all, yet the entry keeps what was
            // typed, as the last check in the loop shows.
            widget<QLineEdit>(*app, "output_var")->setText(" \t ");
            (app.get()->*action)();
            QCOMPARE(
                dialogs_->shown,
                QStringList({"information:请选择输出文件夹:请先点击“选择”，授权导出图片的输出文件夹。"}));
            QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("请先选择输出文件夹。"));
            QCOMPARE(widget<QLineEdit>(*app, "output_var")->text(), QString(" \t "));
        }
    }

    // Copies among the photos would be scanned as photos next time, and could
    // take a photo's name: every action that uses the output folder refuses it.
    void output_folder_among_the_photos_is_refused_with_a_reason() {
        const qint64 id = insert_file_row(src(), "a.jpg");
        // This photo already has the form of an exported name, the one a copy of row 1 would get.
        // Its content is compared at the end to show that it was not replaced.
        insert_file_row(src(), "0001_a.jpg");
        auto app = make_app();
        app->toggle_checked(id);
        using Export = void (DesktopApp::*)();
        struct Case {
            fs::path output;
            QString reason;
        };
        // One case puts the output inside the photo folder and the other puts it above. Each has
        // its own reason text, since the user has to correct a different mistake.
        const Case cases[] = {
            {src() / "out",
             "输出文件夹在原图文件夹里面，导出的副本会混进原图。请选择原图文件夹以外的输出文件夹。"},
            {src().parent_path(),
             "输出文件夹包含原图文件夹，导出的副本会混进原图。请选择原图文件夹以外的输出文件夹。"},
        };
        for (const Case& c : cases) {
            for (Export action : {&DesktopApp::export_checked, &DesktopApp::export_current_view,
                                  &DesktopApp::export_deduped_all, &DesktopApp::export_all_categories}) {
                dialogs_->shown.clear();
                widget<QLineEdit>(*app, "output_var")->setText(QString::fromStdString(c.output.string()));
                (app.get()->*action)();
                QCOMPARE(dialogs_->shown.size(), 1);
                // Only the beginning is compared, so the dialog may say more after the reason. The
                // status line must hold the reason alone.
                QVERIFY2(dialogs_->shown[0].startsWith("error:不能导出到这个文件夹:" + c.reason),
                         qPrintable(dialogs_->shown[0]));
                QCOMPARE(widget<QLabel>(*app, "status_label")->text(), c.reason);
                // There is no wait here: the refusal has to come before any background work
                // starts, so the row must be hidden as soon as the action returns.
                QVERIFY(widget<QFrame>(*app, "export_row")->isHidden());
            }
        }
        // The refusal must also come before the folder is created, or an empty one would be left
        // among the photos.
        QVERIFY(!fs::exists(src() / "out"));
        QCOMPARE(files_in(src()), QStringList({"0001_a.jpg", "a.jpg"}));
        QCOMPARE(read_text(src() / "0001_a.jpg"), std::string("0001_a.jpg"));
    }

    void export_current_view_copies_the_listing_into_the_view_label() {
        insert_file_row(src(), "beach.jpg", "selected", 80);
        insert_file_row(src(), "beach_weak.jpg", "weak", 60);
        insert_file_row(src(), "hill.jpg", "selected", 70);
        insert_file_row(src(), "a.jpg", "selected", 50, "E0001");
        insert_file_row(src(), "a copy.jpg", "selected", 40, "E0001");
        auto app = make_app();
        // The numbers are row identifiers, not places in the listing. The five rows above get 1 to
        // 5 in the order of insertion, so beach.jpg is 0001 and beach_weak.jpg is 0002.
        const std::tuple<QString, QString, QStringList> cases[] = {
            {"recommend", "推荐", {"0001_beach.jpg"}},
            {"selected", "精选", {"0001_beach.jpg"}},
            {"all", "全部", {"0001_beach.jpg", "0002_beach_weak.jpg"}},
            {"duplicate", "重复去重", {}},
        };
        // The search text stays in place while the loop changes views, so each export must copy
        // the rows that match both. For "all" that leaves two of the five rows.
        QTest::keyClicks(widget<QLineEdit>(*app, "search_var"), "beach");
        for (const auto& [view, label, names] : cases) {
            app->set_view(view);
            // The duplicate view holds only the keeper a.jpg, which the search hides, so the
            // export must answer with a message. There is no folder to compare, and the loop moves
            // on.
            if (names.isEmpty()) {
                app->export_current_view();  // the duplicate keeper is not "beach"
                wait_for_export(*app);
                QCOMPARE(dialogs_->shown.last(), QString("information:没有图片:当前分类没有可导出的图片。"));
                continue;
            }
            app->export_current_view();
            wait_for_export(*app);
            QCOMPARE(files_in(out() / label.toStdString()), names);
            QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                     QString("已导出 %1 %2 张，原图未删除。").arg(label).arg(names.size()));
        }
        widget<QLineEdit>(*app, "search_var")->clear();
        app->set_view("duplicate");
        app->export_current_view();
        wait_for_export(*app);
        // Group E0001 has a.jpg at quality 50 and its copy at 40, and only the better one is
        // listed. It is the single file exported and still carries 0004, its identifier.
        QCOMPARE(files_in(out() / "重复去重"), QStringList({"0004_a.jpg"}));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("已导出 重复去重 1 张，原图未删除。"));

        app->set_view("archive");  // a view outside the table lists everything
        app->export_current_view();
        wait_for_export(*app);
        // Both members of the duplicate group appear here, as this listing does not reduce groups.
        // The folder gets a general label because the view has none of its own.
        QCOMPARE(files_in(out() / "当前分类"),
                 QStringList({"0001_beach.jpg", "0002_beach_weak.jpg", "0003_hill.jpg", "0004_a.jpg",
                              "0005_a copy.jpg"}));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("已导出 当前分类 5 张，原图未删除。"));
    }

    // One per group whatever the view; 导出精选去重 leaves 废片 out; a RAW
    // file that goes with a photo is counted apart from the photos.
    void export_deduped_takes_one_per_group_whatever_the_view() {
        // The first two rows form one group, and the 70 wins over the 60. The third row has no
        // group and stands for itself, so the deduped result is rows 1 and 3.
        insert_file_row(src(), "a.jpg", "selected", 70, "E0001");
        insert_file_row(src(), "a copy.jpg", "selected", 60, "E0001");
        insert_file_row(src(), "single.jpg", "waste", 90);
        write_text(src() / "a.CR2", "raw");
        {
            db::Scope scope;
            // The RAW file has no image row. It is tied to a.jpg by path alone, so it can only
            // reach the output by following that photo, whose prefix 0001 it shares.
            catalogue::write_companions(scope.conn(), {{.lead_path = (src() / "a.jpg").string(),
                                                        .path = (src() / "a.CR2").string(),
                                                        .size_bytes = 3}});
        }
        auto app = make_app();
        app->set_view("weak");
        // No row is weak and none matches "zzz", so the listing is empty. If the view or the
        // search had any influence, nothing would be exported.
        QTest::keyClicks(widget<QLineEdit>(*app, "search_var"), "zzz");
        app->export_deduped_all();
        wait_for_export(*app);
        QCOMPARE(files_in(out() / "去重后全部"),
                 QStringList({"0001_a.CR2", "0001_a.jpg", "0003_single.jpg"}));
        // Three files were copied, but the status must say two photos and one RAW file.
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("已导出去重后全部 2 张（另附 RAW 文件 1 个），原图未删除。"));

        // The keepers export drops the waste photo single.jpg, which leaves one photo and its RAW
        // companion. Its folder is separate from the one above, so the earlier files do not
        // disturb the listing.
        widget<QPushButton>(*app, "export_deduped_keepers")->click();
        wait_for_export(*app);
        QCOMPARE(files_in(out() / "精选去重"), QStringList({"0001_a.CR2", "0001_a.jpg"}));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("已导出精选去重 1 张（另附 RAW 文件 1 个），原图未删除。"));
    }

    void export_all_categories_sorts_by_status() {
        auto app = make_app();
        app->export_all_categories();  // empty catalogue: four empty folders
        wait_for_export(*app);
        for (const char* label : {"精选", "较差", "空镜", "废片"}) {
            // The directory check is needed beside the emptiness check, because `files_in` returns
            // an empty list for a missing folder as well.
            QVERIFY(fs::is_directory(out() / "按分类整理" / label));
            QVERIFY(files_in(out() / "按分类整理" / label).isEmpty());
        }
        QCOMPARE(files_in(out() / "按分类整理").size(), 4);
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("已按分类导出 0 张，原图未删除。"));

        // These rows are added while the window is already open and nothing is refreshed, so the
        // export has to read the catalogue when it runs and not rely on an earlier listing.
        insert_file_row(src(), "good.jpg", "selected");
        insert_file_row(src(), "dim.jpg", "weak");
        insert_file_row(src(), "wall.jpg", "empty");
        insert_file_row(src(), "odd.jpg", "archived");  // in no category
        app->export_all_categories();
        wait_for_export(*app);
        QCOMPARE(files_in(out() / "按分类整理" / "精选"), QStringList({"0001_good.jpg"}));
        QCOMPARE(files_in(out() / "按分类整理" / "较差"), QStringList({"0002_dim.jpg"}));
        QCOMPARE(files_in(out() / "按分类整理" / "空镜"), QStringList({"0003_wall.jpg"}));
        // Four rows exist, but the archived one belongs to no category folder, so it is neither
        // copied nor counted.
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("已按分类导出 3 张，原图未删除。"));
    }

    void tilde_in_the_output_entry_means_home() {
        const qint64 id = insert_file_row(src(), "a.jpg");
        auto app = make_app();
        app->toggle_checked(id);
        // The blanks around the path must be ignored and the tilde expanded for the export only.
        // The entry itself keeps the text as typed, which is checked last.
        widget<QLineEdit>(*app, "output_var")->setText("  ~/导出/velmora ");
        app->export_checked();
        wait_for_export(*app);
        const fs::path home = paths::current_platform().home;
        QCOMPARE(files_in(home / "导出" / "velmora" / "手动勾选"), QStringList({"0001_a.jpg"}));
        QCOMPARE(widget<QLineEdit>(*app, "output_var")->text(), QString("  ~/导出/velmora "));
    }

    void open_output_creates_and_opens_the_folder() {
        // A stand-in for the system's opener that notes what it was asked to open.
        test_support::TempDir bin("velmora-bin-");
        const fs::path noted = bin / "opened.txt";
        // The script writes to a .part file and then renames it, so the noted file appears only
        // when complete. Otherwise the wait below could see it between creation and writing and
        // read an empty path.
        write_text(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + noted.string() + ".part'\nmv '" +
                                         noted.string() + ".part' '" + noted.string() + "'\n");
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QByteArray(bin.path().c_str()) + ":" + path);

        auto app = make_app();
        app->open_output();
        // Restored before the first check, since a failing check leaves the test at once and would
        // pass the changed path on to later tests. The opener must therefore have been looked up
        // by the time the call above returns.
        qputenv("PATH", path);
        QVERIFY(fs::is_directory(out()));
        // The opener runs as a process of its own, so its note may arrive after the action has
        // returned.
        QTRY_VERIFY(fs::exists(noted));
        QCOMPARE(read_text(noted), out().string());
    }

    void export_block_buttons_run_their_actions() {
        const qint64 id = insert_file_row(src(), "a.jpg");
        auto app = make_app();
        // In block order, two to a row.
        const std::pair<const char*, QString> buttons[] = {
            {"check_all_current", "已勾选当前 1 张。"},
            {"clear_checked", "已清空勾选。"},
            {"check_deduped_result", "已勾选去重结果 1 张。"},
            {"export_checked", "已导出勾选 1 张，原图未删除。"},
            {"export_deduped_all", "已导出去重后全部 1 张，原图未删除。"},
            {"export_deduped_keepers", "已导出精选去重 1 张，原图未删除。"},
            {"export_current_view", "已导出 全部 1 张，原图未删除。"},
            {"export_all_categories", "已按分类导出 1 张，原图未删除。"}};
        // Only direct children are taken, and they come in the order they were added to the block.
        // Moving a button or wrapping it in another frame changes this list.
        const auto block =
            widget<QFrame>(*app, "export_block")->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(block.size(), 10);  // and 写入 XMP under the XMP switch
        // The order matters for the ticks as well: the second button clears what the first ticked,
        // and the third ticks the photo again so that the export after it has one to copy.
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(block[i]->objectName(), buttons[i].first);
            block[i]->click();
            wait_for_export(*app);
            QCOMPARE(widget<QLabel>(*app, "status_label")->text(), buttons[i].second);
        }
        // The exports must leave the ticks alone, so the photo ticked by the third button is still
        // ticked after all of them.
        QVERIFY(app->checked_ids().contains(id));
        // The last two buttons are only identified, not clicked: one would start the system's
        // opener and the other would write beside the sources.
        QCOMPARE(block[8], widget<QPushButton>(*app, "open_output"));
        QCOMPARE(block[8]->text(), QString("打开输出"));
        QCOMPARE(block[9], widget<QPushButton>(*app, "write_xmp"));
        QVERIFY(dialogs_->shown.isEmpty());
    }

    // Sidecars go beside the copies when the switch is on, and beside the
    // originals only after the user said yes to how many; photos are never
    // written.
    void xmp_sidecars_beside_copies_and_originals() {
        skip_ids_to(7);
        const qint64 kept = insert_file_row(src(), "a.JPG", "selected", 80);
        insert_file_row(src(), "b.JPG", "waste", 20);
        auto app = make_app();
        widget<ToggleSwitch>(*app, "export_xmp_var")->setChecked(true);
        // With this profile the sidecar's name is the full file name plus .xmp, as in a.JPG.xmp.
        // Index 0, used in a later test, replaces the extension and gives a.xmp.
        widget<QComboBox>(*app, "xmp_profile_var")->setCurrentIndex(1);
        app->toggle_checked(kept);
        app->export_checked();
        wait_for_export(*app);
        QCOMPARE(files_in(out() / "手动勾选"), QStringList({"0007_a.JPG", "0007_a.JPG.xmp"}));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("已导出勾选 1 张，原图未删除。附 XMP 1 个。"));

        // With no ticks left the question still speaks of two photos, because writing beside the
        // originals goes by the current view and not by the ticks.
        app->clear_checked();
        dialogs_->yes_answer = false;
        widget<QPushButton>(*app, "write_xmp")->click();
        // Only the first line of the question is compared, as more lines may follow it.
        QCOMPARE(dialogs_->shown.last().section('\n', 0, 0),
                 QString("yes_no:写入 XMP:将在原图旁为“全部”的 2 张图片新建 2 个、更新 0 个 XMP 文件。"));
        // Answering no must leave the photo folder exactly as it was.
        QCOMPARE(files_in(src()), QStringList({"a.JPG", "b.JPG"}));

        dialogs_->yes_answer = true;
        // The files are checked right after the click, so this writing has to be finished when the
        // click returns, unlike an export.
        widget<QPushButton>(*app, "write_xmp")->click();
        QCOMPARE(files_in(src()), QStringList({"a.JPG", "a.JPG.xmp", "b.JPG", "b.JPG.xmp"}));
        // b.JPG has the status waste, which is written as a rating of -1.
        QVERIFY(read_text(src() / "b.JPG.xmp").find("xmp:Rating=\"-1\"") != std::string::npos);
        QCOMPARE(read_text(src() / "a.JPG"), std::string("a.JPG"));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("已写入 XMP：新建 2 个，更新 0 个，0 个无需改动，照片未改动。"));
    }

    // An English window exports into English folders and writes English
    // keywords; the Chinese words an earlier write left are replaced, not
    // kept beside them.
    void an_english_window_exports_and_writes_in_english() {
        skip_ids_to(7);
        const qint64 kept = insert_file_row(src(), "a.JPG", "selected", 80);
        insert_file_row(src(), "b.JPG", "waste", 20);
        // A failing check returns early, so the language is put back by a destructor and later
        // tests get their Chinese texts in either case. Being declared before the window, it runs
        // after the window is gone.
        struct Chinese {
            ~Chinese() { install_translations(*qApp, Language::chinese); }
        } restore;
        QVERIFY(install_translations(*qApp, Language::english));
        auto app = make_app();
        dialogs_->yes_answer = true;
        widget<QComboBox>(*app, "xmp_profile_var")->setCurrentIndex(1);
        // The window was built in English and is switched only now. The Chinese keyword expected
        // below shows that the words are chosen at the time of writing, not when the window is
        // made.
        install_translations(*qApp, Language::chinese);
        widget<QPushButton>(*app, "write_xmp")->click();  // the Chinese words first
        QVERIFY(read_text(src() / "a.JPG.xmp").find("Velmora|精选") != std::string::npos);
        QVERIFY(install_translations(*qApp, Language::english));
        widget<QPushButton>(*app, "write_xmp")->click();
        const std::string english = read_text(src() / "a.JPG.xmp");
        QVERIFY2(english.find("Velmora|Selected") != std::string::npos, english.c_str());
        // Finding the English keyword is not enough, since the old one could still stand beside
        // it. The Chinese word must be gone from the whole file.
        QVERIFY2(english.find("精选") == std::string::npos, english.c_str());
        // The Chinese pass already created both sidecars, so the second pass has nothing to create
        // and two to update.
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("XMP written: 0 created, 2 updated, 0 already current; no photo was changed."));

        widget<ToggleSwitch>(*app, "export_xmp_var")->setChecked(true);
        app->toggle_checked(kept);
        app->export_checked();
        wait_for_export(*app);
        QCOMPARE(files_in(out() / "Ticked"), QStringList({"0007_a.JPG", "0007_a.JPG.xmp"}));
        QVERIFY(read_text(out() / "Ticked" / "0007_a.JPG.xmp").find("Velmora|Selected") != std::string::npos);
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("Exported the ticked photos: 1 photo. The originals were not deleted. "
                         "1 XMP file beside it."));
        app->export_deduped_all();
        wait_for_export(*app);
        // The XMP switch is still on, so two photos bring two sidecars and the folder holds four
        // files. The status texts also cover both grammatical forms, one photo above and two here.
        QCOMPARE(files_in(out() / "All deduped").size(), 4);
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("Exported 2 photos into \"All deduped\". The originals were not deleted. "
                         "2 XMP files beside them."));
    }

    // A sidecar the user made read-only is counted before the question,
    // left as it was and listed with the reason; the others are written.
    void xmp_left_alone_is_told_beforehand_and_listed_with_its_reason() {
        insert_file_row(src(), "a.JPG", "selected", 80);
        insert_file_row(src(), "b.JPG", "waste", 20);
        // A well-formed packet without any properties, so that the read-only permission is the
        // reason it cannot be updated and not its content.
        const std::string editors =
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
            "rdf:about=\"\"/></rdf:RDF></x:xmpmeta>\n";
        write_text(src() / "a.xmp", editors);
        fs::permissions(src() / "a.xmp",
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        auto app = make_app();
        widget<QComboBox>(*app, "xmp_profile_var")->setCurrentIndex(0);
        // No answer is set in this test, so the default of `FakeDialogs` has to be yes for b.xmp
        // to be written.
        widget<QPushButton>(*app, "write_xmp")->click();
        // The question is the first dialog; the list of files left alone comes after the writing.
        const QString question = dialogs_->shown.first();
        // Two photos are in the view, but only b.xmp counts as new. The existing a.xmp is counted
        // neither as new nor as updated and gets a line of its own.
        QCOMPARE(question.section('\n', 0, 0),
                 QString("yes_no:写入 XMP:将在原图旁为“全部”的 2 张图片新建 1 个、更新 0 个 XMP 文件。"));
        QVERIFY2(question.contains("1 个 XMP 文件不能写入，将原样保留"), qPrintable(question));
        QCOMPARE(read_text(src() / "a.xmp"), editors);
        QVERIFY(fs::exists(src() / "b.xmp"));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("已写入 XMP：新建 1 个，更新 0 个，0 个无需改动，照片未改动。1 个没有写入。"));
        QCOMPARE(dialogs_->listed.size(), 1);
        QVERIFY2(dialogs_->listed[0].contains("这个 XMP 文件是只读的，没有改动它。"),
                 qPrintable(dialogs_->listed[0]));
    }

    void export_runs_in_the_background_with_progress_and_stop() {
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) insert_file_row(src(), name);
        // The real copying, held after its first file until released.
        auto latch = std::make_shared<Latch>();
        auto app = make_app({.copy = [latch](const auto& batches, const auto& progress, const auto* stop) {
            // Progress is passed on before the wait, so the window can show 1 of 3 while the
            // worker is held. Blocking first would leave the bar at 0 and the check below would
            // time out.
            const auto held = [&](int done, int total) {
                progress(done, total);
                if (done == 1) latch->wait();
            };
            return exporting::copy_batches(batches, held, stop);
        }});
        app->export_current_view();
        QVERIFY(!widget<QFrame>(*app, "export_row")->isHidden());
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("正在导出，原图不会被删除或移动..."));
        // The value is waited for because the report comes from the background and reaches the bar
        // through the event loop.
        QTRY_COMPARE(widget<QProgressBar>(*app, "export_progress")->value(), 1);
        QCOMPARE(widget<QProgressBar>(*app, "export_progress")->maximum(), 3);
        // The window answers meanwhile; another export waits for this one.
        app->set_view("weak");
        // Only starting another export is blocked meanwhile. Ticking photos remains possible.
        QVERIFY(!widget<QPushButton>(*app, "export_current_view")->isEnabled());
        QVERIFY(widget<QPushButton>(*app, "check_all_current")->isEnabled());

        widget<QPushButton>(*app, "export_stop_button")->click();
        // The button goes grey as soon as it is pressed, while the export itself is still held and
        // has not ended.
        QVERIFY(!widget<QPushButton>(*app, "export_stop_button")->isEnabled());
        // The release has to come after the stop. In the other order the worker could copy b.jpg
        // before seeing the request, and the count of one below would depend on timing.
        latch->release();
        wait_for_export(*app);
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("已停止导出：已复制 1 张，原图未删除。"));
        QCOMPARE(files_in(out() / "全部").size(), 1);
        QVERIFY(widget<QPushButton>(*app, "export_current_view")->isEnabled());
        QVERIFY(dialogs_->shown.isEmpty());
    }

    // Closing the window stops a running export after the file it is
    // copying and waits for it, so no copy is left half-written.
    void closing_stops_an_export_and_waits_for_it() {
        insert_file_row(src(), "a.jpg");
        // Both flags are atomic because the worker sets them while the test's thread reads them.
        struct Shared {
            std::atomic<bool> copying{false}, ended{false};
        };
        auto shared = std::make_shared<Shared>();
        // Takes the place of the real copying and writes no files. It signals that it has begun,
        // stays until a stop is requested, and marks its end just before it returns.
        auto app = make_app({.copy = [shared](const auto&, const auto&, const auto* stop) {
            shared->copying = true;
            wait_for(*stop);
            shared->ended = true;
            return exporting::ExportReport{.copied = 1, .failures = {}, .stopped = true};
        }});
        app->export_current_view();
        // The window may only be closed once the copying has really begun, otherwise the test
        // would not cover a running export.
        wait_for(shared->copying);
        app.reset();
        // Checked without waiting on purpose: the flag can only be relied on here if destroying
        // the window waited for the worker.
        QVERIFY(shared->ended);
    }

    void failed_copies_are_listed_and_earlier_copies_stay_whole() {
        insert_file_row(src(), "a.jpg", "selected", 90);
        // The row is inserted without `insert_file_row`, which would write a plain file at the
        // place where a folder is needed. Its path is set by hand below.
        const qint64 bad = insert_row("folder.jpg", "selected", 80);
        fs::create_directory(src() / "folder.jpg");  // exists, but cannot be copied as a file
        {
            db::Scope scope;
            SQLite::Statement update(scope.conn(), "UPDATE images SET path = ? WHERE id = ?");
            update.bind(1, (src() / "folder.jpg").string());
            update.bind(2, static_cast<std::int64_t>(bad));
            update.exec();
        }
        insert_file_row(src(), "c.jpg", "selected", 70);
        fs::create_directories(out() / "全部");
        // The name is the one row 2 would be exported to, so the failing copy aims at an existing
        // file. Its content must survive the attempt.
        write_text(out() / "全部" / "0002_folder.jpg", "earlier copy");

        auto app = make_app();
        app->export_current_view();
        wait_for_export(*app);
        // Two of three are counted: the failure in the middle must not keep c.jpg, which comes
        // after it, from being copied.
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("已导出 全部 2 张，原图未删除。1 个文件复制失败。"));
        QCOMPARE(
            dialogs_->shown,
            QStringList({"list:部分图片没有导出:以下 1 个文件没有复制；已经导出的副本完好，原图未改动。"}));
        QCOMPARE(dialogs_->listed.size(), 1);
        // Each listed entry starts with the full source path on a line of its own, and the rest
        // follows below it.
        QVERIFY(
            dialogs_->listed[0].startsWith(QString::fromStdString((src() / "folder.jpg").string()) + "\n"));
        QCOMPARE(files_in(out() / "全部"), QStringList({"0001_a.jpg", "0002_folder.jpg", "0003_c.jpg"}));
        QCOMPARE(read_text(out() / "全部" / "0002_folder.jpg"), std::string("earlier copy"));
    }

    // Every row of a long view is listed, ticked and exported.
    void more_than_a_thousand_rows_are_listed_ticked_and_exported() {
        constexpr int ROWS = 1005;
        std::vector<test_support::ImageRow> rows;
        for (int i = 0; i < ROWS; ++i) {
            // Adding 10000 gives every name the same length, from p10000.jpg to p11004.jpg, so
            // sorting by text and by number agree.
            const std::string name = "p" + std::to_string(10000 + i) + ".jpg";
            write_text(src() / name, name);
            rows.push_back({.path = (src() / name).string(), .review_status = Status::Waste});
        }
        // All rows go in with one call, after their files have been written.
        test_support::insert_rows(rows);
        auto app = make_app();
        app->set_view("waste");
        // The window's rows and the card model are checked separately, so a limit of a thousand in
        // either one would show.
        QCOMPARE(app->rows().size(), std::size_t(ROWS));
        QCOMPARE(cards(*app)->rowCount(), ROWS);
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("1005 张图片，已勾选 0 张。"));
        app->check_all_current();
        // Ticking must cover the whole listing, not just the cards that fit on the screen.
        QCOMPARE(app->checked_ids().size(), ROWS);
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("已勾选当前 1005 张。"));
        app->export_current_view();
        wait_for_export(*app);
        // Counts the files on disk as well as the status text, so a copy lost to a name clash
        // would be noticed.
        QCOMPARE(files_in(out() / "废片").size(), ROWS);
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(), QString("已导出 废片 1005 张，原图未删除。"));
    }
};

// The test class is declared in this source file, so the moc output included below is needed for
// its slots to be found and linked.
int main(int argc, char** argv) { return run_window_test<TestExport>(argc, argv); }

#include "test_export.moc"
