// The one way work in the background reports to the window: the worker
// thread queues each report as a call on the window's thread, so nothing
// polls while nothing happens. A report that arrives after its runner has
// gone is dropped: a scan may outlive the window that started it.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

namespace velmora::desktop {

class BackgroundRunner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // How far the running work has come, on the window's thread.
    void progress(int done, int total);

protected:
    // Runs `report(*runner)` later on the window's thread unless `runner` has
    // gone by then. Safe from any thread: the call is queued on the
    // application object, which outlives every window, and the runner is
    // checked there.
    template <class Runner, class Report>
    static void post(QPointer<Runner> runner, Report report) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [runner = std::move(runner), report = std::move(report)]() mutable {
                if (runner) report(*runner);
            },
            Qt::QueuedConnection);
    }

    // A progress callback for the worker thread: each count becomes a
    // queued progress signal.
    std::function<void(int done, int total)> progress_reporter();
};

}  // namespace velmora::desktop
