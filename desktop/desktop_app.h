// The one main window of Velmora: all user-interface state of a run, and
// every user action as one of its operations.
#pragma once

#include <QFrame>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "actions.h"
#include "card.h"
#include "card_grid_view.h"
#include "card_model.h"
#include "catalogue/db.h"
#include "catalogue/hand_decisions.h"
#include "dialogs.h"
#include "event_queue.h"
#include "export_job.h"
#include "listed_rows.h"
#include "scan_job.h"
#include "thumbnails.h"
#include "toggle_switch.h"

class QGridLayout;
class QStackedWidget;
class QTimer;
class QToolButton;
class QUndoStack;

namespace velmora::desktop {

class CompareView;
class LoupeView;
class PreviewCache;

inline constexpr const char* SOURCE_PLACEHOLDER = "点击“选择”授权原图文件夹";
inline constexpr const char* OUTPUT_PLACEHOLDER = "点击“选择”授权输出文件夹";
inline constexpr const char* SCAN_BUTTON_TEXT = "开始筛选";
inline constexpr const char* DEMO_BUTTON_TEXT = "载入 Tamsel 演示数据";

// Columns of the result grid for a main-area width (at least 820 counts).
int grid_columns(int main_width);

class DesktopApp : public QWidget {
    Q_OBJECT
public:
    // `dialogs` answers every dialog; the real ones when null.
    explicit DesktopApp(std::unique_ptr<Dialogs> dialogs = nullptr, QWidget* parent = nullptr);
    ~DesktopApp() override;

    static QFont ui_font(int size, const QString& weight = QStringLiteral("normal"));
    // The folder a chooser opens in for the text of a folder field.
    static QString initial_dir(const QString& value);

    // Shows `text` ("准备就绪" when empty) in both status places.
    void set_status(const QString& text);
    // Marks `view` current and refreshes navigation, counts and listing.
    void set_view(const QString& view);
    void _render_nav();
    void pick_source();
    void pick_output();

    void load_stats();
    void load_content();
    ListedRows query_rows() const;

    void render_grid();
    QPixmap _load_thumb(qint64 image_id);
    void update_status(qint64 image_id, Status status);
    void open_original(const Photo& row);

    // Scans on a background thread, their results taken up by the poll.
    void scan_async();
    void load_demo_async();
    // Asks the running scan to stop; it ends without writing anything.
    void stop_scan();
    void _poll_events();
    static void _scan_worker(ScanJob& job, const std::string& folder, int threshold, bool recursive);
    static void _demo_worker(ScanJob& job);

    void toggle_checked(qint64 image_id);
    void check_all_current();
    void check_deduped_result();
    void clear_checked();

    // The output folder made absolute and created, or nothing (the user
    // has been told) when the entry is empty.
    std::optional<std::filesystem::path> output_root();
    void export_checked();
    void export_current_view();
    void export_deduped_all();
    void export_all_categories();
    void open_output();
    // Asks the running export to stop after the file it is copying.
    void stop_export();
    // Lists the files the last scan could not read, with the reasons.
    void show_failed_files();

    // Remembered between runs: the folders, threshold, subfolder switch,
    // window geometry and last view.
    void save_settings() const;
    void restore_settings();
    // A folder dropped on the window becomes the source folder.
    bool drop_paths(const QList<QUrl>& urls);

    // Bound values: the widgets hold them, both ways.
    QLineEdit* source_var = nullptr;
    QLineEdit* output_var = nullptr;
    QSlider* threshold_var = nullptr;
    ToggleSwitch* recursive_var = nullptr;
    QLineEdit* search_var = nullptr;

    QString view = QStringLiteral("all");
    ListedRows rows;
    QSet<qint64> checked_ids;
    ThumbnailStore* image_refs = nullptr;
    std::shared_ptr<EventQueue> events = std::make_shared<EventQueue>();
    ScanFunction scan_function = scanner::scan_folder;
    ExportFunction export_function = [](const auto& batches, const auto& progress, const auto* stop) {
        return exporting::copy_batches(batches, progress, stop);
    };
    QStringList failed_files;  // "file: reason" of the last scan

    QFrame* sidebar = nullptr;
    QFrame* main = nullptr;
    QFrame* nav_frame = nullptr;
    QFrame* stats_frame = nullptr;
    QLabel* title_label = nullptr;
    QLabel* status_label = nullptr;
    QPushButton* failures_button = nullptr;  // shown when the last scan skipped files
    QLabel* empty_label = nullptr;           // over the grid when nothing is listed
    QLabel* threshold_value = nullptr;
    QLabel* side_status = nullptr;
    CardGridView* grid_container = nullptr;
    CardModel* cards = nullptr;
    QPushButton* scan_button = nullptr;
    QPushButton* demo_button = nullptr;
    QFrame* progress_row = nullptr;  // shown while a scan runs
    QProgressBar* scan_progress = nullptr;
    QPushButton* stop_button = nullptr;
    QFrame* export_row = nullptr;  // shown while an export runs
    QProgressBar* export_progress = nullptr;
    QPushButton* export_stop_button = nullptr;
    std::vector<QPushButton*> nav_buttons;     // in VIEWS order
    std::vector<QPushButton*> stat_buttons;    // in VIEWS order
    std::vector<QPushButton*> export_buttons;  // in block order

    // Culling from the keyboard: the grid's current card, the loupe and
    // compare in place of the main area, hand changes with undo.
    void perform(Intent command);
    void set_stars(qint64 image_id, int stars);
    void open_loupe();
    void open_compare();
    void keep_this_one();
    void close_viewer();
    int current_row() const;
    qint64 current_id() const;
    // Scrolls to the card only when `reveal` and it is out of sight.
    void set_current_row(int row, bool reveal = true);
    bool auto_advance() const;

    QStackedWidget* surfaces = nullptr;  // the main area, the loupe, compare
    Actions* actions = nullptr;
    QUndoStack* hand_changes = nullptr;
    PreviewCache* previews = nullptr;
    LoupeView* loupe = nullptr;
    CompareView* compare = nullptr;
    QLabel* help_overlay = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void _build_layout();
    QFrame* build_sidebar();
    QFrame* build_settings_block();
    QFrame* build_export_block();
    // A "done/total" bar with a stop button, hidden until work starts.
    QFrame* build_progress_row(const char* name, QProgressBar*& bar, QPushButton*& stop,
                               const QString& stop_text, void (DesktopApp::*command)());
    QFrame* build_status_row();
    // Runs `command` when `button` is clicked, as a user action.
    void bind(QPushButton* button, void (DesktopApp::*command)());
    QFrame* build_main();
    QWidget* build_surfaces();
    QWidget* build_culling_buttons();  // forget hand changes, auto-advance
    void forget_hand_decisions();
    // Applies `changes` as one undoable step and moves the focus as the
    // user expects; `image_id` is the photo acted on. A change made with the
    // mouse does not `reveal` (scroll) the next card: the grid keeps its place.
    void hand_change(const QString& text, qint64 image_id,
                     const std::vector<hand_decisions::HandChange>& changes, bool reveal);
    // After an undo or redo: refreshed, the changed photo current.
    void show_changed(const std::vector<qint64>& image_ids);
    void refresh_viewer();
    // The photo the culling keys act on: the focused pane, the loupe's photo
    // or the current card.
    qint64 target_id() const;
    // A scan replaced every row: viewers close, old steps cannot apply.
    void reset_culling();
    void _path_picker(QFrame* parent, const QString& label, QLineEdit* variable, int row,
                      void (DesktopApp::*command)(), const QString& placeholder);
    void connect_grid();
    QString images_ticked_text() const;
    void start_scan(std::function<void(ScanJob&)> work);
    void handle_event(const ScanEvent& event);
    void show_progress(ScanCount count);
    void show_idle();
    void show_empty_state();
    void update_title();
    void start_export(std::vector<exporting::ExportBatch> batches,
                      std::function<QString(int copied)> done_text);
    void finish_export();
    // On closing: a scan that writes is waited for, any other is left to
    // stop on its own.
    void leave_scan();
    // Runs a user action; a failure is reported and the window stays usable.
    void act(const std::function<void()>& action);

    std::unique_ptr<Dialogs> dialogs_;
    QTimer* poll_timer_ = nullptr;
    std::shared_ptr<ScanJob> scan_job_;
    std::thread scan_thread_;
    QFutureWatcher<ExportOutcome>* export_watcher_ = nullptr;
    std::shared_ptr<std::atomic<bool>> export_stop_;
    std::function<QString(int)> export_done_text_;
    std::int64_t catalogue_size_ = 0;  // rows in the catalogue at the last counts refresh
};

// Builds the window and runs the event loop until it is closed.
int main(int argc, char** argv);

}  // namespace velmora::desktop
