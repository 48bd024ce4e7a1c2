// Zoom and pan arithmetic of the loupe and compare panes, as plain
// functions. The centre is kept as fractions of the image's size, so panes
// of differently sized photos can share one zoom and look at the same spot.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace velmora::desktop {

inline constexpr double MAX_ZOOM = 8.0;
inline constexpr double WHEEL_STEP = 1.25;  // zoom factor per wheel notch

struct Zoom {
    bool fit = true;           // follows the view: the whole photo, never enlarged
    double scale = 1.0;        // screen pixels per image pixel when not fitted
    QPointF centre{0.5, 0.5};  // image point at the view's centre, as fractions
    bool operator==(const Zoom&) const = default;
};

// The scale that shows the whole image inside the view, at most 1.
double fit_scale(QSizeF image, QSizeF view);
// The scale in use.
double current_scale(const Zoom& zoom, QSizeF image, QSizeF view);
// The centre moved as little as needed to keep the image covering the view
// where it is larger than the view, and centred where it is smaller.
QPointF clamp_centre(QSizeF image, QSizeF view, double scale, QPointF centre);
// Where the whole image lands in view coordinates.
QRectF image_rect(const Zoom& zoom, QSizeF image, QSizeF view);

// Zooms to `scale` keeping the image point under `view_point` in place; a
// scale at or below the fit scale returns to fit.
Zoom zoom_at(const Zoom& zoom, QSizeF image, QSizeF view, QPointF view_point, double scale);
// 100 % at `view_point` from any other scale; back to fit from 100 %.
Zoom toggle_actual_size(const Zoom& zoom, QSizeF image, QSizeF view, QPointF view_point);
// Moves the picture by `delta` screen pixels (a drag), within the limits.
Zoom pan(const Zoom& zoom, QSizeF image, QSizeF view, QPointF delta);

}  // namespace velmora::desktop
