// Every dialog the window shows goes through Dialogs, so tests can answer
// them without a person.
#pragma once

#include <QString>

class QWidget;

namespace velmora::desktop {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void information(const QString& title, const QString& message) = 0;
    virtual void error(const QString& title, const QString& message) = 0;
    virtual bool ask_yes_no(const QString& title, const QString& question) = 0;
    // The chosen folder, or an empty text when the chooser was cancelled.
    virtual QString choose_folder(const QString& title, const QString& start_dir) = 0;
};

// The real dialogs, modal over `parent`.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}
    void information(const QString& title, const QString& message) override;
    void error(const QString& title, const QString& message) override;
    bool ask_yes_no(const QString& title, const QString& question) override;
    QString choose_folder(const QString& title, const QString& start_dir) override;

private:
    QWidget* parent_;
};

}  // namespace velmora::desktop
