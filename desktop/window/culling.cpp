// Culling from the keyboard: the current card, the loupe and compare shown
// in place of the main area, hand verdicts and stars as undoable steps.
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QUndoStack>
#include <utility>

#include "domain/views.h"
#include "input/catalogue_events.h"
#include "input/focus_rule.h"
#include "input/hand_changes.h"
#include "library/compare_group.h"
#include "library/keep_one.h"
#include "look/engine_words.h"
#include "look/fonts.h"
#include "look/qt_text.h"
#include "look/status_look.h"
#include "viewer/compare_view.h"
#include "viewer/loupe_view.h"
#include "viewer/preview_cache.h"
#include "window/desktop_app.h"
#include "window/grid_surface.h"
#include "window/view_buttons.h"

namespace velmora::desktop {

namespace {

// The key help side by side in two columns, so that it fits the smallest
// window's height.
QString in_two_columns(const QStringList& lines) {
    const qsizetype half = (lines.size() + 1) / 2;
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\"><tr>");
    for (const QStringList& column : {lines.mid(0, half), lines.mid(half)}) {
        QStringList escaped;
        for (const QString& line : column) escaped << line.toHtmlEscaped();
        html += QStringLiteral("<td style=\"padding-right: 32px; vertical-align: top;\">") +
                escaped.join(QStringLiteral("<br>")) + QStringLiteral("</td>");
    }
    return html + QStringLiteral("</tr></table>");
}

}  // namespace

QWidget* DesktopApp::build_surfaces() {
    surfaces_ = new QStackedWidget;
    surfaces_->setObjectName("surfaces");
    actions_ = new Actions(surfaces_);
    hand_changes_ = new QUndoStack(this);
    hand_changes_->setObjectName("hand_changes");
    // Room for every compare pane and the member after them.
    previews_ = new PreviewCache(PreviewCache::engine_decoder, {.entries = MAX_COMPARE_PANES + 1}, this);
    connect(actions_, &Actions::triggered, this, [this](Intent command) { act([&] { perform(command); }); });

    surfaces_->addWidget(build_main());
    loupe_ = new LoupeView(previews_, image_refs_);
    connect(loupe_, &LoupeView::chosen, this, [this](int row) {
        act([&] {
            set_current_row(row);
            loupe_->show_at(rows_, row);
        });
    });
    compare_ = new CompareView(previews_, actions_->action(Intent::keep_this));
    actions_->add_viewer(loupe_);
    actions_->add_viewer(compare_);
    surfaces_->addWidget(loupe_);
    surfaces_->addWidget(compare_);

    // After a write, in this order: the counts, the listing (the grid keeps
    // its current card while it is listed), compare's group. The writer then
    // places the current card, and the loupe follows it.
    catalogue_ = new CatalogueEvents(this);
    connect(catalogue_, &CatalogueEvents::changed, counts_, &ViewButtons::reload);
    connect(catalogue_, &CatalogueEvents::changed, this, &DesktopApp::load_content);
    connect(catalogue_, &CatalogueEvents::changed, compare_, &CompareView::reload);

    // Ctrl+1, Ctrl+2, … switch views from anywhere in the window.
    for (std::size_t i = 0; i < views::VIEWS.size(); ++i) {
        auto* view_key = new QAction(this);
        view_key->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + static_cast<int>(i))));
        view_key->setShortcutContext(Qt::WindowShortcut);
        connect(view_key, &QAction::triggered, this, [this, key = qs(views::VIEWS[i].key)] {
            act([&] {
                close_viewer();
                set_view(key);
            });
        });
        addAction(view_key);
    }

    help_overlay_ = new QLabel(
        in_two_columns(actions_->help_text(interface_language()).split(QLatin1Char('\n'))), surfaces_);
    help_overlay_->setObjectName("help_overlay");
    help_overlay_->setFont(ui_font(13));
    help_overlay_->setStyleSheet(
        QStringLiteral("#help_overlay { color: #f8fafc; background: rgba(17, 24, 39, 230); border-radius: "
                       "12px; padding: 18px; }"));
    help_overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    help_overlay_->hide();
    return surfaces_;
}

void DesktopApp::fit_help() {
    // Its own width when that fits the surfaces, else theirs, a long line
    // wrapping within its column.
    const int room = surfaces_->width() - 32;
    help_overlay_->setWordWrap(false);
    help_overlay_->setMinimumSize(0, 0);
    help_overlay_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    help_overlay_->adjustSize();
    if (help_overlay_->width() <= room) return;
    help_overlay_->setWordWrap(true);
    help_overlay_->setFixedSize(room, help_overlay_->heightForWidth(room));
}

QWidget* DesktopApp::build_culling_buttons() {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const auto& [name, command] :
         {std::pair("forget_hand", Intent::forget_hand), std::pair("auto_advance", Intent::auto_advance)}) {
        auto* button = new QToolButton;
        button->setObjectName(name);
        button->setDefaultAction(actions_->action(command));
        button->setFont(ui_font(12));
        button->setFixedHeight(36);
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
    }
    // The switch says its state in words as well as in colour.
    QAction* advance = actions_->action(Intent::auto_advance);
    const auto show_state = [advance](bool on) {
        advance->setIconText(on ? tr("自动前进：开") : tr("自动前进：关"));
    };
    connect(advance, &QAction::toggled, this, show_state);
    show_state(advance->isChecked());
    return box;
}

void DesktopApp::forget_hand_decisions() {
    if (!dialogs_->ask_yes_no(tr("清除手动调整"),
                              tr("确认清除所有手动设置的判定、星级和颜色标签？图片将恢复为筛选给出的结果，"
                                 "以后重新筛选也不再保留它们。")))
        return;
    const int forgotten = hand_decisions::clear_all();
    // The undo steps would put back what the user just asked to forget.
    hand_changes_->clear();
    catalogue_->announce();
    show_current();
    set_status(tr("已清除手动调整 %n 张。", nullptr, forgotten));
}

bool DesktopApp::auto_advance() const { return actions_->action(Intent::auto_advance)->isChecked(); }

int DesktopApp::current_row() const {
    const QModelIndex index = grid_container_->currentIndex();
    return index.isValid() ? index.row() : -1;
}

qint64 DesktopApp::current_id() const { return main_->photo_id(); }

void DesktopApp::set_current_row(int row, bool reveal) {
    if (row < 0 || row >= cards_->rowCount()) return;
    // The listing keeps its place unless the card is out of sight: a
    // refresh must not scroll under the user's pointer.
    const QModelIndex index = cards_->index(row);
    const bool scrolls = grid_container_->hasAutoScroll();
    grid_container_->setAutoScroll(false);
    grid_container_->setCurrentIndex(index);
    grid_container_->setAutoScroll(scrolls);
    if (reveal && !grid_container_->visualRect(index).intersects(grid_container_->viewport()->rect()))
        grid_container_->scrollTo(index);
}

Surface* DesktopApp::front() const { return dynamic_cast<Surface*>(surfaces_->currentWidget()); }

void DesktopApp::perform(Intent command) {
    Surface* surface = front();
    const bool in_viewer = surface->is_viewer();
    const qint64 id = surface->photo_id();
    if (const std::optional<Status> status = status_of(command)) {
        if (id) hand_change(verdict_text(*status), id, {keeping::verdict_by_hand(id, *status)}, true);
    } else if (const int stars = stars_of(command); stars >= 0) {
        if (id) set_stars(id, stars);
    } else if (const std::optional<Label> label = label_of(command)) {
        if (id) hand_change(actions_->action(command)->text(), id, {{id, {.label = *label}}}, true);
    } else if (surface->handle(command)) {
        if (command == Intent::keep_zoom) save_settings();
    } else {
        switch (command) {
            case Intent::toggle_tick:
                if (id) toggle_checked(id);
                break;
            case Intent::loupe:
                in_viewer ? close_viewer() : open_loupe();
                break;
            case Intent::compare:
                open_compare();
                break;
            case Intent::keep_this:
                keep_this_one();
                break;
            case Intent::histogram:
            case Intent::clipping:
            case Intent::face_boxes:
            case Intent::focus_region:
                // Kept from photo to photo and between the loupe and compare.
                (command == Intent::histogram    ? overlays_.histogram
                 : command == Intent::clipping   ? overlays_.clipping
                 : command == Intent::face_boxes ? overlays_.faces
                                                 : overlays_.focus) ^= true;
                loupe_->set_overlays(overlays_);
                compare_->set_overlays(overlays_);
                break;
            case Intent::undo:
                hand_changes_->undo();
                break;
            case Intent::redo:
                hand_changes_->redo();
                break;
            case Intent::help:
                fit_help();
                help_overlay_->move((surfaces_->width() - help_overlay_->width()) / 2,
                                    (surfaces_->height() - help_overlay_->height()) / 2);
                help_overlay_->setVisible(!help_overlay_->isVisible());
                help_overlay_->raise();
                break;
            case Intent::back:
                // Esc closes the help first, then the viewer, and always
                // ends with the keys on the photos.
                if (help_overlay_->isVisible())
                    help_overlay_->hide();
                else if (in_viewer)
                    close_viewer();
                else
                    grid_container_->setFocus();
                break;
            case Intent::larger_cards:
            case Intent::smaller_cards:
                card_size_var_->setValue(card_size_var_->value() +
                                         (command == Intent::larger_cards ? 1 : -1));
                break;
            case Intent::filmstrip:
                loupe_->toggle_filmstrip();
                break;
            case Intent::sidebar:
                sidebar_->setVisible(!sidebar_->isVisible());
                break;
            case Intent::find:
                if (in_viewer) close_viewer();
                search_var_->setFocus();
                search_var_->selectAll();
                break;
            case Intent::forget_hand:
                forget_hand_decisions();
                break;
            default:
                break;
        }
    }
}

void DesktopApp::set_stars(qint64 image_id, int stars) {
    hand_change(stars ? tr("%n 星", nullptr, stars) : tr("恢复扫描星级"), image_id,
                {{image_id, {.stars = stars}}}, true);
}

void DesktopApp::hand_change(const QString& text, qint64 image_id,
                             const std::vector<hand_decisions::HandChange>& changes, bool reveal) {
    const std::vector<std::int64_t> before = rows_.ids();
    const int index = rows_.row_of(image_id);
    push_hand_change(*hand_changes_, text, changes,
                     [this](const std::vector<qint64>& ids) { show_changed(ids); });
    catalogue_->announce();
    // In the grid a verdict never moves the view under the user: the focus
    // stays at its place. The loupe stays on the photo it shows; compare on
    // its group, where auto-advance moves to the next member.
    const std::optional<Follow> follow = front()->follow();
    if (follow)
        set_current_row(
            next_current(before, index, rows_.ids(), auto_advance() ? Follow::next_photo : *follow), reveal);
    show_current();
    if (!follow && auto_advance() && changes.size() == 1) front()->handle(Intent::next);
}

void DesktopApp::show_changed(const std::vector<qint64>& image_ids) {
    catalogue_->announce();
    if (!image_ids.empty()) set_current_row(rows_.row_of(image_ids.front()));
    show_current();
}

void DesktopApp::show_current() {
    if (!front()->show_current(rows_, current_row())) close_viewer();
}

void DesktopApp::open_loupe() {
    if (rows_.empty()) return;
    if (current_row() < 0) set_current_row(0);
    surfaces_->setCurrentWidget(loupe_);
    loupe_->show_at(rows_, current_row());
    loupe_->setFocus();
}

void DesktopApp::open_compare() {
    const qint64 id = front()->photo_id();
    if (!id) return;
    compare_group::Group group = compare_group::group_of(id);
    if (group.members.size() < 2) {
        set_status(tr("这张照片不在任何重复或相似组中。"));
        return;
    }
    surfaces_->setCurrentWidget(compare_);
    compare_->show_group(std::move(group.members), group.keeper_id, id);
    compare_->setFocus();
    compare_->move_focus(0);  // focuses the pane now that it is shown
}

void DesktopApp::keep_this_one() {
    const std::vector<qint64> members = front()->group_ids();
    if (members.empty()) return;
    const qint64 keep = front()->photo_id();
    hand_change(tr("保留这张"), keep, keeping::keep_one(keep, {members.begin(), members.end()}), true);
}

void DesktopApp::close_viewer() {
    const qint64 shown = front()->photo_id();
    surfaces_->setCurrentWidget(main_);
    // Back in the grid on the photo last looked at.
    if (shown && rows_.row_of(shown) >= 0) set_current_row(rows_.row_of(shown));
    grid_container_->setFocus();
    if (grid_container_->currentIndex().isValid()) grid_container_->scrollTo(grid_container_->currentIndex());
}

void DesktopApp::reset_culling() {
    if (front()->is_viewer()) close_viewer();
    hand_changes_->clear();
}

}  // namespace velmora::desktop
