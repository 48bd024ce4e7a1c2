/*
 * Keeps the interface language in one variable, read at each call, so words fetched before a
 * change stay in the old language.
 */
#include "look/engine_words.h"

#include "look/qt_text.h"

namespace velmora::desktop {

namespace {
Language shown_language = Language::chinese;
}  // namespace

Language interface_language() { return shown_language; }

void set_interface_language(Language language) { shown_language = language; }

QString view_word(const views::View& view) { return qs(view.word_in(shown_language)); }

}  // namespace velmora::desktop
