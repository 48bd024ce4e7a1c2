/*
 * Draws a frame and a filled label for each face on top of a photo already placed in the view.
 * Face coordinates are scaled from photo pixels to the target rectangle, and colour and text come
 * from face_box_look.
 */
#include "viewer/face_boxes.h"

#include <QFontMetrics>

#include "look/face_look.h"
#include "look/fonts.h"

namespace velmora::desktop {

void draw_face_boxes(QPainter& painter, const QRectF& target, QSize full, const std::vector<Face>& faces,
                     double photo_sharpness) {
    // An empty size would divide by zero below.
    if (full.isEmpty()) return;
    // A 6000-pixel-wide photo drawn 1500 wide gives 0.25, so a face at x 2000 starts 500 from the
    // target's left.
    const double sx = target.width() / full.width(), sy = target.height() / full.height();
    const QFont font = ui_font(11, "bold");
    const QFontMetrics metrics(font);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    for (const Face& face : faces) {
        const QRectF box(target.left() + face.x * sx, target.top() + face.y * sy, face.width * sx,
                         face.height * sy);
        const FaceLook look = face_box_look(face, photo_sharpness);
        painter.setPen(QPen(look.colour, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        // The label sits on the box's top edge, inside it when the box
        // touches the top of the view.
        const QSizeF label_size(metrics.horizontalAdvance(look.text) + 10, metrics.height() + 4);
        // With a label 20 high, a box at 12 would put it at -8, so it starts at 12 instead.
        const double label_top =
            box.top() - label_size.height() >= 0 ? box.top() - label_size.height() : box.top();
        const QRectF label(QPointF(box.left() - 1, label_top), label_size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.colour);
        painter.drawRect(label);
        painter.setPen(Qt::white);
        painter.drawText(label, Qt::AlignCenter, look.text);
    }
    painter.restore();
}

}  // namespace velmora::desktop
