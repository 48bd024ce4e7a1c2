/*
 * Reduces a decoded picture to a clipping mask and, on request, four sets of 256 level counts,
 * then paints those counts as filled curves. Measuring keeps no shared state: the result is
 * returned by value. Drawing reads only the counts, so a result measured without them gives flat
 * curves.
 */
#include "viewer/tones.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace velmora::desktop {

Tones tones_of(const QImage& picture, bool count_levels) {
    Tones tones;
    if (picture.isNull()) return tones;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    tones.clipped = QImage(rgb.size(), QImage::Format_Indexed8);
    // The table's order must match the mask values: 0 transparent, CLIPPED_WHITE (1) red,
    // CLIPPED_BLACK (2) blue.
    tones.clipped.setColorTable({qRgba(0, 0, 0, 0), qRgba(255, 0, 0, 255), qRgba(0, 64, 255, 255)});
    // The sizes read once: a 24-megapixel picture is 24 million turns.
    const int width = rgb.width(), height = rgb.height();
    for (int y = 0; y < height; ++y) {
        const uchar* in = rgb.constScanLine(y);
        uchar* mark = tones.clipped.scanLine(y);
        for (int x = 0; x < width; ++x, in += 3) {
            const int r = in[0], g = in[1], b = in[2];
            // The AND is 255 only if all three are; 255, 255, 254 gives 254 and stays unmarked.
            mark[x] = (r & g & b) == 255 ? CLIPPED_WHITE : (r | g | b) == 0 ? CLIPPED_BLACK : 0;
        }
        if (!count_levels) continue;
        in = rgb.constScanLine(y);
        for (int x = 0; x < width; ++x, in += 3) {
            const int r = in[0], g = in[1], b = in[2];
            ++tones.counts[0][r];
            ++tones.counts[1][g];
            ++tones.counts[2][b];
            // The weights add up to 65536 and 32768 rounds, so white gives exactly 255 and the
            // index stays in range.
            ++tones.counts[3][(r * 19595 + g * 38470 + b * 7471 + 32768) >> 16];
        }
    }
    return tones;
}

void draw_histogram(QPainter& painter, const QRectF& box, const Tones& tones) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(15, 23, 42, 200));
    painter.drawRoundedRect(box, 6, 6);
    const QRectF plot = box.adjusted(8, 8, -8, -8);
    // The ends (pure black, pure white) would dwarf everything else.
    int fullest = 1;
    // Starting from 1 avoids dividing by zero when these levels are all empty.
    for (const auto& counts : tones.counts)
        fullest = std::max(fullest, *std::max_element(counts.begin() + 1, counts.end() - 1));
    const QColor colours[] = {QColor(239, 68, 68, 150), QColor(34, 197, 94, 150), QColor(59, 130, 246, 150),
                              QColor(226, 232, 240, 110)};
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    for (int channel : {3, 0, 1, 2}) {
        QPainterPath path(plot.bottomLeft());
        for (int level = 0; level < 256; ++level) {
            // The ends were left out of the scale, so they can exceed it: 5000 against 1000 is cut
            // to full height.
            const double height =
                std::min(1.0, double(tones.counts[channel][level]) / fullest) * plot.height();
            path.lineTo(plot.left() + plot.width() * level / 255.0, plot.bottom() - height);
        }
        path.lineTo(plot.bottomRight());
        path.closeSubpath();
        painter.setBrush(colours[channel]);
        painter.drawPath(path);
    }
    painter.restore();
}

}  // namespace velmora::desktop
