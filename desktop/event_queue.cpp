/*
 * Both operations hold the mutex for a single push or pop, so neither thread keeps the other
 * waiting for long.
 */
#include "event_queue.h"

namespace velmora::desktop {

void EventQueue::put(ScanEvent event) {
    const std::lock_guard lock(mutex_);
    items_.push_back(std::move(event));
}

std::optional<ScanEvent> EventQueue::take() {
    const std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    ScanEvent event = std::move(items_.front());
    items_.pop_front();
    return event;
}

}  // namespace velmora::desktop
