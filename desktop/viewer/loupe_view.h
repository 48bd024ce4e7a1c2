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
#include "viewer/surface.h"

namespace velmora::desktop {

// The photos to decode for the one at `index` of `rows`: itself, then two
// ahead in the direction of travel (`step` +1 or -1), then one behind.
std::vector<PreviewRequest> loupe_requests(const ListedRows& rows, int index, int step = 1);

class LoupeView : public QWidget, public Surface {
    Q_OBJECT
public:
    // With `pictures`, a filmstrip of the neighbours runs along the bottom.
    explicit LoupeView(PreviewCache* cache, ThumbnailStore* pictures = nullptr, QWidget* parent = nullptr);

    // Shows row `index` of the listing, fitted; a new photo starts fitted.
    void show_at(const ListedRows& rows, int index);
    // H, J, B and D (PhotoCanvas::set_overlays).
    void set_overlays(const Overlays& overlays);
    void toggle_filmstrip();

    qint64 photo_id() const override { return id_; }
    // Z: 100 % or fit; ←/→: the neighbour in the listing, through chosen().
    bool handle(Intent command) override;
    bool show_current(const ListedRows& rows, int row) override;
    std::optional<Follow> follow() const override { return Follow::same_photo; }

Q_SIGNALS:
    // Another row of the listing was asked for: a photo of the filmstrip
    // clicked, or ←/→.
    void chosen(int row);

private:
    void redraw();
    // Asks the cache for the photo and its neighbours; its full resolution
    // first when it is shown at 100 %.
    void ask();

    PhotoCanvas* canvas_;
    PhotoInfo* info_;
    QLabel* position_;                // "12 / 348"
    Filmstrip* filmstrip_ = nullptr;  // none without pictures
    PreviewCache* cache_;
    qint64 id_ = 0;
    int index_ = -1;
    int count_ = 0;  // rows in the listing shown
    std::vector<PreviewRequest> requests_;
    QSize full_size_;
};

}  // namespace velmora::desktop
