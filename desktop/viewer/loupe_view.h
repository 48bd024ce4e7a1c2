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

// The zoom figure of the loupe's header: "100 %", or "适合 · 23 %" when the
// photo is fitted to the view.
QString zoom_text(const Zoom& zoom, QSizeF image, QSizeF view);

class LoupeView : public QWidget, public Surface {
    Q_OBJECT
public:
    // With `pictures`, a filmstrip of the neighbours runs along the bottom.
    explicit LoupeView(PreviewCache* cache, ThumbnailStore* pictures = nullptr, QWidget* parent = nullptr);

    // Shows row `index` of the listing. A new photo starts fitted, or with
    // keep zoom at the zoom and the place of the one before.
    void show_at(const ListedRows& rows, int index);
    // Keep zoom: flipping keeps the zoom and the centre of the view at the
    // same place of the picture, so a burst is checked frame by frame.
    void set_keep_zoom(bool keep);
    bool keeps_zoom() const { return keep_zoom_; }
    // H, J, B and D (PhotoCanvas::set_overlays).
    void set_overlays(const Overlays& overlays);
    void toggle_filmstrip();

    qint64 photo_id() const override { return id_; }
    // Z: 100 % or fit; Shift+Z: keep zoom on or off; ←/→: the neighbour in
    // the listing, through chosen().
    bool handle(Intent command) override;
    bool show_current(const ListedRows& rows, int row) override;
    std::optional<Follow> follow() const override { return Follow::same_photo; }

Q_SIGNALS:
    // Another row of the listing was asked for: a photo of the filmstrip
    // clicked, or ←/→.
    void chosen(int row);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void redraw();
    void show_zoom();
    // Asks the cache for the photo and its neighbours; its full resolution
    // first when it is shown at 100 %.
    void ask();

    PhotoCanvas* canvas_;
    PhotoInfo* info_;
    QLabel* zoom_;                    // "100 %"
    QLabel* keep_zoom_sign_;          // "保持缩放", while keep zoom is on
    QLabel* position_;                // "12 / 348"
    Filmstrip* filmstrip_ = nullptr;  // none without pictures
    PreviewCache* cache_;
    qint64 id_ = 0;
    int index_ = -1;
    int count_ = 0;  // rows in the listing shown
    bool keep_zoom_ = false;
    std::vector<PreviewRequest> requests_;
    QSize full_size_;
};

}  // namespace velmora::desktop
