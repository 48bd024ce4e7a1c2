// A whole file mapped for reading, so that a parser that looks at a few parts
// of a large file reads only those pages.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

namespace velmora {

class MappedFile {
public:
    // No bytes when the file cannot be opened or mapped, or is empty.
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const unsigned char> bytes() const { return {data_, size_}; }

private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace velmora
