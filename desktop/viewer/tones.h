// What H and J show over a photo in the loupe and compare: the histogram of
// its red, green, blue and luminance, and where it is clipped.
#pragma once

#include <QImage>
#include <array>

class QPainter;
class QRectF;

namespace velmora::desktop {

struct Tones {
    // Red, green, blue and luminance: how many pixels at each level.
    std::array<std::array<int, 256>, 4> counts{};
    // The picture's size, 8 bits a pixel: CLIPPED_WHITE where every colour
    // is 255, CLIPPED_BLACK where every one is 0, else 0 (transparent).
    QImage clipped;
};

inline constexpr int CLIPPED_WHITE = 1;  // drawn red
inline constexpr int CLIPPED_BLACK = 2;  // drawn blue

// Measured off the window's thread, from a decoded picture. Without
// `count_levels` only the clipping is marked (the counts stay 0): the
// histogram is drawn from the screen-sized picture, whatever the zoom, so a
// full resolution needs only its clipping, in a fraction of the time.
Tones tones_of(const QImage& picture, bool count_levels = true);

// The histogram in `box`: a dark panel, luminance in grey behind the three
// colours, each scaled to the fullest level but the two ends.
void draw_histogram(QPainter& painter, const QRectF& box, const Tones& tones);

}  // namespace velmora::desktop
