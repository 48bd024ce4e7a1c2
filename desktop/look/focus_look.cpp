#include "look/focus_look.h"

namespace velmora::desktop {

namespace {
const QColor OUT_OF_FOCUS("#7c3aed");
const QColor SHARPEST("#0ea5e9");
}  // namespace

MarkLook out_of_focus_look() { return {QStringLiteral("跑焦"), OUT_OF_FOCUS}; }

MarkLook focus_region_look(const Focus& focus) {
    if (focus.soft == true) return {QStringLiteral("最清晰区域 · 跑焦"), OUT_OF_FOCUS};
    return {QStringLiteral("最清晰区域"), SHARPEST};
}

}  // namespace velmora::desktop
