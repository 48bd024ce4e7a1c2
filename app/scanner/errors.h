// The two per-file failure kinds of the analysis. A scan records exactly
// these for a file and goes on; every other exception ends the scan.
#pragma once

#include <stdexcept>

namespace velmora::scanner {

// The file cannot be opened or read, or its data is damaged or cut short.
class ImageIOError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No decoder recognises the content (or RAW support is missing).
class UnidentifiedImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velmora::scanner
