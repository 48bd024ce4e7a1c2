#include "look/controls.h"

namespace velmora::desktop {

QPushButton* make_button(const QString& text, const QFont& font, int height, const char* role) {
    auto* b = new QPushButton(text);
    b->setFont(font);
    b->setFixedHeight(height);
    b->setCursor(Qt::PointingHandCursor);
    if (role) b->setProperty("role", role);
    return b;
}

}  // namespace velmora::desktop
