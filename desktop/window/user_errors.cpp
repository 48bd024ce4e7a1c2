#include "window/user_errors.h"

#include <array>
#include <utility>

#include "look/qt_text.h"

namespace velmora::desktop {

namespace {

// Engine and system texts that tell the cause, and what to say for them.
// The first match wins.
constexpr std::array<std::pair<std::string_view, const char*>, 13> KNOWN = {{
    {"lies inside the photo folder",
     "输出文件夹在原图文件夹里面，导出的副本会混进原图。请选择原图文件夹以外的输出文件夹。"},
    {"contains the photo folder",
     "输出文件夹包含原图文件夹，导出的副本会混进原图。请选择原图文件夹以外的输出文件夹。"},
    {"is one of the catalogued photos", "同名文件是一张原图，没有覆盖它。"},
    {"is not a copy made by an export", "输出文件夹里已有同名的其他文件，没有覆盖它。"},
    {"folder not found", "找不到原图文件夹，请检查路径是否存在。"},
    {"xdg-open", "系统没有可以打开它的程序（需要 xdg-open）。"},
    {"No such file or directory", "找不到文件或文件夹。"},
    {"Permission denied", "没有权限读取或写入这个位置。"},
    {"Read-only file system", "这个位置只读，无法写入。"},
    {"No space left on device", "磁盘空间不足。"},
    {"is using the catalogue", "另一个 Velmora 正在写入目录，等它完成后再试。没有改动任何内容。"},
    {"database is locked", "筛选结果正被另一个程序使用，请稍后再试。"},
    {"Not a directory", "路径中有一个不是文件夹的文件。"},
}};

}  // namespace

UserError explain_error(std::string_view what, const QString& fallback) {
    for (const auto& [needle, sentence] : KNOWN)
        if (what.find(needle) != std::string_view::npos) return {QString::fromUtf8(sentence), qs(what)};
    return {fallback, qs(what)};
}

}  // namespace velmora::desktop
