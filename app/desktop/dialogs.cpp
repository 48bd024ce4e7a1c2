/*
 * Implements the window's dialogs with Qt's static message boxes and folder chooser, each of which
 * blocks until the user answers and is parented to the window given at construction.
 */
#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace velmora::desktop {

void QtDialogs::information(const QString& title, const QString& message) {
    QMessageBox::information(parent_, title, message);
}

void QtDialogs::error(const QString& title, const QString& message) {
    QMessageBox::critical(parent_, title, message);
}

bool QtDialogs::ask_yes_no(const QString& title, const QString& question) {
    // Only an explicit Yes gives true.
    return QMessageBox::question(parent_, title, question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

QString QtDialogs::choose_folder(const QString& title, const QString& start_dir) {
    return QFileDialog::getExistingDirectory(parent_, title, start_dir);
}

}  // namespace velmora::desktop
