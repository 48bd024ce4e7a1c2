#include "analysis/bursts.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <optional>
#include <set>
#include <utility>

#include "analysis/ordered_buckets.h"

namespace velmora::analysis {

namespace {

// A capture time as photo_facts writes it ("YYYY-MM-DDTHH:MM:SS", then
// ".fraction" and "+hh:mm" when known) on one scale: a time with an offset
// is taken to UTC, one without is compared as recorded (a camera writes its
// times all with or all without). None for a text that is not such a time.
std::optional<std::chrono::microseconds> capture_instant(const std::string& text) {
    using namespace std::chrono;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, read = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &read) != 6 ||
        read != 19)
        return std::nullopt;
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!date.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
    microseconds at = sys_days(date).time_since_epoch() + hours(h) + minutes(mi) + seconds(s);

    std::size_t i = 19;
    if (i < text.size() && text[i] == '.') {
        // Digits past the microsecond do not matter at the scale of a burst.
        microseconds::rep fraction = 0, unit = 100'000;
        const std::size_t first = ++i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, unit /= 10)
            fraction += (text[i] - '0') * unit;
        if (i == first) return std::nullopt;
        at += microseconds(fraction);
    }
    if (i == text.size()) return at;
    int oh = 0, om = 0;
    if (text.size() - i != 6 || (text[i] != '+' && text[i] != '-') || text[i + 3] != ':' ||
        std::sscanf(text.c_str() + i + 1, "%2d:%2d", &oh, &om) != 2 || oh < 0 || om < 0)
        return std::nullopt;
    const microseconds offset = hours(oh) + minutes(om);
    return text[i] == '+' ? at - offset : at + offset;
}

// Joined sets of positions; a set's root is its smallest position, so the
// roots met in ascending order are the groups in order of first member.
class JoinedSets {
public:
    explicit JoinedSets(std::size_t size) : parent_(size) { std::iota(parent_.begin(), parent_.end(), 0); }

    std::size_t root(std::size_t pos) {
        while (parent_[pos] != pos) pos = parent_[pos] = parent_[parent_[pos]];
        return pos;
    }

    void join(std::size_t a, std::size_t b) {
        const std::size_t ra = root(a), rb = root(b);
        parent_[std::max(ra, rb)] = std::min(ra, rb);
    }

private:
    std::vector<std::size_t> parent_;
};

// The frames of one camera, in order of capture (position on a tie), cut
// where the gap or the change of picture is too large; pieces of two or more
// frames are bursts.
void chain(std::vector<std::size_t>& frames, const std::vector<std::chrono::microseconds>& instants,
           const std::vector<std::uint64_t>& hashes, int similar_threshold, std::vector<Group>& bursts) {
    std::sort(frames.begin(), frames.end(), [&](std::size_t a, std::size_t b) {
        return std::pair(instants[a], a) < std::pair(instants[b], b);
    });
    Group burst;
    const auto keep = [&] {
        if (burst.size() < 2) return;
        std::sort(burst.begin(), burst.end());
        bursts.push_back(std::move(burst));
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::size_t frame = frames[i];
        if (i > 0) {
            const std::size_t previous = frames[i - 1];
            if (instants[frame] - instants[previous] > BURST_GAP ||
                std::popcount(hashes[frame] ^ hashes[previous]) > 2 * similar_threshold) {
                keep();
                burst.clear();
            }
        }
        burst.push_back(frame);
    }
    keep();
}

}  // namespace

std::vector<Group> find_bursts(const std::vector<ImageRecord>& rows, int similar_threshold) {
    std::vector<std::chrono::microseconds> instants(rows.size());
    std::vector<std::uint64_t> hashes(rows.size());
    // Frames by folder and camera model; NUL never occurs in a path.
    OrderedBuckets<std::string, std::size_t> by_model;
    for (std::size_t pos = 0; pos < rows.size(); ++pos) {
        const PhotoFacts& facts = rows[pos].facts;
        // A file's own time says when it was copied or edited, not taken;
        // without a make or model nothing says which camera took it.
        if (facts.captured_at_source != "exif" || (facts.make.empty() && facts.model.empty())) continue;
        const auto at = capture_instant(facts.captured_at);
        if (!at) continue;
        instants[pos] = *at;
        hashes[pos] = hash_value(rows[pos].dhash);
        by_model.add(folder_of(rows[pos].path) + '\0' + facts.make + '\0' + facts.model, pos);
    }
    std::vector<Group> bursts;
    for (auto& [key, frames] : std::move(by_model).buckets()) {
        if (frames.size() < 2) continue;
        std::set<std::string> serials;
        for (std::size_t pos : frames)
            if (!rows[pos].facts.serial.empty()) serials.insert(rows[pos].facts.serial);
        // Two or more bodies of one model: each chains its own frames, and
        // frames that name no body only each other.
        OrderedBuckets<std::string, std::size_t> bodies;
        for (std::size_t pos : frames)
            bodies.add(serials.size() < 2 ? std::string() : rows[pos].facts.serial, pos);
        for (auto& [serial, body_frames] : std::move(bodies).buckets())
            chain(body_frames, instants, hashes, similar_threshold, bursts);
    }
    std::sort(bursts.begin(), bursts.end());
    return bursts;
}

GroupMap join_groups(const GroupMap& similar, const std::vector<Group>& bursts) {
    std::size_t size = 0;
    for (const auto& [pos, id] : similar) size = std::max(size, pos + 1);
    for (const Group& burst : bursts) size = std::max(size, burst.back() + 1);
    JoinedSets sets(size);
    std::vector<bool> grouped(size);
    const auto join_all = [&](const Group& group) {
        for (std::size_t pos : group) {
            sets.join(group.front(), pos);
            grouped[pos] = true;
        }
    };
    for (const auto& [id, members] : invert_groups(similar)) join_all(members);
    for (const Group& burst : bursts) join_all(burst);

    // Members under their root, roots ascending: every grouped position's
    // set holds two or more.
    std::vector<Group> members(size);
    for (std::size_t pos = 0; pos < size; ++pos)
        if (grouped[pos]) members[sets.root(pos)].push_back(pos);
    GroupMap map;
    map.reserve(similar.size());
    std::size_t counter = 0;
    for (const Group& group : members) {
        if (group.empty()) continue;
        const std::string id = group_identifier('S', ++counter);
        for (std::size_t pos : group) map.emplace_back(pos, id);
    }
    return map;
}

}  // namespace velmora::analysis
