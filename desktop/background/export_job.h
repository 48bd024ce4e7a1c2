// What an export in the background hands back to the window.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "library/export.h"

namespace velmora::desktop {

// exporting::copy_batches' shape, so tests can stand in for the copying.
using ExportFunction = std::function<exporting::ExportReport(
    const std::vector<exporting::ExportBatch>& batches, const exporting::ExportProgress& progress,
    const std::atomic<bool>* stop)>;

struct ExportOutcome {
    exporting::ExportReport report;
    std::string error;  // set when the export could not start (a folder that cannot be made)
};

}  // namespace velmora::desktop
