// Unicode text helpers over UTF-8 std::string (ICU underneath).
#pragma once

#include <string>
#include <string_view>

namespace velmora::text {

// Full Unicode lower-case mapping (final sigma, U+0130 → two characters).
std::string unicode_lower(std::string_view utf8);

// Removes Unicode white space (ideographic space included) at both ends.
std::string trim(std::string_view utf8);

// Lower-case first, then compare code point by code point (UTF-8 byte order
// equals code point order).
bool lower_less(std::string_view a, std::string_view b);

}  // namespace velmora::text
