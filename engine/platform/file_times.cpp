/*
 * Hides the platform's field names behind three small accessors, picked at compile time, on which
 * the public functions build.
 */
#include "platform/file_times.h"

namespace velmora {

namespace {

#if defined(__APPLE__)
// The accessors return references into the caller's struct, valid only while it lives.
const timespec& accessed(const struct stat& st) { return st.st_atimespec; }
const timespec& modified(const struct stat& st) { return st.st_mtimespec; }
const timespec& changed(const struct stat& st) { return st.st_ctimespec; }
#else
const timespec& accessed(const struct stat& st) { return st.st_atim; }
const timespec& modified(const struct stat& st) { return st.st_mtim; }
const timespec& changed(const struct stat& st) { return st.st_ctim; }
#endif

}  // namespace

std::int64_t modified_ns(const struct stat& st) { return nanoseconds(modified(st)); }

std::int64_t changed_ns(const struct stat& st) { return nanoseconds(changed(st)); }

// Copies both times, so the array may outlive `st`.
std::array<timespec, 2> access_and_modified(const struct stat& st) { return {accessed(st), modified(st)}; }

}  // namespace velmora
