#include "listing.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <system_error>

#include "extensions.h"
#include "text.h"

namespace velmora::scanner {

namespace fs = std::filesystem;

namespace {

void list_flat(const fs::path& folder, std::vector<fs::path>& out) {
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path());
}

// Depth first with our own recursion, so that a folder that cannot be listed
// (or fails half-way) drops out alone and the rest of the tree goes on.
void list_tree(const fs::path& folder, std::vector<fs::path>& out) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    std::vector<fs::path> subfolders;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        out.push_back(it->path());
        std::error_code type_ec;
        if (it->is_directory(type_ec) && !it->is_symlink(type_ec)) subfolders.push_back(it->path());
    }
    for (const auto& sub : subfolders) list_tree(sub, out);
}

bool is_image_file(const fs::path& path) {
    std::error_code ec;
    // is_regular_file follows links, so a link to a regular file counts.
    return is_supported_ext(lower_ext(path.filename().string())) && fs::is_regular_file(path, ec);
}

}  // namespace

std::vector<std::size_t> lower_name_order(const std::vector<std::string>& names) {
    // Lower-case each name once: that is the costly part of the comparison.
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const auto& name : names) keys.push_back(text::unicode_lower(name));
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

std::vector<fs::path> list_image_files(const fs::path& folder, bool recursive) {
    std::vector<fs::path> entries;
    if (recursive)
        list_tree(folder, entries);
    else
        list_flat(folder, entries);
    std::erase_if(entries, [](const fs::path& p) { return !is_image_file(p); });

    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const auto& p : entries) names.push_back(p.filename().string());
    std::vector<fs::path> sorted;
    sorted.reserve(entries.size());
    for (std::size_t i : lower_name_order(names)) sorted.push_back(std::move(entries[i]));
    return sorted;
}

}  // namespace velmora::scanner
