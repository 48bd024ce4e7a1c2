// Paints one result card per item: tick box, status chip, thumbnail, name,
// rating line, tags and the four status buttons.
#pragma once

#include <QFont>
#include <QHash>
#include <QStringList>
#include <QStyledItemDelegate>
#include <vector>

#include "card.h"
#include "card_geometry.h"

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
    // The height every card of this listing needs so that every name and
    // tag text is shown whole.
    int card_height(const std::vector<Card>& cards) const;

    void set_cell(QSize cell) { cell_ = cell; }
    QSize cell() const { return cell_; }
    // Pointer position in the view's viewport, for hover colours.
    void set_hover(QPoint viewport_pos) { hover_ = viewport_pos; }

private:
    // Line counts of texts already measured: a refresh measures the same
    // names and tags again, and shaping text is the costly part.
    int cached_line_count(QHash<QString, int>& cache, const QString& text, const QFont& font,
                          const QFontMetrics& metrics) const;

    mutable QHash<QString, int> name_lines_, tag_lines_;
    QSize cell_;
    QPoint hover_{-1, -1};
    QFont name_font_, detail_font_, chip_font_, button_font_;
    CardLineHeights lines_;
    QStringList button_labels_;
};

}  // namespace velmora::desktop
