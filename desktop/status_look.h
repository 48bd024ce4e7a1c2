// How the window shows a verdict: its word and its colour.
#pragma once

#include <QColor>
#include <QString>

#include "domain/status.h"

namespace velmora::desktop {

QString status_text(Status status);
QColor status_color(Status status);

}  // namespace velmora::desktop
