/*
 * Shows messages, errors, lists, questions and the folder chooser as modal Qt dialogs over one
 * parent. Each call returns only once the user has closed its dialog, so a caller can act on the
 * answer in its next statement, and no state is kept between calls.
 */
#include "window/dialogs.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>

namespace velmora::desktop {

void QtDialogs::information(const QString& title, const QString& message) {
    QMessageBox::information(parent_, title, message);
}

void QtDialogs::error(const QString& title, const QString& message, const QString& detail) {
    QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::Ok, parent_);
    if (!detail.isEmpty())
        box.setInformativeText(QCoreApplication::translate("Dialogs", "技术细节：%1").arg(detail));
    box.exec();
}

void QtDialogs::show_list(const QString& title, const QString& message, const QStringList& items) {
    QDialog dialog(parent_);
    dialog.setWindowTitle(title);
    dialog.resize(640, 420);
    auto* layout = new QVBoxLayout(&dialog);
    // Label, list and buttons are made without a parent; adding them to the layout gives them to
    // the dialog, which deletes them when it goes out of scope.
    auto* text = new QLabel(message);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* list = new QPlainTextEdit(items.join(QLatin1Char('\n')));
    list->setObjectName("failure_list");
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close has the reject role, so without this connection a click on it would not end exec().
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
}

// Any result but Yes, closing the box included, counts as no.
bool QtDialogs::ask_yes_no(const QString& title, const QString& question) {
    return QMessageBox::question(parent_, title, question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

QString QtDialogs::choose_folder(const QString& title, const QString& start_dir) {
    return QFileDialog::getExistingDirectory(parent_, title, start_dir);
}

}  // namespace velmora::desktop
