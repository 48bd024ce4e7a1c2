// A window asked to end by the system (SIGTERM on logout or shutdown,
// SIGINT or SIGHUP from a terminal) closes as if the user had closed it,
// so what it remembers is saved.
#pragma once

class QWidget;

namespace velmora::desktop {

void close_on_termination(QWidget* window);

}  // namespace velmora::desktop
