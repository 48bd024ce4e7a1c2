// Scans from the window: started on a background thread, followed through
// progress events, taken up by a poll on the window thread.
#include <QDir>
#include <QTimer>
#include <filesystem>

#include "desktop_app.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "qt_text.h"
#include "user_errors.h"

namespace velmora::desktop {

namespace {

constexpr int POLL_INTERVAL_MS = 150;
constexpr int DEMO_THRESHOLD = 5;

QString summary_counts(const scanner::ScanSummary& summary) {
    QString text = QStringLiteral("%1 张，重复 %2 组，相似 %3 组")
                       .arg(summary.total)
                       .arg(summary.exact_groups)
                       .arg(summary.similar_groups);
    if (!summary.failed.empty()) text += QStringLiteral("，%1 个文件无法读取").arg(summary.failed.size());
    if (summary.hand_kept > 0) text += QStringLiteral("，保留手动调整 %1 张").arg(summary.hand_kept);
    return text + QStringLiteral("。");
}

}  // namespace

void DesktopApp::scan_async() {
    const std::string folder = text::trim(utf8(source_var->text()));
    if (folder.empty()) {
        dialogs_->information(QStringLiteral("请选择原图文件夹"),
                              QStringLiteral("请先点击“选择”，授权要筛选的原图文件夹。"));
        set_status(QStringLiteral("请先选择原图文件夹。"));
        return;
    }
    // Taken now: moving the slider or the switch later does not change this scan.
    const int threshold = threshold_var->value();
    const bool recursive = recursive_var->isChecked();
    scan_button->setEnabled(false);
    scan_button->setText(QStringLiteral("筛选中..."));
    demo_button->setEnabled(false);
    set_status(QStringLiteral("正在筛选图片，原图不会被删除或移动..."));
    start_scan(
        [folder, threshold, recursive](ScanJob& job) { _scan_worker(job, folder, threshold, recursive); });
}

void DesktopApp::_scan_worker(ScanJob& job, const std::string& folder, int threshold, bool recursive) {
    run_scan(job, SCAN_DONE, folder, threshold, recursive);
}

void DesktopApp::load_demo_async() {
    const std::filesystem::path& demo = paths::locations().TAMSEL_DEMO_DIR;
    std::error_code ec;
    if (!std::filesystem::exists(demo, ec)) {
        dialogs_->error(QStringLiteral("演示数据不存在"), QStringLiteral("Tamsel 演示数据没有打进软件。"));
        return;
    }
    if (!dialogs_->ask_yes_no(
            QStringLiteral("载入演示数据"),
            QStringLiteral("确认载入 Tamsel 演示数据？当前扫描结果会被替换，原图不会被删除。")))
        return;
    source_var->setText(QDir::toNativeSeparators(qs(path_utf8(demo))));
    source_var->setCursorPosition(0);
    scan_button->setEnabled(false);
    demo_button->setEnabled(false);
    demo_button->setText(QStringLiteral("载入中..."));
    set_status(QStringLiteral("正在载入 Tamsel 演示数据..."));
    start_scan([](ScanJob& job) { _demo_worker(job); });
}

void DesktopApp::_demo_worker(ScanJob& job) {
    // Fixed settings, whatever the slider and the switch show.
    run_scan(job, DEMO_DONE, path_utf8(paths::locations().TAMSEL_DEMO_DIR), DEMO_THRESHOLD, true);
}

void DesktopApp::start_scan(std::function<void(ScanJob&)> work) {
    // The previous scan's thread ended once its event was put, before the
    // poll that made the buttons usable again.
    if (scan_thread_.joinable()) scan_thread_.join();
    scan_job_ = std::make_shared<ScanJob>(events, scan_function);
    scan_thread_ = start_scan_thread(scan_job_, std::move(work));
    scan_progress->setRange(0, 0);  // busy until the files are counted
    stop_button->setEnabled(true);
    progress_row->show();
}

void DesktopApp::stop_scan() {
    if (!scan_job_) return;
    scan_job_->stop = true;
    stop_button->setEnabled(false);
}

void DesktopApp::_poll_events() {
    // A failing event is reported like any failed action; the ones after it
    // are still taken, and the poll stays scheduled.
    while (std::optional<ScanEvent> event = events->take()) act([&] { handle_event(*event); });
    poll_timer_->start(POLL_INTERVAL_MS);
}

void DesktopApp::handle_event(const ScanEvent& event) {
    if (event.kind == SCAN_PROGRESS) {
        show_progress(std::get<ScanCount>(event.payload));
        return;
    }
    show_idle();
    if (event.kind == SCAN_DONE || event.kind == DEMO_DONE) {
        const bool demo = event.kind == DEMO_DONE;
        // The scan replaced every thumbnail file.
        image_refs->clear();
        checked_ids.clear();
        reset_culling();
        set_view(demo ? QStringLiteral("all") : QStringLiteral("recommend"));
        const auto& summary = std::get<scanner::ScanSummary>(event.payload);
        failed_files.clear();
        for (const std::string& failure : summary.failed) failed_files << qs(failure);
        failures_button->setVisible(!failed_files.isEmpty());
        const QString counts = summary_counts(summary);
        set_status(demo ? QStringLiteral("已载入 Tamsel 演示数据：") + counts
                        : QStringLiteral("筛选完成：") + counts);
    } else if (event.kind == SCAN_ERROR) {
        const UserError error = explain_error(std::get<std::string>(event.payload),
                                              QStringLiteral("筛选没有完成，之前的结果保持不变。"));
        dialogs_->error(QStringLiteral("筛图失败"), error.message, error.detail);
        set_status(error.message);
    } else if (event.kind == SCAN_BUSY) {
        const QString busy = QStringLiteral("另一个筛选正在进行，请稍后再试。");
        dialogs_->error(QStringLiteral("筛图失败"), busy, qs(std::get<std::string>(event.payload)));
        set_status(busy);
    } else if (event.kind == SCAN_STOPPED) {
        set_status(QStringLiteral("已停止筛选，结果未改变。"));
    }
}

void DesktopApp::show_progress(ScanCount count) {
    scan_progress->setRange(0, count.total);
    scan_progress->setValue(count.done);
}

void DesktopApp::show_failed_files() {
    dialogs_->show_list(
        QStringLiteral("无法读取的文件"),
        QStringLiteral("以下 %1 个文件无法读取，已跳过；原图没有改动。").arg(failed_files.size()),
        failed_files);
}

void DesktopApp::show_idle() {
    scan_button->setEnabled(true);
    scan_button->setText(SCAN_BUTTON_TEXT);
    demo_button->setEnabled(true);
    demo_button->setText(DEMO_BUTTON_TEXT);
    progress_row->hide();
}

void DesktopApp::leave_scan() {
    if (!scan_thread_.joinable()) return;
    scan_job_->stop = true;
    // Read after the stop flag went up: a write under way (it is short)
    // finishes, so rows and thumbnails stay together; an analysis stops on
    // its own and writes nothing, so nobody waits for it.
    if (scan_job_->writing)
        scan_thread_.join();
    else
        scan_thread_.detach();
}

}  // namespace velmora::desktop
