// The analysis cache: the record and thumbnail of every analysed file, kept
// in the data folder so that a rescan decodes only what changed.
//
// An entry is keyed by the file's absolute path, size, modification time (in
// nanoseconds), inode and change time; a file whose key is unchanged is
// answered from the cache. The change time moves with every write and cannot
// be set back, so a file whose only difference is its change time (an edit
// that kept size and modification time, or a mere chmod) is answered only when
// its SHA-256 is still the cached one; so is an entry stored while its change
// time was too recent to trust. The cache is only ever an accelerator:
// whatever goes wrong with it (damage, a wrong layout, a full disk) costs
// speed, never a result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/image_record.h"

namespace velmora::cache {

namespace fs = std::filesystem;

// What tells one version of a file from another without reading it.
struct FileKey {
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;
    std::uint64_t inode = 0;
    std::int64_t ctime_ns = 0;  // inode change time; 0 where the system has none
    bool operator==(const FileKey&) const = default;
};

// The key of `file` (links followed), or nullopt when it cannot be read.
std::optional<FileKey> file_key(const fs::path& file);

// The cache's file in the data folder.
fs::path cache_file();

// The cache for one scan of `folder`, whose listing is `listed` (absolute
// paths). Opening it discards a damaged or foreign cache file and starts a
// new one. On destruction, also when the scan failed or was stopped, it
// saves what this scan analysed and forgets the files of the scanned folder
// that the listing no longer holds.
class AnalysisCache {
public:
    using Analyser = std::function<analysis::ImageRecord(const fs::path&)>;

    // `faces`: whether this scan looks for faces; an entry made without
    // looking is then analysed again, and one scan that does not look gives
    // records without faces.
    AnalysisCache(const fs::path& folder, bool recursive, const std::vector<fs::path>& listed,
                  bool faces = true);
    AnalysisCache(const AnalysisCache&) = delete;
    AnalysisCache& operator=(const AnalysisCache&) = delete;
    ~AnalysisCache();

    // The record of `file` (thumbnail included) from the cache when its key
    // is unchanged, or when only its change time moved and its content is
    // still the cached one; otherwise `analyser`'s, which is then kept. Safe
    // to call from several threads at once.
    analysis::ImageRecord analyse(const fs::path& file, const Analyser& analyser);

private:
    struct Store;
    std::unique_ptr<Store> store_;
    bool faces_;
};

}  // namespace velmora::cache
