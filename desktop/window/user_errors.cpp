/*
 * Turns a technical failure text into a sentence for the user by searching it for known fragments.
 * The table pairs each fragment with a Chinese source sentence, which is translated only when an
 * error is explained, so it follows the translator installed at that moment. The original text is
 * returned as the detail either way.
 */
#include "window/user_errors.h"

#include <QCoreApplication>
#include <array>
#include <utility>

#include "look/qt_text.h"

namespace velmora::desktop {

namespace {

// Engine and system texts that tell the cause, and what to say for them.
// The first match wins.
constexpr std::array<std::pair<std::string_view, const char*>, 20> KNOWN = {{
    {"lies inside the photo folder",
     QT_TRANSLATE_NOOP(
         "UserErrors",
         "输出文件夹在原图文件夹里面，导出的副本会混进原图。请选择原图文件夹以外的输出文件夹。")},
    {"contains the photo folder",
     QT_TRANSLATE_NOOP("UserErrors",
                       "输出文件夹包含原图文件夹，导出的副本会混进原图。请选择原图文件夹以外的输出文件夹。")},
    {"is one of the catalogued photos", QT_TRANSLATE_NOOP("UserErrors", "同名文件是一张原图，没有覆盖它。")},
    {"is not a copy made by an export",
     QT_TRANSLATE_NOOP("UserErrors", "输出文件夹里已有同名的其他文件，没有覆盖它。")},
    {"bytes a file name can have",
     QT_TRANSLATE_NOOP(
         "UserErrors",
         "XMP 文件名会超过文件系统允许的 255 字节，没有写入；改用“IMG_0001.xmp”命名可以写入。")},
    {"than a sidecar may be (16 MB)",
     QT_TRANSLATE_NOOP("UserErrors",
                       "这个 XMP 文件会超过 16 MB，编辑软件一般不会写这么大的 XMP，没有改动它。")},
    {"is read-only, so it was left", QT_TRANSLATE_NOOP("UserErrors", "这个 XMP 文件是只读的，没有改动它。")},
    {"has another name (a hard link)",
     QT_TRANSLATE_NOOP("UserErrors",
                       "这个 XMP 文件还有另一个名字（硬链接），改写会把两者分开，没有改动它。")},
    {"belongs to another user or group",
     QT_TRANSLATE_NOOP("UserErrors", "这个 XMP 文件属于另一个用户或组，改写会改变归属，没有改动它。")},
    {"document type declaration",
     QT_TRANSLATE_NOOP("UserErrors",
                       "这个 XMP 文件带有文档类型声明（<!DOCTYPE>），其中的实体无法安全改写，没有改动它。")},
    {"instead of a",
     QT_TRANSLATE_NOOP("UserErrors", "这个 XMP 文件的星级或关键词不是能安全修改的写法，没有改动它。")},
    {"folder not found", QT_TRANSLATE_NOOP("UserErrors", "找不到原图文件夹，请检查路径是否存在。")},
    {"xdg-open", QT_TRANSLATE_NOOP("UserErrors", "系统没有可以打开它的程序（需要 xdg-open）。")},
    {"No such file or directory", QT_TRANSLATE_NOOP("UserErrors", "找不到文件或文件夹。")},
    {"Permission denied", QT_TRANSLATE_NOOP("UserErrors", "没有权限读取或写入这个位置。")},
    {"Read-only file system", QT_TRANSLATE_NOOP("UserErrors", "这个位置只读，无法写入。")},
    {"No space left on device", QT_TRANSLATE_NOOP("UserErrors", "磁盘空间不足。")},
    {"is using the catalogue",
     QT_TRANSLATE_NOOP("UserErrors", "另一个 Velmora 正在写入目录，等它完成后再试。没有改动任何内容。")},
    {"database is locked", QT_TRANSLATE_NOOP("UserErrors", "筛选结果正被另一个程序使用，请稍后再试。")},
    {"Not a directory", QT_TRANSLATE_NOOP("UserErrors", "路径中有一个不是文件夹的文件。")},
}};

}  // namespace

// The search is case-sensitive and finds a fragment anywhere: "open a.jpg: Permission denied"
// gives the sentence about missing permission, with the whole text as detail.
UserError explain_error(std::string_view what, const QString& fallback) {
    // Table order decides when a text holds two fragments. The array's size must equal its number
    // of entries: a spare slot would have an empty fragment, which matches every text, and a null
    // sentence.
    for (const auto& [needle, sentence] : KNOWN)
        if (what.find(needle) != std::string_view::npos)
            return {QCoreApplication::translate("UserErrors", sentence), qs(what)};
    // An empty text also ends here, since no fragment is found in it; the fallback is passed on as
    // given, without a translation lookup.
    return {fallback, qs(what)};
}

}  // namespace velmora::desktop
