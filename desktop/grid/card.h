// What one result card shows, taken from its catalogue row.
#pragma once

#include <QColor>
#include <QString>
#include <vector>

#include "domain/face_marks.h"
#include "domain/photo.h"
#include "look/mark_look.h"

namespace velmora::desktop {

// The word of the mark beside the chip of a photo whose verdict or stars
// were set by hand.
QString hand_mark();

struct Card {
    qint64 id = 0;
    QString chip_text;  // the verdict's word, or its text when it is none of the four
    QColor chip_color;  // the verdict's colour, or grey when it is none of the four
    QString name;
    QString rating;  // "★★★  分数 72"
    QString tags;    // the stored tags, or "无标签"
    QString path;    // the source file
    // The folder below the scanned folder and the name, so that two files
    // of one name in two card folders can be told apart:
    // "101CANON/IMG_0004.JPG", the name alone for a photo at the top.
    QString where;
    Label label = Label::None;
    // What was set by hand, in words ("手动设置了判定和星级"); empty when
    // neither the verdict nor the stars were, and then no hand mark shows.
    QString hand_note;
    bool raw = false;  // a RAW file goes with the photo
    FaceMarks face_marks;
    bool out_of_focus = false;  // 跑焦
};

Card make_card(const Photo& row);

// The marks on the card's picture, in this order: 闭眼, 脸部失焦, 跑焦.
std::vector<MarkLook> picture_marks(const Card& card);

// The tag line of a card: the stored tags, or "无标签".
QString tag_line(const std::string& tags);

// "{stars}  分数 {score}": stars as "★" per point ("未评分" for none),
// the score rounded to a whole number, halves to the even neighbour.
QString rating_line(std::int64_t stars, double quality_score);

}  // namespace velmora::desktop
