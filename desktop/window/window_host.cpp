#include "window/window_host.h"

#include <QApplication>

#include "window/translations.h"

namespace velmora::desktop {

WindowHost::WindowHost(Make make, QObject* parent) : QObject(parent), make_(std::move(make)) {}

WindowHost::~WindowHost() = default;

void WindowHost::open() {
    adopt(make_());
    window_->show();
}

void WindowHost::adopt(std::unique_ptr<DesktopApp> window) {
    window_ = std::move(window);
    // Queued: the old window goes only once its choice box has finished.
    connect(window_.get(), &DesktopApp::language_chosen, this, &WindowHost::speak, Qt::QueuedConnection);
}

void WindowHost::speak(Language language) {
    std::unique_ptr<DesktopApp> old = std::move(window_);
    const WindowPlace place = old->whereabouts();
    install_translations(*qApp, language);
    // The new window is shown before the old one closes, so the run never
    // has no window (which would end it).
    adopt(make_());
    window_->resume(place);
    // In the old one's place and state, and in front with the keys.
    window_->setGeometry(old->geometry());
    window_->setWindowState(old->windowState());
    window_->show();
    window_->raise();
    window_->activateWindow();
    old->close();
}

}  // namespace velmora::desktop
