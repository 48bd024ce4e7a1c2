// Copying one photo into an output folder so that nothing is ever lost: the
// copy is written whole under a locked temporary name first, and it takes
// the place of an existing file only when that file is an earlier copy (one
// an export made, or one of the same content), never a photo.
#pragma once

#include <filesystem>

#include "catalogue/db.h"
#include "catalogue/source_folders.h"

namespace velmora::exporting {

// The copies exports have made, remembered in the catalogue by path and by
// which file it was (device, inode, birth time), so that a later export
// knows which files it may replace: its own copies, edited since or not.
class MadeCopies {
public:
    bool made(const std::filesystem::path& target);
    // Only a help for later exports: a copy that cannot be remembered is
    // still a good copy, and is then told by its content.
    void remember(const std::filesystem::path& target);

private:
    db::Scope scope_;
};

// Copies `source` to `target` with its content, permission bits, times and
// extended attributes; throws with the system's reason (or why an existing
// file was left alone) when it cannot, leaving no partial file behind.
void copy_photo(const std::filesystem::path& source, const std::filesystem::path& target,
                const sources::SourceFolders& photos, MadeCopies& copies);

// Removes the temporary copies in `folder` that exports which died mid-copy
// left behind (none that a running export still writes).
void remove_dead_copies(const std::filesystem::path& folder);

}  // namespace velmora::exporting
