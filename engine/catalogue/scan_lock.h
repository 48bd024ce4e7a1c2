// One scan at a time per data folder: every scan holds an exclusive lock on
// a file in the data folder from start to end. The lock belongs to the open
// file, so the system drops it when the scan's process ends in any way, and
// two scans in one process exclude each other as well.
#pragma once

#include <filesystem>
#include <stdexcept>

namespace velmora {

// Another scan holds the lock; what() names the data folder.
class ScanBusy : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScanLock {
public:
    // Takes the lock of `data_dir` (an existing folder) without waiting;
    // throws ScanBusy when another scan holds it, and the system's error when
    // the lock file cannot be opened.
    explicit ScanLock(const std::filesystem::path& data_dir);
    ScanLock(const ScanLock&) = delete;
    ScanLock& operator=(const ScanLock&) = delete;
    ~ScanLock();

private:
    int fd_;
};

}  // namespace velmora
