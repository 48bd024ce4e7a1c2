#include "library/export_copy.h"

#include <SQLiteCpp/Statement.h>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file_moves.h"
#include "platform/file_times.h"
#include "platform/path_text.h"
#include "platform/temporary_file.h"

#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace velmora::exporting {

namespace fs = std::filesystem;

namespace {

// Temporary copies carry this prefix.
constexpr std::string_view TEMP_PREFIX = ".velmora-export-";
constexpr std::size_t BLOCK = 1 << 20;

#ifdef __linux__
// Extended attributes the target's file system refuses are left behind,
// as a copy that lacks them is still the photo.
void copy_xattrs(const fs::path& source, const fs::path& target) {
    ssize_t size = listxattr(source.c_str(), nullptr, 0);
    if (size <= 0) return;
    std::string names(static_cast<std::size_t>(size), '\0');
    size = listxattr(source.c_str(), names.data(), names.size());
    if (size <= 0) return;
    names.resize(static_cast<std::size_t>(size));
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        const ssize_t length = getxattr(source.c_str(), name, nullptr, 0);
        if (length < 0) continue;
        std::string value(static_cast<std::size_t>(length), '\0');
        if (getxattr(source.c_str(), name, value.data(), value.size()) != length) continue;
        setxattr(target.c_str(), name, value.data(), value.size(), 0);
    }
}
#else
void copy_xattrs(const fs::path&, const fs::path&) {}
#endif

// Fills `temp` with the content of `in` (the open `source`), its extended
// attributes, times and permission bits, whose status `st` was read before
// the first read moved the access time.
void fill(TemporaryFile& temp, int in, const fs::path& source, const struct stat& st,
          const fs::path& target) {
    std::vector<char> block(BLOCK);
    for (;;) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            fail_with_errno("cannot read", source);
        }
        if (got == 0) break;
        temp.write(block.data(), static_cast<std::size_t>(got), target);
    }
    copy_xattrs(source, temp.path());
    if (::futimens(temp.fd(), access_and_modified(st).data()) != 0)
        fail_with_errno("cannot set the times of", target);
    if (::fchmod(temp.fd(), st.st_mode & 07777) != 0)
        fail_with_errno("cannot set the permissions of", target);
}

bool same_content(const fs::path& a, const fs::path& b) {
    std::error_code ea;
    std::error_code eb;
    if (fs::file_size(a, ea) != fs::file_size(b, eb) || ea || eb) return false;
    std::ifstream x(a, std::ios::binary);
    std::ifstream y(b, std::ios::binary);
    std::vector<char> bx(BLOCK);
    std::vector<char> by(BLOCK);
    while (x && y) {
        x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
        y.read(by.data(), static_cast<std::streamsize>(by.size()));
        if (x.gcount() != y.gcount() || !std::equal(bx.begin(), bx.begin() + x.gcount(), by.begin()))
            return false;
    }
    return x.eof() && y.eof();
}

// Which file a regular file is: device, inode and, where the system keeps
// it, its birth time, which tells a new file apart from an old one that
// had the same inode number (file systems reuse them quickly).
struct Stamp {
    std::int64_t device, inode, birth_ns;
    bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> stamp_of(const fs::path& file) {
#ifdef __linux__
    struct statx st {};
    if (::statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME, &st) !=
            0 ||
        !S_ISREG(st.stx_mode))
        return std::nullopt;
    const std::int64_t birth = (st.stx_mask & STATX_BTIME) ? nanoseconds(st.stx_btime) : 0;
    return Stamp{static_cast<std::int64_t>(makedev(st.stx_dev_major, st.stx_dev_minor)),
                 static_cast<std::int64_t>(st.stx_ino), birth};
#else
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
#ifdef __APPLE__
    const std::int64_t birth = nanoseconds(st.st_birthtimespec);
#else
    const std::int64_t birth = 0;
#endif
    return Stamp{static_cast<std::int64_t>(st.st_dev), static_cast<std::int64_t>(st.st_ino), birth};
#endif
}

// Puts the finished copy at `target`. What may stand there already: an
// earlier copy of ours, or a regular file of the same content (which loses
// nothing); never a photo, and nothing else either.
void place(TemporaryFile& temp, const fs::path& source, const fs::path& target,
           const sources::SourceFolders& photos, MadeCopies& copies) {
    if (!rename_unless_taken(temp.path(), target)) {
        if (photos.is_source_file(target))
            throw std::runtime_error(
                utf8_of(target) + " is one of the catalogued photos, so the copy was not put in its place");
        if (!copies.made(target) && !(stamp_of(target) && same_content(target, source)))
            throw std::runtime_error(utf8_of(target) +
                                     " is already there and is not a copy made by an export, so it was left "
                                     "as it is");
        // Only an earlier copy is at stake here: the new one must be on
        // the disk before it takes its place.
        if (::fsync(temp.fd()) != 0) fail_with_errno("cannot write the copy", target);
        fs::rename(temp.path(), target);
    }
    temp.placed();
    copies.remember(target);
}

}  // namespace

bool MadeCopies::made(const fs::path& target) {
    const auto now = stamp_of(target);
    if (!now) return false;
    try {
        SQLite::Statement q(scope_.conn(),
                            "SELECT device, inode, birth_ns FROM exported_copies WHERE path = ?");
        q.bind(1, utf8_of(target));
        return q.executeStep() &&
               Stamp{q.getColumn(0).getInt64(), q.getColumn(1).getInt64(), q.getColumn(2).getInt64()} == *now;
    } catch (const SQLite::Exception&) {
        return false;
    }
}

void MadeCopies::remember(const fs::path& target) {
    const auto now = stamp_of(target);
    if (!now) return;
    try {
        scope_.begin();
        SQLite::Statement insert(scope_.conn(),
                                 "INSERT OR REPLACE INTO exported_copies (path, device, inode, birth_ns) "
                                 "VALUES (?, ?, ?, ?)");
        insert.bind(1, utf8_of(target));
        insert.bind(2, now->device);
        insert.bind(3, now->inode);
        insert.bind(4, now->birth_ns);
        insert.exec();
        scope_.commit();
    } catch (const std::exception&) {
        scope_.rollback();
    }
}

void copy_photo(const fs::path& source, const fs::path& target, const sources::SourceFolders& photos,
                MadeCopies& copies) {
    // Not blocking: a named pipe put where the photo was must not hang the export.
    const Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.get() < 0) fail_with_errno("cannot read", source);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) fail_with_errno("cannot read", source);
    if (!S_ISREG(st.st_mode)) throw std::runtime_error(utf8_of(source) + " is not a regular file");
    TemporaryFile temp(target.parent_path(), TEMP_PREFIX);
    fill(temp, in.get(), source, st, target);
    place(temp, source, target, photos, copies);
}

void remove_dead_copies(const fs::path& folder) { remove_dead_temporaries(folder, TEMP_PREFIX); }

}  // namespace velmora::exporting
