#include "desktop_app.h"

#include "fonts.h"
#include "paths.h"
#include "qt_text.h"
#include "theme.h"

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

namespace velmora::desktop {

namespace {

void show_path(QLineEdit* field, const QString& folder) {
    field->setText(QDir::toNativeSeparators(folder));
    field->setCursorPosition(0);
}

}  // namespace

DesktopApp::DesktopApp(std::unique_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>(this)) {
    apply_light_theme(*static_cast<QApplication*>(QCoreApplication::instance()));
    setStyleSheet(window_style_sheet());
    db::init_db();
    setWindowTitle(APP_NAME);
    resize(1320, 860);
    setMinimumSize(1080, 720);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor("#edf1f5"));
    setPalette(background);

    image_refs = new ThumbnailStore(this);
    _build_layout();
    load_stats();
    load_content();

    poll_timer_ = new QTimer(this);
    poll_timer_->setSingleShot(true);
    connect(poll_timer_, &QTimer::timeout, this, &DesktopApp::_poll_events);
    _poll_events();  // nothing to take yet; schedules the next poll
}

DesktopApp::~DesktopApp() { leave_scan(); }

QFont DesktopApp::ui_font(int size, const QString& weight) { return desktop::ui_font(size, weight); }

QString DesktopApp::initial_dir(const QString& value) {
    const std::filesystem::path home = paths::current_platform().home;
    const std::filesystem::path candidate = value.isEmpty() ? home : paths::expand_user(utf8(value), home);
    std::error_code ec;
    const std::filesystem::path& result = std::filesystem::exists(candidate, ec) ? candidate : home;
    return qs(result.string());
}

void DesktopApp::set_status(const QString& text) {
    const QString message = text.isEmpty() ? QStringLiteral("准备就绪") : text;
    status_label->setText(message);
    side_status->setText(message);
}

void DesktopApp::pick_source() {
    const QString chosen = dialogs_->choose_folder(QStringLiteral("选择原图文件夹"), initial_dir(source_var->text()));
    if (!chosen.isEmpty()) show_path(source_var, chosen);
}

void DesktopApp::pick_output() {
    const QString chosen = dialogs_->choose_folder(QStringLiteral("选择输出文件夹"), initial_dir(output_var->text()));
    if (!chosen.isEmpty()) show_path(output_var, chosen);
}

bool DesktopApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_var) {
        // Every key release in the search field lists again, whatever the key.
        if (event->type() == QEvent::KeyRelease) act([this] { load_content(); });
        // Text typed through an input method (Chinese) arrives without key
        // releases; list again once the field holds the committed text.
        if (event->type() == QEvent::InputMethod &&
            !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty())
            QMetaObject::invokeMethod(this, [this] { act([this] { load_content(); }); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopApp::act(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        // Like a failed callback in any desktop toolkit: reported on the
        // console, the action stops, the window goes on.
        std::fprintf(stderr, "Velmora: %s\n", e.what());
    }
}

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    if (!init_imaging(argv[0])) return 1;
    int code = 1;
    try {
        paths::locations();  // fix every location before the window exists
        DesktopApp window;
        window.show();
        code = qapp.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Velmora could not start: %s\n", e.what());
    }
    // A scan left behind by closing during its analysis still runs and
    // writes nothing; end without tearing down what its threads use.
    if (scan_threads_running()) {
        std::fflush(nullptr);
        std::quick_exit(code);
    }
    return code;
}

}  // namespace velmora::desktop
