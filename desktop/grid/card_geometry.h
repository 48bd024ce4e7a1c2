// Where each element of a result card sits, for painting and for clicks.
// Coordinates are relative to the card's top-left corner; the card is its
// grid cell less CARD_MARGIN on every side.
#pragma once

#include <QRect>
#include <QSize>
#include <array>

namespace velmora::desktop {

inline constexpr int CARD_MARGIN = 7;  // 14 px between neighbouring cards
inline constexpr int CARD_MIN_HEIGHT = 310;
inline constexpr int CARD_TEXT_WRAP = 184;  // name and tags wrap at this width

// Fonts' line heights that the text block depends on.
struct CardLineHeights {
    int name = 17;    // 12 bold
    int detail = 16;  // 11
};

enum class CardPart { none, tick, thumbnail, status_button };

struct CardHit {
    CardPart part = CardPart::none;
    int button = -1;  // 0–3 for a status button, in STATUSES order
};

class CardGeometry {
public:
    explicit CardGeometry(QSize card) : size_(card) {}

    // The height a card needs for names and tags of so many lines.
    static int height_for(int name_lines, int tag_lines, CardLineHeights lines);

    QRect tick() const { return {10, 10, 24, 24}; }
    // 48 wide, or wider for a longer text (an unknown status shows its own
    // text), short of the tick box.
    QRect chip(int text_width) const;
    // The RAW badge, left of the chip.
    QRect raw_badge(const QRect& chip, int text_width) const;
    // The thumbnail's cell, and the 184 × 132 picture centred in it.
    QRect thumbnail_cell() const { return {10, 38, size_.width() - 20, 132}; }
    QRect picture() const;
    int text_top() const { return 178; }
    std::array<QRect, 4> status_buttons() const;

    CardHit hit(QPoint local) const;

private:
    QSize size_;
};

}  // namespace velmora::desktop
