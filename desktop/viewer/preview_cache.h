// Photos decoded ahead for the loupe and compare. Two worker threads decode
// what the window asks for, in its order (the photo on screen first, then
// its neighbours): one the screen sizes (fast), the other the full
// resolutions (for 100 %), so that a full decode never holds up the next
// photo. Memory stays bounded: a few screen-sized pictures and fewer
// full-size ones; whatever is no longer asked for goes first.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <array>
#include <climits>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "viewer/tones.h"

namespace velmora::desktop {

struct Preview {
    QImage screen;  // at most the cache's screen side
    QImage full;    // the original's full resolution
    // The pictures' histograms and clipping, measured when they were decoded.
    std::shared_ptr<const Tones> screen_tones, full_tones;
    QString error;  // why the photo could not be decoded
};

struct PreviewRequest {
    qint64 id = 0;
    QString path;
};

struct PreviewLimits {
    // Enough for the loupe in a full-HD window; a quarter of a 24-megapixel
    // JPEG's width, which its decoder produces at a fraction of the cost.
    int screen_side = 1500;
    int entries = 6;       // photos held at all
    int full_entries = 3;  // of which at full resolution
};

class PreviewCache : public QObject {
    Q_OBJECT
public:
    // Decodes `path` at most `max_side` on the long side (0: full); throws
    // on failure. Runs on the worker thread.
    using Decoder = std::function<QImage(const QString& path, int max_side)>;

    explicit PreviewCache(Decoder decoder = engine_decoder, PreviewLimits limits = {},
                          QObject* parent = nullptr);
    ~PreviewCache() override;

    // Replaces what is wanted, most urgent first (the photo on screen, then
    // its neighbours). Only the first `entries` requests are taken; each is
    // decoded at screen size, and the first `fulls` (at most
    // `full_entries`) at full resolution too. With `fulls_now` (shown at
    // 100 %, or soon to be) the full decodes start at once; else only once
    // every screen size is in, so that flipping through at fit never
    // shares the processor with a full decode it may not need.
    void want(const std::vector<PreviewRequest>& requests, int fulls = INT_MAX, bool fulls_now = true);
    // What has been decoded of a photo, or nullptr.
    const Preview* find(qint64 id) const;
    int held() const { return static_cast<int>(held_.size()); }
    int held_full() const;
    const PreviewLimits& limits() const { return limits_; }

    // The engine's display decode.
    static QImage engine_decoder(const QString& path, int max_side);

Q_SIGNALS:
    // Something new of the photo can be drawn (or it failed).
    void ready(qint64 id);

private:
    enum class Stage { screen, full };
    struct Job {
        qint64 id;
        QString path;
        Stage stage;
    };

    // The worker of one stage, until the cache goes.
    void run(Stage lane);
    // Whether the worker of `lane` may take its next job.
    bool may_start(Stage lane) const;
    void store(const Job& job, const QImage& image, std::shared_ptr<const Tones> tones, const QString& error);
    void store_tones(qint64 id, qint64 image_key, std::shared_ptr<const Tones> tones);
    void evict();
    bool has(qint64 id, Stage stage) const;
    int rank(qint64 id) const;  // place in the wanted list, -1 when not wanted

    Decoder decoder_;
    PreviewLimits limits_;
    QHash<qint64, Preview> held_;  // window thread only
    std::vector<qint64> wanted_;   // window thread only

    std::mutex mutex_;  // guards the five below
    std::condition_variable wake_;
    std::array<std::deque<Job>, 2> plans_;  // by stage
    // Taken by a worker and not yet stored by the window thread.
    std::set<std::pair<qint64, int>> in_flight_;
    bool decoding_screen_ = false;
    bool fulls_now_ = false;
    bool stopping_ = false;
    std::array<std::thread, 2> workers_;
};

}  // namespace velmora::desktop
