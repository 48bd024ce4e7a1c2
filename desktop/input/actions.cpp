/*
 * Holds the table of commands with their names and keys, and makes one QAction from each row. The
 * constructor puts the actions with results reach on the results widget, add_viewer() puts the
 * others on a viewer widget, and the help text lists the rows that have keys. When an action
 * fires, triggered() carries its Intent out, and a receiver can ask status_of(), label_of() and
 * stars_of() what it sets. A new command needs both an Intent and a table row; without the row,
 * action() throws.
 */
#include "input/actions.h"

#include <QAction>
#include <QWidget>

#include "domain/views.h"

namespace velmora::desktop {

namespace {

// Latin-1 is enough because the key names in the table are plain ASCII; in "Ctrl++" the last plus
// is the key itself.
QKeySequence key(const char* text) { return QKeySequence(QString::fromLatin1(text)); }

// Joins the keys in table order and in the platform's own spelling; an empty list gives an empty
// string, so both callers test for keys first.
QString keys_text(const std::vector<QKeySequence>& keys) {
    QStringList out;
    for (const QKeySequence& k : keys) out << k.toString(QKeySequence::NativeText);
    // Keys of one name on the keyboard (Return and Enter are both 回车 in
    // Chinese) are named once.
    out.removeDuplicates();
    return out.join(QStringLiteral(" / "));
}

}  // namespace

// Built on the first call and shared after that, so references to its rows stay good.
// QT_TRANSLATE_NOOP just marks a text for translation; the lookup happens later in Actions::tr(),
// so the context in each row must stay the full class name or the text shows untranslated. An
// empty key list, as for forget_hand, leaves a command without a shortcut, a key tooltip or a help
// line.
const std::vector<KeyCommand>& command_table() {
    static const std::vector<KeyCommand> table = {
        {Intent::set_selected,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "精选"),
         {key("P")},
         KeyReach::results},
        {Intent::set_weak,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "较差"),
         {key("W")},
         KeyReach::results},
        {Intent::set_empty,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "空镜"),
         {key("E")},
         KeyReach::results},
        {Intent::set_waste,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "废片"),
         {key("X")},
         KeyReach::results},
        {Intent::stars_1,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "1 星"),
         {key("1")},
         KeyReach::results},
        {Intent::stars_2,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "2 星"),
         {key("2")},
         KeyReach::results},
        {Intent::stars_3,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "3 星"),
         {key("3")},
         KeyReach::results},
        {Intent::stars_4,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "4 星"),
         {key("4")},
         KeyReach::results},
        {Intent::stars_5,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "5 星"),
         {key("5")},
         KeyReach::results},
        {Intent::clear_stars,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "恢复扫描星级"),
         {key("Backspace")},
         KeyReach::results},
        {Intent::label_red,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "红色标签"),
         {key("6")},
         KeyReach::results},
        {Intent::label_yellow,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "黄色标签"),
         {key("7")},
         KeyReach::results},
        {Intent::label_green,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "绿色标签"),
         {key("8")},
         KeyReach::results},
        {Intent::label_blue,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "蓝色标签"),
         {key("9")},
         KeyReach::results},
        {Intent::clear_label,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "清除颜色标签"),
         {key("0")},
         KeyReach::results},
        {Intent::toggle_tick,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "勾选 / 取消勾选"),
         {key("Space")},
         KeyReach::results},
        {Intent::loupe,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "放大查看 / 返回网格"),
         {key("Return"), key("Enter"), key("L")},
         KeyReach::results},
        {Intent::compare,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "对比同组"),
         {key("C")},
         KeyReach::results},
        {Intent::keep_this,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "保留这张"),
         {key("K")},
         KeyReach::results},
        {Intent::zoom,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "100% / 适合窗口"),
         {key("Z")},
         KeyReach::results},
        {Intent::histogram,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "直方图"),
         {key("H")},
         KeyReach::results},
        {Intent::clipping,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "高光 / 暗部溢出"),
         {key("J")},
         KeyReach::results},
        {Intent::face_boxes,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "人脸框"),
         {key("B")},
         KeyReach::results},
        {Intent::focus_region,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "最清晰区域框"),
         {key("D")},
         KeyReach::results},
        {Intent::undo,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "撤销"),
         {QKeySequence(QKeySequence::Undo)},
         KeyReach::results},
        {Intent::redo,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "重做"),
         {key("Ctrl+Shift+Z"), key("Ctrl+Y")},
         KeyReach::results},
        {Intent::help,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "快捷键"),
         {key("?"), key("F1")},
         KeyReach::results},
        {Intent::auto_advance,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "自动前进"),
         {key("A")},
         KeyReach::results},
        {Intent::forget_hand,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "清除手动调整"),
         {},
         KeyReach::results},
        {Intent::previous,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "上一张"),
         {key("Left")},
         KeyReach::viewer},
        {Intent::next,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "下一张"),
         {key("Right")},
         KeyReach::viewer},
        {Intent::filmstrip,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "显示 / 隐藏胶片条"),
         {key("F")},
         KeyReach::viewer},
        {Intent::keep_zoom,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "翻页时保持缩放和位置"),
         {key("Shift+Z")},
         KeyReach::viewer},
        {Intent::back,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "关闭帮助 / 返回网格"),
         {key("Esc")},
         KeyReach::results},
        {Intent::find,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "搜索文件名或文件夹"),
         {QKeySequence(QKeySequence::Find)},
         KeyReach::results},
        {Intent::sidebar,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "隐藏 / 显示侧栏"),
         {key("Ctrl+B")},
         KeyReach::results},
        {Intent::larger_cards,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "放大卡片"),
         {key("Ctrl+="), key("Ctrl++")},
         KeyReach::results},
        {Intent::smaller_cards,
         QT_TRANSLATE_NOOP("velmora::desktop::Actions", "缩小卡片"),
         {key("Ctrl+-")},
         KeyReach::results},
    };
    return table;
}

std::optional<Status> status_of(Intent command) {
    switch (command) {
        case Intent::set_selected:
            return Status::Selected;
        case Intent::set_weak:
            return Status::Weak;
        case Intent::set_empty:
            return Status::Empty;
        case Intent::set_waste:
            return Status::Waste;
        default:
            return std::nullopt;
    }
}

// Test the optional itself, not the label in it: clear_label gives an optional that holds
// Label::None, while a command such as zoom gives no value.
std::optional<Label> label_of(Intent command) {
    switch (command) {
        case Intent::label_red:
            return Label::Red;
        case Intent::label_yellow:
            return Label::Yellow;
        case Intent::label_green:
            return Label::Green;
        case Intent::label_blue:
            return Label::Blue;
        case Intent::clear_label:
            return Label::None;
        default:
            return std::nullopt;
    }
}

// Zero is a real answer here, so check for >= 0 rather than for non-zero: stars_3 gives 3,
// clear_stars 0 and undo -1.
int stars_of(Intent command) {
    switch (command) {
        case Intent::stars_1:
            return 1;
        case Intent::stars_2:
            return 2;
        case Intent::stars_3:
            return 3;
        case Intent::stars_4:
            return 4;
        case Intent::stars_5:
            return 5;
        case Intent::clear_stars:
            return 0;
        default:
            return -1;
    }
}

// The results widget becomes the parent, and the actions are children of this object, so deleting
// the widget deletes them all.
Actions::Actions(QWidget* results) : QObject(results) {
    for (const KeyCommand& binding : command_table()) {
        auto* action = new QAction(tr(binding.text), this);
        action->setShortcuts(QList<QKeySequence>(binding.keys.begin(), binding.keys.end()));
        // Keys work while the focus is in a widget the action was added to or in one of its
        // children; the default window-wide context would let plain letters such as P fire from
        // elsewhere in the window.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (!binding.keys.empty())
            action->setToolTip(tr("%1（%2）").arg(tr(binding.text), keys_text(binding.keys)));
        // Starts switched on. The signal carries just the Intent, so a receiver reads the on or
        // off state from the action itself.
        if (binding.command == Intent::auto_advance) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        connect(action, &QAction::triggered, this,
                [this, command = binding.command] { Q_EMIT triggered(command); });
        // Viewer actions are made here too, but their keys do nothing until add_viewer() gives
        // them a widget.
        if (binding.reach == KeyReach::results) results->addAction(action);
        actions_[binding.command] = action;
    }
}

// Can be called for several viewers: they share the same QAction objects, so a state set on one
// shows in the others. addAction() takes no ownership.
void Actions::add_viewer(QWidget* viewer) {
    for (const KeyCommand& binding : command_table())
        if (binding.reach == KeyReach::viewer) viewer->addAction(actions_.at(binding.command));
}

QString Actions::help_text(Language language) const {
    QStringList lines;
    // The two-string arg() fills both places in one pass, so a percent sign in a text, as in the
    // zoom command's name, is not taken for a place marker.
    for (const KeyCommand& binding : command_table())
        if (!binding.keys.empty()) lines << tr("%1　%2").arg(keys_text(binding.keys), tr(binding.text));
    // Grid movement has no row in the table, so this line is written by hand and must be kept in
    // step with the grid.
    lines << tr("方向键 / Home / End / PageUp / PageDown　在网格中移动");
    QStringList view_words;
    for (const views::View& view : views::VIEWS) view_words << QString::fromUtf8(view.word_in(language));
    // The last number is the size of views::VIEWS, so the range follows the list; five views would
    // read Ctrl+1 … Ctrl+5.
    lines << tr("Ctrl+1 … Ctrl+%1　%2").arg(views::VIEWS.size()).arg(view_words.join(tr("、")));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace velmora::desktop
