// The line of facts above a photo in the loupe and in each compare pane:
// name, verdict chip, stars, score, tags and group identifiers.
#pragma once

#include <QFrame>

#include "domain/photo.h"

class QLabel;

namespace velmora::desktop {

class PhotoInfo : public QFrame {
    Q_OBJECT
public:
    // `prefix` names the labels ("loupe" gives loupe_name, loupe_chip…).
    explicit PhotoInfo(const QString& prefix, QWidget* parent = nullptr);
    void show_row(const Photo& row);

    QLabel* name = nullptr;
    QLabel* chip = nullptr;
    QLabel* raw = nullptr;  // shown when a RAW file goes with the photo
    QLabel* rating = nullptr;
    QLabel* tags = nullptr;
    QLabel* groups = nullptr;
};

// "E0001 · S0003", or "无分组" for a photo in no group.
QString group_text(const Photo& row);

}  // namespace velmora::desktop
