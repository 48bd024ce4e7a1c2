// The write side of a scan: thumbnails staged on disk while the analysis
// runs, then the catalogue's rows and thumbnail files replaced as one step
// that either completes or leaves the previous catalogue whole.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "grouping.h"
#include "image_record.h"

namespace velmora::scanner {

// A folder beside the thumbnail folder that holds the new thumbnails until
// the catalogue is written, so that the scan keeps only small records in
// memory. Created empty (clearing what a crashed scan left), removed with
// whatever is still in it when the object goes.
class ThumbnailStaging {
public:
    ThumbnailStaging();
    ThumbnailStaging(const ThumbnailStaging&) = delete;
    ThumbnailStaging& operator=(const ThumbnailStaging&) = delete;
    ~ThumbnailStaging();

    // Writes one thumbnail and returns its staged file.
    std::filesystem::path stage(const std::vector<unsigned char>& jpeg);

private:
    std::filesystem::path folder_;
    std::size_t count_ = 0;
};

// In one transaction deletes every row and inserts one per record (in list
// order); thumbnails[i] is the staged thumbnail of records[i]. New thumbnail
// files go in as "<id>.jpg" before the commit (new ids never name a previous
// row's file) and are taken out again if anything fails; the previous ".jpg"
// files are removed only once the commit has succeeded.
void replace_catalogue(const std::vector<ImageRecord>& records,
                       const std::vector<std::filesystem::path>& thumbnails, const Grouping& groups);

}  // namespace velmora::scanner
