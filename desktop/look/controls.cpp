#include "look/controls.h"

namespace velmora::desktop {

QPushButton* make_button(const QString& text, const QFont& font, int height, const char* role) {
    auto* b = new QPushButton(text);
    b->setFont(font);
    b->setFixedHeight(height);
    b->setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard where it was: the culling keys keep going
    // to the grid.
    b->setFocusPolicy(Qt::NoFocus);
    if (role) b->setProperty("role", role);
    return b;
}

}  // namespace velmora::desktop
