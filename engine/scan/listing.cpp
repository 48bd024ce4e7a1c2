#include "scan/listing.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <system_error>

#include "analysis/extensions.h"
#include "platform/text.h"

namespace velmora::scanner {

namespace fs = std::filesystem;

namespace {

// The entries of one folder, and in `subfolders` (when given) those to
// descend into: folders that are not links. Fails with the system's error
// when the folder cannot be listed.
void list_one(const fs::path& folder, std::vector<fs::path>& out, std::vector<fs::path>* subfolders) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        out.push_back(entry.path());
        std::error_code ec;
        if (subfolders && entry.is_directory(ec) && !entry.is_symlink(ec))
            subfolders->push_back(entry.path());
    }
}

// Whether `folder` is one of `folders`: the same device and inode, however
// each is reached.
bool is_one_of(const fs::path& folder, const std::vector<fs::path>& folders) {
    return std::any_of(folders.begin(), folders.end(), [&](const fs::path& other) {
        std::error_code ec;
        return fs::equivalent(folder, other, ec);
    });
}

// Depth first with our own recursion, so that a sub-folder that cannot be
// listed (or fails half-way) drops out alone and the rest of the tree goes on.
void list_tree(const fs::path& folder, const std::vector<fs::path>& skipped, std::vector<fs::path>& out) {
    std::vector<fs::path> subfolders;
    list_one(folder, out, &subfolders);
    for (const auto& sub : subfolders) {
        if (is_one_of(sub, skipped)) continue;
        try {
            list_tree(sub, skipped, out);
        } catch (const fs::filesystem_error&) {
        }
    }
}

bool is_image_file(const fs::path& path) {
    if (!analysis::is_supported_ext(analysis::lower_ext(path.filename().string()))) return false;
    std::error_code ec;
    // is_regular_file follows links, so a link to a regular file counts. A
    // path too long to look up is kept: the analysis cannot open it either
    // and reports the file with the system's reason.
    return fs::is_regular_file(path, ec) || ec == std::errc::filename_too_long;
}

}  // namespace

std::vector<std::size_t> lower_name_order(const std::vector<std::string>& names,
                                          const std::vector<std::string>& tie_breaks) {
    // Lower-case each name once: that is the costly part of the comparison.
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const auto& name : names) keys.push_back(text::unicode_lower(name));
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (keys[a] != keys[b] || tie_breaks.empty()) return keys[a] < keys[b];
        return tie_breaks[a] < tie_breaks[b];
    });
    return order;
}

bool lies_in_any(const fs::path& folder, const std::vector<fs::path>& folders) {
    for (fs::path at = folder;; at = at.parent_path()) {
        if (is_one_of(at, folders)) return true;
        if (!at.has_relative_path()) return false;
    }
}

std::vector<fs::path> list_image_files(const fs::path& folder, bool recursive,
                                       const std::vector<fs::path>& skipped) {
    std::vector<fs::path> entries;
    if (recursive)
        list_tree(folder, skipped, entries);
    else
        list_one(folder, entries, nullptr);
    std::erase_if(entries, [](const fs::path& p) { return !is_image_file(p); });

    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const auto& p : entries) names.push_back(p.filename().string());
    std::vector<fs::path> sorted;
    sorted.reserve(entries.size());
    for (std::size_t i : lower_name_order(names)) sorted.push_back(std::move(entries[i]));
    return sorted;
}

FolderSurvey survey_folder(const fs::path& folder, const std::vector<fs::path>& skipped) {
    FolderSurvey survey;
    survey.here = list_image_files(folder, false, skipped).size();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (text::unicode_lower(entry.path().filename().string()) == "dcim" && entry.is_directory(ec))
            survey.camera_card = true;
    // A big tree is walked only when its photos could matter.
    if (survey.here == 0 || survey.camera_card)
        survey.below = list_image_files(folder, true, skipped).size() - survey.here;
    return survey;
}

}  // namespace velmora::scanner
