// Developing RAW files with LibRaw, for files that the general decoder
// cannot read whole.
#pragma once

#include <filesystem>
#include <utility>

#include "analysis/image.h"
#include "analysis/memory_budget.h"

namespace velmora::analysis {

// The size of a RAW file's developed image (width, height), turned upright.
using DevelopedSize = std::pair<int, int>;

// Only the header is read. Throws the failure LibRaw gives when it does not
// take the file for a RAW file or finds no picture in it (or that RAW
// support is missing): a RAW file is measured from its sensor data, never
// from a preview another decoder may find in it.
DevelopedSize developed_size(const std::filesystem::path& path);

// How far a RAW file of `full` size can be shrunk in its develop while its
// long side stays at least `needed_side`: 2 (half) or 1; 4 (a quarter) when
// that still leaves twice `needed_side`.
int raw_shrink(const DevelopedSize& full, int needed_side);

// Develops the file into upright 8-bit RGB. `shrink` 1 gives LibRaw's full
// develop; 2 half the size (each 2 × 2 cell of the sensor one pixel, its
// colours as recorded, nothing interpolated — several times faster); 4 a
// quarter (2 × 2 of those averaged) where the sensor is a plain mosaic, half
// otherwise. `memory` receives the develop's share of the decode budget.
// Throws ImageIOError or UnidentifiedImageError.
Image develop_raw(const std::filesystem::path& path, int shrink, MemoryBudget::Ticket& memory);

}  // namespace velmora::analysis
