/*
 * Splits a listing into the photos to analyse and the RAW files that go with them. Files are
 * grouped by folder and stem, each group looks for a lead, and two passes over the listing then
 * build the result. Everything is tracked by index into the listing, where listing.size() means
 * "no lead".
 */
#include "scan/raw_pairs.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "analysis/extensions.h"
#include "platform/path_text.h"
#include "platform/text.h"

namespace velmora::scanner {

namespace fs = std::filesystem;

PairedListing pair_raw_files(std::vector<fs::path> listing) {
    // Most folders hold no RAW file: nothing to pair, no name to lower-case.
    if (std::none_of(listing.begin(), listing.end(), [](const fs::path& p) {
            return analysis::is_raw_ext(analysis::lower_ext(p.filename().string()));
        }))
        return {std::move(listing), {}};
    // Folder and lower-cased stem → the files of that shot, in listing order.
    std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> shots;
    std::vector<bool> raw(listing.size());
    for (std::size_t i = 0; i < listing.size(); ++i) {
        const std::string name = utf8_of(listing[i].filename());
        raw[i] = analysis::is_raw_ext(analysis::lower_ext(name));
        // The folder is part of the key, so equal names in different sub-folders stay separate
        // shots.
        shots[{listing[i].parent_path().string(), text::unicode_lower(analysis::file_stem(name))}].push_back(
            i);
    }
    // The lead of every RAW file that has one.
    std::vector<std::size_t> lead_of(listing.size(), listing.size());
    for (const auto& [shot, members] : shots) {
        std::size_t lead = listing.size();
        for (std::size_t i : members)
            if (!raw[i] && lead == listing.size()) lead = i;
        // Only RAW files here: they keep the "no lead" mark and become photos themselves.
        if (lead == listing.size()) continue;
        for (std::size_t i : members)
            if (raw[i]) lead_of[i] = lead;
    }
    PairedListing out;
    std::vector<std::size_t> position(listing.size());
    for (std::size_t i = 0; i < listing.size(); ++i) {
        if (lead_of[i] != listing.size()) continue;
        position[i] = out.photos.size();
        out.photos.push_back(listing[i]);
    }
    // A second pass, since a lead can follow its RAW file: for a.dng, a.jpg, lead_of[0] is 1 and
    // position[1] is 0, known only after the first pass.
    for (std::size_t i = 0; i < listing.size(); ++i)
        if (lead_of[i] != listing.size())
            out.companions.emplace_back(position[lead_of[i]], std::move(listing[i]));
    return out;
}

}  // namespace velmora::scanner
