// Settings remembered between runs: the two folders, the threshold, the
// subfolder, RAW and burst switches, the window's geometry, the last view, the
// listing's order and least stars, and the XMP switch and naming.
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSlider>

#include "library/views.h"
#include "look/qt_text.h"
#include "look/toggle_switch.h"
#include "platform/paths.h"
#include "window/desktop_app.h"

namespace velmora::desktop {

namespace {

QSettings store() { return QSettings(QString::fromLatin1(APP_NAME), QString::fromLatin1(APP_NAME)); }

}  // namespace

void DesktopApp::save_settings() const {
    QSettings settings = store();
    settings.setValue("source_folder", source_var_->text());
    settings.setValue("output_folder", output_var_->text());
    settings.setValue("threshold", threshold_var_->value());
    settings.setValue("recursive", recursive_var_->isChecked());
    settings.setValue("pair_raw", pair_raw_var_->isChecked());
    settings.setValue("bursts", bursts_var_->isChecked());
    settings.setValue("geometry", saveGeometry());
    settings.setValue("view", view_);
    settings.setValue("sort", sort_var_->currentData());
    settings.setValue("min_stars", min_stars_var_->currentData());
    settings.setValue("face_filter", face_filter_var_->currentData());
    settings.setValue("focus_filter", focus_filter_var_->currentData());
    settings.setValue("card_size", card_size_var_->value());
    settings.setValue("export_xmp", export_xmp_var_->isChecked());
    settings.setValue("xmp_naming", xmp_naming_var_->currentData());
}

void DesktopApp::restore_settings() {
    const QSettings settings = store();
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
    for (auto [choice, key] :
         {std::pair{sort_var_, "sort"}, std::pair{min_stars_var_, "min_stars"},
          std::pair{face_filter_var_, "face_filter"}, std::pair{focus_filter_var_, "focus_filter"},
          std::pair{xmp_naming_var_, "xmp_naming"}})
        if (const int index = choice->findData(settings.value(key)); index >= 0)
            choice->setCurrentIndex(index);
    const QString saved_view = settings.value("view").toString();
    if (views::view_of(utf8(saved_view))) {
        view_ = saved_view;
        render_nav();
    }
    source_var_->setCursorPosition(0);
    output_var_->setCursorPosition(0);
}

}  // namespace velmora::desktop
