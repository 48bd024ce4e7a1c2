/*
 * Reduces a photo's faces to two marks, each set as soon as one face earns it.
 */
#include "domain/face_marks.h"

#include "domain/keys.h"

namespace velmora {

// Strictly below the share: in a photo of sharpness 100, 19 is soft and 20 is not.
bool is_soft(const Face& face, double photo_sharpness) {
    return face.sharpness < FACE_SOFT_SHARE * photo_sharpness;
}

FaceMarks face_marks(const Photo& photo) {
    FaceMarks marks;
    for (const Face& face : photo.faces) {
        // Eyes that could not be judged do not count as closed.
        marks.eyes_closed = marks.eyes_closed || face.eyes_closed == true;
        marks.soft = marks.soft || is_soft(face, photo.blur_score);
    }
    return marks;
}

std::optional<FaceFilter> face_filter_from_key(std::string_view key) {
    return enum_from_key<FaceFilter>(FACE_FILTER_KEYS, key);
}

}  // namespace velmora
