/*
 * Moves a file to a name that must still be free, leaving the check and the claim of that name to
 * one system call, so no other process can take the name in between.
 */
#include "platform/file_moves.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace velmora {

namespace fs = std::filesystem;

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

bool rename_unless_taken(const fs::path& from, const fs::path& to) {
    // Starts as failed, so a build without the flag goes straight to the hard link.
    int result = -1;
#ifdef RENAME_NOREPLACE
    result = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    // EINVAL and ENOSYS mean the flag or the call is unsupported here; other errors are final.
    if (result != 0 && errno != EINVAL && errno != ENOSYS) {
        if (errno == EEXIST) return false;
        throw fs::filesystem_error("cannot move into place", from, to, last_error());
    }
#endif
    // Where the flag is unknown, a hard link is the move that never replaces.
    if (result != 0) {
        if (::link(from.c_str(), to.c_str()) != 0) {
            if (errno == EEXIST) return false;
            throw fs::filesystem_error("cannot move into place", from, to, last_error());
        }
        ::unlink(from.c_str());
    }
    return true;
}

}  // namespace velmora
