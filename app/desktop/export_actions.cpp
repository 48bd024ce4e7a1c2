// The export block: copies of chosen sources in fixed subfolders of the
// output folder. Sources are only read.
#include "desktop_app.h"
#include "export.h"
#include "paths.h"
#include "picks.h"
#include "platform_utils.h"
#include "qt_text.h"
#include "text.h"
#include "views.h"

#include <set>

namespace velmora::desktop {

namespace fs = std::filesystem;

// Gives the folder the exports write under, created if missing, or nullopt once the user has been
// told to choose one, so callers just return. A folder that cannot be created throws.
std::optional<fs::path> DesktopApp::output_root() {
    const std::string entry = text::trim(utf8(output_var->text()));
    if (entry.empty()) {
        dialogs_->information(QStringLiteral("请选择输出文件夹"),
                              QStringLiteral("请先点击“选择”，授权导出图片的输出文件夹。"));
        set_status(QStringLiteral("请先选择输出文件夹。"));
        return std::nullopt;
    }
    const fs::path root = paths::resolve_path(entry, paths::current_platform().home, fs::current_path());
    fs::create_directories(root);
    return root;
}

void DesktopApp::export_checked() {
    if (checked_ids.isEmpty()) {
        dialogs_->information(QStringLiteral("没有勾选"), QStringLiteral("先勾选要导出的图片。"));
        return;
    }
    // Asked for only after the selection is known not to be empty, so a pointless export creates
    // no folder.
    const std::optional<fs::path> root = output_root();
    if (!root) return;
    const std::set<std::int64_t> ids(checked_ids.begin(), checked_ids.end());
    // The count can be below the number of ticks: with 5 ticked, one id gone from the catalogue
    // and one source file missing, it is 3.
    const int copied = exporting::copy_rows(exporting::rows_by_ids(ids), *root / utf8_path("手动勾选"));
    set_status(QStringLiteral("已导出勾选 %1 张，原图未删除。").arg(copied));
}

void DesktopApp::export_current_view() {
    if (rows.empty()) {
        dialogs_->information(QStringLiteral("没有图片"), QStringLiteral("当前分类没有可导出的图片。"));
        return;
    }
    const std::optional<fs::path> root = output_root();
    if (!root) return;
    // The duplicate view's label is "重复去重" too.
    const std::string_view* label = views::lookup(views::VIEW_LABELS, utf8(view));
    // A view without a label still gets a folder of its own.
    const QString folder = label ? qs(*label) : QStringLiteral("当前分类");
    // The listing as last shown: its search, its order and its cap.
    const int copied = exporting::copy_rows(rows, *root / utf8_path(utf8(folder)));
    set_status(QStringLiteral("已导出 %1 %2 张，原图未删除。").arg(folder).arg(copied));
}

void DesktopApp::export_deduped_all() {
    // True keeps images that have no duplicates as well: 10 images with one linked group of 3 give
    // 8 keepers. This reads the whole catalogue, so the search and cap of the listing do not
    // apply.
    const std::vector<db::CatalogueRow> keepers = picks::deduped_rows(true);
    if (keepers.empty()) {
        dialogs_->information(QStringLiteral("没有图片"), QStringLiteral("当前没有可导出的图片。"));
        return;
    }
    const std::optional<fs::path> root = output_root();
    if (!root) return;
    const int copied = exporting::copy_rows(keepers, *root / utf8_path("去重后全部"));
    set_status(QStringLiteral("已导出去重后全部 %1 张，原图未删除。").arg(copied));
}

// Has no check for an empty catalogue: each status folder is still created and the total is then
// 0.
void DesktopApp::export_all_categories() {
    const std::optional<fs::path> root = output_root();
    if (!root) return;
    const fs::path sorted = *root / utf8_path("按分类整理");
    int total = 0;
    // One connection serves the reads of every status.
    db::Scope scope;
    // Rows whose status is not in STATUS_LABELS are not exported.
    for (const auto& [status, label] : views::STATUS_LABELS)
        total += exporting::copy_rows(exporting::rows_with_status(scope.conn(), std::string(status)),
                                      sorted / utf8_path(label));
    set_status(QStringLiteral("已按分类导出 %1 张，原图未删除。").arg(total));
}

void DesktopApp::open_output() {
    // Since output_root creates the folder, there is one to open even before the first export.
    if (const std::optional<fs::path> root = output_root()) platform_utils::open_path(*root);
}

}  // namespace velmora::desktop
