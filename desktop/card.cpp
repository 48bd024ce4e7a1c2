/*
 * Turns a catalogue row into the ready-made texts and colour of one card, with a fallback for a
 * missing status, an unknown one, no stars and no tags.
 */
#include "card.h"

#include <cmath>

#include "library/views.h"
#include "qt_text.h"

namespace velmora::desktop {

namespace {
const QColor UNKNOWN_STATUS_COLOR("#64748b");
}

QString rating_line(std::int64_t stars, double quality_score) {
    const QString star_text =
        stars > 0 ? QString(QChar(0x2605)).repeated(static_cast<qsizetype>(stars)) : QStringLiteral("未评分");
    // nearbyint rounds halves to even under the default rounding mode.
    const auto score = static_cast<long long>(std::nearbyint(quality_score));
    // Three stars and 72.5 give "★★★  分数 72", while 73.5 gives 74.
    return star_text + QStringLiteral("  分数 ") + QString::number(score);
}

QString tag_line(const std::string& tags) { return tags.empty() ? QStringLiteral("无标签") : qs(tags); }

Card make_card(const db::CatalogueRow& row) {
    Card card;
    card.id = row.integer("id");
    std::string status = row.text("review_status");
    // Replaced before the lookups, so a row without a status gets the label and colour of
    // "selected".
    if (status.empty()) status = "selected";
    card.status = qs(status);
    const std::string_view* label = views::lookup(views::STATUS_LABELS, status);
    const std::string_view* color = views::lookup(views::STATUS_COLORS, status);
    // A lookup without a match gives null, and the chip then shows the raw status.
    card.chip_text = label ? qs(*label) : card.status;
    card.chip_color = color ? QColor(qs(*color)) : UNKNOWN_STATUS_COLOR;
    card.name = qs(row.text("name"));
    card.rating = rating_line(row.integer("star_rating"), row.real("quality_score"));
    card.tags = tag_line(row.text("tags"));
    card.path = qs(row.text("path"));
    return card;
}

}  // namespace velmora::desktop
