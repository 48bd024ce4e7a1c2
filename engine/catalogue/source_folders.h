// Where the catalogued photos live, told by folder identity (device and
// inode) rather than by path text, so that a link or a second mount of a
// folder is still seen to be that folder. Exports use it to keep their
// copies out of the photos and never to replace a photo.
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora::sources {

// A file or folder as the system knows it: (device, inode).
using Identity = std::pair<std::uint64_t, std::uint64_t>;

// The identity of `path` (a final link followed unless `follow` is false),
// or nullopt when it cannot be read.
std::optional<Identity> identity_of(const std::filesystem::path& path, bool follow = true);

// Remembers the folder the last scan took (inside the scan's own catalogue
// transaction, so it always goes with the rows it produced).
void record_scan_source(SQLite::Database& conn, const std::filesystem::path& folder, bool recursive);

// The folder the last scan took, as UTF-8 text; "" when none was recorded.
std::string scanned_folder(SQLite::Database& conn);
// The same, as SQL: NULL when none was recorded.
inline constexpr std::string_view SCANNED_FOLDER = "(SELECT folder FROM scan_source LIMIT 1)";

// An output folder that lies inside a scanned folder or holds one: copies
// there would mix with the photos and be scanned as photos next time.
class OutputAmongSources : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SourceFolders {
public:
    // The last scan's folder and the folder of every catalogued photo.
    static SourceFolders load();

    // Throws OutputAmongSources when `output` (which need not exist yet)
    // lies inside one of the folders or contains one.
    void check_output(const std::filesystem::path& output) const;

    // Whether the existing file `file` is one of the catalogued photos,
    // under whatever path it is reached.
    bool is_source_file(const std::filesystem::path& file) const;

private:
    // Folders whose inside belongs to the photos, by identity, with a path
    // of each for messages.
    std::map<Identity, std::filesystem::path> inside_;
    // Every folder on the way from the root down to a photo folder.
    std::map<Identity, std::filesystem::path> above_;
    // Catalogued photo paths by file name.
    std::unordered_multimap<std::string, std::string> by_name_;
};

}  // namespace velmora::sources
