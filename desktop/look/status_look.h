// How the window shows a verdict: its word and its colour.
#pragma once

#include <QColor>
#include <QString>

#include "domain/status.h"

namespace velmora::desktop {

QString verdict_text(Status status);
QColor verdict_color(Status status);

}  // namespace velmora::desktop
