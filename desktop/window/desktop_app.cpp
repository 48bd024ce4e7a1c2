#include "window/desktop_app.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "background/export_runner.h"
#include "background/scan_runner.h"
#include "catalogue/db.h"
#include "grid/thumbnails.h"
#include "look/fonts.h"
#include "look/qt_text.h"
#include "look/theme.h"
#include "platform/paths.h"
#include "window/grid_surface.h"
#include "window/termination.h"
#include "window/translations.h"
#include "window/user_errors.h"
#include "window/window_host.h"

namespace velmora::desktop {

namespace {

void show_path(QLineEdit* field, const QString& folder) {
    field->setText(QDir::toNativeSeparators(folder));
    field->setCursorPosition(0);
}

}  // namespace

DesktopApp::DesktopApp(std::unique_ptr<Dialogs> dialogs, Workers workers, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>(this)),
      image_refs_(new ThumbnailStore(this)),
      scans_(new ScanRunner(std::move(workers.scan), this)),
      exports_(new ExportRunner(std::move(workers.copy), this)) {
    apply_light_theme(*static_cast<QApplication*>(QCoreApplication::instance()));
    db::init_db();
    setWindowTitle(APP_NAME);
    setMinimumSize(1080, 720);
    // Never wider or taller than the screen it opens on: a window past its
    // edge hides the controls on the right.
    resize(QSize(1320, 860).boundedTo(screen()->availableGeometry().size()).expandedTo(minimumSize()));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor("#edf1f5"));
    setPalette(background);

    setAcceptDrops(true);
    // Ctrl+Q closes the window from anywhere in it.
    auto* quit = new QAction(this);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::WindowShortcut);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addAction(quit);

    build_layout();
    restore_settings();
    remember_changes();
    connect(source_var_, &QLineEdit::textChanged, this, &DesktopApp::update_title);
    update_title();
    // Only the window's own blocks are styled: standard dialogs over it keep
    // the standard look.
    sidebar_->setStyleSheet(window_style_sheet());
    main_->setStyleSheet(window_style_sheet());
    load_stats();
    load_content();
    // The keys work before any click: the grid has the focus on its first card.
    set_current_row(0);
    grid_container_->setFocus();
    connect(scans_, &ScanRunner::finished, this,
            [this](const ScanOutcome& outcome) { act([&] { scan_ended(outcome); }); });
    connect(exports_, &ExportRunner::finished, this,
            [this](const ExportOutcome& outcome) { act([&] { finish_export(outcome); }); });
}

bool DesktopApp::at_work() const { return !progress_row_->isHidden() || !export_row_->isHidden(); }

QString initial_dir(const QString& value) {
    const std::filesystem::path home = paths::current_platform().home;
    const std::filesystem::path candidate = value.isEmpty() ? home : paths::expand_user(utf8(value), home);
    std::error_code ec;
    const std::filesystem::path& result = std::filesystem::exists(candidate, ec) ? candidate : home;
    return qs(path_utf8(result));
}

QString status_text(const QString& text) { return text.isEmpty() ? DesktopApp::tr("准备就绪") : text; }

void DesktopApp::set_status(const QString& text) {
    const QString message = status_text(text);
    status_label_->setText(message);
    side_status_->setText(message);
}

void DesktopApp::pick_source() {
    const QString chosen = dialogs_->choose_folder(tr("选择原图文件夹"), initial_dir(source_var_->text()));
    if (!chosen.isEmpty()) show_path(source_var_, chosen);
}

void DesktopApp::pick_output() {
    const QString chosen = dialogs_->choose_folder(tr("选择输出文件夹"), initial_dir(output_var_->text()));
    if (!chosen.isEmpty()) show_path(output_var_, chosen);
}

void DesktopApp::update_title() {
    const QString folder =
        QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(source_var_->text().trimmed()))).fileName();
    setWindowTitle(folder.isEmpty() ? QString::fromLatin1(APP_NAME)
                                    : QString::fromLatin1(APP_NAME) + QStringLiteral(" — ") + folder);
}

void DesktopApp::closeEvent(QCloseEvent* event) {
    act([this] {
        save_settings();
        save_geometry();
    });
    QWidget::closeEvent(event);
}

void DesktopApp::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() && event->mimeData()->urls().first().isLocalFile())
        event->acceptProposedAction();
}

void DesktopApp::dropEvent(QDropEvent* event) {
    if (drop_paths(event->mimeData()->urls())) event->acceptProposedAction();
}

bool DesktopApp::drop_paths(const QList<QUrl>& urls) {
    if (urls.isEmpty() || !urls.first().isLocalFile()) return false;
    const QString path = urls.first().toLocalFile();
    if (!QFileInfo(path).isDir()) {
        set_status(tr("请拖入文件夹：“%1”不是文件夹。").arg(QFileInfo(path).fileName()));
        return false;
    }
    show_path(source_var_, path);
    set_status(tr("原图文件夹已设为 %1。").arg(source_var_->text()));
    return true;
}

bool DesktopApp::eventFilter(QObject* watched, QEvent* event) {
    // The column rule holds at every width, at once: the first listing is
    // made before the window has its size, and resizes rebuild nothing else.
    if (watched == main_ && event->type() == QEvent::Resize)
        grid_container_->set_layout(
            grid_columns(main_->width(), grid_container_->card_delegate()->picture().width()),
            grid_container_->card_height());
    // Esc in a text field gives the keys back to the photos.
    if (qobject_cast<QLineEdit*>(watched) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        grid_container_->setFocus();
        return true;
    }
    if (watched == search_var_) {
        // Every key release in the search field lists again, whatever the key.
        if (event->type() == QEvent::KeyRelease) act([this] { load_content(); });
        // Text typed through an input method (Chinese) arrives without key
        // releases; list again once the field holds the committed text.
        if (event->type() == QEvent::InputMethod &&
            !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty())
            QMetaObject::invokeMethod(
                this, [this] { act([this] { load_content(); }); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopApp::act(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        // The action stops where it failed; the window goes on.
        const UserError error = explain_error(e.what(), tr("操作没有完成，窗口保持原样。"));
        dialogs_->error(tr("操作失败"), error.message, error.detail);
    }
}

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setWindowIcon(app_icon());
    install_translations(qapp, chosen_language());
    if (!init_imaging(argv[0])) return 1;
    int code = 1;
    try {
        paths::locations();  // fix every location before the window exists
        db::name_this_process("the Velmora window");
        WindowHost host([] { return std::make_unique<DesktopApp>(); });
        close_on_termination();
        host.open();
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
