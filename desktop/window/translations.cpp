/*
 * Picks the interface language and swaps the application's translators to match. The environment's
 * choice is taken first, then the stored key, then Chinese. Installing first drops translators
 * left by an earlier call, then sets the interface language and default locale, then loads one
 * file.
 */
#include "window/translations.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "input/settings_store.h"
#include "look/engine_words.h"

namespace velmora::desktop {

namespace {

// Our translators carry this name, so a later call finds and replaces them.
const QString TRANSLATOR_NAME = QStringLiteral("velmora_translator");

bool install(QApplication& app, const QString& file, const QString& folder = {}) {
    auto* translator = new QTranslator(&app);
    translator->setObjectName(TRANSLATOR_NAME);
    // The application owns the translator, which must outlive this call to keep serving texts; one
    // that fails to load is deleted here.
    if (!translator->load(file, folder)) {
        delete translator;
        return false;
    }
    return QApplication::installTranslator(translator);
}

}  // namespace

Language chosen_language() {
    if (const auto from_env = language_from_environment()) return *from_env;
    return language_from_key(settings_store().value("language").toString().toStdString())
        .value_or(Language::chinese);
}

bool install_translations(QApplication& app, Language language) {
    // findChildren returns its own list, so deleting a translator does not disturb the loop.
    for (QTranslator* old : app.findChildren<QTranslator*>(TRANSLATOR_NAME, Qt::FindDirectChildrenOnly)) {
        QApplication::removeTranslator(old);
        delete old;
    }
    // The window speaks its own language whatever the system's.
    set_interface_language(language);
    if (language == Language::english) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        return install(app, QStringLiteral(":/i18n/velmora_en.qm"));
    }
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    return install(app, QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

}  // namespace velmora::desktop
