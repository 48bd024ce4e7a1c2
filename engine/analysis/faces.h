// Faces in a photo: where they are, whether their eyes are shut and how sharp
// they are. Faces are found by dlib's frontal face detector (HOG filters) on
// a raster made from the analysis sample; the 68 landmarks of each are placed
// on a closer look at the photo, so that an eye has pixels enough to be
// judged. The landmark model is a file, read
// once, when the first face is found.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/image.h"
#include "domain/photo.h"

namespace velmora::analysis {

// An eye is shut when its height is under this share of its width (the
// eye aspect ratio of its six landmarks); a face's eyes are closed when
// both are. Open eyes measure about 0.3; eyes painted shut about 0.1.
inline constexpr double EYE_SHUT_RATIO = 0.2;

// Where the landmark model is looked for: $VELMORA_FACE_MODEL when set,
// else the file Debian's libdlib-data installs.
std::filesystem::path default_landmark_model();

// Looks for faces; one object serves a whole scan, from several threads at once.
class FaceFinder {
public:
    explicit FaceFinder(std::filesystem::path landmark_model = default_landmark_model());
    ~FaceFinder();
    FaceFinder(const FaceFinder&) = delete;
    FaceFinder& operator=(const FaceFinder&) = delete;

    // Why faces are skipped, in a user's words with the cause beneath;
    // empty while they are looked for.
    std::string unavailable() const;

    // The photo, upright RGB, with the given long side (0: its full size).
    using CloserLook = std::function<Image(int long_side)>;

    // The faces of the photo whose analysis sample is `sample` and whose
    // upright size is `full`, largest first, in the photo's pixels. None
    // when faces cannot be looked for (unavailable() says why).
    std::optional<std::vector<Face>> find(const Image& sample, Size full, const CloserLook& closer) const;

private:
    struct Models;
    std::unique_ptr<Models> models_;
};

}  // namespace velmora::analysis
