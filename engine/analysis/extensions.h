// Which file extensions count as images, and which of them as camera RAW.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace velmora::analysis {

extern const std::array<std::string_view, 15> SUPPORTED_EXTS;
extern const std::array<std::string_view, 6> RAW_EXTS;

// The suffix of a file name from its last dot, in the name's letter case;
// empty when that dot is the first or last character or there is none.
std::string file_suffix(std::string_view name);

// The name without its suffix.
std::string file_stem(std::string_view name);

// Suffix lower-cased (Unicode), e.g. ".jpg" for "IMG_1.JPG".
std::string lower_ext(std::string_view name);

bool is_supported_ext(std::string_view lower_ext);
bool is_raw_ext(std::string_view lower_ext);

}  // namespace velmora::analysis
