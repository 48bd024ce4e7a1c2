// The window's look: a light palette whatever the desktop's theme, green
// accents, and one style sheet holding every colour, radius and border of
// the window's widgets (cards are painted, see card_delegate).
#pragma once

class QApplication;
class QIcon;

namespace velmora::desktop {

// Fusion style with an explicit light palette and a green accent.
void apply_light_theme(QApplication& app);

// The window's style sheet; widgets are picked by object name or by the
// dynamic property "role" (and "current" for the marked view).
const char* window_style_sheet();

// The program's icon: the installed theme icon, else the built-in one.
QIcon app_icon();

}  // namespace velmora::desktop
