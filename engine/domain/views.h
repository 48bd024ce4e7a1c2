// The views a listing can show: their stable keys and their words.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "domain/status.h"

namespace velmora::views {

struct View {
    std::string_view key;
    std::string_view word;  // as the navigation shows it and an export names its folder
};

// In navigation order.
inline constexpr auto VIEWS = std::to_array<View>({
    {"all", "全部"},
    // Photos with no mark set by hand: what is left to look at.
    {"unreviewed", "未审"},
    {"recommend", "推荐"},
    {"selected", "精选"},
    {"weak", "较差"},
    {"empty", "空镜"},
    {"waste", "废片"},
    {"duplicate", "重复去重"},
});

// The view of a key, or nullptr for any other text.
const View* view_of(std::string_view key);

// The verdict a view lists ("recommend" lists the selected ones); nothing
// for the views that list every verdict.
std::optional<Status> status_of_view(std::string_view key);

}  // namespace velmora::views
