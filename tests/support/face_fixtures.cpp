/*
 * Loads the portrait and derives altered copies from it, leaving the input picture as it was.
 * Painting the eyes shut runs dlib's landmark model inside the face's box and covers what it
 * finds; blurring works on the box alone and needs no landmarks. The painting and the blur count
 * on three bytes per pixel, while the rotation takes any channel count.
 */
#include "face_fixtures.h"

#include <dlib/image_processing/shape_predictor.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "analysis/faces.h"
#include "analysis/grey.h"
#include "analysis/preview.h"
#include "analysis/resample.h"
#include "checkout.h"

namespace velmora::test_support {

using analysis::Image;

namespace {

// The eyes' landmarks: six points each, from the corner nearest the nose
// side outward in the model's numbering (36–41 and 42–47).
std::array<std::array<dlib::point, 6>, 2> eyes_of(const Image& picture, const Face& face) {
    // Loaded on the first call and kept for the process, since reading the model from disk for
    // each face would be slow.
    static const dlib::shape_predictor predictor = [] {
        dlib::shape_predictor model;
        dlib::deserialize(analysis::default_landmark_model().string()) >> model;
        return model;
    }();
    const Image luma = analysis::to_grey(picture);
    dlib::array2d<unsigned char> grey(luma.height, luma.width);
    for (int y = 0; y < luma.height; ++y) std::copy_n(luma.row(y), luma.width, &grey[y][0]);
    // dlib rectangles include their right and bottom edges, hence the - 1: a face at x 10 that is
    // 100 wide spans 10 to 109.
    const auto shape =
        predictor(grey, dlib::rectangle(face.x, face.y, face.x + face.width - 1, face.y + face.height - 1));
    std::array<std::array<dlib::point, 6>, 2> eyes;
    for (unsigned long k = 0; k < 6; ++k) {
        eyes[0][k] = shape.part(36 + k);
        eyes[1][k] = shape.part(42 + k);
    }
    return eyes;
}

// Fills the half-open box from (x0, y0) up to but not including (x1, y1), clipped to the picture,
// so callers may pass a box that reaches past an edge.
void paint(Image& picture, int x0, int y0, int x1, int y1, const std::uint8_t* colour) {
    for (int y = std::max(0, y0); y < std::min(picture.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(picture.width, x1); ++x)
            std::copy_n(colour, 3, picture.row(y) + 3 * x);
}

}  // namespace

Image portrait(int scale) {
    const Image small = analysis::decode_preview(source_dir() / "tests/data/portrait.jpg", 0);
    return scale == 1 ? small : analysis::resize(small, small.width * scale, small.height * scale);
}

Image eyes_painted_shut(const Image& picture, const Face& face) {
    Image out = picture;
    // For an eye spanning x 100 to 124 and y 50 to 58, width is 24 and middle 54. Skin is read at
    // (112, 82), the patch covers x 94 to 130 and y 42 to 66, and the lid line is 2 pixels thick,
    // on rows 53 and 54.
    for (const auto& eye : eyes_of(picture, face)) {
        int left = eye[0].x(), right = eye[0].x(), top = eye[0].y(), bottom = eye[0].y();
        for (const dlib::point& p : eye) {
            left = std::min<int>(left, p.x());
            right = std::max<int>(right, p.x());
            top = std::min<int>(top, p.y());
            bottom = std::max<int>(bottom, p.y());
        }
        const int width = right - left, middle = (top + bottom) / 2;
        // Skin from the cheek below the eye.
        std::array<std::uint8_t, 3> skin{};
        // Read from the untouched input, not from `out`, so paint on the first eye cannot end up
        // as the second one's skin colour.
        std::copy_n(picture.row(std::min(picture.height - 1, bottom + width)) + 3 * ((left + right) / 2), 3,
                    skin.begin());
        paint(out, left - width / 4, top - width / 3, right + width / 4 + 1, bottom + width / 3 + 1,
              skin.data());
        const std::array<std::uint8_t, 3> lid{70, 45, 40};
        const int line = std::max(1, width / 12);
        paint(out, left, middle - line / 2, right + 1, middle - line / 2 + line, lid.data());
    }
    return out;
}

Image face_blurred(const Image& picture, const Face& face) {
    Image out = picture;
    // Three passes of a box blur: close to a Gaussian.
    const int radius = std::max(1, face.width / 80);
    for (int pass = 0; pass < 3; ++pass) {
        // Each pass reads a frozen copy; reading from `out` would mix in pixels this pass has
        // already blurred.
        const Image from = out;
        for (int y = face.y; y < face.y + face.height; ++y)
            for (int x = face.x; x < face.x + face.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0, n = 0;
                    for (int dy = -radius; dy <= radius; ++dy)
                        for (int dx = -radius; dx <= radius; ++dx) {
                            // Clamping repeats the border pixels, so n is the full window
                            // everywhere: a face 160 wide gives radius 2 and n = 25. Only the
                            // reads are clamped; the face's box itself must lie inside the
                            // picture.
                            const int sy = std::clamp(y + dy, 0, picture.height - 1);
                            const int sx = std::clamp(x + dx, 0, picture.width - 1);
                            sum += from.row(sy)[3 * sx + c];
                            ++n;
                        }
                    // Adding n / 2 rounds to the nearest value, so three passes do not darken the
                    // face by truncation.
                    out.row(y)[3 * x + c] = static_cast<std::uint8_t>((sum + n / 2) / n);
                }
    }
    return out;
}

// The pixel at (x, y) moves to (y, width - 1 - x): the top right corner becomes the top left one.
Image rotated_left(const Image& picture) {
    Image out(picture.height, picture.width, picture.channels);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            std::copy_n(picture.row(y) + picture.channels * x, picture.channels,
                        out.row(picture.width - 1 - x) + out.channels * y);
    return out;
}

}  // namespace velmora::test_support
