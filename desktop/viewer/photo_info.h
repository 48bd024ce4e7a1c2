// The lines above a photo in the loupe and in each compare pane: verdict
// chip, whether it was set by hand, colour label, name and folder; stars,
// score, tags and its group; then when and how it was taken.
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
    QLabel* hand = nullptr;    // "手动", shown when the verdict or the stars were set by hand
    QLabel* raw = nullptr;     // shown when a RAW file goes with the photo
    QLabel* label = nullptr;   // "● 红色", hidden for a photo with no colour label
    QLabel* folder = nullptr;  // below the scanned folder, hidden for a photo at its top
    QLabel* rating = nullptr;
    QLabel* tags = nullptr;
    QLabel* groups = nullptr;
    QLabel* facts = nullptr;  // hidden when the photo's metadata says nothing
};

// The group the photo is compared within and its size ("相似组 · 5 张"),
// or "无分组" for a photo in no group.
QString group_text(const Photo& row);

// "1/500 s · f/2.8 · ISO 400 · 85 mm · 2026-06-12 14:03:21.40 · Canon EOS R5 ·
// RF85mm F1.2 L USM", absent facts left out; a time that is only the file's
// is marked （文件时间）.
QString facts_text(const PhotoFacts& facts);

}  // namespace velmora::desktop
