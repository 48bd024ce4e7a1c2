#include "desktop_app.h"

#include "db.h"
#include "paths.h"

#include <QApplication>

namespace velmora::desktop {

DesktopApp::DesktopApp(QWidget* parent) : QWidget(parent) {
    db::init_db();
    setWindowTitle(APP_NAME);
    resize(1320, 860);
    setMinimumSize(1080, 720);
}

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    paths::locations();  // fix every location before the window exists
    DesktopApp window;
    window.show();
    return qapp.exec();
}

}  // namespace velmora::desktop
