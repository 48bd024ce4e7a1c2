// The write side of a scan: thumbnails staged on disk while the analysis
// runs, then the catalogue's rows and thumbnail files replaced as one step
// that either completes or leaves the previous catalogue whole.
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/grouping.h"
#include "analysis/image_record.h"
#include "catalogue/scan_lock.h"

namespace velmora::catalogue {

// A staged thumbnail: its file, as plain text (a scan keeps one per photo,
// and a path object costs several times its length), and its bytes' SHA-256.
struct StagedFile {
    std::string file;
    std::string sha256;
};

// A folder of this scan's own beside the thumbnail folder that holds the new
// thumbnails until the catalogue is written, so that the scan keeps only
// small records in memory. Removed with whatever is still in it when the
// object goes. Made under the scan lock, which proves that the staging
// folders, half-placed thumbnails and placement journal of earlier scans
// belong to scans that died: they are cleared first, the journal's
// thumbnails that no row names included.
class ThumbnailStaging {
public:
    explicit ThumbnailStaging(const ScanLock& held);
    ThumbnailStaging(const ThumbnailStaging&) = delete;
    ThumbnailStaging& operator=(const ThumbnailStaging&) = delete;
    ~ThumbnailStaging();

    // Writes one thumbnail and returns its staged file.
    StagedFile stage(const std::vector<unsigned char>& jpeg);

private:
    std::filesystem::path folder_;
    std::size_t count_ = 0;
};

// The row of `record` as the scan gives it, with no id, no groups and none
// of the hand's marks.
Photo scan_row(const analysis::ImageRecord& record);

// In one transaction deletes every row and inserts one per record (in list
// order); thumbnails[i] is the staged thumbnail of records[i]. A record whose
// path a row had keeps that row's id, and its new thumbnail takes the place
// of the old one once the commit has succeeded, as long as the old file is
// one this catalogue wrote (it holds the bytes noted for it). Each other row
// takes the first id above every id ever given whose "<id>.jpg" is free, and
// its thumbnail goes in under that name before the commit without ever
// replacing a file; the new files are taken out again if anything fails.
// Once the commit has succeeded, the thumbnails of the rows whose paths are
// gone are removed if they are ours, and no other file. Every thumbnail put
// in or to be taken out is written to a journal first, which goes once all
// is done, so that the next scan can finish the work of a write killed on
// the way. Each row shows the hand's marks of its record. `also`, when
// given, runs on the same connection after the inserts and inside the same
// transaction.
void replace_catalogue(const std::vector<analysis::ImageRecord>& records,
                       const std::vector<StagedFile>& thumbnails, const analysis::Grouping& groups,
                       const std::function<void(SQLite::Database&)>& also = {});

}  // namespace velmora::catalogue
