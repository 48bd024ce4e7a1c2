/*
 * Runs a scan and turns whatever it throws into an outcome, on threads that are counted while they
 * run. The count lets a detached thread still be noticed after its handle is gone.
 */
#include "background/scan_job.h"

#include <exception>

#include "catalogue/scan_lock.h"

namespace velmora::desktop {

namespace {

std::atomic<int> running_threads{0};

}  // namespace

ScanOutcome run_scan(ScanJob& job, const ScanRequest& request) {
    ScanOutcome outcome;
    outcome.demo = request.demo;
    try {
        scanner::ScanOptions options;
        options.similar_threshold = request.similar_threshold;
        options.recursive = request.recursive;
        options.progress = job.progress;
        options.stop = &job.stop;
        options.writing = &job.writing;
        options.pair_raw = request.pair_raw;
        options.bursts = request.bursts;
        // Any throw leaves the summary at its default; `demo` was set before the try, so it holds
        // for every ending.
        outcome.summary = job.scan(request.folder, options);
    } catch (const scanner::ScanStopped&) {
        outcome.end = ScanOutcome::End::stopped;
    } catch (const ScanBusy& e) {
        outcome.end = ScanOutcome::End::busy;
        outcome.detail = e.what();
    } catch (const std::exception& e) {
        outcome.end = ScanOutcome::End::failed;
        outcome.detail = e.what();
    } catch (...) {
        outcome.end = ScanOutcome::End::failed;
        outcome.detail = "unknown error";
    }
    return outcome;
}

std::thread start_scan_thread(std::shared_ptr<ScanJob> job, std::function<void(ScanJob&)> work) {
    // Counted before the thread exists, so its own decrement cannot come first.
    ++running_threads;
    try {
        return std::thread([job = std::move(job), work = std::move(work)]() mutable {
            work(*job);
            // The job and the work are released before the count falls, so a count of zero means
            // their captures are gone too.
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
