/*
 * Supplies the focus mark and the region outline, which share one colour for a photo out of focus
 * so that card and loupe agree.
 */
#include "look/focus_look.h"

#include <QCoreApplication>

namespace velmora::desktop {

namespace {
const QColor OUT_OF_FOCUS("#7c3aed");
const QColor SHARPEST("#0ea5e9");
}  // namespace

MarkLook out_of_focus_look() { return {QCoreApplication::translate("Marks", "跑焦"), OUT_OF_FOCUS}; }

MarkLook focus_region_look(const Focus& focus) {
    if (focus.soft == true) return {QCoreApplication::translate("Marks", "最清晰区域 · 跑焦"), OUT_OF_FOCUS};
    return {QCoreApplication::translate("Marks", "最清晰区域"), SHARPEST};
}

}  // namespace velmora::desktop
