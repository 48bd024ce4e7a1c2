/*
 * Serves the listed cards to a Qt view as a flat list and tells the view which rows to repaint.
 * The cards are held here, while pictures and ticks are read through pointers whose targets must
 * outlive the model. Code that alters the tick set must then call tick_changed or ticks_changed,
 * as nothing here watches it.
 */
#include "card_model.h"

namespace velmora::desktop {

CardModel::CardModel(ThumbnailStore* pictures, const QSet<qint64>* checked, QObject* parent)
    : QAbstractListModel(parent), pictures_(pictures), checked_(checked) {
    connect(pictures_, &ThumbnailStore::loaded, this,
            [this](qint64 image_id) { item_changed(image_id, Qt::DecorationRole); });
}

int CardModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(cards_.size());
}

QVariant CardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return card(index.row()).name;
        case Qt::DecorationRole: {
            const QPixmap* pixmap = picture(index.row());
            // An empty answer while the picture is not there; the store's loaded signal later
            // makes the view ask again.
            return pixmap ? QVariant(*pixmap) : QVariant();
        }
        case Qt::CheckStateRole:
            return is_checked(index.row()) ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
    }
}

void CardModel::set_cards(std::vector<Card> cards) {
    beginResetModel();
    cards_ = std::move(cards);
    // Rebuilt inside the reset, so row_of_ matches cards_ before views read again.
    row_of_.clear();
    row_of_.reserve(static_cast<qsizetype>(cards_.size()));
    for (std::size_t row = 0; row < cards_.size(); ++row)
        row_of_.insert(cards_[row].id, static_cast<int>(row));
    endResetModel();
}

bool CardModel::is_checked(int row) const { return checked_->contains(card(row).id); }

const QPixmap* CardModel::picture(int row) const { return pictures_->find_or_request(card(row).id); }

void CardModel::tick_changed(qint64 image_id) { item_changed(image_id, Qt::CheckStateRole); }

void CardModel::ticks_changed() {
    // With no rows, the last index would be row -1.
    if (cards_.empty()) return;
    Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

void CardModel::item_changed(qint64 image_id, int role) {
    const auto it = row_of_.constFind(image_id);
    // A picture may finish loading after set_cards dropped its card.
    if (it == row_of_.constEnd()) return;
    const QModelIndex at = index(*it);
    Q_EMIT dataChanged(at, at, {role});
}

}  // namespace velmora::desktop
