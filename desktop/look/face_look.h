// How the window shows what a photo's faces say: the marks on its card and
// the boxes the loupe draws around its faces.
#pragma once

#include <QColor>
#include <QString>
#include <vector>

#include "domain/face_marks.h"

namespace velmora::desktop {

struct FaceLook {
    QString text;
    QColor colour;
};

// The card's marks, in this order: 闭眼, 脸部失焦 (none for a photo
// whose faces are fine or that has none).
std::vector<FaceLook> face_mark_looks(const FaceMarks& marks);

// A face's box in the loupe: "睁眼", "闭眼" or "眼睛未判断", with "脸部失焦"
// after it for a soft face; its colour says the same.
FaceLook face_box_look(const Face& face, double photo_sharpness);

}  // namespace velmora::desktop
