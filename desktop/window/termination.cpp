#include "window/termination.h"

#include <QApplication>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>
#endif

namespace velmora::desktop {

#ifdef Q_OS_UNIX

namespace {

// A signal handler may only write to a descriptor; the event loop reads
// the other end and closes the window on its own thread.
int wake[2] = {-1, -1};

void on_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(wake[0], &byte, 1);
}

}  // namespace

void close_on_termination() {
    if (wake[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, wake) != 0) return;
    auto* notifier = new QSocketNotifier(wake[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(wake[1], &byte, 1);
        QApplication::closeAllWindows();
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

#else

// Elsewhere the system ends a window through its own close message.
void close_on_termination() {}

#endif

}  // namespace velmora::desktop
