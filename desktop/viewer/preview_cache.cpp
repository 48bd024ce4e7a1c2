/*
 * Decodes photos on two threads, one for screen sizes and one for full resolution, and keeps a
 * bounded number of results. want() ranks the photos and replaces the plans; each worker takes
 * jobs from its own plan and posts the result back to this object's thread, where store() files it
 * and emits ready(). held_ and wanted_ are used without a lock, so want() and find() belong on
 * that thread; the plans, in_flight_ and the flags are shared with the workers under mutex_.
 */
#include "viewer/preview_cache.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <tuple>

#include "analysis/decode.h"
#include "analysis/extensions.h"
#include "analysis/preview.h"
#include "look/qt_text.h"

namespace velmora::desktop {

namespace {

// A photo's full resolution, its rows written straight into the picture as
// they are decoded: no whole-image copy. Its memory is asked for in huge
// pages: touching 72 MB a small page at a time costs more than the decode.
QImage full_picture(const std::filesystem::path& file) {
    constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
    analysis::SourceImage source(file);
    const std::size_t row_bytes = static_cast<std::size_t>(source.width()) * 3;
    // A photo 6001 pixels wide has rows of 18003 bytes, rounded up to 18004.
    const std::size_t stride = (row_bytes + 3) / 4 * 4;  // QImage rows start on 4 bytes
    // aligned_alloc() wants a size that is a multiple of the alignment: 6000 x 4000 needs
    // 72,000,000 bytes and gets 35 pages of 2 MiB.
    const std::size_t bytes =
        (stride * static_cast<std::size_t>(source.height()) + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    void* memory = std::aligned_alloc(HUGE_PAGE, bytes);
    if (!memory) throw std::runtime_error("not enough memory for the photo's full resolution");
    // Only a hint: if the kernel declines, the memory works with ordinary pages, so the result is
    // not checked.
    madvise(memory, bytes, MADV_HUGEPAGE);
    auto* bits = static_cast<uchar*>(memory);
    // The picture owns the memory from here and frees it with its last copy, also when read_rows()
    // throws.
    QImage picture(
        bits, source.width(), source.height(), static_cast<qsizetype>(stride), QImage::Format_RGB888,
        [](void* held) { std::free(held); }, memory);
    source.read_rows([&](int y, const std::uint8_t* row, std::size_t) {
        std::memcpy(bits + static_cast<std::size_t>(y) * stride, row, row_bytes);
    });
    return picture;
}

}  // namespace

// The threads start inside the initialiser list, so whatever run() uses has to be declared before
// workers_ in the class.
PreviewCache::PreviewCache(Decoder decoder, PreviewLimits limits, QObject* parent)
    : QObject(parent),
      decoder_(std::move(decoder)),
      limits_(limits),
      workers_{std::thread([this] { run(Stage::screen); }), std::thread([this] { run(Stage::full); })} {}

PreviewCache::~PreviewCache() {
    {
        // Setting the flag under the lock means a worker about to sleep cannot miss it. A decode
        // already running is finished first, and join() waits for it.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (auto& plan : plans_) plan.clear();
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

QImage PreviewCache::engine_decoder(const QString& path, int max_side) {
    const std::filesystem::path file = utf8_path(utf8(path));
    // A RAW file's full resolution may be its embedded preview: the engine
    // chooses.
    if (max_side == 0 && !analysis::is_raw_ext(analysis::lower_ext(file.filename().string())))
        return full_picture(file);
    auto pixels = std::make_unique<analysis::Image>(analysis::decode_preview(file, max_side));
    // The QImage takes the raster over without copying it.
    analysis::Image* raw = pixels.release();
    // The cleanup function deletes the released image when the last copy of the QImage goes; until
    // then its data must stay put.
    return QImage(
        raw->data.data(), raw->width, raw->height, static_cast<qsizetype>(raw->stride()),
        QImage::Format_RGB888, [](void* image) { delete static_cast<analysis::Image*>(image); }, raw);
}

// The order of `requests` is the priority: a photo's position becomes its rank, which decides what
// is decoded first and what evict() and store() keep.
void PreviewCache::want(const std::vector<PreviewRequest>& requests, int fulls, bool fulls_now) {
    const std::size_t count = std::min(requests.size(), static_cast<std::size_t>(limits_.entries));
    wanted_.clear();
    for (std::size_t i = 0; i < count; ++i) wanted_.push_back(requests[i].id);
    // Runs after wanted_ is replaced, so the new ranks apply, and before planning, so that has()
    // no longer counts full pictures just dropped.
    evict();

    std::array<std::deque<Job>, 2> plans;
    const auto add = [&](std::size_t i, Stage stage) {
        // A photo that failed is not tried again while its entry, with the error, is held.
        const Preview* held = find(requests[i].id);
        if (!has(requests[i].id, stage) && !(held && !held->error.isEmpty()))
            plans[static_cast<int>(stage)].push_back({requests[i].id, requests[i].path, stage});
    };
    for (std::size_t i = 0; i < count; ++i) add(i, Stage::screen);
    // Asking for 3 fulls with a limit of 2 and 5 photos plans 2.
    const int full_count = std::min({fulls, limits_.full_entries, static_cast<int>(count)});
    for (int i = 0; i < full_count; ++i) add(static_cast<std::size_t>(i), Stage::full);
    {
        std::lock_guard lock(mutex_);
        // A job being decoded is in no plan but not yet held either; without this it would be
        // decoded twice. Older jobs not yet started vanish with the plans they were in.
        for (auto& plan : plans)
            std::erase_if(plan, [&](const Job& job) {
                return in_flight_.contains({job.id, static_cast<int>(job.stage)});
            });
        plans_ = std::move(plans);
        fulls_now_ = fulls_now;
    }
    wake_.notify_all();
}

// The pointer leads into held_, so it must not be kept across a want() or a stored result.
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

// Reads the shared plans and flags, so the caller must hold mutex_, as the wait in run() does.
bool PreviewCache::may_start(Stage lane) const {
    const auto& plan = plans_[static_cast<int>(lane)];
    if (plan.empty()) return false;
    if (lane == Stage::screen || fulls_now_) return true;
    // A full decode waits until no screen size is wanted or being decoded.
    return plans_[static_cast<int>(Stage::screen)].empty() && !decoding_screen_;
}

void PreviewCache::run(Stage lane) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || may_start(lane); });
            if (stopping_) return;
            auto& plan = plans_[static_cast<int>(lane)];
            job = std::move(plan.front());
            plan.pop_front();
            // Done under the same lock as the removal from the plan, so want() finds the job in
            // one place or the other.
            in_flight_.insert({job.id, static_cast<int>(job.stage)});
            if (lane == Stage::screen) decoding_screen_ = true;
        }
        QImage image;
        std::shared_ptr<const Tones> tones;
        QString error;
        // The decode runs without the lock, so want() never waits for it. An exception must not
        // leave the thread, which would end the program; its text travels on as the photo's error.
        try {
            image = decoder_(job.path, job.stage == Stage::screen ? limits_.screen_side : 0);
            // A full picture is shown before its tones are measured (the
            // first 100 % waits for nothing else); they follow at once.
            if (job.stage == Stage::screen) tones = std::make_shared<const Tones>(tones_of(image));
        } catch (const std::exception& e) {
            error = qs(e.what());
        }
        // Reached after a failed decode too, or the full lane would wait for ever.
        if (lane == Stage::screen) {
            // The full decode may be waiting for the screen sizes to be done.
            std::lock_guard lock(mutex_);
            decoding_screen_ = false;
        }
        wake_.notify_all();
        QMetaObject::invokeMethod(
            this,
            [this, job, image, tones, error] {
                {
                    std::lock_guard lock(mutex_);
                    // Erased in the same call that stores the result, so no want() can run in
                    // between and plan the job anew.
                    in_flight_.erase({job.id, static_cast<int>(job.stage)});
                }
                store(job, image, tones, error);
            },
            Qt::QueuedConnection);
        // Posted after the picture itself, so store() has run by the time store_tones() looks for
        // it. The cache key names this very image and is shared by its copies.
        if (job.stage == Stage::full && !image.isNull()) {
            auto full_tones = std::make_shared<const Tones>(tones_of(image, false));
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
    // The new entry may have pushed the cache over its limit. Its photo is wanted and stays, but
    // `preview` should not be used after this.
    evict();
    Q_EMIT ready(job.id);
}

void PreviewCache::evict() {
    for (auto it = held_.begin(); it != held_.end();) {
        const int place = rank(it.key());
        // Beyond the first few ranks only the full picture and its tones go; the screen size stays
        // for flipping back.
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
    // With room for 10, 12 held and 3 unwanted, two go and one stays. want() ranks no more photos
    // than there is room for, so removing unwanted ones is enough to get back to the limit.
    while (held() > limits_.entries && !unwanted.empty()) {
        held_.remove(unwanted.back());
        unwanted.pop_back();
    }
}

}  // namespace velmora::desktop
