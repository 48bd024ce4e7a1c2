// Bursts: frames one camera shot in quick succession join one similar group,
// though the subject moved between them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/bursts.h"
#include "analysis/grouping.h"
#include "cli_run.h"
#include "image_fixtures.h"
#include "temp_data_dir.h"

using namespace velmora;
using namespace velmora::analysis;

namespace {

// One frame as its record carries it; a frame without a capture source has
// no facts at all.
struct Frame {
    // Members with a default can be left out of the designated initialisers below; `hash` has
    // none, so each case names it.
    std::string taken{};
    std::uint64_t hash;
    std::string folder = "/shoot";
    std::string make = "Maker";
    std::string model = "M5";
    std::string serial{};
    // "exif" stands for a time the camera wrote and "file" for the file's own time; an empty
    // string leaves the record's facts untouched.
    std::string source = "exif";
};

// Turns frames into records in the same order, so a row's index is its frame's index in the
// expected groups. The index also goes into the name, and the path into the hash text, so no two
// rows of a case look like exact copies or share a name.
std::vector<ImageRecord> records_of(const std::vector<Frame>& frames) {
    std::vector<ImageRecord> rows;
    for (const Frame& f : frames) {
        ImageRecord r;
        r.name = "f" + std::to_string(rows.size()) + ".jpg";
        r.path = f.folder + "/" + r.name;
        r.sha256 = "sha-" + r.path;
        // Sixteen hex digits and the terminator. The zero padding matters: A must become sixteen
        // zeros, not a single "0".
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(f.hash));
        r.dhash = hex;
        r.width = 6000;
        r.height = 4000;
        r.quality_score = 90;
        if (!f.source.empty()) {
            r.facts.captured_at = f.taken;
            r.facts.captured_at_source = f.source;
            r.facts.make = f.make;
            r.facts.model = f.model;
            r.facts.serial = f.serial;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

// Hashes for a threshold of 5: each of A, B and C 6 bits from the next (too
// far to be similar, close enough for a burst), A and C 12 bits apart; D 10
// bits from A, E 11 bits from A and from everything else here.
constexpr std::uint64_t A = 0x0, B = 0x3f, C = 0xfff, D = 0x3ff, E = 0x7ffULL << 40;

// The clock text is appended as it stands, so it may carry a fraction or a zone offset, as in
// "10:00:00+08:00".
std::string at(const char* clock) { return std::string("2026-06-12T") + clock; }

// Each case gives the frames and the similar groups they must form, as group key and row indices;
// a frame that joins nothing appears in no group. With frames at 0, 2.1 and 4.0 s, the first gap
// is too long and the second, 1.9 s, is not, which leaves {1, 2} as S0001. Zones count too:
// 10:00:00+08:00 and 03:00:01+01:00 are 02:00:00 and 02:00:01 UTC, whereas 10:00:01+09:00 is
// 01:00:01 UTC, almost an hour away.
TEST(Bursts, JoinFramesOfOneCameraInOneFolderShotAtMost2sApart) {
    using Groups = std::vector<std::pair<std::string, Group>>;
    // The hash cases sit on both sides of the burst limit, twice the threshold of 5: A and D
    // differ in 10 bits and join, A and E in 11 and do not. E ^ B is 6 bits from E, so that pair
    // still joins after the break.
    const struct Case {
        const char* what;
        std::vector<Frame> frames;
        Groups similar;
    } cases[] = {
        {"1.9 s and 1.9 s apart: one burst of three",
         {{.taken = at("10:00:00"), .hash = A},
          {.taken = at("10:00:01.9"), .hash = B},
          {.taken = at("10:00:03.8"), .hash = C}},
         {{"S0001", {0, 1, 2}}}},
        {"2.1 s apart: two moments",
         {{.taken = at("10:00:00"), .hash = A},
          {.taken = at("10:00:02.1"), .hash = B},
          {.taken = at("10:00:04.0"), .hash = C}},
         {{"S0001", {1, 2}}}},
        {"whole seconds 2 s apart",
         {{.taken = at("10:00:00"), .hash = A}, {.taken = at("10:00:02"), .hash = B}},
         {{"S0001", {0, 1}}}},
        {"whole seconds: frames of one second are 0 s apart",
         {{.taken = at("10:00:05"), .hash = A},
          {.taken = at("10:00:05"), .hash = B},
          {.taken = at("10:00:05"), .hash = C}},
         {{"S0001", {0, 1, 2}}}},
        {"the fraction makes 2.01 s",
         {{.taken = at("10:00:00.95"), .hash = A}, {.taken = at("10:00:02.96"), .hash = B}},
         {}},
        {"ten frames a second",
         {{.taken = at("10:00:00.1"), .hash = A},
          {.taken = at("10:00:00.2"), .hash = B},
          {.taken = at("10:00:00.3"), .hash = C}},
         {{"S0001", {0, 1, 2}}}},
        {"offsets: 1 s apart in two zones",
         {{.taken = at("10:00:00+08:00"), .hash = A}, {.taken = at("03:00:01+01:00"), .hash = B}},
         {{"S0001", {0, 1}}}},
        {"offsets: one clock time in two zones",
         {{.taken = at("10:00:00+08:00"), .hash = A}, {.taken = at("10:00:01+09:00"), .hash = B}},
         {}},
        {"another model",
         {{.taken = at("10:00:00"), .hash = A}, {.taken = at("10:00:01"), .hash = B, .model = "M6"}},
         {}},
        {"another make",
         {{.taken = at("10:00:00"), .hash = A}, {.taken = at("10:00:01"), .hash = B, .make = "Other"}},
         {}},
        {"another body",
         {{.taken = at("10:00:00"), .hash = A, .serial = "A1"},
          {.taken = at("10:00:01"), .hash = B, .serial = "B2"}},
         {}},
        {"a serial on one frame only",
         {{.taken = at("10:00:00"), .hash = A, .serial = "A1"}, {.taken = at("10:00:01"), .hash = B}},
         {{"S0001", {0, 1}}}},
        {"beside two bodies of its model, a frame without a serial stays apart",
         {{.taken = at("10:00:00"), .hash = A, .serial = "A1"},
          {.taken = at("10:00:01"), .hash = B},
          {.taken = at("10:00:02"), .hash = C, .serial = "B2"}},
         {}},
        {"no make or model",
         {{.taken = at("10:00:00"), .hash = A, .make = "", .model = ""},
          {.taken = at("10:00:01"), .hash = B, .make = "", .model = ""}},
         {}},
        {"another folder",
         {{.taken = at("10:00:00"), .hash = A},
          {.taken = at("10:00:01"), .hash = B, .folder = "/shoot/day2"}},
         {}},
        {"the files' own times",
         {{.taken = at("10:00:00"), .hash = A, .source = "file"},
          {.taken = at("10:00:01"), .hash = B, .source = "file"}},
         {}},
        {"twice the threshold apart",
         {{.taken = at("10:00:00"), .hash = A}, {.taken = at("10:00:01"), .hash = D}},
         {{"S0001", {0, 1}}}},
        {"more than twice the threshold apart breaks the chain",
         {{.taken = at("10:00:00"), .hash = A},
          {.taken = at("10:00:01"), .hash = E},
          {.taken = at("10:00:02"), .hash = E ^ B}},
         {{"S0001", {1, 2}}}},
        // Similar groups {0, 1}, {2, 3} and {4, 5}; the burst of 1 and 3
        // makes the first two one, and the third is renumbered.
        {"a burst bridging two similar groups",
         {{.hash = A, .source = ""},
          {.taken = at("10:00:00"), .hash = A ^ 1},
          {.hash = B, .source = ""},
          {.taken = at("10:00:01"), .hash = B ^ 0x40},
          {.hash = E, .source = ""},
          {.hash = E ^ 1, .source = ""}},
         {{"S0001", {0, 1, 2, 3}}, {"S0002", {4, 5}}}},
    };
    for (const Case& c : cases) {
        // Threshold 5 is what the hash constants were chosen for; another value would change which
        // pairs count as similar or as a burst.
        std::vector<ImageRecord> rows = records_of(c.frames);
        // The groups are compared whole, keys included, so numbering that skips a key fails as
        // well. The case's text names the culprit.
        EXPECT_EQ(invert_groups(group_and_review(rows, 5).similar), c.similar) << c.what;
    }
}

// Three frames of a dark bar moving across a grey field, half a second
// apart, with the EXIF a camera writes: further apart than the threshold
// from one another, within twice it from the next.
TEST(Bursts, ScannedFramesOfABurstLandInOneSimilarGroup) {
    // The scans below run in a process of their own on this catalogue, and the list must hold
    // these three files alone.
    test_support::reset_catalogue();
    const test_support::TempDir dir("velmora-bursts-");
    for (int frame = 0; frame < 3; ++frame) {
        analysis::Image image = test_support::solid_image(240, 160, {128, 128, 128});
        // Slanted sides, so that the bar crosses the hash's cells row by row.
        for (int y = 10; y < 150; ++y) {
            // The bar moves 8 pixels a frame and leans 49 pixels from top to bottom: in frame 0
            // its left edge runs from 40 at y = 10 to 89 at y = 149. In frame 2 its right edge
            // reaches 155, well inside the 240 pixels.
            const int left = 40 + frame * 8 + (y - 10) * 50 / 140;
            test_support::fill_rect(image, left, y, left + 50, y + 1, {20, 20, 20});
        }
        const auto path = dir / ("DSC_000" + std::to_string(frame) + ".JPG");
        test_support::write_image(path, image, test_support::Format::jpeg);
        // The tags go into the file already written, so this has to follow write_image. Date and
        // fraction together give 10:00:00.0, 10:00:00.5 and 10:00:01.0; make, model and serial are
        // the same throughout, as a burst needs.
        test_support::write_exif(
            path, {{"Exif.Image.Make", "Maker"},
                   {"Exif.Image.Model", "M5"},
                   {"Exif.Photo.BodySerialNumber", "A1"},
                   {"Exif.Photo.DateTimeOriginal", frame < 2 ? "2026:06:12 10:00:00" : "2026:06:12 10:00:01"},
                   {"Exif.Photo.SubSecTimeOriginal", frame == 1 ? "5" : "0"}});
    }
    // The second pass scans the same folder again without a reset, so it also shows that
    // --no-bursts takes away the group the first pass stored. It proves too that the hashes alone
    // do not join these frames at threshold 7.
    for (const bool bursts : {true, false}) {
        ASSERT_EQ(
            test_support::cli("scan --threshold 7 " + dir.path().string() + (bursts ? "" : " --no-bursts"))
                .status,
            0);
        const auto rows = nlohmann::json::parse(test_support::cli("list --json").out);
        ASSERT_EQ(rows.size(), 3u);
        // A set folds equal keys together: one element means that all three rows carry the same
        // key, and the empty key that none has a group.
        std::set<std::string> groups;
        for (const auto& row : rows) groups.insert(row["similar_group"].get<std::string>());
        EXPECT_EQ(groups, bursts ? std::set<std::string>{"S0001"} : std::set<std::string>{""})
            << "bursts " << bursts << ": " << rows.dump();
    }
}

}  // namespace
