// The queue through which a scan thread reports to the window: unbounded,
// first in first out, and never makes the taker wait.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "scan/scan.h"

namespace velmora::desktop {

// Kinds of event. "progress", "stopped" and "busy" (another scan holds the
// data folder; the payload is the detail) come besides the three a scan ends
// with, "scan_done", "demo_done" and "error".
inline constexpr const char* SCAN_DONE = "scan_done";
inline constexpr const char* DEMO_DONE = "demo_done";
inline constexpr const char* SCAN_ERROR = "error";
inline constexpr const char* SCAN_PROGRESS = "progress";
inline constexpr const char* SCAN_STOPPED = "stopped";
inline constexpr const char* SCAN_BUSY = "busy";

struct ScanCount {
    int done = 0;
    int total = 0;
};

// The summary of a finished scan, the message of a failed one, or a count.
using EventPayload = std::variant<std::monostate, scanner::ScanSummary, std::string, ScanCount>;

struct ScanEvent {
    std::string kind;
    EventPayload payload;
};

class EventQueue {
public:
    void put(ScanEvent event);
    // The oldest event, or nothing when the queue is empty.
    std::optional<ScanEvent> take();

private:
    std::mutex mutex_;
    std::deque<ScanEvent> items_;
};

}  // namespace velmora::desktop
