/*
 * Runs a scan on its own thread and turns its outcome into events on the job's queue, while a
 * process-wide count tracks threads still at work, including detached ones.
 */
#include "scan_job.h"

#include <exception>

#include "catalogue/scan_lock.h"

namespace velmora::desktop {

namespace {

std::atomic<int> running_threads{0};

}  // namespace

void run_scan(ScanJob& job, const char* done_kind, const std::string& folder, int similar_threshold,
              bool recursive) {
    const auto progress = [&job](int done, int total) {
        job.events->put({SCAN_PROGRESS, ScanCount{done, total}});
    };
    // An exception leaving a thread's function would end the program, so whatever the scan throws
    // becomes an event.
    try {
        scanner::ScanSummary summary =
            job.scan(folder, similar_threshold, recursive, progress, &job.stop, &job.writing);
        job.events->put({done_kind, std::move(summary)});
    } catch (const scanner::ScanStopped&) {
        job.events->put({SCAN_STOPPED, {}});
    } catch (const ScanBusy& e) {
        job.events->put({SCAN_BUSY, std::string(e.what())});
    } catch (const std::exception& e) {
        job.events->put({SCAN_ERROR, std::string(e.what())});
    } catch (...) {
        job.events->put({SCAN_ERROR, std::string("unknown error")});
    }
}

std::thread start_scan_thread(std::shared_ptr<ScanJob> job, std::function<void(ScanJob&)> work) {
    // Counted before the thread exists, so a starting thread is never missed; a failed start takes
    // it back.
    ++running_threads;
    try {
        return std::thread([job = std::move(job), work = std::move(work)]() mutable {
            work(*job);
            // Job and work are released before the count drops, so a count of zero means no thread
            // still holds them.
            job.reset();
            work = nullptr;
            --running_threads;
        });
    } catch (...) {
        --running_threads;
        throw;
    }
}

bool scan_threads_running() { return running_threads.load() > 0; }

}  // namespace velmora::desktop
