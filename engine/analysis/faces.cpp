#include "analysis/faces.h"

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_processing/shape_predictor.h>
#include <dlib/image_transforms/interpolation.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <sstream>

#include "analysis/decode_limits.h"
#include "analysis/errors.h"
#include "analysis/face_detector_data.h"
#include "analysis/grey.h"
#include "analysis/metrics.h"
#include "platform/path_text.h"

namespace velmora::analysis {

namespace fs = std::filesystem;

namespace {

// The long side of the raster the detector looks at, made from the analysis
// sample. Its cost grows with the raster's pixels; at this size it finds
// faces from about an eighth of the photo's long side.
constexpr int DETECT_SIDE = 448;
// Detections the detector is less sure of are mostly not faces (a round
// badge, a knot in wood).
constexpr double MIN_CONFIDENCE = 0.3;
// Pixels across a face in the closer look its landmarks are placed on.
constexpr int CLOSE_FACE_WIDTH = 200;
// An eye narrower than this in the closer look is not judged.
constexpr double MIN_EYE_WIDTH = 10;
// One eye this much narrower than the other: the face is turned aside and
// the far eye's landmarks are guesses.
constexpr double TURNED_EYE_RATIO = 0.5;

using Detector = dlib::frontal_face_detector;
using Grey = dlib::array2d<unsigned char>;

Grey dlib_grey(const Image& grey) {
    Grey out(grey.height, grey.width);
    for (int y = 0; y < grey.height; ++y) std::copy_n(grey.row(y), grey.width, &out[y][0]);
    return out;
}

// Width and aspect ratio of the eye whose six landmarks start at `first`.
struct Eye {
    double width = 0;
    double ratio = 0;
};

Eye eye_of(const dlib::full_object_detection& shape, unsigned long first) {
    const auto at = [&](unsigned long k) { return dlib::dpoint(shape.part(first + k)); };
    Eye eye;
    eye.width = dlib::length(at(0) - at(3));
    if (eye.width > 0)
        eye.ratio = (dlib::length(at(1) - at(5)) + dlib::length(at(2) - at(4))) / (2 * eye.width);
    return eye;
}

std::optional<bool> eyes_closed(const dlib::full_object_detection& shape) {
    const Eye right = eye_of(shape, 36), left = eye_of(shape, 42);
    const double narrow = std::min(right.width, left.width), wide = std::max(right.width, left.width);
    if (narrow < MIN_EYE_WIDTH || narrow < TURNED_EYE_RATIO * wide) return std::nullopt;
    return right.ratio < EYE_SHUT_RATIO && left.ratio < EYE_SHUT_RATIO;
}

dlib::rectangle scaled(const dlib::rectangle& r, double sx, double sy) {
    return {std::lround(r.left() * sx), std::lround(r.top() * sy), std::lround((r.right() + 1) * sx) - 1,
            std::lround((r.bottom() + 1) * sy) - 1};
}

// The faces the detector is sure of, in the sample's pixels.
std::vector<dlib::rect_detection> detect(Detector& detector, const Grey& sample) {
    std::vector<dlib::rect_detection> found;
    const long longest = std::max(sample.nc(), sample.nr());
    if (longest > DETECT_SIDE) {
        const double k = double(DETECT_SIDE) / double(longest);
        Grey smaller(std::lround(double(sample.nr()) * k), std::lround(double(sample.nc()) * k));
        dlib::resize_image(sample, smaller);
        detector(smaller, found);
        for (auto& d : found)
            d.rect = scaled(d.rect, double(sample.nc()) / double(smaller.nc()),
                            double(sample.nr()) / double(smaller.nr()));
    } else {
        detector(sample, found);
    }
    std::erase_if(found, [](const auto& d) { return d.detection_confidence < MIN_CONFIDENCE; });
    return found;
}

// The photo decoded so that the smallest face is CLOSE_FACE_WIDTH across
// (never beyond its full size), with its scale over the sample; none when
// the sample is already as large, or the decode fails (the sample's own
// pixels then do, with fewer eyes judged).
struct CloseLook {
    Grey grey;
    double scale = 1;
};

std::optional<CloseLook> look_closer(const Image& sample, Size full, unsigned long smallest,
                                     const FaceFinder::CloserLook& closer) {
    const int sample_side = std::max(sample.width, sample.height);
    const int full_side = std::max(full.width, full.height);
    const auto wanted =
        static_cast<int>(std::ceil(double(sample_side) * CLOSE_FACE_WIDTH / double(smallest)));
    if (wanted <= sample_side || full_side <= sample_side) return std::nullopt;
    try {
        const Image picture = closer(wanted >= full_side ? 0 : wanted);
        return CloseLook{dlib_grey(to_grey(picture)), double(picture.width) / sample.width};
    } catch (const ImageIOError&) {
    } catch (const UnidentifiedImageError&) {
    } catch (const std::bad_alloc&) {
    }
    return std::nullopt;
}

}  // namespace

fs::path default_landmark_model() {
    if (const char* chosen = std::getenv("VELMORA_FACE_MODEL"); chosen && *chosen) return chosen;
    return "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";
}

struct FaceFinder::Models {
    explicit Models(fs::path path) : landmark_path(std::move(path)) {
        std::error_code error;
        if (!fs::is_regular_file(landmark_path, error))
            failure = "face landmark model not found (install libdlib-data): " + quoted(landmark_path);
    }

    // A detector for one thread's use: dlib's keeps per-image state.
    std::unique_ptr<Detector> take_detector() {
        std::call_once(detector_read, [this] {
            std::istringstream bytes{std::string(face_detector_bytes())};
            dlib::deserialize(prototype, bytes);
        });
        std::lock_guard lock(mutex);
        if (idle.empty()) return std::make_unique<Detector>(prototype);
        auto detector = std::move(idle.back());
        idle.pop_back();
        return detector;
    }

    void give_back(std::unique_ptr<Detector> detector) {
        std::lock_guard lock(mutex);
        idle.push_back(std::move(detector));
    }

    // The landmark model, read on first use; null when it cannot be read.
    const dlib::shape_predictor* landmarks() {
        std::call_once(landmarks_read, [this] {
            try {
                dlib::deserialize(landmark_path.string()) >> predictor;
                landmarks_ready = true;
            } catch (const std::exception& e) {
                std::lock_guard lock(mutex);
                failure = "face landmark model cannot be read: " + quoted(landmark_path) + "\n" + e.what();
            }
        });
        return landmarks_ready ? &predictor : nullptr;
    }

    const fs::path landmark_path;
    std::mutex mutex;
    std::string failure;  // under `mutex` once the scan runs
    std::once_flag detector_read;
    Detector prototype;
    std::vector<std::unique_ptr<Detector>> idle;
    std::once_flag landmarks_read;
    dlib::shape_predictor predictor;
    bool landmarks_ready = false;
};

FaceFinder::FaceFinder(fs::path landmark_model)
    : models_(std::make_unique<Models>(std::move(landmark_model))) {}

FaceFinder::~FaceFinder() = default;

std::string FaceFinder::unavailable() const {
    std::lock_guard lock(models_->mutex);
    return models_->failure;
}

std::optional<std::vector<Face>> FaceFinder::find(const Image& sample, Size full,
                                                  const CloserLook& closer) const {
    if (!unavailable().empty()) return std::nullopt;
    const Image grey = to_grey(sample);
    const Grey sample_grey = dlib_grey(grey);
    std::vector<dlib::rect_detection> found;
    {
        std::unique_ptr<Detector> detector = models_->take_detector();
        found = detect(*detector, sample_grey);
        models_->give_back(std::move(detector));
    }
    std::vector<Face> faces;
    if (found.empty()) return faces;
    const dlib::shape_predictor* landmarks = models_->landmarks();
    if (!landmarks) return std::nullopt;

    unsigned long smallest = found.front().rect.width();
    for (const auto& d : found) smallest = std::min(smallest, d.rect.width());
    const std::optional<CloseLook> close = look_closer(sample, full, smallest, closer);

    const double to_full_x = double(full.width) / sample.width,
                 to_full_y = double(full.height) / sample.height;
    const dlib::rectangle sample_area(0, 0, sample.width - 1, sample.height - 1);
    for (const auto& detection : found) {
        const dlib::rectangle box = detection.rect.intersect(sample_area);
        if (box.is_empty()) continue;
        Face& face = faces.emplace_back();
        const dlib::rectangle in_full = scaled(box, to_full_x, to_full_y);
        face.x = static_cast<int>(in_full.left());
        face.y = static_cast<int>(in_full.top());
        face.width = static_cast<int>(std::min<long>(in_full.width(), full.width - face.x));
        face.height = static_cast<int>(std::min<long>(in_full.height(), full.height - face.y));
        face.sharpness = edge_sharpness(grey, static_cast<int>(box.left()), static_cast<int>(box.top()),
                                        static_cast<int>(box.width()), static_cast<int>(box.height()));
        face.eyes_closed =
            close ? eyes_closed((*landmarks)(close->grey, scaled(detection.rect, close->scale, close->scale)))
                  : eyes_closed((*landmarks)(sample_grey, detection.rect));
    }
    std::stable_sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
        return std::int64_t{a.width} * a.height > std::int64_t{b.width} * b.height;
    });
    return faces;
}

}  // namespace velmora::analysis
