// Scans from the window, one at a time, each on a thread of its own that
// reports its progress and its end as queued calls.
#pragma once

#include <memory>
#include <thread>

#include "background/background_runner.h"
#include "background/scan_job.h"

namespace velmora::desktop {

class ScanRunner : public BackgroundRunner {
    Q_OBJECT
public:
    explicit ScanRunner(ScanFunction scan, QObject* parent = nullptr);
    // A scan that writes is waited for; any other is asked to stop and left
    // to end on its own.
    ~ScanRunner() override;

    // Starts a scan once the previous one has reported its end.
    void start(ScanRequest request);
    // Asks the running scan to stop; it ends without writing anything.
    void stop();

Q_SIGNALS:
    void finished(const velmora::desktop::ScanOutcome& outcome);

private:
    ScanFunction scan_;
    std::shared_ptr<ScanJob> job_;
    std::thread thread_;
};

}  // namespace velmora::desktop
