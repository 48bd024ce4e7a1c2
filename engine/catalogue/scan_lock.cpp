#include "catalogue/scan_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace velmora {

namespace fs = std::filesystem;

ScanLock::ScanLock(const fs::path& data_dir) {
    const fs::path file = data_dir / "scan.lock";
    // Close-on-exec: a program started during the scan must not inherit it.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw fs::filesystem_error("cannot open the scan lock", file,
                                   std::error_code(errno, std::generic_category()));
    // flock, not fcntl: its lock belongs to this open file, so a second scan
    // in the same process is refused too.
    int result;
    do result = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) return;
    const int error = errno;
    ::close(fd_);
    if (error == EWOULDBLOCK)
        throw ScanBusy("another scan is already running with the data folder " + data_dir.string() +
                       "; try again once it has finished");
    throw fs::filesystem_error("cannot lock", file, std::error_code(error, std::generic_category()));
}

ScanLock::~ScanLock() { ::close(fd_); }

}  // namespace velmora
