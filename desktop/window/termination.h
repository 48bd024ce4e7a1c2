// Asked to end by the system (SIGTERM on logout or shutdown, SIGINT or
// SIGHUP from a terminal), the window closes as if the user had closed it,
// so what it remembers is saved: whichever window the run shows then.
#pragma once

namespace velmora::desktop {

void close_on_termination();

}  // namespace velmora::desktop
