#include "background/scan_runner.h"

namespace velmora::desktop {

ScanRunner::ScanRunner(ScanFunction scan, QObject* parent)
    : BackgroundRunner(parent), scan_(std::move(scan)) {}

ScanRunner::~ScanRunner() {
    if (!thread_.joinable()) return;
    job_->stop = true;
    // Read after the stop flag went up: a write under way (it is short)
    // finishes, so rows and thumbnails stay together; an analysis stops on
    // its own and writes nothing, so nobody waits for it.
    if (job_->writing)
        thread_.join();
    else
        thread_.detach();
}

void ScanRunner::start(ScanRequest request) {
    // The previous scan's thread ends right after it reports its end.
    if (thread_.joinable()) thread_.join();
    job_ = std::make_shared<ScanJob>(scan_, progress_reporter());
    thread_ = start_scan_thread(job_, [self = QPointer(this), request = std::move(request)](ScanJob& job) {
        post(self,
             [outcome = run_scan(job, request)](ScanRunner& runner) { Q_EMIT runner.finished(outcome); });
    });
}

void ScanRunner::stop() {
    if (job_) job_->stop = true;
}

}  // namespace velmora::desktop
