// A file's times as the system's status call reports them, read one way on
// every system: Linux and macOS give the same times under different field
// names.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <ctime>

namespace velmora {

// A time as the system gives it (a timespec, or statx's timestamp), in
// nanoseconds since the epoch.
template <class Time>
std::int64_t nanoseconds(const Time& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(time.tv_nsec);
}

// The modification time, in nanoseconds since the epoch.
std::int64_t modified_ns(const struct stat& st);

// The inode change time (moved by every write, rename or chmod, and never
// set back by hand), in nanoseconds since the epoch.
std::int64_t changed_ns(const struct stat& st);

// The access and modification times, in the order futimens and utimensat
// take them.
std::array<timespec, 2> access_and_modified(const struct stat& st);

}  // namespace velmora
