// A photo's colour label, set by hand only: the scan never gives one.
#pragma once

#include <optional>
#include <string_view>

namespace velmora {

enum class Label { None, Red, Yellow, Green, Blue };

// The stable keys, in enumerator order, as the catalogue stores them and the
// CLI and the window's filter take them.
inline constexpr std::string_view LABEL_KEYS[] = {"none", "red", "yellow", "green", "blue"};

std::string_view label_key(Label label);
// The label of a key; nothing for any other text.
std::optional<Label> label_from_key(std::string_view key);

}  // namespace velmora
