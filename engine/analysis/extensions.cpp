/*
 * Splits a file name at its last dot and tests suffixes against two fixed lists. file_suffix and
 * file_stem share one rule for where the suffix starts, so their results joined give the name
 * back. The list tests compare exactly, so they need the lower-cased suffix, dot included, that
 * lower_ext returns.
 */
#include "analysis/extensions.h"

#include <algorithm>

#include "platform/text.h"

namespace velmora::analysis {

const std::array<std::string_view, 15> SUPPORTED_EXTS = {".jpg", ".jpeg", ".png",  ".webp", ".bmp",
                                                         ".tif", ".tiff", ".heic", ".heif", ".arw",
                                                         ".cr2", ".cr3",  ".dng",  ".nef",  ".raf"};

// Each entry is also in SUPPORTED_EXTS, so a new RAW suffix has to go into both lists.
const std::array<std::string_view, 6> RAW_EXTS = {".arw", ".cr2", ".cr3", ".dng", ".nef", ".raf"};

namespace {

// Position of the suffix's dot, or npos when the name has no suffix.
std::size_t suffix_dot(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // "a.tar.gz" splits at index 5 into "a.tar" and ".gz", while ".jpg" stays whole as a stem.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::string_view::npos;
    return dot;
}

}  // namespace

std::string file_suffix(std::string_view name) {
    const std::size_t dot = suffix_dot(name);
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string file_stem(std::string_view name) {
    const std::size_t dot = suffix_dot(name);
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string lower_ext(std::string_view name) { return text::unicode_lower(file_suffix(name)); }

bool is_supported_ext(std::string_view ext) {
    return std::find(SUPPORTED_EXTS.begin(), SUPPORTED_EXTS.end(), ext) != SUPPORTED_EXTS.end();
}

bool is_raw_ext(std::string_view ext) {
    return std::find(RAW_EXTS.begin(), RAW_EXTS.end(), ext) != RAW_EXTS.end();
}

}  // namespace velmora::analysis
