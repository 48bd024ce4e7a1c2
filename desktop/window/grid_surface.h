// The main area as a surface: the counts, the status line and the grid of
// cards. The culling keys act on the current card; a hand change keeps the
// current card's place.
#pragma once

#include <QFrame>

#include "grid/card_grid_view.h"
#include "grid/card_model.h"
#include "viewer/surface.h"

namespace velmora::desktop {

class GridSurface : public QFrame, public Surface {
public:
    GridSurface(CardGridView* grid, const CardModel* cards);

    qint64 photo_id() const override;
    bool handle(Intent) override { return false; }
    std::optional<Follow> follow() const override { return Follow::same_place; }
    bool is_viewer() const override { return false; }

private:
    CardGridView* grid_;
    const CardModel* cards_;
};

}  // namespace velmora::desktop
