// The two per-file failure kinds of the analysis. A scan records exactly
// these for a file and goes on; every other exception ends the scan, the
// analysis' own stop among them.
#pragma once

#include <stdexcept>

namespace velmora::analysis {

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

// Not a failure of the file: the caller's stop flag ended the analysis
// part-way, so that a stop need not wait for a long file to be read.
class AnalysisStopped : public std::runtime_error {
public:
    AnalysisStopped() : std::runtime_error("analysis stopped") {}
};

}  // namespace velmora::analysis
