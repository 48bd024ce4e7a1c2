// The one main window of Velmora.
#pragma once

#include <QWidget>

namespace velmora::desktop {

class DesktopApp : public QWidget {
    Q_OBJECT
public:
    explicit DesktopApp(QWidget* parent = nullptr);
};

// Builds the window and runs the event loop until it is closed.
int main(int argc, char** argv);

}  // namespace velmora::desktop
