// Developing RAW files with LibRaw, for files that the general decoder
// cannot read whole.
#pragma once

#include <filesystem>
#include <optional>
#include <utility>

#include "analysis/image.h"
#include "analysis/memory_budget.h"

namespace velmora::scanner {

// The size of a RAW file's developed image (width, height), turned upright,
// when LibRaw takes the file.
using DevelopedSize = std::optional<std::pair<int, int>>;

// Only the header is read.
DevelopedSize developed_size(const std::filesystem::path& path);

// Throws the failure LibRaw gives when it does not take the file for a RAW
// file (or that RAW support is missing); only the header is read.
void identify_raw(const std::filesystem::path& path);

// Develops the file into upright 8-bit RGB. `half` develops at half the size:
// each 2 × 2 cell of the sensor one pixel, its colours as they were
// recorded, with no interpolation — several times faster than the full
// develop. `memory` receives the develop's share of the decode budget.
// Throws ImageIOError or UnidentifiedImageError.
Image develop_raw(const std::filesystem::path& path, bool half, MemoryBudget::Ticket& memory);

}  // namespace velmora::scanner
