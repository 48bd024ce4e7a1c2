#include "analysis/record.h"

#include <new>
#include <string>
#include <system_error>

#include "analysis/decode.h"
#include "analysis/errors.h"
#include "analysis/extensions.h"
#include "analysis/fingerprint.h"
#include "analysis/focus.h"
#include "analysis/foreground.h"
#include "analysis/metrics.h"
#include "analysis/photo_facts.h"
#include "analysis/preview.h"
#include "analysis/resample.h"
#include "analysis/review.h"
#include "analysis/thumbnail.h"
#include "platform/path_text.h"

namespace velmora::analysis {

namespace fs = std::filesystem;

namespace {

const char* kind_of(fs::file_type type) {
    switch (type) {
        case fs::file_type::directory:
            return "a folder";
        case fs::file_type::fifo:
            return "a named pipe";
        case fs::file_type::socket:
            return "a socket";
        case fs::file_type::character:
            return "a character device";
        case fs::file_type::block:
            return "a block device";
        default:
            return "not a regular file";
    }
}

// Reading a named pipe or a device could block for ever or never end, so
// only regular files (or links to them) are opened. A missing file is left
// to the fingerprint, which reports it with the system's text.
void require_regular_file(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::exists(status) && !fs::is_regular_file(status))
        throw ImageIOError(std::string("not a regular file (") + kind_of(status.type()) +
                           "): " + quoted(path));
}

ImageRecord analyse(const fs::path& path, const std::atomic<bool>* stop, const FaceFinder* faces) {
    require_regular_file(path);
    // Known from a few bytes: a large file of another kind is not read whole
    // for a fingerprint it would never get.
    require_image_content(path);
    ImageRecord record;
    record.sha256 = sha256_file(path, stop);
    record.facts = read_photo_facts(path);
    // The sample is made while the file is decoded, row by row, and serves
    // the crop, the measurements and the thumbnail; the full-size image is
    // never held. The focus is measured on the same rows at their full size.
    Size full;
    const Image sample = [&] {
        SourceImage source(path, SAMPLE_BOX);
        full = {source.photo_width(), source.photo_height()};
        const Size size = fit_size(full.width, full.height, SAMPLE_BOX, SAMPLE_BOX);
        RowResizer sampler(source.width(), source.height(), 3, size.width, size.height);
        FocusMeter focus(source.width(), source.height());
        source.read_rows([&](int y, const std::uint8_t* row, std::size_t readable) {
            sampler.add_row(y, row, readable);
            focus.add_row(y, row);
        });
        record.focus = focus.focus(full);
        return sampler.finish();
    }();
    const Image crop = crop_sample(sample);
    const ImageMetrics metrics = sample_metrics(sample);
    const double score = quality_score(full.width, full.height, metrics);
    const std::string name = utf8_of(path.filename());
    Review review = base_review(name, metrics, score);

    record.path = utf8_of(path);
    record.name = name;
    record.ext = lower_ext(name);
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) throw ImageIOError(error.message() + ": " + quoted(path));
    record.size_bytes = static_cast<std::int64_t>(size);
    record.width = full.width;
    record.height = full.height;
    record.dhash = dhash(crop);
    record.blur_score = metrics.blur_score;
    record.brightness = metrics.brightness;
    record.contrast = metrics.contrast;
    record.saturation = metrics.saturation;
    record.quality_score = score;
    record.category = classify_name(name, file_suffix(name));
    if (faces) record.faces = faces->find(sample, full, [&](int side) { return decode_preview(path, side); });
    record.review_status = review.review_status;
    record.tags = std::move(review.tags);
    record.star_rating = review.star_rating;
    // The thumbnail has the size that fitting the full image gives, made
    // from the sample: no rule reads its pixels.
    const Size thumb = fit_size(full.width, full.height, THUMB_BOX, THUMB_BOX);
    record._thumb = encode_thumbnail(resize(sample, thumb.width, thumb.height));
    record.thumb_width = thumb.width;
    record.thumb_height = thumb.height;
    return record;
}

}  // namespace

ImageRecord process_image(const fs::path& path, const std::atomic<bool>* stop, const FaceFinder* faces) {
    try {
        return analyse(path, stop, faces);
    } catch (const std::bad_alloc&) {
        // One image too large for the memory left fails alone; the scan goes on.
        throw ImageIOError("not enough memory to analyse " + quoted(path));
    }
}

}  // namespace velmora::analysis
