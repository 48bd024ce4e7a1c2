/*
 * Sets the application's look in two layers: a style with a fixed palette, which reaches every
 * widget, and a style sheet that refines chosen ones. The icon is separate and needs its resource
 * registered before it is loaded. The accent greens #11a77a and #0d8060 stand in both the palette
 * and the sheet, so a change of accent has to be made in both.
 */
#include "look/theme.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QStyleFactory>

// The built-in icon lives in this static library, so its resources are
// registered by hand (outside any namespace, as Qt requires).
static void init_icon_resource() { Q_INIT_RESOURCE(icon); }

namespace velmora::desktop {

namespace {

// Roles not named here, such as LinkVisited, are left to Qt's defaults.
QPalette light_palette() {
    QPalette p;
    // QPalette::All writes the active, inactive and disabled groups at once, so a window that
    // loses focus keeps the same colours.
    const auto set = [&p](QPalette::ColorRole role, const char* color) {
        p.setColor(QPalette::All, role, QColor(color));
    };
    set(QPalette::Window, "#edf1f5");
    set(QPalette::WindowText, "#111827");
    set(QPalette::Base, "#ffffff");
    set(QPalette::AlternateBase, "#f8fafc");
    set(QPalette::Text, "#111827");
    set(QPalette::PlaceholderText, "#94a3b8");
    set(QPalette::Button, "#eef2f7");
    set(QPalette::ButtonText, "#111827");
    set(QPalette::BrightText, "#ffffff");
    set(QPalette::Highlight, "#11a77a");
    set(QPalette::HighlightedText, "#ffffff");
    set(QPalette::Link, "#0d8060");
    set(QPalette::ToolTipBase, "#ffffff");
    set(QPalette::ToolTipText, "#111827");
    set(QPalette::Light, "#ffffff");
    set(QPalette::Midlight, "#e2e8f0");
    set(QPalette::Mid, "#cbd5e1");
    set(QPalette::Dark, "#94a3b8");
    set(QPalette::Shadow, "#64748b");
    // This has to follow the calls above, which also write the disabled group and would put the
    // dark text back. Disabled text gets the same grey as the placeholder text.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor("#94a3b8"));
    return p;
}

}  // namespace

void apply_light_theme(QApplication& app) {
    // Fusion comes with Qt on every platform and draws from the palette, which native styles may
    // partly ignore. The application takes ownership of the style object.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The palette goes last, because a style may bring a palette of its own when it is installed.
    app.setPalette(light_palette());
}

QIcon app_icon() {
    // The fallback icon below is an argument, built whether or not the theme has an icon, so its
    // ":/" path must be registered by then.
    init_icon_resource();
    return QIcon::fromTheme(QStringLiteral("velmora"), QIcon(QStringLiteral(":/velmora.svg")));
}

// Returns a string literal, so the pointer stays valid for the whole run and nobody frees it. Qt
// does not evaluate property selectors again when a dynamic property changes: code that alters
// "role" or "current" on a widget already styled has to have it polished again before the new look
// shows.
const char* window_style_sheet() {
    // Between rules of equal weight the later one wins, so :checked stands after :hover for
    // #auto_advance, and the disabled rule after the dark buttons. #scan_button needs its own
    // :disabled selector because an object name outweighs a plain QPushButton:disabled. Some
    // lengths depend on each other: the current nav button's 3px border and 9px padding equal the
    // usual 12px, so its text does not shift, and the slider's 16px handle on a 4px groove needs a
    // margin of -6px, (16 - 4) / 2, to sit centred.
    return R"qss(
#sidebar { background: #111827; border-radius: 0; }
#sidebar_scroll, #sidebar_content { background: transparent; }
#sidebar_scroll QScrollBar:vertical { background: #111827; width: 8px; margin: 0; }
#sidebar_scroll QScrollBar::handle:vertical { background: #334155; border-radius: 4px; min-height: 40px; margin: 0 1px; }
#sidebar_scroll QScrollBar::handle:vertical:hover { background: #475569; }
#sidebar_scroll QScrollBar::add-line:vertical, #sidebar_scroll QScrollBar::sub-line:vertical { height: 0; }
#sidebar_scroll QScrollBar::add-page:vertical, #sidebar_scroll QScrollBar::sub-page:vertical { background: none; }
#main, #grid_container { background: #edf1f5; border: none; border-radius: 0; }

#brand_mark { background: #11a77a; color: white; border-radius: 10px; }
#brand_name { color: #f8fafc; }
#brand_tagline { color: #9ca3af; }

QFrame[role="block"] { background: #182235; border-radius: 12px; }
QLabel[role="field_label"] { color: #cbd5e1; }
#recursive_var, #pair_raw_var, #bursts_var, #export_xmp_var { color: #cbd5e1; }

QLineEdit {
    background: #f8fafc; color: #111827;
    border: 1px solid #cbd5e1; border-radius: 8px; padding: 0 10px;
    selection-background-color: #11a77a; selection-color: white;
}
QLineEdit:focus { border-color: #11a77a; }
#search_var { background: #ffffff; border-color: #dbe3ec; }
#search_var:focus { border-color: #11a77a; }

QPushButton { border: none; }
QPushButton[role="dark"] { background: #334155; color: #f8fafc; border-radius: 8px; }
QPushButton[role="dark"]:hover { background: #475569; }
#scan_button { background: #11a77a; color: white; border-radius: 8px; }
#scan_button:hover { background: #0d8060; }
QPushButton:disabled, #scan_button:disabled { background: #3b4658; color: #94a3b8; }

QPushButton[role="nav"] {
    background: transparent; color: #cbd5e1; border-radius: 8px;
    text-align: left; padding: 0 12px;
}
/* Hover is a lighter wash than the current view, which also has a green mark. */
QPushButton[role="nav"]:hover { background: #1c2738; color: #e2e8f0; }
QPushButton[role="nav"][current="true"] {
    background: #263244; color: #ffffff; font-weight: bold;
    border-left: 3px solid #11a77a; border-radius: 8px; padding-left: 9px;
}

QProgressBar[role="progress"] { background: #0f172a; color: #e2e8f0; border: none; border-radius: 4px; }
QProgressBar[role="progress"]::chunk { background: #11a77a; border-radius: 4px; }

QPushButton[role="export"] { background: #f8fafc; color: #111827; border-radius: 8px; }
QPushButton[role="export"]:hover { background: #e2e8f0; }

/* The culling switches over the grid; auto-advance on is green at a glance. */
#forget_hand, #auto_advance {
    background: #ffffff; color: #334155; border: 1px solid #cbd5e1; border-radius: 8px; padding: 0 10px;
}
#forget_hand:hover, #auto_advance:hover { background: #f1f5f9; }
#auto_advance:checked { background: #11a77a; color: #ffffff; border-color: #0d8060; }

#side_status { background: #1f2a3d; color: #dbeafe; border-radius: 10px; padding: 0 12px; }

#title_label { color: #111827; }
#status_label { color: #64748b; }
#reviewed_label { color: #0d8060; }
#threshold_value { color: #f8fafc; }
#empty_label { color: #64748b; }
QPushButton[role="link"] { color: #0d8060; background: transparent; text-decoration: underline; padding: 0 4px; }
QPushButton[role="link"]:hover { color: #11a77a; }

QPushButton[role="count"] {
    background: #ffffff; color: #111827;
    border: 1px solid #dbe3ec; border-radius: 10px;
}
QPushButton[role="count"]:hover { background: #dff5ed; }
QPushButton[role="count"][current="true"] { background: #dff5ed; border-color: #97dac3; }

QSlider::groove:horizontal { height: 4px; background: #334155; border-radius: 2px; }
QSlider::sub-page:horizontal { background: #11a77a; border-radius: 2px; }
QSlider::handle:horizontal {
    width: 16px; height: 16px; margin: -6px 0; border-radius: 8px; background: #11a77a;
}
QSlider::handle:horizontal:hover { background: #0d8060; }

#grid_container QScrollBar:vertical { background: transparent; width: 12px; margin: 0; }
#grid_container QScrollBar::handle:vertical { background: #c5d0dc; border-radius: 5px; min-height: 40px; margin: 0 2px; }
#grid_container QScrollBar::handle:vertical:hover { background: #a9b6c5; }
#grid_container QScrollBar::add-line:vertical, #grid_container QScrollBar::sub-line:vertical { height: 0; }
#grid_container QScrollBar::add-page:vertical, #grid_container QScrollBar::sub-page:vertical { background: none; }
)qss";
}

}  // namespace velmora::desktop
