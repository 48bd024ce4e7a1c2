// The one main window of Velmora: every user action as one of its
// operations, and all user-interface state of a run, kept private.
#pragma once

#include <QFrame>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "background/export_job.h"
#include "background/scan_job.h"
#include "catalogue/hand_decisions.h"
#include "domain/photo.h"
#include "grid/card_grid_view.h"
#include "grid/card_model.h"
#include "grid/listed_rows.h"
#include "input/actions.h"
#include "viewer/photo_canvas.h"
#include "window/dialogs.h"
#include "window/translations.h"

class QLabel;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QStackedWidget;
class QUndoStack;

namespace velmora::desktop {

class BackgroundRunner;
class CatalogueEvents;
class CompareView;
class ExportRunner;
class GridSurface;
class LoupeView;
class PreviewCache;
class ScanRunner;
class ListingFilters;
class Surface;
class ThumbnailStore;
class ToggleSwitch;
class ViewButtons;

inline constexpr const char* SOURCE_PLACEHOLDER =
    QT_TRANSLATE_NOOP("velmora::desktop::DesktopApp", "点击“选择”授权原图文件夹");
inline constexpr const char* OUTPUT_PLACEHOLDER =
    QT_TRANSLATE_NOOP("velmora::desktop::DesktopApp", "点击“选择”授权输出文件夹");
inline constexpr const char* SCAN_BUTTON_TEXT = QT_TRANSLATE_NOOP("velmora::desktop::DesktopApp", "开始筛选");
inline constexpr const char* DEMO_BUTTON_TEXT =
    QT_TRANSLATE_NOOP("velmora::desktop::DesktopApp", "载入 Tamsel 演示数据");

// Columns of the result grid for a main-area width (at least 820 counts).
int grid_columns(int main_width, int picture_width = PICTURE_WIDTHS[0]);
// The folder a chooser opens in for the text of a folder field.
QString initial_dir(const QString& value);
// What both status places show for `text`: "准备就绪" when it is empty.
QString status_text(const QString& text);

// The work the window hands to background threads; tests stand in for the
// engine here.
struct Workers {
    ScanFunction scan = scanner::scan_folder_with;
    ExportFunction copy = [](const auto& batches, const auto& progress, const auto* stop) {
        return exporting::copy_batches(batches, progress, stop);
    };
};

// What a window made again in another language takes over from the one it
// replaces, beyond what the settings keep: the search, the ticks and the
// photo the user was on.
struct WindowPlace {
    QString search;
    QSet<qint64> checked;
    qint64 current = 0;
};

class DesktopApp : public QWidget {
    Q_OBJECT
public:
    // `dialogs` answers every dialog; the real ones when null.
    explicit DesktopApp(std::unique_ptr<Dialogs> dialogs = nullptr, Workers workers = {},
                        QWidget* parent = nullptr);

    // What the window shows: the view, its listing, the ticked photos and
    // the grid's current photo (0 for none).
    const QString& view() const { return view_; }
    const ListedRows& rows() const { return rows_; }
    const QSet<qint64>& checked_ids() const { return checked_ids_; }
    qint64 current_id() const;

    // Work in the background: a scan or an export running.
    bool at_work() const;
    // Where the user is, for a window that takes this one's place (the
    // settings hold the rest: each is saved as it changes).
    WindowPlace whereabouts() const;
    void resume(const WindowPlace& place);

    // Marks `view` current and refreshes navigation, counts and listing.
    void set_view(const QString& view);
    // Makes card `row` the current one; scrolls to it only when `reveal`
    // and it is out of sight.
    void set_current_row(int row, bool reveal = true);
    // The verdict buttons of a card.
    void update_status(qint64 image_id, Status status);

    // The parts of every refresh: the counts strip, the listing, the grid;
    // also for a catalogue changed behind the window's back. The refresh
    // benchmark times each. A write the window makes announces itself, and
    // the counts strip, the listing and compare read the catalogue again.
    void load_stats();
    void load_content();
    void render_grid();

    void pick_source();
    void pick_output();
    // A folder dropped on the window becomes the source folder.
    bool drop_paths(const QList<QUrl>& urls);

    // Scans on a background thread; the window takes up their end.
    void scan_async();
    void load_demo_async();

    void toggle_checked(qint64 image_id);
    void check_all_current();
    void check_deduped_result();
    void clear_checked();

    void export_checked();
    void export_current_view();
    void export_deduped_all();
    // The de-duplicated photos without 废片.
    void export_deduped_keepers();
    void export_all_categories();
    void open_output();
    // XMP sidecars beside the original photos of the ticked photos, else of
    // the current view, after the user said yes to how many.
    void write_xmp();

Q_SIGNALS:
    // The user chose `language` while nothing ran in the background.
    void language_chosen(velmora::Language language);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Shows `text` in both status places.
    void set_status(const QString& text);
    void update_title();
    // Runs a user action; a failure is reported and the window stays usable.
    void act(const std::function<void()>& action);

    // The widget tree (layout.cpp).
    void build_layout();
    QFrame* build_sidebar();
    QFrame* build_settings_block();
    QFrame* build_export_block();
    QFrame* build_language_block();
    // A "done/total" bar following `runner`, with a stop button, hidden
    // until work starts.
    QFrame* build_progress_row(const char* name, BackgroundRunner* runner, QProgressBar*& bar,
                               QPushButton*& stop, const QString& stop_text, void (DesktopApp::*command)());
    QFrame* build_status_row();
    // Runs `command` when `button` is clicked, as a user action.
    void bind(QPushButton* button, void (DesktopApp::*command)());
    void path_picker(QFrame* parent, const QString& label, QLineEdit* field, int row,
                     void (DesktopApp::*command)(), const QString& placeholder);
    GridSurface* build_main();

    // Views (navigation.cpp) and the grid (grid.cpp).
    // Marks `key` current as set_view() does; after a write (`written`) it
    // announces the catalogue changed, so everything that shows rows reads
    // them again, instead of reading the counts and listing itself.
    void enter_view(const QString& key, bool written);
    void show_empty_state();
    QString images_ticked_text() const;
    void connect_grid();
    void open_original(const Photo& row);

    // Scans (scanning.cpp).
    // Before a scan without subfolders of `folder`: a memory card turns
    // subfolders on, and photos only in subfolders are offered; false when
    // the user declined and nothing is scanned.
    bool reach_subfolders(const std::string& folder);
    void start_scan(ScanRequest request);
    void stop_scan();
    void scan_ended(const ScanOutcome& outcome);
    void show_scan_result(const scanner::ScanSummary& summary, bool demo);
    void show_idle();
    void show_failed_files();

    // Exports (export_actions.cpp).
    // The output folder made absolute and created, or nothing (the user
    // has been told) when the entry is empty.
    std::optional<std::filesystem::path> output_root();
    // `done_text` words the end from the amount copied ("22 张（另附 RAW 文件 3 个）").
    void start_export(std::vector<exporting::ExportBatch> batches,
                      std::function<QString(const QString& amount)> done_text);
    void export_deduped(exporting::Deduped which);
    void stop_export();
    void finish_export(const ExportOutcome& outcome);
    // Which sidecars are written and how they are named, as the export
    // block's choice says, with keywords in the window's language.
    sidecar::Options sidecar_options() const;

    // Remembered between runs: the folders, threshold, subfolder switch,
    // window geometry and last view (settings.cpp).
    void save_settings() const;
    void save_geometry() const;
    void restore_settings();
    // Saves the settings whenever one of them changes.
    void remember_changes();
    // Remembers the interface language (`name` as the choice shows it) and
    // asks for a window in it, made at once; while work runs in the
    // background, the next start takes it, with a note.
    void choose_language(Language language, const QString& name);

    // Culling from the keyboard: the grid's current card, the loupe and
    // compare in place of the main area, hand changes with undo (culling.cpp).
    QWidget* build_surfaces();
    QWidget* build_culling_buttons();  // forget hand changes, auto-advance
    void fit_help();                   // sizes the key help to the surfaces
    void perform(Intent command);
    void set_stars(qint64 image_id, int stars);
    void open_loupe();
    void open_compare();
    void keep_this_one();
    void close_viewer();
    void forget_hand_decisions();
    int current_row() const;
    bool auto_advance() const;
    // Applies `changes` as one undoable step and moves the focus as the
    // user expects; `image_id` is the photo acted on. A change made with the
    // mouse does not `reveal` (scroll) the next card: the grid keeps its place.
    void hand_change(const QString& text, qint64 image_id,
                     const std::vector<hand_decisions::HandChange>& changes, bool reveal);
    // After an undo or redo: the changed photo current.
    void show_changed(const std::vector<qint64>& image_ids);
    // The surface in front follows the grid's current card; a viewer left
    // with nothing to show closes.
    void show_current();
    // The grid, the loupe or compare, whichever is in front.
    Surface* front() const;
    // A scan replaced every row: viewers close, old steps cannot apply.
    void reset_culling();

    // What the window shows.
    QString view_ = QStringLiteral("all");
    ListedRows rows_;
    QSet<qint64> checked_ids_;
    QStringList failed_files_;  // "file: reason" of the last scan

    std::unique_ptr<Dialogs> dialogs_;
    // Raised after each write the window makes; the counts, the listing and
    // compare read the catalogue again on it.
    CatalogueEvents* catalogue_ = nullptr;
    ThumbnailStore* image_refs_ = nullptr;
    ScanRunner* scans_ = nullptr;
    ExportRunner* exports_ = nullptr;
    std::function<QString(const QString&)> export_done_text_;

    // Bound values: the widgets hold them, both ways.
    QLineEdit* source_var_ = nullptr;
    QLineEdit* output_var_ = nullptr;
    QSlider* threshold_var_ = nullptr;
    ToggleSwitch* recursive_var_ = nullptr;
    ToggleSwitch* pair_raw_var_ = nullptr;
    ToggleSwitch* bursts_var_ = nullptr;
    QLineEdit* search_var_ = nullptr;
    ListingFilters* filters_ = nullptr;       // the listing's order and what it keeps
    Overlays overlays_;                       // H, J, B and D in the loupe and compare
    QSlider* card_size_var_ = nullptr;        // 0 the smallest cards … 3 the full size
    ToggleSwitch* export_xmp_var_ = nullptr;  // sidecars beside exported copies
    QComboBox* xmp_profile_var_ = nullptr;    // a sidecar profile's key

    // The sidebar.
    QFrame* sidebar_ = nullptr;
    ViewButtons* nav_ = nullptr;
    QLabel* threshold_value_ = nullptr;
    QLabel* side_status_ = nullptr;
    QPushButton* scan_button_ = nullptr;
    QPushButton* demo_button_ = nullptr;
    QFrame* progress_row_ = nullptr;  // shown while a scan runs
    QProgressBar* scan_progress_ = nullptr;
    QPushButton* stop_button_ = nullptr;
    QFrame* export_row_ = nullptr;  // shown while an export runs
    QProgressBar* export_progress_ = nullptr;
    QPushButton* export_stop_button_ = nullptr;
    std::vector<QPushButton*> export_buttons_;  // in block order

    // The main area.
    GridSurface* main_ = nullptr;
    ViewButtons* counts_ = nullptr;
    QLabel* title_label_ = nullptr;
    QLabel* status_label_ = nullptr;
    QLabel* reviewed_label_ = nullptr;        // "已审 5 / 23" of the listing
    QPushButton* failures_button_ = nullptr;  // shown when the last scan skipped files
    QLabel* empty_label_ = nullptr;           // over the grid when nothing is listed
    CardGridView* grid_container_ = nullptr;
    CardModel* cards_ = nullptr;

    // Culling.
    QStackedWidget* surfaces_ = nullptr;  // the main area, the loupe, compare
    Actions* actions_ = nullptr;
    QUndoStack* hand_changes_ = nullptr;
    PreviewCache* previews_ = nullptr;
    LoupeView* loupe_ = nullptr;
    CompareView* compare_ = nullptr;
    QLabel* help_overlay_ = nullptr;
};

// Builds the window and runs the event loop until it is closed.
int main(int argc, char** argv);

}  // namespace velmora::desktop
