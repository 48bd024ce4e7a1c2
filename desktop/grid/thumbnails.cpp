/*
 * Turns thumbnail files into card pictures and keeps recent ones in memory. On a cache miss a pool
 * thread decodes the file with libvips, fits it and paints it on the canvas as a QImage. The
 * result is posted back to the store's own thread, which makes the QPixmap, caches it and signals
 * it. The cache and the pending ids have no lock, so requests must come from that same thread.
 * init_imaging() has to succeed before the first decode.
 */
#include "grid/thumbnails.h"

#include <vips/vips.h>

#include <QPainter>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/path_text.h"
#include "platform/paths.h"

namespace velmora::desktop {

namespace {

// Enough for several screens of cards; a picture costs about 100 kB.
constexpr int CACHED_PICTURES = 400;
constexpr int LOADER_THREADS = 2;
const QColor CANVAS_COLOR("#f8fafc");
const QColor MISSING_COLOR("#eef2f7");

struct VipsUnref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using VipsPtr = std::unique_ptr<VipsImage, VipsUnref>;

// Decodes `file` as 8-bit RGB fitted into the box; a null image on failure.
QImage decode_fitted(const std::filesystem::path& file) {
    // libvips takes file names as UTF-8 on every system.
    VipsPtr image(vips_image_new_from_file(utf8_of(file).c_str(), nullptr));
    // Each vips call below returns non-zero on failure and otherwise puts a new reference in out;
    // reset(out) then lets go of the previous step, which libvips keeps alive while it needs it.
    VipsImage* out = nullptr;
    if (!image || vips_colourspace(image.get(), &out, VIPS_INTERPRETATION_sRGB, nullptr)) return {};
    image.reset(out);
    // Drops bands past the third, such as alpha, because the copy below counts three bytes a
    // pixel.
    if (image->Bands > 3) {
        if (vips_extract_band(image.get(), &out, 0, "n", 3, nullptr)) return {};
        image.reset(out);
    }
    if (vips_cast_uchar(image.get(), &out, nullptr)) return {};
    image.reset(out);

    const QSize source(image->Xsize, image->Ysize);
    const QSize fitted = thumb_fit(source);
    // Two separate scales hit the rounded size exactly: 3000 × 2000 becomes 184 × 123, so 184/3000
    // across but 123/2000 down.
    if (fitted != source) {
        if (vips_resize(image.get(), &out, double(fitted.width()) / source.width(), "vscale",
                        double(fitted.height()) / source.height(), "kernel", VIPS_KERNEL_LANCZOS3, nullptr))
            return {};
        image.reset(out);
    }
    std::size_t bytes = 0;
    void* pixels = vips_image_write_to_memory(image.get(), &bytes);
    if (!pixels) return {};
    const int w = image->Xsize, h = image->Ysize;
    // The stride is given because these rows are packed, while QImage would assume four-byte
    // alignment.
    QImage result(static_cast<const uchar*>(pixels), w, h, 3 * w, QImage::Format_RGB888);
    result = result.copy();  // own the pixels before vips' buffer goes
    g_free(pixels);
    return result;
}

}  // namespace

bool init_imaging(const char* argv0) {
    if (VIPS_INIT(argv0)) {
        std::fprintf(stderr, "Velmora: %s\n", vips_error_buffer());
        return false;
    }
    vips_concurrency_set(1);  // the loader threads are the only parallelism
    // No operation cache: a cached load would hold the file open and could
    // return an old picture for a thumbnail file written anew.
    vips_cache_set_max(0);
    return true;
}

// Cross-multiplying compares the aspect ratios: 2000 × 3000 gives 264,000 against 552,000, so the
// height is the limit and the result is 88 × 132.
QSize thumb_fit(QSize size) {
    const int w = size.width(), h = size.height();
    if (w <= THUMB_BOX.width() && h <= THUMB_BOX.height()) return size;
    const auto round_side = [](double v) { return std::max(1, static_cast<int>(std::lround(v))); };
    // The limiting side becomes exactly the box side.
    if (double(w) * THUMB_BOX.height() >= double(h) * THUMB_BOX.width())
        return {THUMB_BOX.width(), round_side(double(h) * THUMB_BOX.width() / w)};
    return {round_side(double(w) * THUMB_BOX.height() / h), THUMB_BOX.height()};
}

QImage render_thumbnail(const std::filesystem::path& file) {
    QImage canvas(THUMB_BOX, QImage::Format_RGB888);
    std::error_code ec;
    QImage picture = std::filesystem::exists(file, ec) ? decode_fitted(file) : QImage();
    if (picture.isNull()) {
        vips_error_clear();
        canvas.fill(MISSING_COLOR);
        return canvas;
    }
    canvas.fill(CANVAS_COLOR);
    QPainter painter(&canvas);
    painter.drawImage((THUMB_BOX.width() - picture.width()) / 2, (THUMB_BOX.height() - picture.height()) / 2,
                      picture);
    return canvas;
}

std::filesystem::path thumbnail_file(qint64 image_id) {
    return paths::locations().THUMBS_DIR / (std::to_string(image_id) + ".jpg");
}

ThumbnailStore::ThumbnailStore(QObject* parent) : QObject(parent), cache_(CACHED_PICTURES) {
    pool_.setMaxThreadCount(LOADER_THREADS);
}

// Jobs capture this, so those already running must finish before the members go.
ThumbnailStore::~ThumbnailStore() {
    pool_.clear();
    pool_.waitForDone();
}

// The cache owns the returned picture and may delete it on a later insert or clear(), so use it at
// once.
const QPixmap* ThumbnailStore::find_or_request(qint64 image_id) {
    if (const QPixmap* cached = cache_.object(image_id)) return cached;
    if (pending_.contains(image_id)) return nullptr;
    pending_.insert(image_id);
    const std::filesystem::path file = thumbnail_file(image_id);
    pool_.start(
        [this, image_id, file] {
            QImage image = render_thumbnail(file);
            // Queued because the QPixmap has to be made on the window thread; storing comes before
            // loaded() so that a slot asking again finds the picture.
            QMetaObject::invokeMethod(
                this,
                [this, image_id, image] {
                    pending_.remove(image_id);
                    store(image_id, image);
                    Q_EMIT loaded(image_id);
                },
                Qt::QueuedConnection);
        },
        ++next_priority_);
    return nullptr;
}

void ThumbnailStore::clear() {
    pool_.clear();
    // Dropped jobs will not remove their ids; left here, those ids would count as loading and not
    // be queued again.
    pending_.clear();
    cache_.clear();
}

void ThumbnailStore::store(qint64 image_id, const QImage& image) {
    cache_.insert(image_id, new QPixmap(QPixmap::fromImage(image)));
}

}  // namespace velmora::desktop
