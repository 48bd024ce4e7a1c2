// Damage in a Deflate-compressed TIFF file that libtiff reads without a
// complaint: it inflates each strip only until it has the strip's pixels, so
// it never reaches the end of the compressed stream, where zlib's checksum
// is, and data overwritten with zeros or garbled there decodes into a wrong
// picture.
#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace velmora::analysis {

// Why the first image's Deflate strips or tiles of the TIFF file at `path`,
// whose bytes are `file`, are damaged, or nothing (also for any other
// compression): each must be one whole zlib stream whose checksum holds.
// Inflates them once more, one strip or tile at a time.
std::string tiff_deflate_damage(const std::filesystem::path& path, std::span<const unsigned char> file);

}  // namespace velmora::analysis
