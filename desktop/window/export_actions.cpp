// The export block: copies of chosen sources in fixed subfolders of the
// output folder, made in the background. Sources are only read.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <set>

#include "background/export_runner.h"
#include "catalogue/source_folders.h"
#include "library/export.h"
#include "library/original_sidecars.h"
#include "library/picks.h"
#include "look/engine_words.h"
#include "look/qt_text.h"
#include "look/toggle_switch.h"
#include "platform/paths.h"
#include "platform/platform_utils.h"
#include "platform/text.h"
#include "window/desktop_app.h"
#include "window/user_errors.h"

namespace velmora::desktop {

namespace fs = std::filesystem;

namespace {

// "file", the reason in the user's words and the system's text beneath.
QStringList failure_items(const std::vector<exporting::ExportFailure>& failures, const QString& fallback) {
    // Each item is three lines: the file, then the message and the detail, both indented.
    // show_list() joins items with line breaks, so the indent is what shows where the next file
    // begins.
    QStringList items;
    for (const exporting::ExportFailure& failure : failures) {
        const UserError error = explain_error(failure.reason, fallback);
        items << qs(failure.file) + QStringLiteral("\n    ") + error.message + QStringLiteral("\n    ") +
                     error.detail;
    }
    return items;
}

}  // namespace

// Also returns nothing, after telling the user, when the folder is refused because of the source
// folders. Callers must stop without a word of their own in both cases.
std::optional<fs::path> DesktopApp::output_root() {
    const std::string entry = text::trim(utf8(output_var_->text()));
    if (entry.empty()) {
        dialogs_->information(tr("请选择输出文件夹"), tr("请先点击“选择”，授权导出图片的输出文件夹。"));
        set_status(tr("请先选择输出文件夹。"));
        return std::nullopt;
    }
    const fs::path root = paths::resolve_path(entry, paths::current_platform().home, fs::current_path());
    try {
        // Copies among the photos would be scanned as photos and could take a photo's name.
        sources::SourceFolders::load().check_output(root);
    } catch (const sources::OutputAmongSources& e) {
        const UserError error = explain_error(e.what(), QString());
        dialogs_->error(tr("不能导出到这个文件夹"), error.message, error.detail);
        set_status(error.message);
        return std::nullopt;
    }
    // Comes after the check, so a refused folder is not created on disk. An existing folder is
    // fine; a failure to create one leaves as an exception, not as an empty result, so no export
    // starts.
    fs::create_directories(root);
    return root;
}

// The ticks are looked at before output_root(), which creates the folder, so a click with nothing
// ticked leaves the disk as it was.
void DesktopApp::export_checked() {
    if (checked_ids_.isEmpty()) {
        dialogs_->information(tr("没有勾选"), tr("先勾选要导出的图片。"));
        return;
    }
    const std::optional<fs::path> root = output_root();
    if (!root) return;
    const std::set<std::int64_t> ids(checked_ids_.begin(), checked_ids_.end());
    start_export({{exporting::rows_by_ids(ids),
                   *root / utf8_path(exporting::CHECKED_FOLDER.in(interface_language()))}},
                 [](const QString& amount) { return tr("已导出勾选 %1，原图未删除。").arg(amount); });
}

void DesktopApp::export_current_view() {
    if (rows_.empty()) {
        dialogs_->information(tr("没有图片"), tr("当前分类没有可导出的图片。"));
        return;
    }
    const std::optional<fs::path> root = output_root();
    if (!root) return;
    // The duplicate view's folder is named as the view ("重复去重") too.
    const fs::path target = exporting::view_folder(*root, utf8(view_), interface_language());
    // Captured by value below, because finish_export() calls the wording after this function has
    // returned.
    const QString folder = qs(path_utf8(target.filename()));
    // The listing as last shown: its search and its order.
    start_export({{rows_.all(), target}}, [folder](const QString& amount) {
        return tr("已导出 %1 %2，原图未删除。").arg(folder, amount);
    });
}

// Shared by both de-duplicated exports, which differ only in `which`. The batch is made first so
// that an empty one ends here, before the output folder is asked for or created.
void DesktopApp::export_deduped(exporting::Deduped which) {
    // Its folder under the output folder, once there is something to copy.
    exporting::ExportBatch batch = exporting::deduped_batch({}, which, interface_language());
    if (batch.rows.empty()) {
        dialogs_->information(tr("没有图片"), tr("当前没有可导出的图片。"));
        return;
    }
    const std::optional<fs::path> root = output_root();
    if (!root) return;
    // The batch was built on an empty root, so its target is still relative: with root /out and
    // target X it becomes /out/X, and the status text then names X.
    batch.target = *root / batch.target;
    const QString folder = qs(path_utf8(batch.target.filename()));
    start_export({std::move(batch)}, [folder](const QString& amount) {
        return tr("已导出%1 %2，原图未删除。").arg(folder, amount);
    });
}

void DesktopApp::export_deduped_all() { export_deduped(exporting::Deduped::All); }

void DesktopApp::export_deduped_keepers() { export_deduped(exporting::Deduped::Keepers); }

// The root is needed first here, because category_batches() takes it to make the batches.
void DesktopApp::export_all_categories() {
    const std::optional<fs::path> root = output_root();
    if (!root) return;
    start_export(exporting::category_batches(*root, interface_language()),
                 [](const QString& amount) { return tr("已按分类导出 %1，原图未删除。").arg(amount); });
}

// output_root() creates the folder when needed, so it can be opened before the first export.
void DesktopApp::open_output() {
    if (const std::optional<fs::path> root = output_root()) platform_utils::open_path(*root);
}

// A key that matches no profile, or a choice with nothing selected, falls back to Stem.
sidecar::Options DesktopApp::sidecar_options() const {
    return {sidecar::profile_from_key(utf8(xmp_profile_var_->currentData().toString()))
                .value_or(sidecar::Profile::Stem),
            interface_language()};
}

// Ticked photos win over the current view. The work is done in two passes over one plan: a dry run
// whose counts go into the question, then the real write once the user says yes. Both passes run
// right here, not on the export runner, hence the wait cursor.
void DesktopApp::write_xmp() {
    const bool ticked = !checked_ids_.isEmpty();
    const std::vector<Photo> rows =
        ticked ? exporting::rows_by_ids({checked_ids_.begin(), checked_ids_.end()}) : rows_.all();
    if (rows.empty()) {
        dialogs_->information(tr("没有图片"), tr("当前分类没有可写入 XMP 的图片。"));
        return;
    }
    const sidecar::SidecarPlan plan = sidecar::plan_beside_originals(rows, sidecar_options());
    // Read and edited as the write will, so the question tells what it will do.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const sidecar::SidecarReport expected = sidecar::write_planned(plan, sidecar::Mode::DryRun);
    // Put back before the question, so the user does not answer it under a wait cursor.
    QApplication::restoreOverrideCursor();
    const int count = static_cast<int>(rows.size());
    const QString which = ticked ? tr("勾选的 %n 张图片", nullptr, count)
                                 : tr("“%1”的 %n 张图片", nullptr, count).arg(title_label_->text());
    QString question = tr("将在原图旁为%1新建 %2 个、更新 %3 个 XMP 文件。\n\n"
                          "只写 .xmp 文件，不改动任何照片；已有的 XMP 只改星级和关键词，其余内容原样保留。")
                           .arg(which)
                           .arg(expected.created.size())
                           .arg(expected.updated.size());
    // Each further sentence is added only for a count above zero. Refused photos come from the
    // plan, not the report, and this question is where their number is told.
    if (!expected.unchanged.empty())
        question += tr("\n\n%1 个 XMP 已是当前的星级和关键词，不会改动。").arg(expected.unchanged.size());
    if (!expected.failures.empty())
        question +=
            tr("\n\n%1 个 XMP 文件不能写入，将原样保留，写入后会列出原因。").arg(expected.failures.size());
    if (!plan.refused.empty())
        question += tr("\n\n%1 张图片不写入：与别的图片同名（改用“XMP 逐个文件”可各写一个），或原图已不在。")
                        .arg(plan.refused.size());
    if (!dialogs_->ask_yes_no(tr("写入 XMP"), question)) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The same plan without DryRun, so this one writes. The texts below use this report's counts,
    // not the expected ones, since files may have changed while the question was open.
    const sidecar::SidecarReport report = sidecar::write_planned(plan);
    QApplication::restoreOverrideCursor();
    QString text = tr("已写入 XMP：新建 %1 个，更新 %2 个，%3 个无需改动，照片未改动。")
                       .arg(report.created.size())
                       .arg(report.updated.size())
                       .arg(report.unchanged.size());
    if (!report.failures.empty()) text += tr("%1 个没有写入。").arg(report.failures.size());
    set_status(text);
    if (report.failures.empty()) return;
    dialogs_->show_list(tr("部分 XMP 没有写入"),
                        tr("以下 %n 个 XMP 文件没有写入，原有文件保持原样，照片未改动。", nullptr,
                           static_cast<int>(report.failures.size())),
                        failure_items(report.failures, tr("无法写入。")));
}

// The wording is kept in a member until finish_export() uses it, so only one export may run at a
// time; a second start would replace the wording of the first.
void DesktopApp::start_export(std::vector<exporting::ExportBatch> batches,
                              std::function<QString(const QString&)> done_text) {
    export_done_text_ = std::move(done_text);
    // The sidecar choice is read once at the start, so changing it later does not alter a running
    // export. The loop takes batches by reference, so the options reach those handed to the
    // runner.
    if (export_xmp_var_->isChecked())
        for (exporting::ExportBatch& batch : batches) batch.sidecars = sidecar_options();
    // Only buttons whose "copies" property is true are disabled; one without the property reads as
    // false and stays usable during the export.
    for (QPushButton* b : export_buttons_) b->setEnabled(!b->property("copies").toBool());
    export_progress_->setRange(0, 0);  // busy until the first copy
    // A previous stop_export() may have left it disabled.
    export_stop_button_->setEnabled(true);
    export_row_->show();
    set_status(tr("正在导出，原图不会被删除或移动..."));
    // Started last, when the row and buttons already show a running export. The batches are moved
    // away and must not be read after this.
    exports_->start(std::move(batches));
}

// Leaves the progress row and the export buttons alone; finish_export() resets them. Disabling the
// stop button keeps the user from asking twice.
void DesktopApp::stop_export() {
    exports_->stop();
    export_stop_button_->setEnabled(false);
}

// The row and buttons are reset before the first return and before any dialog, so every way out
// leaves the window ready for another export.
void DesktopApp::finish_export(const ExportOutcome& outcome) {
    export_row_->hide();
    for (QPushButton* b : export_buttons_) b->setEnabled(true);
    // An error here concerns the export as a whole and the report is not read; single files that
    // failed are listed in the report instead.
    if (!outcome.error.empty()) {
        const UserError error = explain_error(outcome.error, tr("导出没有开始，没有复制任何文件。"));
        dialogs_->error(tr("导出失败"), error.message, error.detail);
        set_status(error.message);
        return;
    }
    const exporting::ExportReport& report = outcome.report;
    // Photos are counted as photos; the RAW files that go with them apart.
    QString amount = tr("%n 张", nullptr, report.photos);
    if (report.raw_files > 0) amount += tr("（另附 RAW 文件 %n 个）", nullptr, report.raw_files);
    // A ticked export of 22 photos with 3 RAW files and 2 failures reads "已导出勾选 22 张（另附 RAW 文件 3
    // 个），原图未删除。2 个文件复制失败。" A stopped export has its own wording and leaves the stored one unused.
    QString text =
        report.stopped ? tr("已停止导出：已复制 %1，原图未删除。").arg(amount) : export_done_text_(amount);
    if (report.sidecars > 0) text += tr("附 XMP %n 个。", nullptr, report.sidecars);
    if (!report.failures.empty())
        text += tr("%n 个文件复制失败。", nullptr, static_cast<int>(report.failures.size()));
    // Set before the list opens, since show_list() blocks until it is closed.
    set_status(text);
    if (report.failures.empty()) return;
    dialogs_->show_list(tr("部分图片没有导出"),
                        tr("以下 %n 个文件没有复制；已经导出的副本完好，原图未改动。", nullptr,
                           static_cast<int>(report.failures.size())),
                        failure_items(report.failures, tr("无法复制。")));
}

}  // namespace velmora::desktop
