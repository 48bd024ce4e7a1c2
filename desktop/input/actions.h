// Every culling command as one QAction: the one place that binds keys,
// tooltips, the help overlay and buttons. Triggering any of them reports
// the command; the window decides what it means on the surface in front.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "domain/label.h"
#include "domain/language.h"
#include "domain/status.h"

class QAction;
class QWidget;

namespace velmora::desktop {

enum class Intent {
    set_selected,
    set_weak,
    set_empty,
    set_waste,
    stars_1,
    stars_2,
    stars_3,
    stars_4,
    stars_5,
    clear_stars,
    label_red,
    label_yellow,
    label_green,
    label_blue,
    clear_label,
    toggle_tick,
    loupe,
    compare,
    keep_this,
    zoom,
    histogram,
    clipping,
    face_boxes,
    focus_region,
    undo,
    redo,
    help,
    auto_advance,
    forget_hand,
    previous,
    next,
    back,
    find,
    sidebar,
    larger_cards,
    smaller_cards,
    filmstrip,
    keep_zoom,
};

// Where a command's keys work: anywhere in the results area, or only in the
// loupe and compare (arrows belong to the grid and the text fields
// elsewhere).
enum class KeyReach { results, viewer };

struct KeyCommand {
    Intent command;
    const char* text;  // in Chinese; shown through Actions::tr()
    std::vector<QKeySequence> keys;
    KeyReach reach;
};

// The fixed table of commands, in help-overlay order.
const std::vector<KeyCommand>& command_table();
// The command a verdict status or star count comes from.
std::optional<Status> status_of(Intent command);  // nothing for a non-verdict command
int stars_of(Intent command);                     // -1 for a non-star command, 0 clears
// The colour label a command sets (Label::None clears it); nothing for others.
std::optional<Label> label_of(Intent command);

class Actions : public QObject {
    Q_OBJECT
public:
    // Results-scope actions are added to `results`; viewer ones to the
    // widgets given to add_viewer().
    explicit Actions(QWidget* results);
    void add_viewer(QWidget* viewer);

    QAction* action(Intent command) const { return actions_.at(command); }
    // The key list for the help overlay: one "key — meaning" line each, the
    // views named in `language` (the window's texts follow its translation).
    QString help_text(Language language) const;

Q_SIGNALS:
    void triggered(velmora::desktop::Intent command);

private:
    std::map<Intent, QAction*> actions_;
};

}  // namespace velmora::desktop
