// A file that an operation (a scan, an export, a sidecar) had to leave out,
// and why: the same pair wherever such files are reported.
#pragma once

#include <string>

namespace velmora {

struct FileFailure {
    std::string file;
    std::string reason;  // the system's or the decoder's message
};

}  // namespace velmora
