// The scrolling grid of result cards. It lays the cards out in a fixed
// number of columns that share the viewport's width, and turns clicks on a
// card's controls into requests that the window acts on.
#pragma once

#include <QListView>

#include "grid/card_delegate.h"
#include "grid/card_geometry.h"

namespace velmora::desktop {

class CardGridView : public QListView {
    Q_OBJECT
public:
    explicit CardGridView(QWidget* parent = nullptr);

    // Columns and card height of the current listing; the columns share
    // whatever width the view has until the next call.
    void set_layout(int columns, int card_height);
    int columns() const { return columns_; }
    int card_height() const { return card_height_; }
    CardDelegate* card_delegate() const { return delegate_; }

Q_SIGNALS:
    void tick_clicked(int row);
    void status_clicked(int row, int status_index);
    void open_requested(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Target {
        int row = -1;
        CardHit hit;
        bool operator==(const Target& o) const {
            return row == o.row && hit.part == o.hit.part && hit.button == o.hit.button;
        }
    };
    Target target_at(QPoint viewport_pos) const;
    int layout_width() const;
    void update_cells();
    void update_hover(QPoint viewport_pos);

    CardDelegate* delegate_;
    int columns_ = 3;
    int card_height_ = CARD_MIN_HEIGHT;
    Target pressed_;
    QPersistentModelIndex hovered_;
};

}  // namespace velmora::desktop
