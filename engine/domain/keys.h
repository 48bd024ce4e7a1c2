// Enumerations known by stable English keys (in the CLI, the settings and
// the window's choices).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace velmora {

// The enumerator whose key `key` is, `keys` listing them in enumerator
// order; none for any other text.
template <typename Enum, std::size_t N>
std::optional<Enum> enum_from_key(const std::string_view (&keys)[N], std::string_view key) {
    for (std::size_t i = 0; i < N; ++i)
        if (keys[i] == key) return static_cast<Enum>(i);
    return std::nullopt;
}

}  // namespace velmora
