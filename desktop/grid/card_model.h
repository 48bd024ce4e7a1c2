// The listing as a list model: one Card per row, made from its catalogue
// row when the row is shown, its tick read from the window's ticked set,
// its picture from the thumbnail store. A picture that arrives later
// updates only its own item.
#pragma once

#include <QAbstractListModel>
#include <QSet>

#include "grid/card.h"
#include "grid/listed_rows.h"
#include "grid/thumbnails.h"

namespace velmora::desktop {

class CardModel : public QAbstractListModel {
    Q_OBJECT
public:
    CardModel(ThumbnailStore* pictures, const QSet<qint64>* checked, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the name; decoration: the picture (null while it loads);
    // tool tip: the folder and the name; check state: the tick.
    QVariant data(const QModelIndex& index, int role) const override;

    void set_listing(ListedRows listing);
    qint64 id(int row) const { return listing_.id(row); }
    Card card(int row) const;
    bool is_checked(int row) const;
    // The cached picture, or nullptr while its load is queued.
    const QPixmap* picture(int row) const;

    // The ticked set changed: for one image, or for any.
    void tick_changed(qint64 image_id);
    void ticks_changed();

private:
    void item_changed(qint64 image_id, int role);

    ThumbnailStore* pictures_;
    const QSet<qint64>* checked_;
    ListedRows listing_;
};

}  // namespace velmora::desktop
