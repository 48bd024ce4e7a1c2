// The run's window, made again when the user picks another language: every
// text is set as a window is built, so a new window in that language takes
// the old one's place, with its view, search, ticks and current photo.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "domain/language.h"
#include "window/desktop_app.h"

namespace velmora::desktop {

class WindowHost : public QObject {
    Q_OBJECT
public:
    using Make = std::function<std::unique_ptr<DesktopApp>()>;
    explicit WindowHost(Make make, QObject* parent = nullptr);
    ~WindowHost() override;

    // Makes the first window and shows it.
    void open();
    DesktopApp* window() const { return window_.get(); }

private:
    void adopt(std::unique_ptr<DesktopApp> window);
    void speak(Language language);

    Make make_;
    std::unique_ptr<DesktopApp> window_;
};

}  // namespace velmora::desktop
