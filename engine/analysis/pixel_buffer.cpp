/*
 * Chooses the allocator by size alone; free_pixels repeats the choice, so it must get the byte
 * count that was allocated.
 */
#include "analysis/pixel_buffer.h"

#include <sys/mman.h>

#include <cstdlib>

namespace velmora::analysis {

namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

// Up to whole huge pages, as aligned_alloc wants a multiple of the alignment: 9 MiB becomes 10.
std::size_t rounded(std::size_t bytes) { return (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE; }

}  // namespace

void* allocate_pixels(std::size_t bytes) {
    if (bytes < LARGE_PIXEL_BUFFER) return ::operator new(bytes);
    void* p = std::aligned_alloc(HUGE_PAGE, rounded(bytes));
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(p, rounded(bytes), MADV_HUGEPAGE);  // a hint: refused, the pages stay small
#endif
    return p;
}

void free_pixels(void* p, std::size_t bytes) {
    if (bytes < LARGE_PIXEL_BUFFER)
        ::operator delete(p);
    else
        std::free(p);
}

}  // namespace velmora::analysis
