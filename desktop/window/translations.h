// The window's language: Chinese, the language its texts are written in, or
// English from the built-in translation. Qt's own dialogs (buttons, the
// folder chooser) follow.
#pragma once

#include "domain/language.h"

class QApplication;

namespace velmora::desktop {

// VELMORA_LANG (en or zh, for scripts and tests) over the remembered
// choice, Chinese when neither names a language.
Language chosen_language();

// Replaces the translations installed by an earlier call with those of
// `language`; false when one is missing (for Chinese, Qt's own texts when
// the system has no qtbase_zh_CN: the standard dialogs then stay English).
bool install_translations(QApplication& app, Language language);

}  // namespace velmora::desktop
