// What the loupe draws over a photo, in the photo's pixels: a frame round
// each face, labelled with what its eyes and its sharpness say (B), and the
// outline of its sharpest region (D).
#pragma once

#include <QPainter>
#include <QRectF>
#include <QSize>
#include <vector>

#include "domain/photo.h"

namespace velmora::desktop {

// Each draws over the photo of size `full` drawn at `target`.
void draw_face_boxes(QPainter& painter, const QRectF& target, QSize full, const std::vector<Face>& faces,
                     double photo_sharpness);
void draw_focus_region(QPainter& painter, const QRectF& target, QSize full, const Focus& focus);

}  // namespace velmora::desktop
