#include "viewer/preview_cache.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <tuple>

#include "analysis/preview.h"
#include "look/qt_text.h"

namespace velmora::desktop {

PreviewCache::PreviewCache(Decoder decoder, PreviewLimits limits, QObject* parent)
    : QObject(parent), decoder_(std::move(decoder)), limits_(limits), worker_([this] { run(); }) {}

PreviewCache::~PreviewCache() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        plan_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

QImage PreviewCache::engine_decoder(const QString& path, int max_side) {
    auto pixels =
        std::make_unique<analysis::Image>(analysis::decode_preview(utf8_path(utf8(path)), max_side));
    // The QImage takes the raster over without copying it.
    analysis::Image* raw = pixels.release();
    return QImage(
        raw->data.data(), raw->width, raw->height, static_cast<qsizetype>(raw->stride()),
        QImage::Format_RGB888, [](void* image) { delete static_cast<analysis::Image*>(image); }, raw);
}

void PreviewCache::want(const std::vector<PreviewRequest>& requests, bool full_first) {
    const std::size_t count = std::min(requests.size(), static_cast<std::size_t>(limits_.entries));
    wanted_.clear();
    for (std::size_t i = 0; i < count; ++i) wanted_.push_back(requests[i].id);
    evict();

    std::vector<Job> plan;
    const auto add = [&](std::size_t i, Stage stage) {
        if (stage == Stage::full && static_cast<int>(i) >= limits_.full_entries) return;
        const Preview* held = find(requests[i].id);
        if (!has(requests[i].id, stage) && !(held && !held->error.isEmpty()))
            plan.push_back({requests[i].id, requests[i].path, stage});
    };
    if (count > 0) add(0, Stage::screen);
    if (count > 0 && full_first) add(0, Stage::full);
    for (std::size_t i = 1; i < count; ++i) add(i, Stage::screen);
    // While the user flips through, only the photo on screen is decoded at
    // full resolution: a neighbour's would hold up the next screen sizes.
    if (!full_first && count > 0) add(0, Stage::full);
    for (std::size_t i = 1; i < count && full_first; ++i) add(i, Stage::full);
    {
        std::lock_guard lock(mutex_);
        plan_.clear();
        for (Job& job : plan)
            if (!in_flight_.contains({job.id, static_cast<int>(job.stage)})) plan_.push_back(std::move(job));
    }
    wake_.notify_all();
}

const Preview* PreviewCache::find(qint64 id) const {
    const auto it = held_.constFind(id);
    return it == held_.constEnd() ? nullptr : &*it;
}

int PreviewCache::held_full() const {
    return static_cast<int>(
        std::count_if(held_.cbegin(), held_.cend(), [](const Preview& p) { return !p.full.isNull(); }));
}

bool PreviewCache::has(qint64 id, Stage stage) const {
    const Preview* p = find(id);
    return p && !(stage == Stage::screen ? p->screen : p->full).isNull();
}

int PreviewCache::rank(qint64 id) const {
    const auto it = std::find(wanted_.begin(), wanted_.end(), id);
    return it == wanted_.end() ? -1 : static_cast<int>(it - wanted_.begin());
}

void PreviewCache::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !plan_.empty(); });
            if (stopping_) return;
            job = std::move(plan_.front());
            plan_.pop_front();
            in_flight_.insert({job.id, static_cast<int>(job.stage)});
        }
        QImage image;
        std::shared_ptr<const Tones> tones;
        QString error;
        try {
            image = decoder_(job.path, job.stage == Stage::screen ? limits_.screen_side : 0);
            // A full picture is shown before its tones are measured (the
            // first 100 % waits for nothing else); they follow at once.
            if (job.stage == Stage::screen) tones = std::make_shared<const Tones>(tones_of(image));
        } catch (const std::exception& e) {
            error = qs(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, job, image, tones, error] {
                {
                    std::lock_guard lock(mutex_);
                    in_flight_.erase({job.id, static_cast<int>(job.stage)});
                }
                store(job, image, tones, error);
            },
            Qt::QueuedConnection);
        if (job.stage == Stage::full && !image.isNull()) {
            auto full_tones = std::make_shared<const Tones>(tones_of(image));
            QMetaObject::invokeMethod(
                this,
                [this, id = job.id, key = image.cacheKey(), full_tones] { store_tones(id, key, full_tones); },
                Qt::QueuedConnection);
        }
    }
}

void PreviewCache::store_tones(qint64 id, qint64 image_key, std::shared_ptr<const Tones> tones) {
    const auto found = held_.find(id);
    // Only for the very picture they were measured on, if it is still held.
    if (found == held_.end() || found->full.cacheKey() != image_key) return;
    found->full_tones = std::move(tones);
    Q_EMIT ready(id);
}

void PreviewCache::store(const Job& job, const QImage& image, std::shared_ptr<const Tones> tones,
                         const QString& error) {
    const int place = rank(job.id);
    // Decoded for a photo that is no longer wanted (the user moved on).
    if (place < 0 || (job.stage == Stage::full && place >= limits_.full_entries)) return;
    Preview& preview = held_[job.id];
    if (!error.isEmpty())
        preview.error = error;
    else if (job.stage == Stage::screen)
        std::tie(preview.screen, preview.screen_tones) = std::pair(image, std::move(tones));
    else
        std::tie(preview.full, preview.full_tones) = std::pair(image, std::move(tones));
    evict();
    Q_EMIT ready(job.id);
}

void PreviewCache::evict() {
    for (auto it = held_.begin(); it != held_.end();) {
        const int place = rank(it.key());
        if (place >= limits_.full_entries || place < 0) {
            it->full = QImage();
            it->full_tones.reset();
        }
        ++it;
    }
    // Photos no longer wanted go once the cache is full; wanted ones never.
    std::vector<qint64> unwanted;
    for (auto it = held_.cbegin(); it != held_.cend(); ++it)
        if (rank(it.key()) < 0) unwanted.push_back(it.key());
    while (held() > limits_.entries && !unwanted.empty()) {
        held_.remove(unwanted.back());
        unwanted.pop_back();
    }
}

}  // namespace velmora::desktop
