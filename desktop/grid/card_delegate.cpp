/*
 * Draws a result card from its catalogue row, works out how tall the cards of a listing must be,
 * and answers tooltip requests. The places of the card's parts come from a CardGeometry built from
 * the item's rectangle less the margin and the current picture size; painting and tooltips build
 * it alike, so a tip belongs to what is drawn under the pointer. Names and tags are measured and
 * drawn with the same wrapping, fonts and width, which is what makes the computed height fit. The
 * view supplies the cell size and the pointer position that painting relies on.
 */
#include "grid/card_delegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>

#include "grid/card_model.h"
#include "input/actions.h"
#include "look/fonts.h"
#include "look/label_look.h"
#include "look/qt_text.h"
#include "look/status_look.h"

namespace velmora::desktop {

namespace {

const QColor CARD_FILL("#ffffff");
const QColor CARD_BORDER("#dbe3ec");
const QColor NAME_COLOR("#111827");
const QColor DETAIL_COLOR("#64748b");
const QColor BUTTON_FILL("#eef2f7");
const QColor BUTTON_HOVER("#dbe3ec");
const QColor TICK_BORDER("#94a3b8");
const QColor TICK_ON("#11a77a");
const QColor PICTURE_LOADING("#eef2f7");
const QColor RAW_BADGE_COLOR("#334155");
const QColor HAND_MARK_FILL("#e2e8f0");
const QColor HAND_MARK_TEXT("#334155");
const QString RAW_BADGE = QStringLiteral("RAW");
const QColor FOCUS_RING("#11a77a");
// Bound on remembered line counts (some tens of MB at most): without it the
// counts of photos gone since would pile up.
constexpr qsizetype LINE_COUNT_LIMIT = 1000000;

// `text` broken into lines of at most `width` pixels, at word boundaries
// where possible; nothing is left out.
QStringList wrap(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the start and length are read: setting it is what decides
        // how much text the line takes.
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

int line_count(const QString& text, const QFont& font, const QFontMetrics& metrics, int width) {
    // Most names and tag lists fit on one line; skip the layout for them.
    if (metrics.horizontalAdvance(text) <= width) return 1;
    return static_cast<int>(wrap(text, font, width).size());
}

int draw_lines(QPainter* p, const QStringList& lines, const QFont& font, const QColor& color, int top) {
    const QFontMetrics metrics(font);
    p->setFont(font);
    p->setPen(color);
    for (const QString& line : lines) {
        p->drawText(QPoint(10, top + metrics.ascent()), line);
        top += metrics.lineSpacing();
    }
    return top;
}

void draw_tick(QPainter* p, const QRect& box, bool checked, bool hovered) {
    // Inset by 2 so that the 2 wide pen stays inside the box. The 24 × 24 box at (10, 10) becomes
    // 20 × 20 at (12, 12), and the tick then runs from (16.8, 22.4) by (20.6, 26) to (27.4, 18.4).
    const QRectF r = QRectF(box).adjusted(2, 2, -2, -2);
    p->setPen(QPen(checked || hovered ? TICK_ON : TICK_BORDER, 2));
    p->setBrush(checked ? TICK_ON : CARD_FILL);
    p->drawRoundedRect(r, 5, 5);
    if (!checked) return;
    QPainterPath mark;
    mark.moveTo(r.left() + r.width() * 0.24, r.top() + r.height() * 0.52);
    mark.lineTo(r.left() + r.width() * 0.43, r.top() + r.height() * 0.70);
    mark.lineTo(r.left() + r.width() * 0.77, r.top() + r.height() * 0.32);
    p->setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    p->drawPath(mark);
}

}  // namespace

CardDelegate::CardDelegate(QObject* parent)
    : QStyledItemDelegate(parent),
      name_font_(ui_font(12, "bold")),
      detail_font_(ui_font(11)),
      chip_font_(ui_font(11, "bold")),
      button_font_(ui_font(11)) {
    // Measured from the real fonts in place of the defaults, because draw_lines() advances by this
    // same spacing; with other values the computed height would not match the drawn text.
    lines_.name = QFontMetrics(name_font_).lineSpacing();
    lines_.detail = QFontMetrics(detail_font_).lineSpacing();
    // Kept in STATUSES order: painting and tooltips index the labels by button number.
    for (Status status : STATUSES) button_labels_ << verdict_text(status);
}

// One size for every item, whatever the index; set_cell() has to be called before it means
// anything.
QSize CardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return cell_; }

void CardDelegate::set_picture(QSize picture) {
    if (picture == picture_) return;
    picture_ = picture;
    line_counts_.clear();  // counted at the old width
}

// Reads the texts of unmeasured photos in one call, then takes the largest name count and the
// largest tag count separately. They may come from different photos: counts of 1 and 2 lines for
// one and 3 and 1 for another give room for 3 and 2.
int CardDelegate::card_height(const std::vector<std::int64_t>& ids, const WrappedTexts& texts_of) const {
    // Dropped before the unmeasured ids are gathered, so the whole listing is measured again and
    // no id lacks its counts below. The check comes before the inserts, so one call can still take
    // the table past the limit.
    if (line_counts_.size() > LINE_COUNT_LIMIT) line_counts_.clear();
    std::vector<std::int64_t> unmeasured;
    for (std::int64_t id : ids)
        if (!line_counts_.contains(id)) unmeasured.push_back(id);
    if (!unmeasured.empty()) {
        const QFontMetrics name_metrics(name_font_), detail_metrics(detail_font_);
        // The answer must hold one pair per id, in the order asked: the two lists are matched by
        // position.
        const auto texts = texts_of(unmeasured);
        for (std::size_t i = 0; i < unmeasured.size(); ++i)
            line_counts_.insert(
                unmeasured[i], {line_count(texts[i].first, name_font_, name_metrics, picture_.width()),
                                line_count(texts[i].second, detail_font_, detail_metrics, picture_.width())});
    }
    // Starts at one line each, so an empty listing still gets the height of a card with one-line
    // texts.
    LineCounts most;
    for (std::int64_t id : ids) {
        const LineCounts counts = line_counts_.value(id);
        most.name = std::max(most.name, counts.name);
        most.tags = std::max(most.tags, counts.tags);
    }
    return CardGeometry::height_for(most.name, most.tags, lines_, picture_);
}

void CardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The cast is unchecked: the view must show a CardModel directly, not through a proxy model.
    const auto* model = static_cast<const CardModel*>(index.model());
    // card() builds a new Card on each call; the const reference keeps that one alive until
    // painting ends.
    const Card& card = model->card(index.row());
    const QRect rect = option.rect.adjusted(CARD_MARGIN, CARD_MARGIN, -CARD_MARGIN, -CARD_MARGIN);
    const CardGeometry geometry(rect.size(), picture_);
    // The pointer is in viewport coordinates, as option.rect is. Off this card it becomes (-1,
    // -1), which lies in no control.
    const QPoint hover = rect.contains(hover_) ? hover_ - rect.topLeft() : QPoint(-1, -1);

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are relative to the card's corner, as CardGeometry gives them.
    p->translate(rect.topLeft());

    // The half pixel puts the 1 wide border on whole pixels; on whole coordinates antialiasing
    // would smear it over two.
    const QRectF outline(0.5, 0.5, rect.width() - 1, rect.height() - 1);
    p->setPen(QPen(CARD_BORDER, 1));
    p->setBrush(CARD_FILL);
    p->drawRoundedRect(outline, 10, 10);
    // The current card: what the culling keys act on.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        view && view->currentIndex() == index) {
        // Thick while the view takes the keys, thin when the focus is elsewhere, so the current
        // card can still be found.
        p->setPen(QPen(FOCUS_RING, view->hasFocus() ? 3 : 1.5));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(1.5, 1.5, rect.width() - 3, rect.height() - 3), 9, 9);
    }
    if (const QColor colour = label_colour(card.label); colour.isValid()) {
        // Over the focus ring, so the label reads whole on the current card
        // too; the band follows the card's rounded corners.
        QPainterPath shape;
        shape.addRoundedRect(outline, 10, 10);
        // Saved separately so that the clip ends with the band; otherwise it would apply to the
        // rest of the card.
        p->save();
        p->setClipPath(shape);
        p->fillRect(geometry.label_band(), colour);
        p->restore();
    }

    draw_tick(p, geometry.tick(), model->is_checked(index.row()), geometry.tick().contains(hover));

    const QFontMetrics chip_metrics(chip_font_);
    // Measured with chip_font_, so the font set for the chip text must stay in force until both
    // badges are drawn.
    const TopRow top_row = top_row_of(card, geometry);
    const QRect& chip = top_row.chip;
    p->setPen(Qt::NoPen);
    p->setBrush(card.chip_color);
    p->drawRoundedRect(chip, 6, 6);
    p->setPen(Qt::white);
    p->setFont(chip_font_);
    // The chip's width is bounded by the tick box, so a long text is shortened to leave 4 free on
    // each side.
    p->drawText(chip, Qt::AlignCenter,
                chip_metrics.elidedText(card.chip_text, Qt::ElideRight, chip.width() - 8));
    if (const QRect& badge = top_row.badges.hand; !badge.isNull()) {
        // Filled pale, quieter than the chip: the verdict or the stars were set by hand.
        p->setPen(Qt::NoPen);
        p->setBrush(HAND_MARK_FILL);
        p->drawRoundedRect(badge, 6, 6);
        p->setPen(HAND_MARK_TEXT);
        p->drawText(badge, Qt::AlignCenter, hand_mark());
    }
    if (const QRect& badge = top_row.badges.raw; !badge.isNull()) {
        // Outlined: the pair's RAW file.
        p->setPen(QPen(RAW_BADGE_COLOR, 1));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(badge).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p->setPen(RAW_BADGE_COLOR);
        p->drawText(badge, Qt::AlignCenter, RAW_BADGE);
    }

    // No picture yet means a plain fill; the model reports a change once it is loaded, and the
    // card is painted again.
    if (const QPixmap* picture = model->picture(index.row())) {
        // Made at the full size; smaller cards show it scaled down.
        if (picture->size() == geometry.picture().size()) {
            p->drawPixmap(geometry.picture().topLeft(), *picture);
        } else {
            p->setRenderHint(QPainter::SmoothPixmapTransform);
            p->drawPixmap(geometry.picture(), *picture);
        }
    } else
        p->fillRect(geometry.picture(), PICTURE_LOADING);
    // What the faces and the focus say, on the picture's lower edge.
    const QFontMetrics mark_metrics(detail_font_);
    p->setFont(detail_font_);
    int mark_left = 0;
    for (const MarkLook& mark : picture_marks(card)) {
        // Each mark starts 4 after the one before. A text 24 wide makes a box of 34, so the next
        // mark starts at 38.
        const QRect box = geometry.picture_mark(mark_left, mark_metrics.horizontalAdvance(mark.text),
                                                mark_metrics.height());
        p->setPen(Qt::NoPen);
        p->setBrush(mark.colour);
        p->drawRoundedRect(box, 5, 5);
        p->setPen(Qt::white);
        p->drawText(box, Qt::AlignCenter, mark.text);
        mark_left += box.width() + 4;
    }

    int top = geometry.text_top();
    top = draw_lines(p, wrap(card.name, name_font_, geometry.text_wrap()), name_font_, NAME_COLOR, top);
    // The 2 above the rating line is also counted in CardGeometry::height_for(); change both
    // together, or the text may run into the buttons.
    top = draw_lines(p, {card.rating}, detail_font_, DETAIL_COLOR, top + 2);
    draw_lines(p, wrap(card.tags, detail_font_, geometry.text_wrap()), detail_font_, DETAIL_COLOR, top);

    const auto buttons = geometry.status_buttons();
    p->setFont(button_font_);
    for (int n = 0; n < 4 && geometry.has_buttons(); ++n) {
        p->setPen(Qt::NoPen);
        p->setBrush(buttons[n].contains(hover) ? BUTTON_HOVER : BUTTON_FILL);
        p->drawRoundedRect(buttons[n], 7, 7);
        p->setPen(NAME_COLOR);
        p->drawText(buttons[n], Qt::AlignCenter, button_labels_[n]);
    }
    p->restore();
}

// Shared by painting and tooltips, so the hand mark's tip covers just the mark that was drawn. A
// width of 0 tells the geometry that the card does not carry that badge.
CardDelegate::TopRow CardDelegate::top_row_of(const Card& card, const CardGeometry& geometry) const {
    const QFontMetrics metrics(chip_font_);
    TopRow row;
    row.chip = geometry.chip(metrics.horizontalAdvance(card.chip_text));
    row.badges =
        geometry.badges(row.chip, card.hand_note.isEmpty() ? 0 : metrics.horizontalAdvance(hand_mark()),
                        card.raw ? metrics.horizontalAdvance(RAW_BADGE) : 0);
    return row;
}

// The verdict buttons tell their key and the hand mark what was set by hand;
// anywhere else the card tells its folder and name (the model's tip).
bool CardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    // Other help events and points off the items are left unhandled.
    if (event->type() != QEvent::ToolTip || !index.isValid()) return false;
    const QRect rect = option.rect.adjusted(CARD_MARGIN, CARD_MARGIN, -CARD_MARGIN, -CARD_MARGIN);
    const CardGeometry geometry(rect.size(), picture_);
    const QPoint local = event->pos() - rect.topLeft();
    if (const CardHit hit = geometry.hit(local); hit.part == CardPart::status_button) {
        // The button's key, from the one table of key bindings.
        for (const KeyCommand& binding : command_table())
            if (const std::optional<Status> status = status_of(binding.command);
                status && *status == STATUSES[static_cast<std::size_t>(hit.button)])
                QToolTip::showText(
                    event->globalPos(),
                    Actions::tr("%1（%2）").arg(button_labels_[hit.button], binding.keys.front().toString()),
                    view, option.rect);
        // Handled even if no binding sets this verdict, so the folder and name never show over a
        // button.
        return true;
    }
    const Card card = static_cast<const CardModel*>(index.model())->card(index.row());
    if (const QRect hand = top_row_of(card, geometry).badges.hand; hand.contains(local)) {
        // The area goes back to viewport coordinates, because showText() takes it relative to the
        // view; the tip closes when the pointer leaves it.
        QToolTip::showText(event->globalPos(), card.hand_note, view, hand.translated(rect.topLeft()));
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace velmora::desktop
