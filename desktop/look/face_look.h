// How the window shows what a photo's faces say: the marks on its card and
// the boxes the loupe draws around its faces.
#pragma once

#include <vector>

#include "domain/face_marks.h"
#include "look/mark_look.h"

namespace velmora::desktop {

// The card's marks, in this order: 闭眼, 脸部失焦 (none for a photo
// whose faces are fine or that has none).
std::vector<MarkLook> face_mark_looks(const FaceMarks& marks);

// A face's box in the loupe: "睁眼", "闭眼" or "眼睛未判断", with "脸部失焦"
// after it for a soft face; its colour says the same.
MarkLook face_box_look(const Face& face, double photo_sharpness);

}  // namespace velmora::desktop
