// Paints one result card per item: the colour label's band, tick box,
// status chip with the hand mark and the RAW badge, thumbnail, name, rating
// line, tags and the four status buttons.
#pragma once

#include <QFont>
#include <QHash>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>
#include <utility>
#include <vector>

#include "grid/card.h"
#include "grid/card_geometry.h"

namespace velmora::desktop {

class CardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CardDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // Reads, for each id, the texts its card wraps: the name and the tag line.
    using WrappedTexts =
        std::function<std::vector<std::pair<QString, QString>>(const std::vector<std::int64_t>&)>;
    // The height every card of the listing `ids` needs so that every name
    // and tag text is shown whole. Line counts are remembered per image
    // (between scans its name and tags do not change), so only images not
    // measured before are read and measured.
    int card_height(const std::vector<std::int64_t>& ids, const WrappedTexts& texts_of) const;
    // After a scan: a photo keeps its id, but its tags may have changed.
    void forget_line_counts() { line_counts_.clear(); }

    void set_cell(QSize cell) { cell_ = cell; }
    QSize cell() const { return cell_; }
    // The size of the cards' pictures (PICTURE_WIDTHS); names and tags wrap
    // at its width.
    void set_picture(QSize picture);
    QSize picture() const { return picture_; }
    // Pointer position in the view's viewport, for hover colours.
    void set_hover(QPoint viewport_pos) { hover_ = viewport_pos; }

private:
    // The verdict chip and the badges beside it.
    struct TopRow {
        QRect chip;
        CardBadges badges;
    };
    TopRow top_row_of(const Card& card, const CardGeometry& geometry) const;

    struct LineCounts {
        int name = 1, tags = 1;
    };
    mutable QHash<std::int64_t, LineCounts> line_counts_;
    QSize cell_;
    QSize picture_ = picture_size(PICTURE_WIDTHS[0]);
    QPoint hover_{-1, -1};
    QFont name_font_, detail_font_, chip_font_, button_font_;
    CardLineHeights lines_;
    QStringList button_labels_;
};

}  // namespace velmora::desktop
