// Memory for pixels. A 24-megapixel picture is 72 MB, and touching that
// many fresh 4 KiB pages costs far more than decoding into them on a
// virtual machine; large buffers are therefore asked to be backed by huge
// pages (2 MiB), which the system grants where it can.
#pragma once

#include <cstddef>
#include <new>

namespace velmora::analysis {

// Raw storage: huge pages asked for from LARGE_PIXEL_BUFFER bytes on.
inline constexpr std::size_t LARGE_PIXEL_BUFFER = std::size_t{8} << 20;
void* allocate_pixels(std::size_t bytes);
void free_pixels(void* p, std::size_t bytes);

template <typename T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <typename U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocate_pixels(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { free_pixels(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const PixelAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace velmora::analysis
