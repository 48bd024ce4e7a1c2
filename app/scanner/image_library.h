// Starting libvips and reading its error text, shared by decoding and encoding.
#pragma once

#include <string>

namespace velmora::scanner {

// Starts libvips for this process, once, from whichever thread comes first.
// Every decoding and encoding function calls it; front ends may call it early.
void ensure_image_library();

// libvips' pending error text on one line; the error buffer is cleared.
std::string image_library_error();

}  // namespace velmora::scanner
