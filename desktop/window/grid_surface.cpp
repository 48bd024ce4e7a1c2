/*
 * Tells which photo the grid's current card stands for, or 0 when no card is current.
 */
#include "window/grid_surface.h"

namespace velmora::desktop {

GridSurface::GridSurface(CardGridView* grid, const CardModel* cards) : grid_(grid), cards_(cards) {
    setObjectName("main");
}

qint64 GridSurface::photo_id() const {
    const QModelIndex index = grid_->currentIndex();
    return index.isValid() ? cards_->id(index.row()) : 0;
}

}  // namespace velmora::desktop
