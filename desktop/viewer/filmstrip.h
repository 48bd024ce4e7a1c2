// A strip of the neighbouring photos' thumbnails along the loupe's bottom
// edge, the shown one marked; a click on one asks for it to be shown.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "grid/listed_rows.h"

namespace velmora::desktop {

class ThumbnailStore;

class Filmstrip : public QWidget {
    Q_OBJECT
public:
    explicit Filmstrip(ThumbnailStore* pictures, QWidget* parent = nullptr);

    // The listing's photos around row `index`, which is marked.
    void show_around(const ListedRows& rows, int index);
    // The listing's rows in sight, first and last.
    std::pair<int, int> shown_rows() const;
    // Where the picture of the listing's row `row` (in sight) is drawn.
    QRect cell_of(int row) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void chosen(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int cells() const;
    int first_row() const;

    ThumbnailStore* pictures_;
    std::vector<std::int64_t> ids_;  // the listing's
    int current_ = -1;
};

}  // namespace velmora::desktop
