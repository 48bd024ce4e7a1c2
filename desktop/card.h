// What one result card shows, taken from its catalogue row.
#pragma once

#include <QColor>
#include <QString>

#include "catalogue/db.h"

namespace velmora::desktop {

struct Card {
    qint64 id = 0;
    QString status;     // the row's review status; "selected" when missing
    QString chip_text;  // status label, or the status itself when unknown
    QColor chip_color;  // status colour, or grey when unknown
    QString name;
    QString rating;  // "★★★  分数 72"
    QString tags;    // the stored tags, or "无标签"
    QString path;    // the source file
};

Card make_card(const db::CatalogueRow& row);

// The tag line of a card: the stored tags, or "无标签".
QString tag_line(const std::string& tags);

// "{stars}  分数 {score}": stars as "★" per point ("未评分" for none),
// the score rounded to a whole number, halves to the even neighbour.
QString rating_line(std::int64_t stars, double quality_score);

}  // namespace velmora::desktop
