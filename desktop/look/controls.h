// Small builders for the window's plain widgets.
#pragma once

#include <QFont>
#include <QPushButton>

namespace velmora::desktop {

// A push button of fixed height; `role` (may be null) picks its style.
QPushButton* make_button(const QString& text, const QFont& font, int height, const char* role);

}  // namespace velmora::desktop
