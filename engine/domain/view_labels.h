// View keys and verdict values with their labels and colours: what a hand
// verdict is checked against, and what the window and the CLI show.
#pragma once

#include <array>
#include <string_view>
#include <utility>

namespace velmora::views {

using Label = std::pair<std::string_view, std::string_view>;

// View key → label, in navigation order.
extern const std::array<Label, 7> VIEW_LABELS;
// Status value → label / colour, in card-button order.
extern const std::array<Label, 4> STATUS_LABELS;
extern const std::array<Label, 4> STATUS_COLORS;

// Label of a key in one of the tables, or nullptr.
const std::string_view* lookup(const std::array<Label, 7>& table, std::string_view key);
const std::string_view* lookup(const std::array<Label, 4>& table, std::string_view key);

}  // namespace velmora::views
