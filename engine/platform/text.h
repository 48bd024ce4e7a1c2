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

// True when `bytes` is well-formed UTF-8. File names may hold any byte but
// '/' and NUL, so a path read from the disk need not be.
bool is_utf8(std::string_view bytes);

// `text` made safe to print on one terminal line. A file name may hold
// anything that would break a tab-separated line, drive the terminal or
// disguise the name: tab, newline and carriage return become \t \n \r, and
// every other control character (C0, DEL, C1), invisible format character
// (Unicode category Cf: the bidi overrides, embeddings, isolates and marks,
// zero-width spaces and joiners, the byte order mark), line and paragraph
// separator, and byte that is not UTF-8 becomes \xHH per byte; the backslash
// becomes \\. Undoing the escapes gives back the exact bytes.
std::string terminal_safe(std::string_view text);

}  // namespace velmora::text
