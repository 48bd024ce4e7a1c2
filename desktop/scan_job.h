// What the window and one scan thread share. The thread holds its own
// reference to it and touches nothing else of the window, so a scan may
// outlive the window that started it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "event_queue.h"
#include "scan/scan.h"

namespace velmora::desktop {

// scanner::scan_folder's shape, so tests can stand in for the engine.
using ScanFunction = std::function<scanner::ScanSummary(
    const std::string& folder, int similar_threshold, bool recursive, const scanner::ScanProgress& progress,
    const std::atomic<bool>* stop, std::atomic<bool>* writing)>;

struct ScanJob {
    ScanJob(std::shared_ptr<EventQueue> queue, ScanFunction function)
        : events(std::move(queue)), scan(std::move(function)) {}

    std::shared_ptr<EventQueue> events;
    ScanFunction scan;
    std::atomic<bool> stop{false};
    std::atomic<bool> writing{false};  // raised by the scan when it starts to write
};

// Runs the scan and puts its one closing event: `done_kind` with the
// summary, "stopped", "busy" with the refusal's detail, or "error" with the
// failure's text. Progress events come before it.
void run_scan(ScanJob& job, const char* done_kind, const std::string& folder, int similar_threshold,
              bool recursive);

// Starts `work` on a thread of its own that keeps `job` alive.
std::thread start_scan_thread(std::shared_ptr<ScanJob> job, std::function<void(ScanJob&)> work);

// Whether a thread started above is still running, left behind by a window
// closed during an analysis, say.
bool scan_threads_running();

}  // namespace velmora::desktop
