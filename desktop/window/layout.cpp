// The window's widget tree: the dark sidebar and the main area.
#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>

#include "background/export_runner.h"
#include "background/scan_runner.h"
#include "library/sidecar.h"
#include "library/views.h"
#include "look/controls.h"
#include "look/engine_words.h"
#include "look/fonts.h"
#include "look/qt_text.h"
#include "look/toggle_switch.h"
#include "look/wrap_row.h"
#include "platform/paths.h"
#include "window/desktop_app.h"
#include "window/grid_surface.h"
#include "window/listing_filters.h"
#include "window/view_buttons.h"

namespace velmora::desktop {

namespace {

// Adds `widget` to a grid cell with outer space around it, as the layout
// tables give it (left, top, right, bottom); it fills the cell's width
// unless an alignment is given.
void place(QGridLayout* grid, QWidget* widget, int row, int column, QMargins space,
           Qt::Alignment alignment = {}) {
    // Grid items carry no margins of their own, so the space comes from a one-widget box layout
    // wrapped around the widget. Adding the box to the grid hands it over, and the widget becomes
    // a child of the widget that the grid lies in.
    auto* box = new QHBoxLayout;
    box->setContentsMargins(space);
    box->setSpacing(0);
    box->addWidget(widget, 0, alignment);
    grid->addLayout(box, row, column);
}

// Passing the widget to the constructor installs the grid as that widget's layout, which is how
// path_picker() finds it again. Margins and spacing go to zero because Qt would otherwise take
// them from the style and add them to the distances given to place().
QGridLayout* grid_of(QWidget* widget) {
    auto* grid = new QGridLayout(widget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

// Made without a parent: the layout it is later added to takes it over. A null name or role leaves
// that property unset.
QFrame* frame(const char* name, const char* role = nullptr) {
    auto* f = new QFrame;
    if (name) f->setObjectName(name);
    if (role) f->setProperty("role", role);
    return f;
}

// Like frame(), made without a parent and owned by whichever layout receives it. The font is asked
// for in each call, so a label does not depend on the font of its surroundings.
QLabel* label(const QString& text, const QFont& font, const char* name, const char* role = nullptr) {
    auto* l = new QLabel(text);
    l->setFont(font);
    if (name) l->setObjectName(name);
    if (role) l->setProperty("role", role);
    return l;
}

// One entry of the table that build_export_block() turns into buttons. `name` becomes the button's
// object name, and `run` goes to bind() as a pointer to member, so a command in the table has to
// be a DesktopApp method without arguments.
struct Command {
    const char* name;  // the operation's own
    const char* text;  // in Chinese; shown through tr()
    void (DesktopApp::*run)();
    bool copies;  // starts an export, so waits while one runs
};

// Two to a row.
const Command EXPORT_COMMANDS[] = {
    {"check_all_current", QT_TRANSLATE_NOOP("velmora::desktop::DesktopApp", "全选当前"),
     &DesktopApp::check_all_current, false},
    {"clear_checked", QT_TRANSLATE_NOOP("velmora::desktop::DesktopApp", "清空勾选"),
     &DesktopApp::clear_checked, false},
    {"check_deduped_result", QT_TRANSLATE_NOOP("velmora::desktop::DesktopApp", "勾选去重"),
     &DesktopApp::check_deduped_result, false},
    {"export_checked", QT_TRANSLATE_NOOP("velmora::desktop::DesktopApp", "导出勾选"),
     &DesktopApp::export_checked, true},
    {"export_deduped_all", QT_TRANSLATE_NOOP("velmora::desktop::DesktopApp", "去重后全部"),
     &DesktopApp::export_deduped_all, true},
    {"export_deduped_keepers", QT_TRANSLATE_NOOP("velmora::desktop::DesktopApp", "导出精选去重"),
     &DesktopApp::export_deduped_keepers, true},
    {"export_current_view", QT_TRANSLATE_NOOP("velmora::desktop::DesktopApp", "导出当前"),
     &DesktopApp::export_current_view, true},
    {"export_all_categories", QT_TRANSLATE_NOOP("velmora::desktop::DesktopApp", "分类导出"),
     &DesktopApp::export_all_categories, true},
    {"open_output", QT_TRANSLATE_NOOP("velmora::desktop::DesktopApp", "打开输出"), &DesktopApp::open_output,
     false},
};

}  // namespace

// The sidebar has a fixed width, so column 1 is given the stretch and the main area takes up every
// change of the window's width.
void DesktopApp::build_layout() {
    QGridLayout* window_grid = grid_of(this);
    window_grid->addWidget(build_sidebar(), 0, 0);
    window_grid->addWidget(build_surfaces(), 0, 1);
    window_grid->setColumnStretch(1, 1);
    window_grid->setRowStretch(0, 1);
}

// Stacks the blocks in rows 0 to 5 of a grid inside a scroll area, each made by its own builder or
// right here. The outer frame keeps the width, and only the content inside it scrolls.
QFrame* DesktopApp::build_sidebar() {
    sidebar_ = frame("sidebar");
    sidebar_->setFixedWidth(304);
    // The blocks are taller than the smallest window; below their height
    // the sidebar scrolls instead of squeezing them.
    auto* scroll = new QScrollArea;
    scroll->setObjectName("sidebar_scroll");
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the scroll area size the content: it follows the sidebar's width and grows with its
    // height. Without this the content would stay at its own preferred size, and the stretch of
    // the last row would have nothing to share out.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click in the sidebar must not take the keys from the grid.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    content->setObjectName("sidebar_content");
    scroll->setWidget(content);
    grid_of(sidebar_)->addWidget(scroll, 0, 0);
    QGridLayout* grid = grid_of(content);
    grid->setColumnStretch(0, 1);

    QFrame* brand = frame(nullptr);
    auto* brand_row = new QHBoxLayout(brand);
    brand_row->setContentsMargins(0, 0, 0, 0);
    brand_row->setSpacing(12);
    // The mark is the first character of the application's name, so it follows a change of
    // APP_NAME by itself.
    QLabel* mark = label(QString(APP_NAME).left(1), ui_font(18, "bold"), "brand_mark");
    mark->setFixedSize(42, 42);
    mark->setAlignment(Qt::AlignCenter);
    brand_row->addWidget(mark);
    auto* text_box = new QVBoxLayout;
    text_box->setSpacing(0);
    text_box->addWidget(label(APP_NAME, ui_font(20, "bold"), "brand_name"));
    text_box->addWidget(label(tr("本地桌面筛图工具"), ui_font(12), "brand_tagline"));
    brand_row->addLayout(text_box, 1);
    place(grid, brand, 0, 0, {18, 20, 18, 14});

    place(grid, build_settings_block(), 1, 0, {16, 0, 16, 12});

    nav_ = new ViewButtons(ViewButtons::Kind::Navigation);
    // The key is borrowed from the signal's argument, so act() has to run the inner function
    // before it returns. The counts strip in build_main() is connected the same way, and both end
    // in enter_view().
    connect(nav_, &ViewButtons::chosen, this, [this](const QString& key) { act([&] { set_view(key); }); });
    place(grid, nav_, 2, 0, {16, 0, 16, 12});

    place(grid, build_export_block(), 3, 0, {16, 0, 16, 12});

    side_status_ = label(tr("准备就绪"), ui_font(12), "side_status");
    // Two things work together here: the text wraps, and the height stays the same, so a longer
    // status does not push the language block below it up and down.
    side_status_->setFixedHeight(52);
    side_status_->setWordWrap(true);
    side_status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    place(grid, side_status_, 4, 0, {16, 0, 16, 12});

    place(grid, build_language_block(), 5, 0, {16, 0, 16, 16});
    // Row 6 holds nothing. It takes the spare height of a tall window, so that the blocks above
    // stay together at the top instead of being spread out.
    grid->setRowStretch(6, 1);
    return sidebar_;
}

// Fills one column by fixed row numbers: each path picker takes two rows (0 and 1, 2 and 3), the
// threshold 4 and 5, the switches 6 to 8, the buttons 9 and 10, the progress row 11. A setting put
// in between has to move all the numbers after it. The fields are kept as members because
// scan_async() reads them when a scan starts.
QFrame* DesktopApp::build_settings_block() {
    QFrame* block = frame("settings_block", "block");
    QGridLayout* grid = grid_of(block);
    grid->setColumnStretch(0, 1);

    source_var_ = new QLineEdit(qs(paths::locations().DEFAULT_FOLDER));
    source_var_->setObjectName("source_var");
    path_picker(block, tr("原图文件夹"), source_var_, 0, &DesktopApp::pick_source, tr(SOURCE_PLACEHOLDER));
    // The default output folder is named in the window's language.
    const std::string default_output = paths::locations().DEFAULT_OUTPUT_FOLDER;
    // Only the last part of the default path is replaced: the parent folder stays and the
    // translated name is joined to it. An empty default is caught first, because it has no parent
    // and the name alone would become a relative path; the field then stays empty and shows its
    // placeholder.
    output_var_ = new QLineEdit(
        default_output.empty()
            ? QString()
            : qs(path_utf8(utf8_path(default_output).parent_path() / utf8_path(utf8(tr("Velmora输出"))))));
    output_var_->setObjectName("output_var");
    path_picker(block, tr("输出文件夹"), output_var_, 2, &DesktopApp::pick_output, tr(OUTPUT_PLACEHOLDER));

    // The label row also shows the slider's value.
    auto* threshold_row = new QHBoxLayout;
    threshold_row->setContentsMargins(12, 10, 12, 2);
    threshold_row->addWidget(label(tr("相似严格度"), ui_font(12), nullptr, "field_label"), 1);
    threshold_value_ = label(QString(), ui_font(12, "bold"), "threshold_value");
    threshold_row->addWidget(threshold_value_);
    grid->addLayout(threshold_row, 4, 0);
    threshold_var_ = new QSlider(Qt::Horizontal);
    threshold_var_->setObjectName("threshold_var");
    threshold_var_->setRange(0, 16);
    threshold_var_->setSingleStep(1);
    threshold_var_->setPageStep(1);
    // Connected before the start value is set, so that setValue(5) also writes "5" into the label,
    // which was made empty. A start value of 0 would not do so: the slider already stands at 0,
    // and valueChanged is sent only when the value differs.
    connect(threshold_var_, &QSlider::valueChanged, threshold_value_,
            [this](int value) { threshold_value_->setText(QString::number(value)); });
    threshold_var_->setValue(5);
    threshold_var_->setFixedHeight(20);
    threshold_var_->setFocusPolicy(Qt::NoFocus);  // arrows stay with the grid after a drag
    place(grid, threshold_var_, 5, 0, {12, 0, 12, 0});

    // reach_subfolders() may turn this switch on by itself before a scan: without asking for a
    // camera card, and otherwise after a yes to its question, when the photos lie only in
    // subfolders.
    recursive_var_ = new ToggleSwitch(tr("包含子文件夹"));
    recursive_var_->setObjectName("recursive_var");
    recursive_var_->setFont(ui_font(12));
    place(grid, recursive_var_, 6, 0, {12, 10, 12, 4}, Qt::AlignLeft);
    pair_raw_var_ = new ToggleSwitch(tr("RAW+JPEG 合为一张"));
    pair_raw_var_->setObjectName("pair_raw_var");
    pair_raw_var_->setFont(ui_font(12));
    // On from the start, like the bursts switch below. A demo scan does not read either of them,
    // since load_demo_async() builds its request from fixed settings.
    pair_raw_var_->setChecked(true);
    pair_raw_var_->setToolTip(tr("同名的 RAW 与 JPEG 算作一张照片，RAW 随 JPEG 一起评定和导出"));
    place(grid, pair_raw_var_, 7, 0, {12, 4, 12, 4}, Qt::AlignLeft);
    bursts_var_ = new ToggleSwitch(tr("连拍合组"));
    bursts_var_->setObjectName("bursts_var");
    bursts_var_->setFont(ui_font(12));
    bursts_var_->setChecked(true);
    bursts_var_->setToolTip(
        tr("同一台相机在同一文件夹中相隔不超过 2 秒连续拍下的同一场景，合为一个相似组，一起比较"));
    place(grid, bursts_var_, 8, 0, {12, 4, 12, 10}, Qt::AlignLeft);

    scan_button_ = make_button(tr(SCAN_BUTTON_TEXT), ui_font(13, "bold"), 40, nullptr);
    scan_button_->setObjectName("scan_button");
    place(grid, scan_button_, 9, 0, {12, 0, 12, 12});
    demo_button_ = make_button(tr(DEMO_BUTTON_TEXT), ui_font(12), 36, "dark");
    demo_button_->setObjectName("demo_button");
    place(grid, demo_button_, 10, 0, {12, 0, 12, 12});
    // Both commands disable both buttons before they start the scan, and show_idle() enables them
    // again and puts their texts back when the scan has ended, however it ended.
    bind(scan_button_, &DesktopApp::scan_async);
    bind(demo_button_, &DesktopApp::load_demo_async);
    // Sets scan_progress_ and stop_button_ through its reference parameters. It connects to the
    // runner's progress signal at once, so scans_ has to exist before the layout is built.
    progress_row_ = build_progress_row("scan", scans_, scan_progress_, stop_button_, tr("停止筛选"),
                                       &DesktopApp::stop_scan);
    place(grid, progress_row_, 11, 0, {12, 0, 12, 12});
    return block;
}

// Each item shows a language's name and carries its key as data; the key is what is looked up and
// passed on, so the shown names can change freely.
QFrame* DesktopApp::build_language_block() {
    QFrame* block = frame("language_block", "block");
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(label(tr("界面语言 / Language"), ui_font(12), nullptr, "field_label"), 1);
    auto* choice = new QComboBox;
    choice->setObjectName("language_var");
    choice->setFont(ui_font(12));
    choice->setFocusPolicy(Qt::NoFocus);
    // Each language by its own name, so that a reader of either finds theirs.
    choice->addItem(QStringLiteral("中文"), qs(language_key(Language::chinese)));
    choice->addItem(QStringLiteral("English"), qs(language_key(Language::english)));
    // The language the window speaks, which VELMORA_LANG may have chosen.
    choice->setCurrentIndex(choice->findData(qs(language_key(interface_language()))));
    // `activated` comes only from a choice by the user, not from setCurrentIndex(), so showing the
    // current language never counts as choosing it.
    connect(choice, &QComboBox::activated, this, [this, choice] {
        act([&] {
            // The result of language_from_key() is dereferenced without a test, so every item's
            // data has to be a key that function knows. Both items get theirs from language_key().
            choose_language(*language_from_key(utf8(choice->currentData().toString())),
                            choice->currentText());
        });
    });
    row->addWidget(choice);
    return block;
}

// Builds the bar and stop button for one background runner and returns their row hidden. `bar` and
// `stop` are references to the caller's member pointers and are filled here. The object names grow
// from `name`: "export" gives export_row, export_progress and export_stop_button, while "scan"
// gives scan_row, scan_progress and plain stop_button.
QFrame* DesktopApp::build_progress_row(const char* name, BackgroundRunner* runner, QProgressBar*& bar,
                                       QPushButton*& stop, const QString& stop_text,
                                       void (DesktopApp::*command)()) {
    const QString prefix = QString::fromLatin1(name);
    QFrame* row_frame = frame(nullptr);
    row_frame->setObjectName(prefix + "_row");
    auto* row = new QHBoxLayout(row_frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    bar = new QProgressBar;
    bar->setObjectName(prefix + "_progress");
    bar->setProperty("role", "progress");
    bar->setFont(ui_font(11));
    // Shows the count instead of a percentage: 3 files done of 120 read "3/120".
    bar->setFormat(QStringLiteral("%v/%m"));
    bar->setAlignment(Qt::AlignCenter);
    bar->setFixedHeight(18);
    // The capture copies the pointer, because `bar` is a reference parameter of a function that
    // has long returned when progress arrives. With the bar as context, the slot runs in the bar's
    // own thread and the connection ends when the bar is destroyed.
    connect(runner, &BackgroundRunner::progress, bar, [shown = bar](int done, int total) {
        // The range goes first, since QProgressBar ignores a value outside its range. For a scan
        // this also ends the busy display, which start_scan() sets with a range of 0 to 0.
        shown->setRange(0, total);
        shown->setValue(done);
    });
    row->addWidget(bar, 1, Qt::AlignVCenter);
    stop = make_button(stop_text, ui_font(12), 30, "dark");
    stop->setObjectName(prefix == "scan" ? QStringLiteral("stop_button") : prefix + "_stop_button");
    stop->setFixedWidth(84);
    bind(stop, command);
    row->addWidget(stop);
    // Hidden until there is work to follow: start_scan() shows the scan's row and show_idle()
    // hides it again.
    row_frame->hide();
    return row_frame;
}

// The one way a button here reaches its command. The member pointer is copied into the slot, and
// the call goes through act() like the other user actions of the window. The window is the
// connection's context, so no click reaches it after it is destroyed.
void DesktopApp::bind(QPushButton* button, void (DesktopApp::*command)()) {
    connect(button, &QPushButton::clicked, this, [this, command] { act([&] { (this->*command)(); }); });
}

// Adds a caption in `row` and the field with its choose button in `row + 1`, so a caller has to
// leave two rows free. The caller makes the field and keeps it; this method only dresses and
// places it.
void DesktopApp::path_picker(QFrame* parent, const QString& label_text, QLineEdit* variable, int row,
                             void (DesktopApp::*command)(), const QString& placeholder) {
    // The cast is not checked: `parent` has to have got its layout from grid_of() before this
    // call.
    auto* grid = static_cast<QGridLayout*>(parent->layout());
    // The first picker stands at the block's edge and gets 12 above its caption; one further down,
    // such as the output folder at row 2, gets 8.
    place(grid, label(label_text, ui_font(12), nullptr, "field_label"), row, 0,
          {12, row == 0 ? 12 : 8, 12, 4});

    QFrame* line = frame(nullptr);
    QGridLayout* line_grid = grid_of(line);
    // The field takes the width that the fixed 64 of the button leaves.
    line_grid->setColumnStretch(0, 1);
    variable->setPlaceholderText(placeholder);
    variable->setFont(ui_font(12));
    variable->setFixedHeight(34);
    variable->setCursorPosition(0);      // show a long path from its start
    variable->installEventFilter(this);  // Esc returns to the grid
    place(line_grid, variable, 0, 0, {0, 0, 8, 0});
    QPushButton* choose = make_button(tr("选择"), ui_font(12), 34, "dark");
    choose->setFixedWidth(64);
    line_grid->addWidget(choose, 0, 1);
    bind(choose, command);
    place(grid, line, row + 1, 0, {12, 0, 12, 0});
}

// Builds the buttons from EXPORT_COMMANDS, two to a row, and then the progress row and the
// controls for XMP. A new export command needs only an entry in the table, not a change here.
QFrame* DesktopApp::build_export_block() {
    QFrame* block = frame("export_block", "block");
    QGridLayout* grid = grid_of(block);
    // 10/4 and 4/10 beside the two columns; 10 above the first row, 4 above
    // the others and 6 below every row.
    grid->setContentsMargins(10, 10, 10, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    // Equal stretch on both columns shares out the spare width evenly between the two buttons of a
    // row.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    int i = 0;
    for (const Command& command : EXPORT_COMMANDS) {
        QPushButton* b = make_button(tr(command.text), ui_font(12), 34, "export");
        b->setObjectName(command.name);
        // The flag travels with the button as a property, so code that goes through
        // export_buttons_ can tell the commands that start an export from the others without the
        // table.
        b->setProperty("copies", command.copies);
        bind(b, command.run);
        // Filled from left to right, then downwards: the command at index 5 lands in row 2, column
        // 1.
        grid->addWidget(b, i / 2, i % 2);
        export_buttons_.push_back(b);
        ++i;
    }
    // Fills export_progress_ and export_stop_button_ by reference, and needs exports_ to exist
    // already, as the scan's row needs scans_.
    export_row_ = build_progress_row("export", exports_, export_progress_, export_stop_button_, tr("停止"),
                                     &DesktopApp::stop_export);
    grid->addWidget(export_row_, i / 2, 0, 1, 2);  // under the last row of buttons
    // Decisions for the photographer's editor: XMP sidecars beside the
    // copies, or beside the originals on request.
    export_xmp_var_ = new ToggleSwitch(tr("导出时附带 XMP"));
    export_xmp_var_->setObjectName("export_xmp_var");
    export_xmp_var_->setFont(ui_font(12));
    export_xmp_var_->setToolTip(
        tr("每个导出的副本旁写一个 XMP 文件：星级、废片标记、分类和标签，编辑软件可直接读取"));
    grid->addWidget(export_xmp_var_, i / 2 + 1, 0, 1, 2, Qt::AlignLeft);
    // Which sidecars, for which editors: one per photo named as most editors
    // look for it, or one per file for editors that read no other.
    xmp_profile_var_ = new QComboBox;
    xmp_profile_var_->setObjectName("xmp_profile_var");
    xmp_profile_var_->setFont(ui_font(12));
    xmp_profile_var_->setFixedHeight(34);
    xmp_profile_var_->setFocusPolicy(Qt::NoFocus);
    // One item for each profile the sidecar library lists, with the profile's key as data. Only
    // Stem has wording of its own; any other profile gets the words for one sidecar per file, so a
    // third kind would need its own branch here.
    for (const sidecar::ProfileInfo& profile : sidecar::profiles()) {
        const bool stem = profile.profile == sidecar::Profile::Stem;
        xmp_profile_var_->addItem(stem ? tr("XMP 通用") : tr("XMP 逐个文件"), qs(std::string(profile.key)));
        // count() - 1 is the item just added. Its tooltip ends with the profile's own example and
        // shows in the open list, while the tooltip set on the box below shows when the list is
        // closed.
        xmp_profile_var_->setItemData(xmp_profile_var_->count() - 1,
                                      (stem ? tr("一张照片一个 XMP，以 RAW 文件命名，JPEG 与它共用：")
                                            : tr("每个文件各一个 XMP，RAW+JPEG 的 JPEG 也有，按文件读取 XMP "
                                                 "的编辑软件能读到废片标记：")) +
                                          qs(std::string(profile.example)),
                                      Qt::ToolTipRole);
    }
    xmp_profile_var_->setToolTip(
        tr("XMP 的写法：通用（IMG_0001.xmp，多数编辑软件读取）或逐个文件（IMG_0001.JPG.xmp 与 "
           "IMG_0001.DNG.xmp）"));
    grid->addWidget(xmp_profile_var_, i / 2 + 2, 0);
    QPushButton* write_xmp = make_button(tr("写入 XMP"), ui_font(12), 34, "export");
    write_xmp->setObjectName("write_xmp");
    write_xmp->setToolTip(
        tr("在原图旁为勾选的图片（未勾选时为当前分类）写入 XMP，只写 .xmp 文件，不改动照片"));
    bind(write_xmp, &DesktopApp::write_xmp);
    grid->addWidget(write_xmp, i / 2 + 2, 1);
    return block;
}

// Builds the main area in a grid of four rows: the header, the counts strip, the status row and
// the cards, with the label for an empty listing in the cards' cell.
GridSurface* DesktopApp::build_main() {
    grid_container_ = new CardGridView;
    grid_container_->setObjectName("grid_container");
    // The model gets the address of checked_ids_, not a copy, so the set has to be changed in
    // place, as show_scan_result() does when it clears it.
    cards_ = new CardModel(image_refs_, &checked_ids_, this);
    grid_container_->setModel(cards_);
    // Comes after setModel(), because that call gives the view a new selection model, and
    // connections made to an earlier one would not follow.
    connect_grid();
    main_ = new GridSurface(grid_container_, cards_);
    main_->installEventFilter(this);
    QGridLayout* grid = grid_of(main_);
    grid->setColumnStretch(0, 1);
    // Only the row of cards stretches; the three rows above it keep their own height.
    grid->setRowStretch(3, 1);

    QFrame* header = frame(nullptr);
    QGridLayout* header_grid = grid_of(header);
    header_grid->setColumnStretch(0, 1);
    // Once the search field has reached its maximum width, the remaining space goes to the title's
    // column, so the buttons and the field stay at the right.
    header_grid->setColumnStretch(2, 100);  // the search field first, up to its widest
    title_label_ = label(tr("全部"), ui_font(26, "bold"), "title_label");
    title_label_->setContentsMargins(0, 0, 16, 0);  // never against the buttons
    header_grid->addWidget(title_label_, 0, 0, Qt::AlignLeft);
    search_var_ = new QLineEdit;
    search_var_->setObjectName("search_var");
    search_var_->setPlaceholderText(tr("搜索文件名或文件夹"));
    search_var_->setFont(ui_font(13));
    // As wide as 320 when the header has room, narrower before the view's
    // name or the buttons beside it would be pushed out (a long English name).
    search_var_->setFixedHeight(36);
    search_var_->setMinimumWidth(160);
    search_var_->setMaximumWidth(320);
    search_var_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    search_var_->setClearButtonEnabled(true);
    // The clear button empties the field without a key release.
    connect(search_var_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Only an emptied field lists anew from here. A change that leaves some text in the field
        // passes through this slot without effect.
        if (text.isEmpty()) act([this] { load_content(); });
    });
    search_var_->installEventFilter(this);
    header_grid->addWidget(build_culling_buttons(), 0, 1, Qt::AlignRight);
    header_grid->addWidget(search_var_, 0, 2);
    place(grid, header, 0, 0, {22, 22, 22, 12});

    counts_ = new ViewButtons(ViewButtons::Kind::Counts);
    // A second set of buttons for the same views as the navigation. enter_view() sets the current
    // key on both, so a choice in one is shown in the other.
    connect(counts_, &ViewButtons::chosen, this, [this](const QString& key) { act([&] { set_view(key); }); });
    place(grid, counts_, 1, 0, {22, 0, 22, 8});

    place(grid, build_status_row(), 2, 0, {22, 0, 22, 8});

    place(grid, grid_container_, 3, 0, {16, 0, 16, 16});
    // In the same cell, over the empty grid.
    empty_label_ = label(QString(), ui_font(14), "empty_label");
    empty_label_->setAlignment(Qt::AlignCenter);
    empty_label_->setWordWrap(true);
    // The link is the one show_empty_state() writes when the filters hide every photo. It is the
    // only link the label gets, so its target is not looked at. Clearing the filters sends their
    // changed signal, which lists anew and thereby updates this label.
    connect(empty_label_, &QLabel::linkActivated, this,
            [this] { act([this] { filters_->clear_narrowing(); }); });
    empty_label_->hide();
    // Nothing above and 80 below puts the centred text 40 higher than the middle of the cell.
    place(grid, empty_label_, 3, 0, {40, 0, 40, 80});
    return main_;
}

// Pairs two groups in a WrapRow: what the window reports (status, reviewed count, unreadable
// files) and what the user sets (card size, filters).
QFrame* DesktopApp::build_status_row() {
    auto* status = new QWidget;
    auto* status_row = new QHBoxLayout(status);
    status_row->setContentsMargins(0, 0, 0, 0);
    status_row->setSpacing(10);
    status_label_ = label(QString(), ui_font(12), "status_label");
    status_row->addWidget(status_label_, 1);
    // How far the culling has come through what is shown.
    reviewed_label_ = label(QString(), ui_font(12, "bold"), "reviewed_label");
    reviewed_label_->setToolTip(tr("已手动设定判定、星级或颜色标签的图片"));
    status_row->addWidget(reviewed_label_);
    failures_button_ = make_button(tr("查看无法读取的文件"), ui_font(12), 24, "link");
    failures_button_->setObjectName("failures_button");
    bind(failures_button_, &DesktopApp::show_failed_files);
    // Shown only after a scan that could not read some files; show_scan_result() decides this anew
    // each time.
    failures_button_->hide();
    status_row->addWidget(failures_button_);

    auto* choices = new QWidget;
    auto* choices_row = new QHBoxLayout(choices);
    choices_row->setContentsMargins(0, 0, 0, 0);
    choices_row->setSpacing(10);
    // The cards' size: the full size on the right, half of it on the left.
    card_size_var_ = new QSlider(Qt::Horizontal);
    card_size_var_->setObjectName("card_size_var");
    card_size_var_->setRange(0, static_cast<int>(PICTURE_WIDTHS.size()) - 1);
    card_size_var_->setPageStep(1);
    // Set before the slot is connected, so that building the row does not already draw the grid.
    card_size_var_->setValue(card_size_var_->maximum());
    card_size_var_->setFixedWidth(90);
    card_size_var_->setFocusPolicy(Qt::NoFocus);
    card_size_var_->setToolTip(tr("卡片大小（Ctrl+= 放大，Ctrl+- 缩小）"));
    connect(card_size_var_, &QSlider::valueChanged, this, [this](int value) {
        act([&] {
            // Turns the slider round, since its right end stands for the first width in the list.
            // With four widths the maximum is 3: value 3 gives index 4 - 1 - 3 = 0, and value 0
            // gives index 3.
            const int width = PICTURE_WIDTHS[PICTURE_WIDTHS.size() - 1 - static_cast<std::size_t>(value)];
            grid_container_->card_delegate()->set_picture(picture_size(width));
            render_grid();
            // Cards of another size move everything below them, so the current card is brought
            // back into sight. With no current card the index is invalid and the view stays where
            // it is.
            if (grid_container_->currentIndex().isValid())
                grid_container_->scrollTo(grid_container_->currentIndex());
        });
    });
    choices_row->addWidget(card_size_var_);
    // Each change of the listing's order or of what it keeps lists anew.
    filters_ = new ListingFilters;
    // Connected after the filters have been built, and by way of changed() rather than the single
    // boxes, so that clearing several filters leads to one listing.
    connect(filters_, &ListingFilters::changed, this, [this] { act([this] { load_content(); }); });
    choices_row->addWidget(filters_);
    return new WrapRow(status, choices, 10);
}

}  // namespace velmora::desktop
