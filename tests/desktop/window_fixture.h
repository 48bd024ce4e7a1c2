// Shared set-up of the window tests: a private data folder and home folder
// per test process, catalogue rows written directly, dialogs that answer
// without a person, and the window's widgets found by name.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTest>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "catalogue/db.h"
#include "catalogue/photos.h"
#include "catalogue_rows.h"
#include "grid/card_grid_view.h"
#include "grid/card_model.h"
#include "grid/thumbnails.h"
#include "input/settings_store.h"
#include "look/toggle_switch.h"
#include "temp_data_dir.h"
#include "window/desktop_app.h"
#include "window/dialogs.h"

namespace velmora::desktop::testing {

// Inserts one catalogue row of the window tests' usual photo and returns its id.
inline qint64 insert_row(const std::string& name, const std::string& status = "selected",
                         double quality = 50.0, const std::string& exact_group = "") {
    return test_support::insert_rows_with_status_texts({{.path = "/photos/" + name,
                                                         .name = name,
                                                         .size_bytes = 1000,
                                                         .width = 480,
                                                         .height = 320,
                                                         .sha256 = "",
                                                         .dhash = "",
                                                         .blur_score = 0,
                                                         .quality_score = quality,
                                                         .category = "camera",
                                                         .star_rating = 3,
                                                         .exact_group = exact_group}},
                                                       {status})
        .at(0);
}

// The verdict key of a row, or "" for an id not in the catalogue.
inline std::string status_of(qint64 id) {
    db::Scope scope;
    const Photo photo = catalogue::photos_by_id(scope.conn(), {id}, {&Photo::review_status}).front();
    return photo.id ? std::string(photo.review_status.text()) : std::string();
}

// Records every dialog; the folder chooser answers `folder_answer`.
class FakeDialogs : public Dialogs {
public:
    void information(const QString& title, const QString& message) override {
        shown << "information:" + title + ":" + message;
    }
    // The detail, when there is one, on a line of its own.
    void error(const QString& title, const QString& message, const QString& detail = {}) override {
        shown << "error:" + title + ":" + message + (detail.isEmpty() ? QString() : "\n" + detail);
    }
    void show_list(const QString& title, const QString& message, const QStringList& items) override {
        shown << "list:" + title + ":" + message;
        listed = items;
    }
    bool ask_yes_no(const QString& title, const QString& question) override {
        shown << "yes_no:" + title + ":" + question;
        return yes_answer;
    }
    QString choose_folder(const QString& title, const QString& start_dir) override {
        shown << "folder:" + title + ":" + start_dir;
        return folder_answer;
    }

    QStringList shown;
    QStringList listed;  // the items of the last list shown
    bool yes_answer = true;
    QString folder_answer;
};

// A window whose dialogs `dialogs` answers from then on.
inline std::unique_ptr<DesktopApp> make_window(FakeDialogs*& dialogs, Workers workers = {}) {
    auto fake = std::make_unique<FakeDialogs>();
    dialogs = fake.get();
    return std::make_unique<DesktopApp>(std::move(fake), std::move(workers));
}

// Lets a test hold a stand-in worker until it says so.
struct Latch {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return open; });
    }
};

// Waits on a worker thread for `flag` (the stop flag, or the test's). A
// test that never raises it fails the work with this text instead of
// hanging the run.
inline void wait_for(const std::atomic<bool>& flag) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!flag) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the test never raised its flag");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The window's child of type T named `name`; asking for one that is not
// there stops the test with its name.
template <class T>
T* widget(const QObject& app, const QString& name) {
    T* found = app.findChild<T*>(name);
    if (!found) qFatal("no %s named \"%s\" in the window", T::staticMetaObject.className(), qPrintable(name));
    return found;
}

// The cards of the window's grid.
inline CardModel* cards(const QObject& app) {
    return qobject_cast<CardModel*>(widget<CardGridView>(app, "grid_container")->model());
}

// A shown, active window whose grid holds the keys, as a person finds it;
// nothing when the window could not be made active.
inline std::unique_ptr<DesktopApp> shown_window() {
    auto app = std::make_unique<DesktopApp>(std::make_unique<FakeDialogs>());
    app->show();
    app->activateWindow();
    if (!QTest::qWaitForWindowActive(app.get())) return nullptr;
    widget<CardGridView>(*app, "grid_container")->setFocus();
    return app;
}

// Every test starts from an empty catalogue and the window's defaults: the
// window remembers its settings as they change.
inline void start_afresh() {
    settings_store().clear();
    test_support::reset_catalogue();
    db::init_db();
}

// Runs the test object with a fresh data folder, home folder and libvips.
template <class Test>
int run_window_test(int argc, char** argv) {
    test_support::use_temp_data_dir();
    setenv("HOME", test_support::make_temp_dir("velmora-test-home-").c_str(), 1);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!init_imaging(argv[0])) return 1;
    Test test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace velmora::desktop::testing
