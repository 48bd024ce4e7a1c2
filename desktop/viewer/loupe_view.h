// The loupe: one photo of the listing large, over the main area, with its
// facts and its place in the listing ("12 / 348"). It draws what the
// preview cache has decoded and asks it for the neighbours ahead of time.
#pragma once

#include <QLabel>
#include <QWidget>
#include <vector>

#include "grid/listed_rows.h"
#include "viewer/photo_canvas.h"
#include "viewer/photo_info.h"
#include "viewer/preview_cache.h"

namespace velmora::desktop {

// The photos to decode for the one at `index` of `rows`: itself, then the
// next and the previous, then one further ahead.
std::vector<PreviewRequest> loupe_requests(const ListedRows& rows, int index);

class LoupeView : public QWidget {
    Q_OBJECT
public:
    explicit LoupeView(PreviewCache* cache, QWidget* parent = nullptr);

    // Shows row `index` of the listing, fitted; a new photo starts fitted.
    void show_at(const ListedRows& rows, int index);
    qint64 current_id() const { return id_; }

    PhotoCanvas* canvas = nullptr;
    PhotoInfo* info = nullptr;
    QLabel* position = nullptr;  // "12 / 348"

private:
    void redraw();

    PreviewCache* cache_;
    qint64 id_ = 0;
    QSize full_size_;
};

}  // namespace velmora::desktop
