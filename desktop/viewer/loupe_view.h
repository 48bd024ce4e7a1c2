// The loupe: one photo of the listing large, over the main area, with its
// facts and its place in the listing ("12 / 348"). It draws what the
// preview cache has decoded and asks it for the neighbours ahead of time.
#pragma once

#include <QLabel>
#include <QWidget>
#include <vector>

#include "grid/listed_rows.h"
#include "viewer/filmstrip.h"
#include "viewer/photo_canvas.h"
#include "viewer/photo_info.h"
#include "viewer/preview_cache.h"

namespace velmora::desktop {

// The photos to decode for the one at `index` of `rows`: itself, then two
// ahead in the direction of travel (`step` +1 or -1), then one behind.
std::vector<PreviewRequest> loupe_requests(const ListedRows& rows, int index, int step = 1);

class LoupeView : public QWidget {
    Q_OBJECT
public:
    // With `pictures`, a filmstrip of the neighbours runs along the bottom.
    explicit LoupeView(PreviewCache* cache, ThumbnailStore* pictures = nullptr, QWidget* parent = nullptr);

    // Shows row `index` of the listing, fitted; a new photo starts fitted.
    void show_at(const ListedRows& rows, int index);
    qint64 current_id() const { return id_; }

    PhotoCanvas* canvas = nullptr;
    PhotoInfo* info = nullptr;
    QLabel* position = nullptr;      // "12 / 348"
    Filmstrip* filmstrip = nullptr;  // none without pictures

Q_SIGNALS:
    // A photo of the filmstrip was clicked: the listing's row.
    void chosen(int row);

private:
    void redraw();
    // Asks the cache for the photo and its neighbours; its full resolution
    // first when it is shown at 100 %.
    void ask();

    PreviewCache* cache_;
    qint64 id_ = 0;
    int index_ = -1;
    std::vector<PreviewRequest> requests_;
    QSize full_size_;
};

}  // namespace velmora::desktop
