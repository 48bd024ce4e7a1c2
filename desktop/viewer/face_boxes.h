// The loupe's face boxes: a frame round each face of the photo, labelled
// with what its eyes and its sharpness say (B shows and hides them).
#pragma once

#include <QPainter>
#include <QRectF>
#include <QSize>
#include <vector>

#include "domain/photo.h"

namespace velmora::desktop {

// Draws the boxes of `faces` (in the photo's pixels) over the photo of
// size `full` drawn at `target`.
void draw_face_boxes(QPainter& painter, const QRectF& target, QSize full, const std::vector<Face>& faces,
                     double photo_sharpness);

}  // namespace velmora::desktop
