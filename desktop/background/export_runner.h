// Exports from the window, one at a time, each on a thread of its own that
// reports its progress and its end as queued calls.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "background/background_runner.h"
#include "background/export_job.h"

namespace velmora::desktop {

class ExportRunner : public BackgroundRunner {
    Q_OBJECT
public:
    explicit ExportRunner(ExportFunction copy, QObject* parent = nullptr);
    // Stops the running export after the file it is copying, so every copy
    // is whole, and waits for it.
    ~ExportRunner() override;

    // Starts copying once the previous export has reported its end.
    void start(std::vector<exporting::ExportBatch> batches);
    // Asks the running export to stop after the file it is copying.
    void stop();

Q_SIGNALS:
    void finished(const velmora::desktop::ExportOutcome& outcome);

private:
    // On the export's thread; every failure becomes the outcome.
    ExportOutcome copy(const std::vector<exporting::ExportBatch>& batches,
                       const exporting::ExportProgress& progress);

    ExportFunction copy_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace velmora::desktop
