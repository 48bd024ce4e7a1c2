// Where each element of a result card sits, for painting and for clicks.
// Coordinates are relative to the card's top-left corner; the card is its
// grid cell less CARD_MARGIN on every side.
#pragma once

#include <QRect>
#include <QSize>
#include <array>

namespace velmora::desktop {

inline constexpr int CARD_MARGIN = 7;        // 14 px between neighbouring cards
inline constexpr int CARD_MIN_HEIGHT = 310;  // at the full size

// The sizes a card comes in, by its picture's width, largest first: the full
// 184 × 132 down to half of it. Names and tags wrap at the picture's width.
inline constexpr std::array<int, 4> PICTURE_WIDTHS = {184, 152, 120, 92};
// The picture of a card whose picture is `width` wide (184 × 132 in shape).
QSize picture_size(int width);
// Narrower cards leave the verdict buttons out (the keys set verdicts).
inline constexpr int BUTTONS_FROM = 150;

// Fonts' line heights that the text block depends on.
struct CardLineHeights {
    int name = 17;    // 12 bold
    int detail = 16;  // 11
};

enum class CardPart { none, tick, thumbnail, status_button };

// The badges left of the verdict chip; an empty rectangle for one not shown.
struct CardBadges {
    QRect hand;  // the hand mark, next to the chip
    QRect raw;   // the RAW badge, left of the hand mark
};

struct CardHit {
    CardPart part = CardPart::none;
    int button = -1;  // 0–3 for a status button, in STATUSES order
};

class CardGeometry {
public:
    explicit CardGeometry(QSize card, QSize picture = picture_size(PICTURE_WIDTHS[0]))
        : size_(card), picture_(picture) {}

    // The height a card with `picture` needs for names and tags of so many lines.
    static int height_for(int name_lines, int tag_lines, CardLineHeights lines,
                          QSize picture = picture_size(PICTURE_WIDTHS[0]));

    QRect tick() const { return {10, 10, 24, 24}; }
    // 48 wide, or wider for a longer text (an unknown status shows its own
    // text), short of the tick box.
    QRect chip(int text_width) const;
    // A band of the colour label along the card's top edge, above the tick
    // box and the chip.
    QRect label_band() const { return {0, 0, size_.width(), 6}; }
    // The badges left of `chip`, each with a text `..._text_width` wide (0
    // for a badge the card does not show). A badge that would reach the tick
    // box is left out, the RAW badge first: the hand mark tells the user
    // where they stopped culling.
    CardBadges badges(const QRect& chip, int hand_text_width, int raw_text_width) const;
    // The thumbnail's cell, and the picture centred in it.
    QRect thumbnail_cell() const { return {10, 38, size_.width() - 20, picture_.height()}; }
    QRect picture() const;
    // A mark `text_width` wide on the picture's lower edge, `left` from
    // its left edge.
    QRect picture_mark(int left, int text_width, int text_height) const;
    int text_top() const { return 46 + picture_.height(); }
    int text_wrap() const { return picture_.width(); }
    bool has_buttons() const { return picture_.width() >= BUTTONS_FROM; }
    // Empty rectangles when the card has no buttons.
    std::array<QRect, 4> status_buttons() const;

    CardHit hit(QPoint local) const;

private:
    // A badge with a text `text_width` wide whose right edge is 6 short of
    // `right`; empty when it would reach the tick box.
    QRect badge_left_of(int right, int text_width) const;

    QSize size_;
    QSize picture_;
};

}  // namespace velmora::desktop
