// Card pictures: the stored thumbnail shrunk into a 184 × 132 box and
// centred on a light canvas, loaded off the window thread and cached, so
// a refresh never waits for a decode.
#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QThreadPool>
#include <filesystem>

namespace velmora::desktop {

inline constexpr QSize THUMB_BOX{184, 132};

// Starts the image library once per process; false (with a message on
// the console) when it cannot start.
bool init_imaging(const char* argv0);

// The size an image of `size` takes in the box: shrunk, never enlarged,
// keeping its aspect ratio; the side that does not reach the box is rounded
// to the nearest pixel, at least 1.
QSize thumb_fit(QSize size);

// The card picture for a thumbnail file: the image fitted with Lanczos
// resampling and pasted with its top-left corner at half the free space
// (rounded down) on a "#f8fafc" canvas. A missing or undecodable file gives
// a flat "#eef2f7" picture. Safe to call from any thread.
QImage render_thumbnail(const std::filesystem::path& file);

// The thumbnail file of one image identifier.
std::filesystem::path thumbnail_file(qint64 image_id);

class ThumbnailStore : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailStore(QObject* parent = nullptr);
    ~ThumbnailStore() override;

    // The cached picture, or nullptr after queuing a background load; the
    // latest requests (the cards just scrolled into view) are served first.
    const QPixmap* find_or_request(qint64 image_id);
    void clear();

Q_SIGNALS:
    void loaded(qint64 image_id);

private:
    void store(qint64 image_id, const QImage& image);

    QCache<qint64, QPixmap> cache_;
    QSet<qint64> pending_;
    QThreadPool pool_;
    int next_priority_ = 0;
};

}  // namespace velmora::desktop
