// Where the window keeps what it remembers between runs.
#pragma once

#include <QSettings>

#include "platform/paths.h"

namespace velmora::desktop {

inline QSettings settings_store() {
    return QSettings(QString::fromLatin1(APP_NAME), QString::fromLatin1(APP_NAME));
}

}  // namespace velmora::desktop
