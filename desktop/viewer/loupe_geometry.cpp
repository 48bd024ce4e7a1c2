/*
 * Computes where a photo lies in a view and how zooming and dragging change that, without keeping
 * any state. Each change takes a Zoom and returns a new one whose centre has gone through
 * clamp_centre, or the default Zoom for fit.
 */
#include "viewer/loupe_geometry.h"

#include <algorithm>
#include <cmath>

namespace velmora::desktop {

namespace {

bool empty(QSizeF size) { return size.width() <= 0 || size.height() <= 0; }

double clamp_axis(double image, double view, double scale, double centre) {
    // An image drawn 3000 long in a view of 1500 gives 0.5, so the centre may run from 0.25 to
    // 0.75. From 1.0 up the image fits and is centred, which also keeps the clamp's bounds in
    // order.
    const double shown = view / (image * scale);  // fraction of the image in view
    if (shown >= 1.0) return 0.5;
    return std::clamp(centre, shown / 2, 1.0 - shown / 2);
}

// The image point (in fractions) under a view point.
QPointF image_point(QSizeF image, QSizeF view, double scale, QPointF centre, QPointF view_point) {
    return {centre.x() + (view_point.x() - view.width() / 2) / (image.width() * scale),
            centre.y() + (view_point.y() - view.height() / 2) / (image.height() * scale)};
}

}  // namespace

double fit_scale(QSizeF image, QSizeF view) {
    if (empty(image) || empty(view)) return 1.0;
    // A 6000 x 4000 photo in 1500 x 800 gives 0.25 and 0.2, so 0.2 is used; the 1.0 stops small
    // photos being enlarged.
    return std::min({1.0, view.width() / image.width(), view.height() / image.height()});
}

double current_scale(const Zoom& zoom, QSizeF image, QSizeF view) {
    return zoom.fit ? fit_scale(image, view) : zoom.scale;
}

QPointF clamp_centre(QSizeF image, QSizeF view, double scale, QPointF centre) {
    if (empty(image) || empty(view)) return {0.5, 0.5};
    return {clamp_axis(image.width(), view.width(), scale, centre.x()),
            clamp_axis(image.height(), view.height(), scale, centre.y())};
}

QRectF image_rect(const Zoom& zoom, QSizeF image, QSizeF view) {
    const double scale = current_scale(zoom, image, view);
    const QPointF centre = zoom.fit ? QPointF(0.5, 0.5) : clamp_centre(image, view, scale, zoom.centre);
    const QSizeF shown = image * scale;
    return {view.width() / 2 - centre.x() * shown.width(), view.height() / 2 - centre.y() * shown.height(),
            shown.width(), shown.height()};
}

Zoom zoom_at(const Zoom& zoom, QSizeF image, QSizeF view, QPointF view_point, double scale) {
    const double fit = fit_scale(image, view);
    scale = std::min(scale, MAX_ZOOM);
    if (scale <= fit || empty(image) || empty(view)) return Zoom{};
    const double old_scale = current_scale(zoom, image, view);
    const QPointF old_centre =
        zoom.fit ? QPointF(0.5, 0.5) : clamp_centre(image, view, old_scale, zoom.centre);
    const QPointF fixed = image_point(image, view, old_scale, old_centre, view_point);
    // The inverse of image_point at the new scale. For a 4000-wide image fitted in 1000, view x
    // 750 lies over 0.75; at scale 1 the centre becomes 0.75 - 250 / 4000 = 0.6875. The clamp may
    // still shift the point near an edge.
    const QPointF centre(fixed.x() - (view_point.x() - view.width() / 2) / (image.width() * scale),
                         fixed.y() - (view_point.y() - view.height() / 2) / (image.height() * scale));
    return Zoom{false, scale, clamp_centre(image, view, scale, centre)};
}

Zoom toggle_actual_size(const Zoom& zoom, QSizeF image, QSizeF view, QPointF view_point) {
    // The exact comparison works for a zoom set here, because 1.0 is passed through unchanged.
    if (!zoom.fit && zoom.scale == 1.0) return Zoom{};
    const Zoom actual = zoom_at(zoom, image, view, view_point, 1.0);
    // A photo smaller than the view is already at 100 % when fitted.
    return actual.fit ? Zoom{} : actual;
}

Zoom pan(const Zoom& zoom, QSizeF image, QSizeF view, QPointF delta) {
    if (zoom.fit || empty(image)) return zoom;
    // Subtracted because dragging the picture right brings its left part to the centre.
    const QPointF centre(zoom.centre.x() - delta.x() / (image.width() * zoom.scale),
                         zoom.centre.y() - delta.y() / (image.height() * zoom.scale));
    return Zoom{false, zoom.scale, clamp_centre(image, view, zoom.scale, centre)};
}

}  // namespace velmora::desktop
