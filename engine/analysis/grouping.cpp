#include "analysis/grouping.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "analysis/bursts.h"
#include "analysis/extensions.h"
#include "analysis/keeper.h"
#include "analysis/ordered_buckets.h"
#include "analysis/similar_partners.h"
#include "analysis/soft_frames.h"
#include "platform/text.h"
#include "platform/unicode_regex.h"

namespace velmora::analysis {

// White space is exactly this set (not ICU's \s, which differs at U+001C–U+001F
// and U+0085); digits are any Unicode decimal digit.
#define VELMORA_WS                                                                       \
    u"[\\u0009-\\u000D\\u001C-\\u001F\\u0020\\u0085\\u00A0\\u1680\\u2000-\\u200A\\u2028" \
    u"\\u2029\\u202F\\u205F\\u3000]"

const std::array<std::u16string_view, 5> COPY_PATTERNS = {
    VELMORA_WS u"*\\(\\p{Nd}+\\)",
    VELMORA_WS u"*拷贝" VELMORA_WS u"*\\p{Nd}*",
    VELMORA_WS u"*副本" VELMORA_WS u"*\\p{Nd}*",
    // A copy number is short and never starts with a zero; longer or
    // zero-led numbers are a camera's or phone's frame numbering.
    u"_" VELMORA_COPY_NUMBER u"\\z",
    // ASCII letters only: a case-insensitive flag would also fold other scripts.
    VELMORA_WS u"+[cC][oO][pP][yY]" VELMORA_WS u"*\\p{Nd}*\\z",
};

// Runs of white space, underscores and hyphen-minus, dropped after the markers.
constexpr std::u16string_view SEPARATOR_RUNS = u"[_\\-" VELMORA_WS u"]+";

#undef VELMORA_WS

namespace {

// Groups positions by a key, keys in order of first appearance; keys held by
// two or more positions become groups numbered from 1.
template <class KeyOf>
KeyedGroups build_keyed_groups(const std::vector<ImageRecord>& rows, char kind, KeyOf key_of) {
    OrderedBuckets<std::string, std::size_t> by_key;
    for (std::size_t pos = 0; pos < rows.size(); ++pos) by_key.add(key_of(rows[pos]), pos);
    KeyedGroups out;
    for (auto& [key, members] : std::move(by_key).buckets()) {
        if (members.size() < 2) continue;
        const std::string id = group_identifier(kind, out.groups.size() + 1);
        for (std::size_t pos : members) out.map.emplace_back(pos, id);
        out.groups.push_back(std::move(members));
    }
    return out;
}

double aspect_ratio(const ImageRecord& r) {
    return static_cast<double>(r.width) / static_cast<double>(std::max(r.height, 1));
}

}  // namespace

std::uint64_t hash_value(const std::string& hex) {
    std::uint64_t value = 0;
    if (hex.empty()) return value;
    const char* end = hex.data() + hex.size();
    const auto [ptr, ec] = std::from_chars(hex.data(), end, value, 16);
    if (ec != std::errc() || ptr != end) throw std::invalid_argument("not a hash text: " + hex);
    return value;
}

std::string folder_of(const std::string& path) {
    const std::size_t end = path.find_last_of(static_cast<char>(std::filesystem::path::preferred_separator));
    return path.substr(0, end == std::string::npos ? 0 : end);
}

std::string strip_copy_markers(const std::string& stem) {
    static const std::vector<UnicodeRegex> markers(COPY_PATTERNS.begin(), COPY_PATTERNS.end());
    std::string s = stem;
    for (const UnicodeRegex& marker : markers) s = marker.remove_all(s);
    return s;
}

std::string normalize_name(const std::string& name) {
    static const UnicodeRegex separators(SEPARATOR_RUNS);
    return text::unicode_lower(separators.remove_all(strip_copy_markers(file_stem(name))));
}

bool is_copy_marked(const std::string& name) {
    const std::string stem = file_stem(name);
    // Every marker holds one of these (")", "拷贝", "副本", the "y" of
    // "copy", or "_" with a digit at the end); most names hold none, and the
    // regular expressions are not run for them.
    const bool may_be_marked =
        stem.find(')') != std::string::npos || stem.find("拷贝") != std::string::npos ||
        stem.find("副本") != std::string::npos || stem.find_first_of("yY") != std::string::npos ||
        (stem.find('_') != std::string::npos && !stem.empty() &&
         (std::isdigit(static_cast<unsigned char>(stem.back())) ||
          static_cast<unsigned char>(stem.back()) >= 0x80));
    return may_be_marked && strip_copy_markers(stem) != stem;
}

std::string group_identifier(char kind, std::size_t number) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%04zu", kind, number);
    return buf;
}

KeyedGroups build_exact_groups(const std::vector<ImageRecord>& rows) {
    return build_keyed_groups(rows, 'E', [](const ImageRecord& r) { return r.sha256; });
}

KeyedGroups build_name_groups(const std::vector<ImageRecord>& rows) {
    return build_keyed_groups(rows, 'N', [](const ImageRecord& r) {
        // NUL never occurs in a path.
        return folder_of(r.path) + '\0' + normalize_name(r.name);
    });
}

GroupMap build_similar_groups(const std::vector<ImageRecord>& rows, int threshold) {
    std::vector<std::uint64_t> hashes;
    std::vector<double> aspects;
    hashes.reserve(rows.size());
    aspects.reserve(rows.size());
    for (const ImageRecord& r : rows) {
        hashes.push_back(hash_value(r.dhash));
        aspects.push_back(aspect_ratio(r));
    }
    GroupMap map;
    std::size_t counter = 0;
    std::vector<bool> grouped(rows.size());
    Group group;
    SimilarPartners partners(hashes, aspects, threshold);
    for (std::size_t from = 0; from < rows.size(); from = partners.resume()) {
        partners.next_run(grouped, from);
        for (std::size_t k = 0; k < partners.seed_count(); ++k) {
            const std::size_t seed = partners.seed(k);
            if (grouped[seed]) continue;
            group.assign(1, seed);
            for (const std::uint32_t pos : partners.partners(k)) {
                if (grouped[pos]) continue;
                grouped[pos] = true;
                group.push_back(pos);
            }
            if (group.size() < 2) continue;
            std::sort(group.begin() + 1, group.end());
            const std::string id = group_identifier('S', ++counter);
            for (std::size_t pos : group) map.emplace_back(pos, id);
        }
    }
    return map;
}

std::vector<std::pair<std::string, Group>> invert_groups(const GroupMap& mapping) {
    OrderedBuckets<std::string, std::size_t> by_id;
    for (const auto& [pos, id] : mapping) by_id.add(id, pos);
    return std::move(by_id).buckets();
}

namespace {

// Whether a record may be kept over members that are not: not soft within
// its group, and no face in it with its eyes shut.
bool is_clean(const ImageRecord& r) {
    const bool soft = r.focus && r.focus->soft == true;
    const bool eyes_closed = r.faces && std::any_of(r.faces->begin(), r.faces->end(),
                                                    [](const Face& f) { return f.eyes_closed == true; });
    return !soft && !eyes_closed;
}

}  // namespace

void apply_duplicate_review(std::vector<ImageRecord>& rows, const std::vector<Group>& groups,
                            const std::string& group_type) {
    if (group_type != "exact" && group_type != "name" && group_type != "similar")
        throw std::invalid_argument("unknown group kind: " + group_type);
    const bool lifts_waste = group_type != "exact";
    std::vector<KeeperCandidate> candidates;
    for (const Group& group : groups) {
        if (group.size() < 2) continue;
        candidates.clear();
        for (std::size_t pos : group) {
            const ImageRecord& r = rows.at(pos);
            candidates.push_back({Said::Nothing, is_clean(r), r.quality_score, r.star_rating, r.size_bytes,
                                  !is_copy_marked(r.name)});
        }
        const std::size_t keeper = group[choose_keeper(candidates)];
        for (std::size_t pos : group) {
            ImageRecord& r = rows[pos];
            if (pos == keeper) {
                r.tags.insert("组内最佳");
                if (lifts_waste && r.review_status == Status::Waste) r.review_status = Status::Weak;
            } else {
                r.tags.insert("重复");
                r.review_status = Status::Waste;
                r.star_rating = std::min(r.star_rating, 2);
            }
        }
    }
}

Grouping group_and_review(std::vector<ImageRecord>& rows, int similar_threshold, bool bursts) {
    KeyedGroups exact = build_exact_groups(rows);
    KeyedGroups name = build_name_groups(rows);
    GroupMap similar = build_similar_groups(rows, similar_threshold);
    if (bursts) similar = join_groups(similar, find_bursts(rows, similar_threshold));

    std::vector<Group> similar_groups;
    for (auto& [id, members] : invert_groups(similar)) similar_groups.push_back(std::move(members));
    // Softness is judged within the similar groups (frames of one scene)
    // before any group's keeper is chosen.
    mark_soft_frames(rows, similar_groups);

    apply_duplicate_review(rows, exact.groups, "exact");
    apply_duplicate_review(rows, name.groups, "name");
    apply_duplicate_review(rows, similar_groups, "similar");

    return {std::move(exact.map), std::move(name.map), std::move(similar)};
}

}  // namespace velmora::analysis
