// Qt's own Simplified Chinese texts for the standard dialogs (buttons, the
// folder chooser), so they speak the same language as the window.
#pragma once

class QApplication;

namespace velmora::desktop {

// Loads qtbase_zh_CN from Qt's translation folder; false when it is not
// installed (the standard dialogs then stay in English).
bool install_translations(QApplication& app);

}  // namespace velmora::desktop
