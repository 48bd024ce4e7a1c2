#include "input/actions.h"

#include <QAction>
#include <QWidget>

#include "domain/views.h"

namespace velmora::desktop {

namespace {

QKeySequence key(const char* text) { return QKeySequence(QString::fromLatin1(text)); }

QString keys_text(const std::vector<QKeySequence>& keys) {
    QStringList out;
    for (const QKeySequence& k : keys) out << k.toString(QKeySequence::NativeText);
    // Keys of one name on the keyboard (Return and Enter are both 回车 in
    // Chinese) are named once.
    out.removeDuplicates();
    return out.join(QStringLiteral(" / "));
}

}  // namespace

const std::vector<KeyCommand>& command_table() {
    static const std::vector<KeyCommand> table = {
        {Intent::set_selected, "精选", {key("P")}, KeyReach::results},
        {Intent::set_weak, "较差", {key("W")}, KeyReach::results},
        {Intent::set_empty, "空镜", {key("E")}, KeyReach::results},
        {Intent::set_waste, "废片", {key("X")}, KeyReach::results},
        {Intent::stars_1, "1 星", {key("1")}, KeyReach::results},
        {Intent::stars_2, "2 星", {key("2")}, KeyReach::results},
        {Intent::stars_3, "3 星", {key("3")}, KeyReach::results},
        {Intent::stars_4, "4 星", {key("4")}, KeyReach::results},
        {Intent::stars_5, "5 星", {key("5")}, KeyReach::results},
        {Intent::clear_stars, "恢复扫描星级", {key("Backspace")}, KeyReach::results},
        {Intent::label_red, "红色标签", {key("6")}, KeyReach::results},
        {Intent::label_yellow, "黄色标签", {key("7")}, KeyReach::results},
        {Intent::label_green, "绿色标签", {key("8")}, KeyReach::results},
        {Intent::label_blue, "蓝色标签", {key("9")}, KeyReach::results},
        {Intent::clear_label, "清除颜色标签", {key("0")}, KeyReach::results},
        {Intent::toggle_tick, "勾选 / 取消勾选", {key("Space")}, KeyReach::results},
        {Intent::loupe, "放大查看 / 返回网格", {key("Return"), key("Enter"), key("L")}, KeyReach::results},
        {Intent::compare, "对比同组", {key("C")}, KeyReach::results},
        {Intent::keep_this, "保留这张", {key("K")}, KeyReach::results},
        {Intent::zoom, "100% / 适合窗口", {key("Z")}, KeyReach::results},
        {Intent::histogram, "直方图", {key("H")}, KeyReach::results},
        {Intent::clipping, "高光 / 暗部溢出", {key("J")}, KeyReach::results},
        {Intent::face_boxes, "人脸框", {key("B")}, KeyReach::results},
        {Intent::focus_region, "最清晰区域框", {key("D")}, KeyReach::results},
        {Intent::undo, "撤销", {QKeySequence(QKeySequence::Undo)}, KeyReach::results},
        {Intent::redo, "重做", {key("Ctrl+Shift+Z"), key("Ctrl+Y")}, KeyReach::results},
        {Intent::help, "快捷键", {key("?"), key("F1")}, KeyReach::results},
        {Intent::auto_advance, "自动前进", {key("A")}, KeyReach::results},
        {Intent::forget_hand, "清除手动调整", {}, KeyReach::results},
        {Intent::previous, "上一张", {key("Left")}, KeyReach::viewer},
        {Intent::next, "下一张", {key("Right")}, KeyReach::viewer},
        {Intent::filmstrip, "显示 / 隐藏胶片条", {key("F")}, KeyReach::viewer},
        {Intent::keep_zoom, "翻页时保持缩放和位置", {key("Shift+Z")}, KeyReach::viewer},
        {Intent::back, "关闭帮助 / 返回网格", {key("Esc")}, KeyReach::results},
        {Intent::find, "搜索文件名或文件夹", {QKeySequence(QKeySequence::Find)}, KeyReach::results},
        {Intent::sidebar, "隐藏 / 显示侧栏", {key("Ctrl+B")}, KeyReach::results},
        {Intent::larger_cards, "放大卡片", {key("Ctrl+="), key("Ctrl++")}, KeyReach::results},
        {Intent::smaller_cards, "缩小卡片", {key("Ctrl+-")}, KeyReach::results},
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

Actions::Actions(QWidget* results) : QObject(results) {
    for (const KeyCommand& binding : command_table()) {
        auto* action = new QAction(QString::fromUtf8(binding.text), this);
        action->setShortcuts(QList<QKeySequence>(binding.keys.begin(), binding.keys.end()));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (!binding.keys.empty())
            action->setToolTip(QString::fromUtf8(binding.text) + QStringLiteral("（") +
                               keys_text(binding.keys) + QStringLiteral("）"));
        if (binding.command == Intent::auto_advance) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        connect(action, &QAction::triggered, this,
                [this, command = binding.command] { Q_EMIT triggered(command); });
        if (binding.reach == KeyReach::results) results->addAction(action);
        actions_[binding.command] = action;
    }
}

void Actions::add_viewer(QWidget* viewer) {
    for (const KeyCommand& binding : command_table())
        if (binding.reach == KeyReach::viewer) viewer->addAction(actions_.at(binding.command));
}

QString Actions::help_text() const {
    QStringList lines;
    for (const KeyCommand& binding : command_table())
        if (!binding.keys.empty())
            lines << keys_text(binding.keys) + QStringLiteral("　") + QString::fromUtf8(binding.text);
    lines << QStringLiteral("方向键 / Home / End / PageUp / PageDown　在网格中移动");
    QStringList view_words;
    for (const views::View& view : views::VIEWS) view_words << QString::fromUtf8(view.word);
    lines << QStringLiteral("Ctrl+1 … Ctrl+%1　").arg(views::VIEWS.size()) +
                 view_words.join(QStringLiteral("、"));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace velmora::desktop
