/*
 * Turns each progress count into a queued signal, through a guarded pointer so the callback may
 * outlive its runner.
 */
#include "background/background_runner.h"

namespace velmora::desktop {

std::function<void(int, int)> BackgroundRunner::progress_reporter() {
    return [self = QPointer<BackgroundRunner>(this)](int done, int total) {
        post(self, [done, total](BackgroundRunner& runner) { Q_EMIT runner.progress(done, total); });
    };
}

}  // namespace velmora::desktop
