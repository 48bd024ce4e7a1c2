/*
 * Turns face findings into words and a colour, translated at each call, so the card's marks and
 * the loupe's boxes use the same colours for the same finding.
 */
#include "look/face_look.h"

#include <QCoreApplication>

namespace velmora::desktop {

namespace {
const QColor EYES_CLOSED("#d97706");
const QColor SOFT("#db2777");
const QColor FINE("#16a34a");
const QColor NOT_JUDGED("#94a3b8");
}  // namespace

std::vector<MarkLook> face_mark_looks(const FaceMarks& marks) {
    std::vector<MarkLook> looks;
    if (marks.eyes_closed) looks.push_back({QCoreApplication::translate("Marks", "闭眼"), EYES_CLOSED});
    if (marks.soft) looks.push_back({QCoreApplication::translate("Marks", "脸部失焦"), SOFT});
    return looks;
}

MarkLook face_box_look(const Face& face, double photo_sharpness) {
    // An empty eyes_closed means not judged, and is tested first because the next condition
    // dereferences it.
    MarkLook look = !face.eyes_closed
                        ? MarkLook{QCoreApplication::translate("Marks", "眼睛未判断"), NOT_JUDGED}
                    : *face.eyes_closed ? MarkLook{QCoreApplication::translate("Marks", "闭眼"), EYES_CLOSED}
                                        : MarkLook{QCoreApplication::translate("Marks", "睁眼"), FINE};
    if (is_soft(face, photo_sharpness)) {
        look.text = QCoreApplication::translate("Marks", "%1 · 脸部失焦").arg(look.text);
        // Closed eyes keep their own colour even when the text reads "闭眼 · 脸部失焦"; open or unjudged
        // eyes take the soft one.
        if (face.eyes_closed != true) look.colour = SOFT;
    }
    return look;
}

}  // namespace velmora::desktop
