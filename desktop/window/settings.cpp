// Settings remembered between runs: the two folders, the threshold, the
// subfolder, RAW and burst switches, the window's geometry, the last view, the
// listing's order and what it keeps, the XMP switch and naming, and the
// interface language. Each is written as soon as it changes, so a run that
// ends abruptly loses none; the geometry when the window closes.
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSlider>

#include "input/settings_store.h"
#include "library/sidecar.h"
#include "library/views.h"
#include "look/qt_text.h"
#include "look/toggle_switch.h"
#include "platform/paths.h"
#include "viewer/loupe_view.h"
#include "window/desktop_app.h"
#include "window/listing_filters.h"
#include "window/view_buttons.h"

namespace velmora::desktop {

void DesktopApp::save_settings() const {
    QSettings settings = settings_store();
    settings.setValue("source_folder", source_var_->text());
    settings.setValue("output_folder", output_var_->text());
    settings.setValue("threshold", threshold_var_->value());
    settings.setValue("recursive", recursive_var_->isChecked());
    settings.setValue("pair_raw", pair_raw_var_->isChecked());
    settings.setValue("bursts", bursts_var_->isChecked());
    settings.setValue("view", view_);
    filters_->save(settings);
    settings.setValue("keep_zoom", loupe_->keeps_zoom());
    settings.setValue("card_size", card_size_var_->value());
    settings.setValue("export_xmp", export_xmp_var_->isChecked());
    settings.setValue("xmp_profile", xmp_profile_var_->currentData());
}

void DesktopApp::choose_language(Language language, const QString& name) {
    settings_store().setValue("language", qs(language_key(language)));
    // A window made again would drop the running work's progress and its end.
    if (at_work())
        set_status(tr("界面语言已设为%1，下次启动 Velmora 时生效。").arg(name));
    else
        Q_EMIT language_chosen(language);
}

WindowPlace DesktopApp::whereabouts() const { return {search_var_->text(), checked_ids_, current_id()}; }

void DesktopApp::resume(const WindowPlace& place) {
    search_var_->setText(place.search);
    checked_ids_ = place.checked;
    load_content();
    set_current_row(std::max(0, rows_.row_of(place.current)));
}

void DesktopApp::save_geometry() const { settings_store().setValue("geometry", saveGeometry()); }

void DesktopApp::remember_changes() {
    const auto remember = [this] { act([this] { save_settings(); }); };
    for (QLineEdit* folder : {source_var_, output_var_})
        connect(folder, &QLineEdit::textChanged, this, remember);
    for (ToggleSwitch* toggle : {recursive_var_, pair_raw_var_, bursts_var_, export_xmp_var_})
        connect(toggle, &ToggleSwitch::toggled, this, remember);
    for (QSlider* slider : {threshold_var_, card_size_var_})
        connect(slider, &QSlider::valueChanged, this, remember);
    connect(xmp_profile_var_, &QComboBox::currentIndexChanged, this, remember);
}

void DesktopApp::restore_settings() {
    const QSettings settings = settings_store();
    // Only what was saved replaces a default.
    if (settings.contains("source_folder")) source_var_->setText(settings.value("source_folder").toString());
    if (settings.contains("output_folder")) output_var_->setText(settings.value("output_folder").toString());
    if (settings.contains("threshold")) threshold_var_->setValue(settings.value("threshold").toInt());
    if (settings.contains("card_size")) card_size_var_->setValue(settings.value("card_size").toInt());
    if (settings.contains("recursive")) recursive_var_->setChecked(settings.value("recursive").toBool());
    if (settings.contains("pair_raw")) pair_raw_var_->setChecked(settings.value("pair_raw").toBool());
    if (settings.contains("bursts")) bursts_var_->setChecked(settings.value("bursts").toBool());
    if (settings.contains("export_xmp")) export_xmp_var_->setChecked(settings.value("export_xmp").toBool());
    if (settings.contains("geometry")) restoreGeometry(settings.value("geometry").toByteArray());
    filters_->restore(settings);
    if (settings.contains("keep_zoom")) loupe_->set_keep_zoom(settings.value("keep_zoom").toBool());
    // Earlier runs remembered a naming ("stem" or "full") instead of a profile.
    const QString profile = settings.value("xmp_profile", settings.value("xmp_naming")).toString();
    if (const auto known = sidecar::profile_from_key(utf8(profile)))
        xmp_profile_var_->setCurrentIndex(
            xmp_profile_var_->findData(qs(std::string(sidecar::profile_key(*known)))));
    const QString saved_view = settings.value("view").toString();
    if (views::view_of(utf8(saved_view))) {
        view_ = saved_view;
        nav_->set_current(view_);
        counts_->set_current(view_);
    }
    source_var_->setCursorPosition(0);
    output_var_->setCursorPosition(0);
}

}  // namespace velmora::desktop
