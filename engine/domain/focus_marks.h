// The mark a photo's focus gives it: 跑焦 (out of focus), well softer at
// 100 % than the sharpest photo of its group; and the listing filter on it.
#pragma once

#include <optional>
#include <string_view>

#include "domain/photo.h"

namespace velmora {

bool out_of_focus(const Photo& photo);

// Which photos a listing keeps by their focus.
enum class FocusFilter { Any, Soft };
inline constexpr std::string_view FOCUS_FILTER_KEYS[] = {"any", "soft"};
std::optional<FocusFilter> focus_filter_from_key(std::string_view key);

}  // namespace velmora
