// RAW+JPEG pairs: a camera that shoots both writes one shot as two files of
// one name in one folder, and the photographer means one photo.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

namespace velmora::scanner {

struct PairedListing {
    // The files to analyse, in the listing's order.
    std::vector<std::filesystem::path> photos;
    // The RAW files that go with a photo (its lead), by the lead's position
    // in `photos`.
    std::vector<std::pair<std::size_t, std::filesystem::path>> companions;
};

// In one folder, a file with a RAW extension and non-RAW image files with the
// same stem (compared lower-cased) are one photo: the first non-RAW file in
// the listing's order leads and is analysed, the RAW files go with it. Any
// other file, a RAW file without a partner included, is a photo of its own.
PairedListing pair_raw_files(std::vector<std::filesystem::path> listing);

}  // namespace velmora::scanner
