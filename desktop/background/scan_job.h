// What the window and one scan thread share. The thread holds its own
// reference to it and touches nothing else of the window, so a scan may
// outlive the window that started it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "scan/scan.h"

namespace velmora::desktop {

// scanner::scan_folder_with's shape, so tests can stand in for the engine.
using ScanFunction =
    std::function<scanner::ScanSummary(const std::string& folder, const scanner::ScanOptions& options)>;

// What to scan. A demo load is a scan with fixed settings that ends as one.
struct ScanRequest {
    std::string folder;
    int similar_threshold = 0;
    bool recursive = false;
    bool pair_raw = true;  // a RAW file and a picture of one name are one photo
    bool bursts = true;    // the frames of a burst are one similar group
    bool demo = false;
};

// How a scan ended: with its summary, stopped, refused because another scan
// holds the data folder, or failed. `detail` is the engine's text of a
// refusal or a failure.
struct ScanOutcome {
    enum class End { done, stopped, busy, failed };
    End end = End::done;
    bool demo = false;
    scanner::ScanSummary summary;
    std::string detail;
};

struct ScanJob {
    ScanJob(ScanFunction function, scanner::ScanProgress report)
        : scan(std::move(function)), progress(std::move(report)) {}

    ScanFunction scan;
    scanner::ScanProgress progress;  // told each count on the scan thread
    std::atomic<bool> stop{false};
    std::atomic<bool> writing{false};  // raised by the scan when it starts to write
};

// Runs the scan to its end; every failure becomes the outcome.
ScanOutcome run_scan(ScanJob& job, const ScanRequest& request);

// Starts `work` on a thread of its own that keeps `job` alive.
std::thread start_scan_thread(std::shared_ptr<ScanJob> job, std::function<void(ScanJob&)> work);

// Whether a thread started above is still running, left behind by a window
// closed during an analysis, say.
bool scan_threads_running();

}  // namespace velmora::desktop
