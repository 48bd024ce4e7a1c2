#include "viewer/photo_info.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>

#include "grid/card.h"
#include "library/compare_group.h"
#include "look/display_name.h"
#include "look/elided_label.h"
#include "look/fonts.h"
#include "look/label_look.h"
#include "look/qt_text.h"

namespace velmora::desktop {

namespace {

template <class Shown = QLabel>
Shown* info_label(const QString& name, int size, const char* weight, const char* color) {
    auto* label = new Shown;
    label->setObjectName(name);
    label->setFont(ui_font(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    return label;
}

}  // namespace

QString group_text(const Photo& row) {
    const std::optional<compare_group::GroupSize> group = compare_group::group_size(row);
    if (!group) return PhotoInfo::tr("无分组");
    // In the order of compare_group::GroupKind.
    const QString kinds[] = {PhotoInfo::tr("相似组"), PhotoInfo::tr("同名副本组"), PhotoInfo::tr("重复组")};
    return PhotoInfo::tr("%1 · %n 张", nullptr, static_cast<int>(group->members))
        .arg(kinds[static_cast<int>(group->kind)]);
}

QString facts_text(const PhotoFacts& facts) {
    QStringList parts;
    if (!facts.exposure_time.empty()) parts << qs(facts.exposure_time) + QStringLiteral(" s");
    if (facts.f_number) parts << QStringLiteral("f/") + QString::number(*facts.f_number, 'g', 3);
    if (facts.iso) parts << QStringLiteral("ISO %1").arg(*facts.iso);
    if (facts.focal_length_mm)
        parts << QString::number(*facts.focal_length_mm, 'g', 4) + QStringLiteral(" mm");
    if (!facts.captured_at.empty()) {
        // Local time as recorded: the offset from UTC is left out.
        QString time = qs(facts.captured_at).replace(QLatin1Char('T'), QLatin1Char(' '));
        const qsizetype offset = time.indexOf(QRegularExpression(QStringLiteral("[+-]\\d\\d:\\d\\d$")));
        if (offset > 0) time.truncate(offset);
        parts << (facts.captured_at_source == "file" ? PhotoInfo::tr("%1（文件时间）").arg(time) : time);
    }
    // The model alone where it names its maker, as most do.
    const QString make = qs(facts.make), model = qs(facts.model);
    if (!model.isEmpty())
        parts << (make.isEmpty() || model.contains(make.section(QLatin1Char(' '), 0, 0), Qt::CaseInsensitive)
                      ? model
                      : make + QLatin1Char(' ') + model);
    else if (!make.isEmpty())
        parts << make;
    if (!facts.lens.empty()) parts << qs(facts.lens);
    return parts.join(QStringLiteral(" · "));
}

PhotoInfo::PhotoInfo(const QString& prefix, QWidget* parent) : QFrame(parent) {
    // Three lines, each wrapping, so that a narrow compare pane still shows
    // every fact whole: the chip and the name; stars, tags and groups; how
    // and when the photo was taken.
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    chip = info_label(prefix + "_chip", 11, "bold", "white");
    chip->setAlignment(Qt::AlignCenter);
    chip->setFixedHeight(24);
    chip->setMinimumWidth(48);
    hand = info_label(prefix + "_hand", 11, "bold", "#cbd5e1");
    hand->setText(hand_mark());
    hand->setStyleSheet(
        QStringLiteral("color: #cbd5e1; background: #334155; border-radius: 6px; padding: 0 6px;"));
    raw = info_label(prefix + "_raw", 11, "bold", "#e2e8f0");
    raw->setText(QStringLiteral("RAW"));
    raw->setStyleSheet(
        QStringLiteral("color: #e2e8f0; background: transparent; border: 1px solid #94a3b8; border-radius: "
                       "6px; padding: 0 6px;"));
    for (QLabel* badge : {hand, raw}) {
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedHeight(24);
    }
    label = info_label(prefix + "_label", 12, "bold", "#f8fafc");
    name = info_label(prefix + "_name", 13, "bold", "#f8fafc");
    // A long folder name is shortened, not wrapped: it is one word.
    folder = info_label<ElidedLabel>(prefix + "_folder", 12, "normal", "#94a3b8");
    rating = info_label(prefix + "_rating", 12, "normal", "#fbbf24");
    tags = info_label(prefix + "_tags", 12, "normal", "#cbd5e1");
    groups = info_label(prefix + "_groups", 12, "normal", "#94a3b8");
    facts = info_label(prefix + "_facts", 12, "normal", "#cbd5e1");
    const std::initializer_list<std::initializer_list<QLabel*>> layout = {
        {chip, hand, raw, label, name, folder}, {rating, tags, groups}, {facts}};
    // The marks and the folder stay on one line, the other texts wrap; the
    // folder, the tags and the groups take the rest of their line (the
    // folder follows the name closely).
    const std::initializer_list<QLabel*> one_line = {chip, hand, raw, label, folder};
    const std::initializer_list<QLabel*> stretched = {folder, tags, groups, facts};
    for (const auto& labels : layout) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        for (QLabel* shown : labels) {
            shown->setWordWrap(std::find(one_line.begin(), one_line.end(), shown) == one_line.end());
            const bool stretches = std::find(stretched.begin(), stretched.end(), shown) != stretched.end();
            row->addWidget(shown, stretches ? 1 : 0);
        }
        // Takes the rest of a line whose stretched texts are all hidden
        // (a photo at the top), so the marks keep their size.
        row->addStretch();
        lines->addLayout(row);
    }
}

void PhotoInfo::show_row(const Photo& row) {
    const Card card = make_card(row);
    chip->setText(card.chip_text);
    chip->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 6px; padding: 0 8px;")
                            .arg(card.chip_color.name()));
    hand->setVisible(!card.hand_note.isEmpty());
    hand->setToolTip(card.hand_note);
    raw->setVisible(card.raw);
    label->setVisible(card.label != Label::None);
    label->setText(QStringLiteral("● ") + label_word(card.label));
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(label_colour(card.label).name()));
    name->setText(card.name);
    folder->setText(display_name(row.folder));
    folder->setVisible(!row.folder.empty());
    rating->setText(card.rating);
    tags->setText(card.tags);
    groups->setText(group_text(row));
    facts->setText(row.facts ? facts_text(*row.facts) : QString());
    facts->setVisible(!facts->text().isEmpty());
}

}  // namespace velmora::desktop
