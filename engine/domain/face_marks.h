// The marks a photo's faces give it: a face with its eyes closed (闭眼) and a
// face much softer than the photo as a whole (脸部失焦), and the listing
// filter on them.
#pragma once

#include <optional>
#include <string_view>

#include "domain/photo.h"

namespace velmora {

// A face is soft when its sharpness is under this share of the photo's own
// (the same measure on the same sample). Skin is smoother than most scenes:
// faces in focus measured 0.5 to 0.9 of their photo; a face blurred by a
// pixel or two of the sample measured 0.03 to 0.07.
inline constexpr double FACE_SOFT_SHARE = 0.2;

bool is_soft(const Face& face, double photo_sharpness);

struct FaceMarks {
    bool eyes_closed = false;  // some face has its eyes closed
    bool soft = false;         // some face is soft
};

FaceMarks face_marks(const Photo& photo);

// Which photos a listing keeps by their faces.
enum class FaceFilter { Any, Flagged, EyesClosed, Soft };
inline constexpr std::string_view FACE_FILTER_KEYS[] = {"any", "flagged", "eyes-closed", "soft"};
std::optional<FaceFilter> face_filter_from_key(std::string_view key);

}  // namespace velmora
