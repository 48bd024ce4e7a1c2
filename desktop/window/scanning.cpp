// Scans from the window: started on a background thread, followed through
// its progress, its end taken up on the window thread.
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <filesystem>
#include <optional>

#include "background/scan_runner.h"
#include "grid/thumbnails.h"
#include "look/display_name.h"
#include "look/qt_text.h"
#include "look/toggle_switch.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "scan/listing.h"
#include "scan/scan.h"
#include "window/desktop_app.h"
#include "window/user_errors.h"

namespace velmora::desktop {

namespace {

constexpr int DEMO_THRESHOLD = 5;

QString summary_counts(const scanner::ScanSummary& summary) {
    QString text = DesktopApp::tr("%n 张", nullptr, summary.total);
    if (summary.raw_companions > 0) text += DesktopApp::tr("，其中 %1 张带 RAW").arg(summary.raw_companions);
    text += DesktopApp::tr("，重复 %n 组", nullptr, summary.exact_groups);
    text += DesktopApp::tr("，相似 %n 组", nullptr, summary.similar_groups);
    if (!summary.failed.empty())
        text += DesktopApp::tr("，%n 个文件无法读取", nullptr, static_cast<int>(summary.failed.size()));
    if (summary.hand_kept > 0) text += DesktopApp::tr("，保留手动调整 %n 张", nullptr, summary.hand_kept);
    // The scan went on without faces; the reason is the library's own text.
    if (!summary.faces_skipped.empty()) text += DesktopApp::tr("，未检查人脸（人脸模型不可用）");
    return text + DesktopApp::tr("。");
}

// Where the photos of the folder about to be scanned lie, or nothing when
// it cannot be looked into (the scan then says why).
std::optional<scanner::FolderSurvey> survey(const std::string& folder) {
    try {
        const std::filesystem::path root =
            paths::resolve_path(folder, paths::current_platform().home, std::filesystem::current_path());
        std::error_code ec;
        if (!std::filesystem::is_directory(root, ec)) return std::nullopt;
        return scanner::survey_folder(root, scanner::program_folders());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

bool DesktopApp::reach_subfolders(const std::string& folder) {
    if (recursive_var_->isChecked()) return true;
    const std::optional<scanner::FolderSurvey> found = survey(folder);
    if (!found || found->below == 0) return true;
    // A memory card keeps its photos in DCIM's folders, never at the top.
    if (found->camera_card) {
        recursive_var_->setChecked(true);
        return true;
    }
    if (found->here > 0) return true;
    const QString below = tr("这个文件夹里没有照片，它的子文件夹里有 %1 张。").arg(found->below);
    if (dialogs_->ask_yes_no(tr("包含子文件夹"), below + tr("包含子文件夹一起筛选吗？"))) {
        recursive_var_->setChecked(true);
        return true;
    }
    set_status(below + tr("打开“包含子文件夹”即可筛选它们。"));
    return false;
}

void DesktopApp::scan_async() {
    const std::string folder = text::trim(utf8(source_var_->text()));
    if (folder.empty()) {
        dialogs_->information(tr("请选择原图文件夹"), tr("请先点击“选择”，授权要筛选的原图文件夹。"));
        set_status(tr("请先选择原图文件夹。"));
        return;
    }
    if (!reach_subfolders(folder)) return;
    scan_button_->setEnabled(false);
    scan_button_->setText(tr("筛选中..."));
    demo_button_->setEnabled(false);
    set_status(tr("正在筛选图片，原图不会被删除或移动..."));
    // Taken now: moving the slider or the switch later does not change this scan.
    start_scan({.folder = folder,
                .similar_threshold = threshold_var_->value(),
                .recursive = recursive_var_->isChecked(),
                .pair_raw = pair_raw_var_->isChecked(),
                .bursts = bursts_var_->isChecked(),
                .demo = false});
}

void DesktopApp::load_demo_async() {
    const std::filesystem::path& demo = paths::locations().TAMSEL_DEMO_DIR;
    std::error_code ec;
    if (!std::filesystem::exists(demo, ec)) {
        dialogs_->error(tr("演示数据不存在"), tr("Tamsel 演示数据没有打进软件。"));
        return;
    }
    if (!dialogs_->ask_yes_no(tr("载入演示数据"),
                              tr("确认载入 Tamsel 演示数据？当前扫描结果会被替换，原图不会被删除。")))
        return;
    source_var_->setText(QDir::toNativeSeparators(qs(path_utf8(demo))));
    source_var_->setCursorPosition(0);
    scan_button_->setEnabled(false);
    demo_button_->setEnabled(false);
    demo_button_->setText(tr("载入中..."));
    set_status(tr("正在载入 Tamsel 演示数据..."));
    // Fixed settings, whatever the slider and the switch show.
    start_scan(
        {.folder = path_utf8(demo), .similar_threshold = DEMO_THRESHOLD, .recursive = true, .demo = true});
}

void DesktopApp::start_scan(ScanRequest request) {
    scans_->start(std::move(request));
    scan_progress_->setRange(0, 0);  // busy until the files are counted
    stop_button_->setEnabled(true);
    progress_row_->show();
}

void DesktopApp::stop_scan() {
    scans_->stop();
    stop_button_->setEnabled(false);
}

void DesktopApp::scan_ended(const ScanOutcome& outcome) {
    show_idle();
    switch (outcome.end) {
        case ScanOutcome::End::done:
            show_scan_result(outcome.summary, outcome.demo);
            break;
        case ScanOutcome::End::failed: {
            const UserError error = explain_error(outcome.detail, tr("筛选没有完成，之前的结果保持不变。"));
            dialogs_->error(tr("筛图失败"), error.message, error.detail);
            set_status(error.message);
            break;
        }
        case ScanOutcome::End::busy: {
            const QString busy = tr("另一个筛选正在进行，请稍后再试。");
            dialogs_->error(tr("筛图失败"), busy, qs(outcome.detail));
            set_status(busy);
            break;
        }
        case ScanOutcome::End::stopped:
            set_status(tr("已停止筛选，结果未改变。"));
            break;
    }
}

void DesktopApp::show_scan_result(const scanner::ScanSummary& summary, bool demo) {
    // The scan replaced every thumbnail file and may have changed tags.
    image_refs_->clear();
    grid_container_->card_delegate()->forget_line_counts();
    checked_ids_.clear();
    reset_culling();
    // The user stays in the view they were culling; the demo opens on all of it.
    enter_view(demo ? QStringLiteral("all") : view_, true);
    failed_files_.clear();
    for (const FileFailure& failure : summary.failed)
        failed_files_ << display_name(failure.file) + QStringLiteral(": ") + qs(failure.reason);
    failures_button_->setVisible(!failed_files_.isEmpty());
    const QString counts = summary_counts(summary);
    set_status(demo ? tr("已载入 Tamsel 演示数据：") + counts : tr("筛选完成：") + counts);
}

void DesktopApp::show_failed_files() {
    dialogs_->show_list(
        tr("无法读取的文件"),
        tr("以下 %n 个文件无法读取，已跳过；原图没有改动。", nullptr, static_cast<int>(failed_files_.size())),
        failed_files_);
}

void DesktopApp::show_idle() {
    scan_button_->setEnabled(true);
    scan_button_->setText(tr(SCAN_BUTTON_TEXT));
    demo_button_->setEnabled(true);
    demo_button_->setText(tr(DEMO_BUTTON_TEXT));
    progress_row_->hide();
}

}  // namespace velmora::desktop
