// The limits every decode keeps to: a pixel count that refuses
// decompression bombs, and the decode memory budget.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "analysis/memory_budget.h"

namespace velmora::analysis {

// Images with more pixels than this are refused before their pixels are
// decoded, so that a decompression bomb cannot exhaust memory.
inline constexpr std::int64_t MAX_IMAGE_PIXELS = 178'956'970;

// A path as failure texts show it: 'path'.
std::string quoted(const std::filesystem::path& path);

// Throws UnidentifiedImageError when `width` × `height` passes MAX_IMAGE_PIXELS.
void check_pixel_count(std::int64_t width, std::int64_t height, const std::filesystem::path& path);

// Waits until a decode of about `bytes` fits in the decode budget; one that
// could never fit fails at once (ImageIOError).
MemoryBudget::Ticket admit_decode(double bytes, const std::filesystem::path& path);

}  // namespace velmora::analysis
