/*
 * Checks how photo records are gathered into exact, name and similar groups, and how a keeper is
 * chosen and the others marked down. Most tests build records with record(), change the fields
 * under comparison, and pass them either to one grouping step or to group_and_review, which runs
 * the steps together and edits the records in place. Groups refer to records by their position in
 * the list, so the order of the rows is part of every expectation. The fast search for similar
 * photos is also held against a plain reference written here, on random but repeatable sets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "analysis/bursts.h"
#include "analysis/grouping.h"
#include "analysis/keeper.h"
#include "analysis/review.h"

using namespace velmora::analysis;
using velmora::Status;

namespace {

// A distinct 3:2 selected record; tests override what they compare.
ImageRecord record(const std::string& name, double score, const std::string& dhash,
                   std::int64_t size = 1000) {
    // The checksum is derived from the name, so records with different names never form an exact
    // group unless a test copies a checksum. With equal scores and sizes, the choice of keeper
    // falls to the name and then the position.
    ImageRecord r;
    r.name = name;
    r.sha256 = "sha-" + name;
    r.dhash = dhash;
    r.width = 6000;
    r.height = 4000;
    r.quality_score = score;
    r.size_bytes = size;
    r.review_status = Status::Selected;
    r.tags = {"推荐"};
    r.star_rating = 4;
    return r;
}

// Keeps the entries in the order written, and comparison respects that order. Expected maps must
// therefore list groups in the order they are numbered, which is not always ascending position.
GroupMap map_of(std::initializer_list<std::pair<std::size_t, const char*>> entries) {
    GroupMap m;
    for (const auto& [pos, id] : entries) m.emplace_back(pos, id);
    return m;
}

// Similar grouping exactly as the rule reads: every ungrouped seed in list
// order meets every later ungrouped record.
GroupMap similar_groups_by_rule(const std::vector<ImageRecord>& rows, int threshold) {
    std::vector<double> aspect;
    std::vector<std::uint64_t> hash;
    for (const ImageRecord& r : rows) {
        // A height of 0 counts as 1, so the ratio stays finite: 5 × 0 is treated as 5 × 1.
        aspect.push_back(static_cast<double>(r.width) / static_cast<double>(std::max(r.height, 1)));
        hash.push_back(r.dhash.empty() ? 0 : std::stoull(r.dhash, nullptr, 16));
    }
    GroupMap map;
    std::vector<bool> in_map(rows.size());
    int counter = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A member of an earlier group neither starts a group nor joins one, so a record appears
        // in the map at most once.
        if (in_map[i]) continue;
        Group group = {i};
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
            // Both tests compare with seed i and not with members already found. A gap of exactly
            // 0.18 passes, as only a larger one is rejected.
            if (in_map[j] || std::abs(aspect[i] - aspect[j]) > 0.18) continue;
            if (std::popcount(hash[i] ^ hash[j]) <= threshold) group.push_back(j);
        }
        // A seed left alone uses up no number and stays unmarked, so the identifiers run without
        // gaps.
        if (group.size() < 2) continue;
        ++counter;
        for (std::size_t pos : group) {
            in_map[pos] = true;
            map.emplace_back(pos, group_identifier('S', counter));
        }
    }
    return map;
}

// `count` records: about half with a fresh random hash, the others a copy of
// an earlier hash with up to 20 bits flipped, a few with no hash at all, and
// sizes whose aspect ratios meet at, just inside and just beyond 0.18.
std::vector<ImageRecord> random_hash_set(std::uint64_t seed, std::size_t count) {
    // 1 / 2 against 8 / 25 is 0.5 - 0.32 = 0.18, on the limit; 1 / 1 against 41 / 50 is 1 - 0.82,
    // which lands just over it in floating point. The size with height 0 exercises the guard
    // against division by zero.
    static const int SIZES[][2] = {{6000, 4000}, {4000, 3000}, {1, 2}, {8, 25},     {1, 1},
                                   {41, 50},     {5, 0},       {5, 1}, {1920, 1080}};
    // The standard fixes this generator's output for a given seed, and the code takes plain
    // remainders instead of library distributions, so a failing set can be rebuilt from its seed.
    std::mt19937_64 random(seed);
    std::vector<std::uint64_t> hashes;
    std::vector<ImageRecord> rows;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t h = random();
        if (!hashes.empty() && random() % 2) {
            h = hashes[random() % hashes.size()];
            // Flipped bits at random, or spread evenly over the word: the
            // hardest case for an index that splits the hash into chunks.
            const auto flips = random() % 21;
            // Spread flips hit distinct bits: 4 flips from offset 10 change bits 10, 26, 42 and
            // 58. Random flips may hit one bit twice and cancel, so the distance can be smaller
            // than `flips`. With 0 flips the loop does not run, and nothing is divided by it.
            const bool spread = random() % 2;
            const auto offset = random() % 64;
            for (std::uint64_t k = 0; k < flips; ++k)
                h ^= std::uint64_t{1} << (spread ? (offset + k * 64 / flips) % 64 : random() % 64);
        }
        hashes.push_back(h);
        // Sixteen digits and the terminator; the format keeps leading zeros.
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
        // About one record in fifty gets an empty hash, which the rule reads as 0. Its real value
        // stays in `hashes` all the same, so later records may still be derived from it.
        ImageRecord r = record(std::to_string(i), 90, random() % 50 ? hex : "");
        const auto& size = SIZES[random() % std::size(SIZES)];
        r.width = size[0], r.height = size[1];
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace

TEST(NormalizeName, StripsCopyMarkersThenSeparatorsThenCase) {
    struct Case {
        const char* name;
        const char* normalised;
    };
    const Case cases[] = {
        // Camera and phone numbering (zero-led or four digits and more) stays;
        // a short copy number goes.
        {"IMG_0001.jpg", "img0001"},
        {"IMG_1234 (2).jpg", "img1234"},
        {"IMG_20231005_123456.jpg", "img20231005123456"},
        {"photo_10.jpg", "photo"},
        {"photo_999.jpg", "photo"},
        {"photo_1000.jpg", "photo1000"},
        {"scan_01.jpg", "scan01"},
        {"_1.jpg", ""},
        {"a_\uFF12.jpg", "a"},                    // full-width 2
        {"a_\u0660\u0661.jpg", "a\u0660\u0661"},  // Arabic-Indic zero leads
        {"photo (1).jpg", "photo"},
        {"photo(2).jpg", "photo"},
        {"photo 拷贝 2.jpg", "photo"},
        {"photo副本3.jpg", "photo"},
        {"photo Copy 2.jpg", "photo"},
        {"photo copy2.jpg", "photo"},
        {"photo-copy.jpg", "photocopy"},
        {"photo_2 copy.jpg", "photo2"},
        {"Photo_2.jpg", "photo"},
        {"a_1_2.jpg", "a1"},
        {"x_2 (1).jpg", "x"},
        {"a (1) b (2).jpg", "ab"},
        {"Summer Trip - 01.jpg", "summertrip01"},
        {"summer_trip-01.jpg", "summertrip01"},
        {"a\uFF081\uFF09.jpg", "a\uFF081\uFF09"},
        {"(1).jpg", ""},
        {"photo  copy 3 .jpg", "photocopy3"},
        // The white-space set is the listed one: U+001C and U+0085 count, a
        // zero-width space does not.
        {"a\x1c(1).jpg", "a"},
        {"a\u0085copy.jpg", "a"},
        {"a\u200B(1).jpg", "a\u200B"},
        {"a\u3000copy\u3000\uFF13.jpg", "a"},  // ideographic space, full-width 3
        {"a(\u0661\u0662).jpg", "a"},          // Arabic-Indic digits
        {"photo COPY.jpg", "photo"},
        {"a_1\n.jpg", "a1"},                 // a trailing line break is not the end of the text
        {"a\u2014copy.jpg", "a\u2014copy"},  // an em dash is no marker
        {"\u0130STANBUL_3.JPG", "i\u0307stanbul"},
        {"ΟΔΟΣ.jpg", "οδος"},
        {"a.b.jpg", "a.b"},
        {".hidden", ".hidden"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_name(c.name), c.normalised) << c.name;
}

TEST(Grouping, IdentifiersArePaddedToFourDigits) {
    EXPECT_EQ(group_identifier('E', 1), "E0001");
    EXPECT_EQ(group_identifier('N', 27), "N0027");
    EXPECT_EQ(group_identifier('S', 10000), "S10000");

    // Groups numbered without gaps; group 10000 gets five digits.
    std::vector<ImageRecord> rows;
    for (int g = 0; g < 10000; ++g) {
        ImageRecord r;
        r.sha256 = std::to_string(g);
        rows.push_back(r);
        rows.push_back(r);
    }
    rows.insert(rows.begin() + 2, ImageRecord{});  // a single leaves no gap
    const KeyedGroups exact = build_exact_groups(rows);
    ASSERT_EQ(exact.groups.size(), 10000u);
    // The inserted single shifts every later pair by one, so group g (from 0, for g ≥ 1) sits at
    // positions 2g + 1 and 2g + 2. The second group thus starts at 3, and the last, g = 9999, ends
    // at 20000. The map holds two entries a group, so index 2 is the second group's first.
    EXPECT_EQ(exact.map[2], (std::pair<std::size_t, std::string>(3, "E0002")));
    EXPECT_EQ(exact.map.back(), (std::pair<std::size_t, std::string>(20000, "E10000")));
}

TEST(Grouping, ExactAndNameGroupsInOrderOfFirstMember) {
    std::vector<ImageRecord> rows = {
        record("photo_2.jpg", 90, "0"),  record("IMG_0001.jpg", 90, "0"), record("(1).jpg", 90, "0"),
        record("photo.png", 90, "0"),    record("_1.jpg", 90, "0"),       record("Photo (3).jpg", 90, "0"),
        record("IMG_0002.jpg", 90, "0"),  // camera frames stay apart
    };
    // A shared checksum alone makes an exact group; the names of these two have nothing in common.
    rows[4].sha256 = rows[1].sha256;
    const KeyedGroups exact = build_exact_groups(rows);
    EXPECT_EQ(exact.groups, (std::vector<Group>{{1, 4}}));
    EXPECT_EQ(exact.map, map_of({{1, "E0001"}, {4, "E0001"}}));

    // Positions 0, 3 and 5 all reduce to "photo", whatever their extension or case. Positions 2
    // and 4 both reduce to the empty name, which groups like any other. The map runs group by
    // group, hence 5 before 2.
    const KeyedGroups name = build_name_groups(rows);
    EXPECT_EQ(name.groups, (std::vector<Group>{{0, 3, 5}, {2, 4}}));
    EXPECT_EQ(name.map, map_of({{0, "N0001"}, {3, "N0001"}, {5, "N0001"}, {2, "N0002"}, {4, "N0002"}}));
}

TEST(Grouping, NameGroupsStayInsideOneFolder) {
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        std::vector<Group> groups;
    };
    // In the third case all four names reduce to "img0001", and the folder alone splits them into
    // two pairs. In the last, both files are called "b", but one lies in /a and the other in /a/b.
    const Case cases[] = {
        {"one camera number in two card folders",
         {"/card/DCIM/100CANON/IMG_0001.JPG", "/card/DCIM/101CANON/IMG_0001.JPG"},
         {}},
        {"a phone and a camera", {"/card/DCIM/100CANON/IMG_0001.JPG", "/phone/IMG_0001.JPG"}, {}},
        {"copy markers inside one folder",
         {"/shoot/IMG_0001.JPG", "/shoot/IMG_0001 (1).JPG", "/shoot/sub/IMG_0001 copy.JPG",
          "/shoot/sub/IMG_0001.JPG"},
         {{0, 1}, {2, 3}}},
        {"a folder named like a file", {"/a/b", "/a/b/b"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<ImageRecord> rows;
        for (const std::string& path : c.paths) {
            rows.push_back(record(std::filesystem::path(path).filename().string(), 90, "0"));
            rows.back().path = path;
        }
        EXPECT_EQ(build_name_groups(rows).groups, c.groups) << c.what;
    }
}

TEST(Grouping, SimilarGroupsMeasureAgainstTheSeedOnly) {
    // Seed 0; position 1 at distance 4; position 2 at distance 6 from the seed
    // but 2 from position 1; position 3 identical to 2.
    std::vector<ImageRecord> rows = {record("a", 90, "0000000000000000"), record("b", 90, "000000000000000f"),
                                     record("c", 90, "000000000000003F"),
                                     record("d", 90, "000000000000003f")};
    // Seed 0 takes position 1 (4 bits) but not 2 (6 bits). That 2 is close to 1 does not help, as
    // 1 is already a member and never a seed. Position 2 then starts the second group with 3.
    EXPECT_EQ(build_similar_groups(rows, 5),
              map_of({{0, "S0001"}, {1, "S0001"}, {2, "S0002"}, {3, "S0002"}}));
    // At 0 the first two seeds find nobody, so the first number goes to the pair at 2 and 3, whose
    // hashes differ only in the case of a digit.
    EXPECT_EQ(build_similar_groups(rows, 0), map_of({{2, "S0001"}, {3, "S0001"}}));
    EXPECT_EQ(build_similar_groups(rows, 6),
              map_of({{0, "S0001"}, {1, "S0001"}, {2, "S0001"}, {3, "S0001"}}));

    // An empty hash reads as 0; a seed that found nobody stays out.
    rows = {record("a", 90, "ffffffffffffffff"), record("b", 90, ""), record("c", 90, "0")};
    EXPECT_EQ(build_similar_groups(rows), map_of({{1, "S0001"}, {2, "S0001"}}));

    // A hash that is not hexadecimal is refused with an exception, unlike an empty one.
    rows[0].dhash = "not hex";
    EXPECT_THROW(build_similar_groups(rows), std::invalid_argument);
}

TEST(Grouping, SimilarGroupsNeedCloseAspectRatios) {
    struct Case {
        int w1, h1, w2, h2;
        bool grouped;
    };
    // The hashes are equal in each pair, so only the aspect ratio can keep the two apart.
    const Case cases[] = {
        {4000, 3000, 6000, 4000, true},   // 4:3 and 3:2, about 0.167 apart
        {6000, 4000, 1920, 1080, false},  // 3:2 and 16:9, about 0.278 apart
        {3000, 4000, 4000, 3000, false},  // portrait and landscape
        {1, 2, 8, 25, true},              // exactly 0.18 apart in floating point
        {1, 1, 41, 50, false},            // just over 0.18
        {5, 0, 5, 1, true},               // a zero height counts as 1
    };
    for (const auto& c : cases) {
        std::vector<ImageRecord> rows = {record("a", 90, "0"), record("b", 90, "0")};
        rows[0].width = c.w1, rows[0].height = c.h1;
        rows[1].width = c.w2, rows[1].height = c.h2;
        // The map has one entry for each member, so a pair gives 2 and no group gives 0.
        EXPECT_EQ(build_similar_groups(rows).size(), c.grouped ? 2u : 0u)
            << c.w1 << "x" << c.h1 << " vs " << c.w2 << "x" << c.h2;
    }
}

TEST(Grouping, SimilarGroupsEqualTheRuleOnRandomHashSets) {
    // Small sets are scanned plainly, large ones through the hash index; the
    // larger ones' seeds are shared between two threads.
    const struct {
        std::uint64_t seed;
        std::size_t count;
    } sets[] = {{1, 40}, {2, 300}, {3, 3000}, {4, 3000}};
    for (const auto& set : sets) {
        const std::vector<ImageRecord> rows = random_hash_set(set.seed, set.count);
        // Equality covers members, numbering and order alike, so the fast search may not merely
        // find the same sets of photos.
        for (int threshold = 0; threshold <= 16; ++threshold)
            ASSERT_EQ(build_similar_groups(rows, threshold), similar_groups_by_rule(rows, threshold))
                << "seed " << set.seed << ", threshold " << threshold;
    }
}

TEST(Grouping, SimilarGroupsEqualTheRuleWhenMostPhotosAreOne) {
    // One hash for nearly every photo, one in ten standing upright: the first
    // seed's list is too long to search further seeds with it, so the search
    // starts over after it.
    std::vector<ImageRecord> rows = random_hash_set(5, 100000);
    // Rows whose number ends in 999 keep their random hash, 100 in all, and every one of them is
    // upright. Seed 0 therefore takes all 90,000 landscape rows. The 9,900 upright ones with the
    // common hash are 1.5 - 0.667 = 0.833 away in aspect ratio and are left to a later seed,
    // starting from position 9.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i % 1000 != 999) rows[i].dhash = "0123456789abcdef";
        rows[i].width = i % 10 == 9 ? 4000 : 6000;
        rows[i].height = i % 10 == 9 ? 6000 : 4000;
    }
    for (int threshold : {0, 5, 16})
        ASSERT_EQ(build_similar_groups(rows, threshold), similar_groups_by_rule(rows, threshold))
            << "threshold " << threshold;
}

TEST(Grouping, JoiningNoBurstsKeepsTheSimilarMapAsItIs) {
    for (const std::uint64_t seed : {1, 3}) {
        // Both set sizes are used because the small and the large one are searched in different
        // ways.
        const std::vector<ImageRecord> rows = random_hash_set(seed, seed == 1 ? 40 : 3000);
        for (int threshold : {0, 5, 16}) {
            const GroupMap similar = build_similar_groups(rows, threshold);
            ASSERT_EQ(join_groups(similar, {}), similar) << "seed " << seed << ", threshold " << threshold;
        }
    }
}

TEST(Grouping, InvertKeepsFirstAppearanceOrder) {
    // S0001 is interrupted by S0002 in the map, yet its members must come back as one group.
    const auto inverted = invert_groups(map_of({{0, "S0001"}, {2, "S0002"}, {3, "S0001"}}));
    ASSERT_EQ(inverted.size(), 2u);
    EXPECT_EQ(inverted[0], (std::pair<std::string, Group>("S0001", {0, 3})));
    EXPECT_EQ(inverted[1], (std::pair<std::string, Group>("S0002", {2})));
}

TEST(DuplicateReview, KeeperByQualityThenSizeThenPosition) {
    std::vector<ImageRecord> rows = {record("a", 90, "0", 500), record("b", 90, "0", 500),
                                     record("c", 90, "0", 900), record("d", 95, "0", 100)};
    // The groups overlap and are applied in turn to the same records, and tags add up. Position 0
    // wins {0, 1} and then loses {3, 0, 2}, so it carries both 组内最佳 (best in group) and 重复
    // (duplicate). The later defeat decides its status.
    apply_duplicate_review(rows, {{0, 1}, {2, 1}, {3, 0, 2}}, "name");
    // {0,1}: tie → 0. {2,1}: larger file → 2. {3,0,2}: higher quality → 3.
    EXPECT_EQ(sorted_tags(rows[0].tags), "组内最佳,重复,推荐");
    EXPECT_EQ(sorted_tags(rows[1].tags), "重复,推荐");
    EXPECT_EQ(sorted_tags(rows[2].tags), "组内最佳,重复,推荐");
    EXPECT_EQ(sorted_tags(rows[3].tags), "组内最佳,推荐");
    EXPECT_EQ(rows[3].review_status, Status::Selected);
    EXPECT_EQ(rows[3].star_rating, 4);
    // Losing cuts the stars from 4 to 2, and a second defeat, as for position 1, takes no more
    // off.
    for (int i : {0, 1, 2}) {
        EXPECT_EQ(rows[i].review_status, Status::Waste) << i;
        EXPECT_EQ(rows[i].star_rating, 2) << i;
    }

    // A single member is skipped; an unknown kind is refused.
    apply_duplicate_review(rows, {{3}}, "similar");
    EXPECT_EQ(sorted_tags(rows[3].tags), "组内最佳,推荐");
    // The kind is matched exactly: "exact" is accepted, "Exact" is not.
    EXPECT_THROW(apply_duplicate_review(rows, {{0, 1}}, "Exact"), std::invalid_argument);
}

TEST(DuplicateReview, PlainNameBreaksATieOfQualityAndSize) {
    struct Case {
        const char* first;
        double first_score;
        std::int64_t first_size;
        const char* second;
        std::size_t keeper;
    };
    // Second member: score 90, size 500.
    const Case cases[] = {
        {"DSC01005 拷贝.jpg", 90, 500, "DSC01005.jpg", 1},
        {"IMG_0005 (1).JPG", 90, 500, "IMG_0005.JPG", 1},
        {"photo copy.jpg", 90, 500, "photo.jpg", 1},
        {"photo_2.jpg", 90, 500, "photo.jpg", 1},
        {"IMG_0001.jpg", 90, 500, "IMG_0001 副本.jpg", 0},  // frame numbers are no marker
        {"a (1).jpg", 91, 500, "a.jpg", 0},                 // quality comes first
        {"a (1).jpg", 90, 501, "a.jpg", 0},                 // then size
        {"a (1).jpg", 90, 500, "a (2).jpg", 0},             // both marked: the earlier
        {"a.jpg", 90, 500, "b.jpg", 0},                     // neither marked: the earlier
    };
    for (const Case& c : cases) {
        std::vector<ImageRecord> rows = {record(c.first, c.first_score, "0", c.first_size),
                                         record(c.second, 90, "0", 500)};
        apply_duplicate_review(rows, {{0, 1}}, "exact");
        // The order of weight is quality, size, plain name, position. One byte more (501 against
        // 500) is enough for "a (1).jpg" to beat "a.jpg"; only when score and size are equal does
        // the name count.
        EXPECT_TRUE(rows[c.keeper].tags.count("组内最佳")) << c.first << " / " << c.second;
        EXPECT_EQ(rows[1 - c.keeper].review_status, Status::Waste) << c.first << " / " << c.second;
    }
}

TEST(DuplicateReview, OnlyNameAndSimilarKeepersAreLiftedFromWaste) {
    for (const char* kind : {"exact", "name", "similar"}) {
        // Position 0 wins on its score of 90 against 80, although it enters as waste with a single
        // star.
        std::vector<ImageRecord> rows = {record("a", 90, "0"), record("b", 80, "0")};
        rows[0].review_status = Status::Waste;
        rows[0].star_rating = 1;
        rows[1].star_rating = 1;
        apply_duplicate_review(rows, {{0, 1}}, kind);
        // The kind is made a std::string because == on two char pointers would compare addresses.
        // A lifted keeper reaches only Weak, not Selected.
        EXPECT_EQ(rows[0].review_status, std::string(kind) == "exact" ? Status::Waste : Status::Weak) << kind;
        EXPECT_EQ(rows[0].star_rating, 1) << kind;
        EXPECT_EQ(rows[1].star_rating, 1) << kind;  // capped, never raised
    }
}

TEST(GroupAndReview, ByteIdenticalCopiesAfterTheFirstEndWaste) {
    // Three identical files; "b.jpg" also keeps a name group with a worse,
    // unrelated "b (1).jpg".
    std::vector<ImageRecord> rows = {
        record("a.jpg", 120, "00000000000000ff"), record("b (1).jpg", 60, "ffffffffffff0000"),
        record("b.jpg", 120, "00000000000000ff"), record("c.jpg", 120, "00000000000000ff")};
    // The copies tie on score, size and plain name, so the first, position 0, keeps the exact
    // group.
    for (int i : {2, 3}) rows[i].sha256 = rows[0].sha256;

    // At threshold 0 only equal hashes meet, so the similar group holds the same three files as
    // the exact one.
    const Grouping g = group_and_review(rows, 0);
    EXPECT_EQ(g.exact, map_of({{0, "E0001"}, {2, "E0001"}, {3, "E0001"}}));
    EXPECT_EQ(g.name, map_of({{1, "N0001"}, {2, "N0001"}}));
    EXPECT_EQ(g.similar, map_of({{0, "S0001"}, {2, "S0001"}, {3, "S0001"}}));

    EXPECT_EQ(rows[0].review_status, Status::Selected);
    EXPECT_EQ(sorted_tags(rows[0].tags), "组内最佳,推荐");
    EXPECT_EQ(rows[0].star_rating, 4);
    // Position 2 beats "b (1).jpg" by 120 to 60 and earns the best-in-group tag, but it loses to
    // position 0 both as an exact copy and as a similar photo. The tag stays while the status ends
    // as waste.
    EXPECT_EQ(rows[2].review_status, Status::Waste);
    EXPECT_EQ(sorted_tags(rows[2].tags), "组内最佳,重复,推荐");
    EXPECT_EQ(rows[2].star_rating, 2);
    EXPECT_EQ(rows[3].review_status, Status::Waste);
    EXPECT_EQ(sorted_tags(rows[3].tags), "重复,推荐");
    EXPECT_EQ(rows[3].star_rating, 2);
}

TEST(GroupAndReview, LastPassDecidesTheStatus) {
    // Name group {0, 1}: 0 keeps it. Similar group {1, 2}: 1 keeps it, so the
    // demoted 1 is lifted to "weak". Similar group {3, 4} is kept by 4, so 3,
    // keeper of its name group {3, 5}, ends "waste".
    std::vector<ImageRecord> rows = {
        record("photo.jpg", 150, "0000000000000000"), record("photo (1).jpg", 100, "ffffffffffffffff"),
        record("other.jpg", 90, "fffffffffffffffe"),  record("x.jpg", 100, "00000000ffff0000"),
        record("y.jpg", 110, "00000000ffff0001"),     record("x_2.jpg", 50, "f0f0f0f0f0f0f0f0"),
    };
    // The similar pairs differ by a single bit each. The remaining hashes are at least 16 bits
    // from one another and from the pairs, well beyond the threshold of 5.
    const Grouping g = group_and_review(rows, 5);
    EXPECT_EQ(g.name, map_of({{0, "N0001"}, {1, "N0001"}, {3, "N0002"}, {5, "N0002"}}));
    EXPECT_EQ(g.similar, map_of({{1, "S0001"}, {2, "S0001"}, {3, "S0002"}, {4, "S0002"}}));
    EXPECT_TRUE(g.exact.empty());

    EXPECT_EQ(rows[1].review_status, Status::Weak);
    EXPECT_EQ(sorted_tags(rows[1].tags), "组内最佳,重复,推荐");
    // Lifting the status does not give back the stars lost in the name group.
    EXPECT_EQ(rows[1].star_rating, 2);
    EXPECT_EQ(rows[3].review_status, Status::Waste);
    EXPECT_EQ(sorted_tags(rows[3].tags), "组内最佳,重复,推荐");
    // Position 0 is in no similar group, so the verdict of its name group stands.
    EXPECT_EQ(rows[0].review_status, Status::Selected);
    EXPECT_EQ(rows[4].review_status, Status::Selected);
}

TEST(GroupAndReview, NothingInCommonChangesNothing) {
    std::vector<ImageRecord> rows = {record("a.jpg", 90, "0000000000000000"),
                                     record("b.jpg", 90, "ffffffffffffffff")};
    // Checksums and names differ and the hashes are 64 bits apart, so no step finds a pair and
    // status, tags and stars stay as they were.
    const Grouping g = group_and_review(rows, 5);
    EXPECT_TRUE(g.exact.empty() && g.name.empty() && g.similar.empty());
    for (const auto& r : rows) {
        EXPECT_EQ(r.review_status, Status::Selected);
        EXPECT_EQ(sorted_tags(r.tags), "推荐");
        EXPECT_EQ(r.star_rating, 4);
    }
}

TEST(Keeper, UsersWordThenCleanThenQualityWithinItsNoise) {
    using C = KeeperCandidate;
    struct Case {
        const char* what;
        std::vector<C> members;
        std::size_t keeper;
    };
    // The baseline that the cases vary: no word from the user, clean, quality 100, 4 stars, size
    // 1000, a plain name. `with` changes a copy, so the cases do not affect one another.
    const C plain{Said::Nothing, true, 100, 4, 1000, true};
    const auto with = [&](auto change) {
        C c = plain;
        change(c);
        return c;
    };
    // A lead of 0.6 in quality wins outright, while 0.4 counts as equal and leaves the choice to
    // stars, size and name. In the case of the band among the clean, the two clean members (99.9
    // and 100) are equal in all of these, so the higher quality decides after all, ahead of the
    // earlier position.
    const Case cases[] = {
        {"higher quality beyond the noise", {plain, with([](C& c) { c.quality = 100.6; })}, 1},
        {"higher quality within the noise: the larger file",
         {with([](C& c) { c.size = 2000; }), with([](C& c) { c.quality = 100.4; })},
         0},
        {"within the noise: stars before size",
         {with([](C& c) { c.size = 2000; }), with([](C& c) { c.quality = 99.8, c.stars = 5; })},
         1},
        {"within the noise: a plain name before a copy",
         {with([](C& c) { c.plain_name = false, c.quality = 100.3; }), plain},
         1},
        {"a full tie: the earliest", {plain, plain}, 0},
        {"clean before a better one that is not",
         {with([](C& c) { c.clean = false, c.quality = 150; }), with([](C& c) { c.quality = 90; })},
         1},
        {"none clean: the choice falls on all",
         {with([](C& c) { c.clean = false; }), with([](C& c) { c.clean = false, c.quality = 120; })},
         1},
        {"the noise band is taken among the clean only",
         {with([](C& c) { c.clean = false, c.quality = 100.4, c.size = 9000; }),
          with([](C& c) { c.quality = 99.9; }), plain},
         2},
        {"kept by hand above everything",
         {plain, with([](C& c) { c.said = Said::Kept, c.clean = false, c.quality = 10; })},
         1},
        {"thrown out by hand below everything",
         {with([](C& c) { c.said = Said::ThrownOut, c.quality = 200; }), with([](C& c) { c.clean = false; })},
         1},
    };
    for (const Case& c : cases) EXPECT_EQ(choose_keeper(c.members), c.keeper) << c.what;
    // Without members there is no position to return.
    EXPECT_THROW(choose_keeper({}), std::invalid_argument);
}

TEST(GroupAndReview, TheKeeperIsNeverTheBlinkNorTheSoftFrame) {
    // One scene three times: the best score has its eyes shut, the next is
    // soft, the third is clean and becomes the keeper with its own stars.
    std::vector<ImageRecord> rows = {
        record("a.jpg", 198.43, "00000000000000ff"), record("b.jpg", 198.42, "00000000000000fe"),
        record("c.jpg", 180.00, "00000000000000fc"), record("d.jpg", 90, "f0f0f0f0")};
    rows[0].faces = std::vector<velmora::Face>{{.eyes_closed = true}};
    // An eye state that is unknown does not count as shut, so the second face leaves this frame
    // clean.
    rows[2].faces = std::vector<velmora::Face>{{.eyes_closed = false}, {.eyes_closed = std::nullopt}};
    const double details[] = {40, 20, 39, 10};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].focus.emplace();
        rows[i].focus->detail = details[i];
    }
    // Set apart from the default of 4, so the check below shows that the keeper's stars are
    // neither raised nor taken from a better-scored frame.
    rows[2].star_rating = 3;

    // The second and third hashes are 1 and 2 bits from the first, while the fourth is 16 bits
    // away and stays out. Softness is judged against the group's sharpest detail, 40: 20 is half
    // of it and counts as soft, 39 does not. With the first frame's eyes shut and the second soft,
    // the third wins despite scoring 180 against 198.
    group_and_review(rows, 5);
    EXPECT_EQ(rows[0].focus->soft, false);
    EXPECT_EQ(rows[1].focus->soft, true);  // under the share of the sharpest
    EXPECT_EQ(rows[2].focus->soft, false);
    EXPECT_EQ(rows[3].focus->soft, std::nullopt);  // in no group: not judged
    EXPECT_EQ(rows[2].review_status, Status::Selected);
    EXPECT_EQ(sorted_tags(rows[2].tags), "组内最佳,推荐");
    EXPECT_EQ(rows[2].star_rating, 3);
    for (int i : {0, 1}) {
        EXPECT_EQ(rows[i].review_status, Status::Waste) << i;
        EXPECT_EQ(sorted_tags(rows[i].tags), "重复,推荐") << i;
    }
}
