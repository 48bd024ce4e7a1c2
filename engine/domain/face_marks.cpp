#include "domain/face_marks.h"

#include <iterator>

namespace velmora {

bool is_soft(const Face& face, double photo_sharpness) {
    return face.sharpness < FACE_SOFT_SHARE * photo_sharpness;
}

FaceMarks face_marks(const Photo& photo) {
    FaceMarks marks;
    for (const Face& face : photo.faces) {
        marks.eyes_closed = marks.eyes_closed || face.eyes_closed == true;
        marks.soft = marks.soft || is_soft(face, photo.blur_score);
    }
    return marks;
}

std::optional<FaceFilter> face_filter_from_key(std::string_view key) {
    for (std::size_t i = 0; i < std::size(FACE_FILTER_KEYS); ++i)
        if (FACE_FILTER_KEYS[i] == key) return static_cast<FaceFilter>(i);
    return std::nullopt;
}

}  // namespace velmora
