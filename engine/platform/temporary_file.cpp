/*
 * Writes a file under a random name and clears away those that dead writers left. The caller
 * renames path() to the target and then calls placed(); otherwise the destructor unlinks the
 * temporary name. The constructor's flock is what remove_dead_temporaries tests, since the kernel
 * drops it when the writer's process ends.
 */
#include "platform/temporary_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/path_text.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// mkostemp needs these six at the end of the name and overwrites them in place; the clean-up
// counts on the same length.
constexpr std::string_view RANDOM_PART = "XXXXXX";

}  // namespace

void fail_with_errno(const std::string& what, const fs::path& file) {
    throw std::system_error(errno, std::generic_category(), what + " " + utf8_of(file));
}

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

TemporaryFile::TemporaryFile(const fs::path& folder, std::string_view prefix) {
    std::string name = (folder / (std::string(prefix) + std::string(RANDOM_PART))).string();
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) fail_with_errno("cannot write a file in", folder);
    path_ = name;
    ::flock(fd_, LOCK_EX);
}

TemporaryFile::~TemporaryFile() {
    if (!placed_) ::unlink(path_.c_str());
    ::close(fd_);
}

void TemporaryFile::write(const char* data, std::size_t size, const fs::path& target) {
    // A write may take only part: 4 of 10 bytes leaves 6 for the next round.
    while (size > 0) {
        const ssize_t wrote = ::write(fd_, data, size);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            fail_with_errno("cannot write", target);
        }
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
}

void remove_dead_temporaries(const fs::path& folder, std::string_view prefix) {
    std::error_code ec;
    // Collected first, so that nothing is unlinked while the folder is being read.
    std::vector<fs::path> found;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + RANDOM_PART.size() && name.starts_with(prefix))
            found.push_back(it->path());
    }
    for (const fs::path& path : found) {
        // Links are not followed, and a FIFO with a matching name cannot block the open.
        const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat st {};
        if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Free only when the writer that made it is gone.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    }
}

}  // namespace velmora
