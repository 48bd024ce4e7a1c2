/*
 * Gates a decode between its header and its pixels: SourceImage::open_streamed first has the
 * dimensions checked, then trades the memory estimate for a ticket on the shared budget.
 */
#include "analysis/decode_limits.h"

#include "analysis/errors.h"

namespace velmora::analysis {

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

void check_pixel_count(std::int64_t width, std::int64_t height, const std::filesystem::path& path) {
    // The 64-bit parameters keep the product of two int sides from overflowing; 16384x10922
    // (178,946,048) passes, 16384x10923 (178,962,432) throws.
    if (width * height > MAX_IMAGE_PIXELS)
        throw UnidentifiedImageError("image " + quoted(path) + " has " + std::to_string(width * height) +
                                     " pixels (" + std::to_string(width) + "x" + std::to_string(height) +
                                     "), more than the limit of " + std::to_string(MAX_IMAGE_PIXELS) +
                                     "; refused as a possible decompression bomb");
}

MemoryBudget::Ticket admit_decode(double bytes, const std::filesystem::path& path) {
    MemoryBudget& budget = decode_budget();
    // Compared as double, before the cast below, because converting a double too large for size_t
    // is undefined; an estimate equal to the capacity is still admitted.
    if (bytes > static_cast<double>(budget.capacity()))
        throw ImageIOError("not enough memory to decode " + quoted(path) + ": it needs about " +
                           std::to_string(static_cast<long long>(bytes / 1e6)) + " MB, more than the " +
                           std::to_string(budget.capacity() / 1000000) + " MB that decoding may use");
    return budget.admit(static_cast<std::size_t>(bytes));
}

}  // namespace velmora::analysis
