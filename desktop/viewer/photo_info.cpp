#include "viewer/photo_info.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "grid/card.h"
#include "look/fonts.h"
#include "look/qt_text.h"

namespace velmora::desktop {

namespace {

QLabel* info_label(const QString& name, int size, const char* weight, const char* color) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setFont(ui_font(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    return label;
}

}  // namespace

QString group_text(const Photo& row) {
    QStringList ids;
    for (const std::string* id : {&row.exact_group, &row.name_group, &row.similar_group})
        if (!id->empty()) ids << qs(*id);
    return ids.isEmpty() ? QStringLiteral("无分组") : ids.join(QStringLiteral(" · "));
}

PhotoInfo::PhotoInfo(const QString& prefix, QWidget* parent) : QFrame(parent) {
    // Two lines, each wrapping, so that a narrow compare pane still shows
    // every fact whole: the chip and the name, then stars, tags and groups.
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    chip = info_label(prefix + "_chip", 11, "bold", "white");
    chip->setAlignment(Qt::AlignCenter);
    chip->setFixedHeight(24);
    chip->setMinimumWidth(48);
    raw = info_label(prefix + "_raw", 11, "bold", "#e2e8f0");
    raw->setText(QStringLiteral("RAW"));
    raw->setAlignment(Qt::AlignCenter);
    raw->setFixedHeight(24);
    raw->setStyleSheet(
        QStringLiteral("color: #e2e8f0; background: transparent; border: 1px solid #94a3b8; border-radius: "
                       "6px; padding: 0 6px;"));
    name = info_label(prefix + "_name", 13, "bold", "#f8fafc");
    rating = info_label(prefix + "_rating", 12, "normal", "#fbbf24");
    tags = info_label(prefix + "_tags", 12, "normal", "#cbd5e1");
    groups = info_label(prefix + "_groups", 12, "normal", "#94a3b8");
    const std::initializer_list<std::initializer_list<QLabel*>> layout = {{chip, raw, name},
                                                                          {rating, tags, groups}};
    for (const auto& labels : layout) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        for (QLabel* label : labels) {
            label->setWordWrap(label != chip && label != raw);
            row->addWidget(label, label == chip || label == raw || label == rating ? 0 : 1);
        }
        lines->addLayout(row);
    }
}

void PhotoInfo::show_row(const Photo& row) {
    const Card card = make_card(row);
    chip->setText(card.chip_text);
    chip->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 6px; padding: 0 8px;")
                            .arg(card.chip_color.name()));
    raw->setVisible(card.raw);
    name->setText(card.name);
    rating->setText(card.rating);
    tags->setText(card.tags);
    groups->setText(group_text(row));
}

}  // namespace velmora::desktop
