// scan_folder: a folder of photos → a fresh catalogue.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "domain/file_failure.h"

namespace velmora::scanner {

struct ScanSummary {
    int total = 0;
    int exact_groups = 0;
    int name_groups = 0;
    int similar_groups = 0;
    std::vector<FileFailure> failed;  // file: the file's name
    int hand_kept = 0;                // files whose hand-set verdict or stars were put back
    int hand_forgotten = 0;           // hand decisions forgotten at the scan's request
    int raw_companions = 0;           // photos that carry a RAW file
    // Why faces were not looked for (the landmark model missing), else empty.
    std::string faces_skipped;
};

// Thrown when the stop flag ended a scan; nothing was written.
class ScanStopped : public std::runtime_error {
public:
    ScanStopped() : std::runtime_error("scan stopped") {}
};

// Called on the scanning thread as outcomes arrive: (files done, files total).
using ScanProgress = std::function<void(int done, int total)>;

// Everything a scan takes besides its folder.
struct ScanOptions {
    int similar_threshold = 5;
    bool recursive = false;
    ScanProgress progress;
    const std::atomic<bool>* stop = nullptr;
    std::atomic<bool>* writing = nullptr;
    // Forget every verdict and star set by hand instead of putting them back,
    // in the transaction that replaces the catalogue: a scan that fails or is
    // stopped forgets nothing.
    bool forget_hand_decisions = false;
    // A RAW file and non-RAW files of one stem in one folder are one photo
    // (raw_pairs.h); off, every file is a photo of its own.
    bool pair_raw = true;
    // Look for faces, their eyes and their sharpness (faces.h).
    bool faces = true;
    // Frames of one burst join one similar group (bursts.h).
    bool bursts = true;
};

// Only one scan at a time uses a data folder: while another holds it, this
// one throws ScanBusy (scan_lock.h) before it lists or analyses anything.
// `writing`, when given, is raised just before the stop flag's last check,
// after which the catalogue is replaced. A caller that raises the stop flag
// and then finds `writing` down knows that nothing will be written; one that
// finds it up must let the scan end to keep rows and thumbnails together.
ScanSummary scan_folder_with(const std::string& folder, const ScanOptions& options);

// The program's own folders (data and thumbnails), which no scan enters.
std::vector<std::filesystem::path> program_folders();

// scan_folder_with these options; the window's scan function has this shape.
ScanSummary scan_folder(const std::string& folder, int similar_threshold = 5, bool recursive = false,
                        const ScanProgress& progress = {}, const std::atomic<bool>* stop = nullptr,
                        std::atomic<bool>* writing = nullptr);

}  // namespace velmora::scanner
