// The face detector's trained filters as serialised bytes, generated at build
// time from the ones dlib carries (generate/face_detector_blob.cpp).
#pragma once

#include <string_view>

namespace velmora::analysis {

std::string_view face_detector_bytes();

}  // namespace velmora::analysis
