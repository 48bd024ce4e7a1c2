#include "background/export_runner.h"

#include <exception>

namespace velmora::desktop {

ExportRunner::ExportRunner(ExportFunction copy, QObject* parent)
    : BackgroundRunner(parent), copy_(std::move(copy)) {}

ExportRunner::~ExportRunner() {
    stop();
    if (thread_.joinable()) thread_.join();
}

void ExportRunner::start(std::vector<exporting::ExportBatch> batches) {
    // The previous export's thread ends right after it reports its end.
    if (thread_.joinable()) thread_.join();
    stop_ = false;
    // The thread uses this runner, which waits for it before it goes.
    thread_ = std::thread([this, self = QPointer(this), progress = progress_reporter(),
                           batches = std::move(batches)] {
        post(self,
             [outcome = copy(batches, progress)](ExportRunner& runner) { Q_EMIT runner.finished(outcome); });
    });
}

void ExportRunner::stop() { stop_ = true; }

ExportOutcome ExportRunner::copy(const std::vector<exporting::ExportBatch>& batches,
                                 const exporting::ExportProgress& progress) {
    ExportOutcome outcome;
    try {
        outcome.report = copy_(batches, progress, &stop_);
    } catch (const std::exception& e) {
        outcome.error = e.what();
    } catch (...) {
        outcome.error = "unknown error";
    }
    return outcome;
}

}  // namespace velmora::desktop
