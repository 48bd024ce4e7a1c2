/*
 * Builds what a result card shows from a photo: translated texts, the verdict's chip and the marks
 * on the picture. make_card does this once per photo and stores the results as values in the card.
 * picture_marks later works from the card alone, without the photo.
 */
#include "grid/card.h"

#include <QCoreApplication>
#include <cmath>

#include "domain/focus_marks.h"
#include "domain/tags.h"
#include "look/display_name.h"
#include "look/engine_words.h"
#include "look/face_look.h"
#include "look/focus_look.h"
#include "look/qt_text.h"
#include "look/status_look.h"

namespace velmora::desktop {

namespace {

const QColor UNKNOWN_STATUS_COLOR("#64748b");

QString hand_note_of(const Marks& by_hand) {
    // Both together are tested first, since either single test would also match and hide the other
    // half.
    if (by_hand.status && by_hand.stars) return QCoreApplication::translate("Cards", "手动设置了判定和星级");
    if (by_hand.status) return QCoreApplication::translate("Cards", "手动设置了判定");
    if (by_hand.stars) return QCoreApplication::translate("Cards", "手动设置了星级");
    return {};
}

}  // namespace

QString rating_line(std::int64_t stars, double quality_score) {
    const QString star_text = stars > 0 ? QString(QChar(0x2605)).repeated(static_cast<qsizetype>(stars))
                                        : QCoreApplication::translate("Cards", "未评分");
    // nearbyint rounds halves to even under the default rounding mode.
    const auto score = static_cast<long long>(std::nearbyint(quality_score));
    // The markers are numbered so that a translation may put the score before the stars.
    return QCoreApplication::translate("Cards", "%1  分数 %2").arg(star_text).arg(score);
}

QString hand_mark() { return QCoreApplication::translate("Cards", "手动"); }

QString tag_line(const std::string& tags) {
    // Needed before the split, which would turn an empty text into one empty tag.
    if (tags.empty()) return QCoreApplication::translate("Cards", "无标签");
    QStringList shown;
    // Tags are translated one by one, then joined with a separator that is itself translated.
    for (const QString& tag : qs(tags).split(QLatin1Char(',')))
        shown << qs(tag_in(utf8(tag), interface_language()));
    return shown.join(QCoreApplication::translate("Cards", ","));
}

Card make_card(const Photo& row) {
    Card card;
    card.id = row.id;
    // A verdict text outside the four shows as itself on grey; an empty one
    // counts as selected.
    const std::string_view text = row.review_status.text();
    if (const auto status = text.empty() ? Status::Selected : row.review_status.status()) {
        card.chip_text = verdict_text(*status);
        card.chip_color = verdict_color(*status);
    } else {
        card.chip_text = qs(text);
        card.chip_color = UNKNOWN_STATUS_COLOR;
    }
    card.name = display_name(row.name);
    card.rating = rating_line(row.star_rating, row.quality_score);
    card.tags = tag_line(row.tags);
    card.path = qs(row.path);
    // A folder "trip" and a name "a.jpg" give "trip/a.jpg"; without a folder the name stands
    // alone, with no leading slash.
    card.where = display_name(row.folder.empty() ? row.name : row.folder + '/' + row.name);
    card.label = row.label;
    card.hand_note = hand_note_of(row.by_hand);
    // One companion of whatever kind is enough; its type is not looked at here.
    card.raw = !row.companions.empty();
    card.face_marks = face_marks(row);
    card.out_of_focus = out_of_focus(row);
    return card;
}

std::vector<MarkLook> picture_marks(const Card& card) {
    // Face marks keep their order and the focus mark comes last.
    std::vector<MarkLook> marks = face_mark_looks(card.face_marks);
    if (card.out_of_focus) marks.push_back(out_of_focus_look());
    return marks;
}

}  // namespace velmora::desktop
