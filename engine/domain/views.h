// The views a listing can show: their stable keys and their words.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "domain/language.h"
#include "domain/status.h"

namespace velmora::views {

struct View {
    std::string_view key;
    std::string_view word;     // as the navigation shows it and an export names its folder
    std::string_view english;  // the word in English

    std::string_view word_in(Language language) const {
        return language == Language::english ? english : word;
    }
};

// In navigation order.
inline constexpr auto VIEWS = std::to_array<View>({
    {"all", "全部", "All"},
    // Photos with no mark set by hand: what is left to look at.
    {"unreviewed", "未审", "Unreviewed"},
    {"recommend", "推荐", "Recommended"},
    {"selected", "精选", "Picks"},
    {"weak", "较差", "Weak"},
    {"empty", "空镜", "Empty scenes"},
    {"waste", "废片", "Rejects"},
    {"duplicate", "重复去重", "Duplicates"},
});

// The view of a key, or nullptr for any other text.
const View* view_of(std::string_view key);

// The verdict a view lists ("recommend" lists the selected ones); nothing
// for the views that list every verdict.
std::optional<Status> status_of_view(std::string_view key);

}  // namespace velmora::views
