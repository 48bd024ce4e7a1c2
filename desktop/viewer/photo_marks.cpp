/*
 * Draws labelled frames over a photo for its faces and its focus region. Both public functions
 * hand their boxes and a function that picks colour and text to one shared template, which scales
 * from photo pixels to the view.
 */
#include "viewer/photo_marks.h"

#include <QFontMetrics>
#include <functional>

#include "look/face_look.h"
#include "look/focus_look.h"
#include "look/fonts.h"

namespace velmora::desktop {

namespace {

// Draws each box (x, y, width, height in the photo's pixels) with its look:
// a frame, and its label on the frame's top edge, inside it when the frame
// touches the top of the view.
template <typename Box>
void draw_labelled_boxes(QPainter& painter, const QRectF& target, QSize full, const std::vector<Box>& boxes,
                         const std::function<MarkLook(const Box&)>& look_of) {
    // An empty size would divide by zero below.
    if (full.isEmpty()) return;
    // A 6000 pixel wide photo drawn 1500 wide gives sx 0.25, so a box at x 2000 starts 500 to the
    // right of the target's left edge.
    const double sx = target.width() / full.width(), sy = target.height() / full.height();
    const QFont font = ui_font(11, "bold");
    const QFontMetrics metrics(font);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    for (const Box& item : boxes) {
        const QRectF box(target.left() + item.x * sx, target.top() + item.y * sy, item.width * sx,
                         item.height * sy);
        const MarkLook look = look_of(item);
        painter.setPen(QPen(look.colour, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        const QSizeF label_size(metrics.horizontalAdvance(look.text) + 10, metrics.height() + 4);
        // With a label 20 high, a box at 30 has it at 10; a box at 12 would put it at -8, so it
        // starts at 12 instead.
        const double label_top =
            box.top() - label_size.height() >= 0 ? box.top() - label_size.height() : box.top();
        // The pen is 2 wide and centred on the edge, so one pixel left lines the label up with the
        // frame's outer side.
        const QRectF label(QPointF(box.left() - 1, label_top), label_size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.colour);
        painter.drawRect(label);
        painter.setPen(Qt::white);
        painter.drawText(label, Qt::AlignCenter, look.text);
    }
    painter.restore();
}

}  // namespace

void draw_face_boxes(QPainter& painter, const QRectF& target, QSize full, const std::vector<Face>& faces,
                     double photo_sharpness) {
    // The box type is named because it cannot be deduced from a lambda passed as a std::function.
    draw_labelled_boxes<Face>(painter, target, full, faces,
                              [&](const Face& face) { return face_box_look(face, photo_sharpness); });
}

void draw_focus_region(QPainter& painter, const QRectF& target, QSize full, const Focus& focus) {
    draw_labelled_boxes<Focus>(painter, target, full, {focus}, focus_region_look);
}

}  // namespace velmora::desktop
