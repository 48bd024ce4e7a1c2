// Every dialog the window shows goes through Dialogs, so tests can answer
// them without a person.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace velmora::desktop {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void information(const QString& title, const QString& message) = 0;
    // `detail`, when given, is the technical text shown beneath the message.
    virtual void error(const QString& title, const QString& message, const QString& detail = {}) = 0;
    // A message over a list the user can read through (file and reason, say).
    virtual void show_list(const QString& title, const QString& message, const QStringList& items) = 0;
    virtual bool ask_yes_no(const QString& title, const QString& question) = 0;
    // The chosen folder, or an empty text when the chooser was cancelled.
    virtual QString choose_folder(const QString& title, const QString& start_dir) = 0;
};

// The real dialogs, modal over `parent`.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}
    void information(const QString& title, const QString& message) override;
    void error(const QString& title, const QString& message, const QString& detail = {}) override;
    void show_list(const QString& title, const QString& message, const QStringList& items) override;
    bool ask_yes_no(const QString& title, const QString& question) override;
    QString choose_folder(const QString& title, const QString& start_dir) override;

private:
    QWidget* parent_;
};

}  // namespace velmora::desktop
