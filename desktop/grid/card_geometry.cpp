/*
 * Computes the rectangles of a card's parts from the card's size and its picture's size, and finds
 * the part under a point from those same rectangles. The chip is placed from the right edge, the
 * badges leftwards from the chip, the texts below the picture and the buttons from the bottom
 * edge.
 */
#include "grid/card_geometry.h"

#include <algorithm>

#include "grid/thumbnails.h"

namespace velmora::desktop {

namespace {
constexpr int BUTTON_HEIGHT = 28;
constexpr int BUTTON_ROW_INSET = 8;
constexpr int BUTTON_PAD = 2;
}  // namespace

QSize picture_size(int width) {
    // Adding half the divisor rounds to the nearest pixel.
    return {width, (width * THUMB_BOX.height() + THUMB_BOX.width() / 2) / THUMB_BOX.width()};
}

int CardGeometry::height_for(int name_lines, int tag_lines, CardLineHeights lines, QSize picture) {
    // The card size can stay empty: only parts that depend on the picture are asked for.
    const CardGeometry card({0, 0}, picture);
    // name (8 above), rating line (2 above), tags (8 below), buttons (8 below)
    const int needed = card.text_top() + name_lines * lines.name + 2 + lines.detail +
                       tag_lines * lines.detail + 8 +
                       (card.has_buttons() ? BUTTON_HEIGHT + BUTTON_ROW_INSET : 0);
    // The minimum shrinks with the picture. At 184 × 132 with default line heights, one line each
    // needs 273 and gets 310, while four tag lines need 321.
    return std::max(CARD_MIN_HEIGHT * picture.width() / THUMB_BOX.width(), needed);
}

QRect CardGeometry::chip(int text_width) const {
    const int widest = size_.width() - 10 - (tick().right() + 1) - 8;
    // The inner max keeps the upper bound from falling below 48, which std::clamp() does not
    // allow.
    const int width = std::clamp(text_width + 12, 48, std::max(48, widest));
    return {size_.width() - 10 - width, 10, width, 24};
}

QRect CardGeometry::badge_left_of(int right, int text_width) const {
    const int width = text_width + 12;
    const QRect badge(right - 6 - width, tick().top(), width, tick().height());
    // right() is the last pixel inside, hence the + 1: a badge may start at 40 at the earliest.
    return badge.left() >= tick().right() + 1 + 6 ? badge : QRect();
}

CardBadges CardGeometry::badges(const QRect& chip, int hand_text_width, int raw_text_width) const {
    CardBadges badges;
    int right = chip.left();
    if (hand_text_width > 0) {
        badges.hand = badge_left_of(right, hand_text_width);
        // Moved only if the hand mark fits; otherwise the RAW badge tries the place beside the
        // chip.
        if (!badges.hand.isNull()) right = badges.hand.left();
    }
    if (raw_text_width > 0) badges.raw = badge_left_of(right, raw_text_width);
    return badges;
}

QRect CardGeometry::picture() const {
    const QRect cell = thumbnail_cell();
    return {cell.left() + (cell.width() - picture_.width()) / 2, cell.top(), picture_.width(),
            picture_.height()};
}

QRect CardGeometry::picture_mark(int left, int text_width, int text_height) const {
    const QRect on = picture();
    const int height = text_height + 4;
    return {on.left() + 4 + left, on.bottom() - 3 - height, text_width + 10, height};
}

std::array<QRect, 4> CardGeometry::status_buttons() const {
    // The button row sits on the card's bottom edge, so rows of cards line up.
    const int row_width = size_.width() - 2 * BUTTON_ROW_INSET;
    const int top = size_.height() - BUTTON_ROW_INSET - BUTTON_HEIGHT;
    std::array<QRect, 4> buttons;
    if (!has_buttons()) return buttons;
    for (int n = 0; n < 4; ++n) {
        // Both edges are computed from the whole row, so rounding leaves no gap: a row of 190 is
        // cut at 47, 95 and 142.
        const int left = BUTTON_ROW_INSET + row_width * n / 4;
        const int right = BUTTON_ROW_INSET + row_width * (n + 1) / 4;
        buttons[n] = QRect(left + BUTTON_PAD, top, right - left - 2 * BUTTON_PAD, BUTTON_HEIGHT);
    }
    return buttons;
}

CardHit CardGeometry::hit(QPoint local) const {
    if (tick().contains(local)) return {CardPart::tick, -1};
    // The whole cell counts, including the strips beside a narrower picture.
    if (thumbnail_cell().contains(local)) return {CardPart::thumbnail, -1};
    const auto buttons = status_buttons();
    for (int n = 0; n < 4; ++n)
        if (buttons[n].contains(local)) return {CardPart::status_button, n};
    return {};
}

}  // namespace velmora::desktop
