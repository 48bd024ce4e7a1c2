// The engine's own words (views, verdicts) in the window's language. They
// come in both languages from the engine, which also writes them out
// (export folders, the CLI), so they are not in the window's translation.
#pragma once

#include <QString>

#include "domain/language.h"
#include "domain/views.h"

namespace velmora::desktop {

// The language the window shows: Chinese until the translations are
// installed in another (window/translations.h does).
Language interface_language();
void set_interface_language(Language language);

QString view_word(const views::View& view);

}  // namespace velmora::desktop
