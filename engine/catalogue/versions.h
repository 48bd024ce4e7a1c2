// The catalogue's versions: PRAGMA user_version says which layout a
// catalogue file has, and the upgrade steps bring an earlier one up to this
// program's, so a catalogue and its hand decisions outlive every release.
#pragma once

#include <stdexcept>
#include <string>

namespace velmora::db {
class Scope;
}

namespace velmora::versions {

// The layout this program writes. Version 0 is every catalogue made before
// catalogues carried a version.
constexpr int CURRENT = 2;

// The catalogue was made by a newer Velmora; it was left as it is.
class TooNew : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An upgrade step failed; the catalogue is as it was before that step.
class UpgradeFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Brings the catalogue of `scope` up to CURRENT, each step in a write
// transaction of its own. An up-to-date catalogue is only read, and a newer
// one is refused without a write. `file` names the catalogue in messages.
void bring_up_to_date(db::Scope& scope, const std::string& file);

}  // namespace velmora::versions
