// A command called the wrong way (a value it cannot take, an id the
// catalogue does not hold): main reports it like the parser's own refusals,
// with exit status 2. Only the command line's own checks throw it; an engine
// refusal of what the user typed is turned into one where the command calls
// the engine, so that any other engine exception stays a failure (status 1).
#pragma once

#include <stdexcept>

namespace velmora::cli {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace velmora::cli
