// The tags the analysis gives a photo, in the order a photo lists them, each
// with its English.
#pragma once

#include <array>
#include <string_view>

#include "domain/language.h"

namespace velmora {

struct Tag {
    std::string_view word;  // as the catalogue stores it
    std::string_view english;
};

inline constexpr std::array<Tag, 10> TAGS = {{
    {"组内最佳", "Keeper"},
    {"重复", "Duplicate"},
    {"严重模糊", "Very blurry"},
    {"模糊", "Blurry"},
    {"过曝", "Overexposed"},
    {"欠曝", "Underexposed"},
    {"低反差", "Low contrast"},
    {"低饱和", "Low saturation"},
    {"空镜", "Empty scene"},
    {"推荐", "Recommended"},
}};

// A stored tag in `language`: one of ours in its word there, any other
// text (a tag another program wrote) as it is.
std::string_view tag_in(std::string_view tag, Language language);

}  // namespace velmora
