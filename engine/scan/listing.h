// Which files of a folder a scan takes, and in which order.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::scanner {

// Positions of `names` ordered by their full Unicode lower-case form, code
// point by code point; equal forms are ordered by `tie_breaks` (one text per
// name) when given, else keep their order.
std::vector<std::size_t> lower_name_order(const std::vector<std::string>& names,
                                          const std::vector<std::string>& tie_breaks = {});

// Whether `folder` (absolute and resolved) is one of `folders` or lies inside
// one. Folders are compared by identity (device and inode), not path text,
// so the same folder is recognised however it is reached, a bind mount too.
bool lies_in_any(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& folders);

// The image files of `folder` (an existing folder, absolute and resolved):
// regular files, or links to them, whose lower-cased suffix is supported,
// ordered by lower-cased name (stable). A file whose path is too long for
// the system to look up is kept too, so that its analysis reports it rather
// than it being left out unseen. Recursive listing takes every depth, does
// not follow linked folders, never enters a folder that is one of `skipped`
// (the program's own folders, compared by identity) and passes over
// sub-folders it cannot list. In both modes a `folder` that cannot be
// listed fails with the system's error.
std::vector<std::filesystem::path> list_image_files(const std::filesystem::path& folder, bool recursive,
                                                    const std::vector<std::filesystem::path>& skipped);

// Where the photos of `folder` (absolute and resolved) are: how many lie in
// it, how many in its subfolders at any depth (listed as a recursive scan
// lists them), and whether it holds a camera's DCIM folder, as a memory
// card or a copy of one does. The subfolders are walked only for a folder
// with no photos of its own or a card (otherwise `below` is 0), so a folder
// of photos above a large tree costs one listing. Fails as list_image_files
// does.
struct FolderSurvey {
    std::size_t here = 0;
    std::size_t below = 0;
    bool camera_card = false;
};
FolderSurvey survey_folder(const std::filesystem::path& folder,
                           const std::vector<std::filesystem::path>& skipped);

}  // namespace velmora::scanner
