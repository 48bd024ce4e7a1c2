// Files written whole under a locked temporary name beside their place, so
// that a reader never sees half of one and a crash leaves only a temporary
// that the next writer in that folder removes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

// Throws the system's error (errno) as "<what> <file>".
[[noreturn]] void fail_with_errno(const std::string& what, const std::filesystem::path& file);

// A file descriptor closed on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();
    int get() const { return fd_; }

private:
    int fd_;
};

// A new file in `folder` named `prefix` and six random characters, locked
// while it is written; removed unless it was put in place.
class TemporaryFile {
public:
    TemporaryFile(const std::filesystem::path& folder, std::string_view prefix);
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    // Writes all of `data`; a failure names `target`, the file it becomes.
    void write(const char* data, std::size_t size, const std::filesystem::path& target);
    // After it was renamed into its place.
    void placed() { placed_ = true; }

private:
    int fd_ = -1;
    std::filesystem::path path_;
    bool placed_ = false;
};

// Removes the temporaries with `prefix` in `folder` that writers which died
// left behind (none that a running writer still holds).
void remove_dead_temporaries(const std::filesystem::path& folder, std::string_view prefix);

}  // namespace velmora
