#include "look/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace velmora::desktop {

QString ui_font_family() {
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        const QStringList wanted = {FONT_FAMILY, "Noto Sans CJK SC", "Source Han Sans SC",
                                    "WenQuanYi Micro Hei", "Droid Sans Fallback"};
        for (const QString& name : wanted)
            if (installed.contains(name, Qt::CaseInsensitive)) return name;
        return QString(FONT_FAMILY);  // nothing better: let the system substitute
    }();
    return family;
}

QFont ui_font(int size, const QString& weight) {
    QFont font(ui_font_family());
    // Sizes are pixels, so the layout does not move with the screen's DPI setting.
    font.setPixelSize(size);
    if (weight == QLatin1String("bold")) font.setWeight(QFont::Bold);
    return font;
}

}  // namespace velmora::desktop
