/*
 * Offers the listing to the view as a flat list and builds each card from its row when asked.
 * Ticks and pictures are held elsewhere and looked up by photo id, so a change there reaches the
 * view only through the change signals sent here.
 */
#include "grid/card_model.h"

namespace velmora::desktop {

// Both pointers are kept and not owned, so the set and the store must outlive the model's use.
CardModel::CardModel(ThumbnailStore* pictures, const QSet<qint64>* checked, QObject* parent)
    : QAbstractListModel(parent), pictures_(pictures), checked_(checked) {
    connect(pictures_, &ThumbnailStore::loaded, this,
            [this](qint64 image_id) { item_changed(image_id, Qt::DecorationRole); });
}

int CardModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(listing_.size());
}

QVariant CardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return card(index.row()).name;
        case Qt::DecorationRole: {
            const QPixmap* pixmap = picture(index.row());
            return pixmap ? QVariant(*pixmap) : QVariant();
        }
        case Qt::ToolTipRole:
            return card(index.row()).where;
        case Qt::CheckStateRole:
            return is_checked(index.row()) ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
    }
}

void CardModel::set_listing(ListedRows listing) {
    beginResetModel();
    listing_ = std::move(listing);
    endResetModel();
}

// The row is not checked here; callers pass one inside the listing.
Card CardModel::card(int row) const { return make_card(listing_[static_cast<std::size_t>(row)]); }

bool CardModel::is_checked(int row) const { return checked_->contains(id(row)); }

const QPixmap* CardModel::picture(int row) const { return pictures_->find_or_request(id(row)); }

void CardModel::tick_changed(qint64 image_id) { item_changed(image_id, Qt::CheckStateRole); }

void CardModel::ticks_changed() {
    // An empty listing has no first and last index to report.
    if (listing_.empty()) return;
    Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

void CardModel::item_changed(qint64 image_id, int role) {
    const int row = listing_.row_of(image_id);
    // A picture may finish loading after its photo has left the listing.
    if (row < 0) return;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, {role});
}

}  // namespace velmora::desktop
