// `velmora-cli analyse`: every field of each record or the failure, and the
// exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "analysis/record.h"
#include "analysis/review.h"
#include "cli_run.h"
#include "image_fixtures.h"

using namespace velmora;

namespace {

using test_support::cli;
using test_support::CliRun;

// Single quotes keep the shell from splitting or expanding the path, so the path itself must hold
// no single quote. The refusal messages quote paths the same way, which lets the last test build
// its expected text with this.
std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace

TEST(AnalyseCli, JsonRecordsAndFailures) {
    const test_support::TempDir dir("velmora-cli-");
    test_support::write_image(dir / "shot.png", test_support::pattern_image(400, 300),
                              test_support::Format::png);
    test_support::write_bytes(dir / "broken.jpg", "not an image");
    // The same file analysed in this process gives the expected values, so the test pins what the
    // command prints to what the library computes, not to fixed numbers.
    const analysis::ImageRecord expected = analysis::process_image(dir / "shot.png");

    const CliRun run =
        cli("analyse " + quoted(dir / "shot.png") + " " + quoted(dir / "broken.jpg") + " --json");
    // One failed file is enough for status 1, though the other file still gets its full record.
    // Results come in the order of the arguments.
    EXPECT_EQ(run.status, 1);
    const auto results = nlohmann::json::parse(run.out);
    ASSERT_EQ(results.size(), 2u);
    const auto& r = results[0];
    EXPECT_EQ(r["path"], expected.path);
    EXPECT_EQ(r["name"], "shot.png");
    EXPECT_EQ(r["ext"], ".png");
    EXPECT_EQ(r["size_bytes"], expected.size_bytes);
    EXPECT_EQ(r["width"], 400);
    EXPECT_EQ(r["height"], 300);
    EXPECT_EQ(r["sha256"], expected.sha256);
    EXPECT_EQ(r["dhash"], expected.dhash);
    EXPECT_EQ(r["blur_score"], expected.blur_score);
    EXPECT_EQ(r["brightness"], expected.brightness);
    EXPECT_EQ(r["contrast"], expected.contrast);
    EXPECT_EQ(r["saturation"], expected.saturation);
    EXPECT_EQ(r["quality_score"], expected.quality_score);
    EXPECT_EQ(r["category"], expected.category);
    EXPECT_EQ(r["review_status"], status_key(expected.review_status));
    EXPECT_EQ(r["tags"], analysis::sorted_tags(expected.tags));
    EXPECT_EQ(r["star_rating"], expected.star_rating);
    // The JSON carries the thumbnail's size in bytes, not its content.
    EXPECT_EQ(r["_thumb"], expected._thumb.size());
    // The long side becomes 480, even for a smaller picture: 400 x 300 is scaled by 1.2 to 480 x
    // 360.
    EXPECT_EQ(r["thumb_width"], 480);
    EXPECT_EQ(r["thumb_height"], 360);
    EXPECT_EQ(r["focus"], (nlohmann::json{{"detail", expected.focus.value().detail}, {"soft", nullptr}}));
    EXPECT_EQ(results[1]["failure"], "unidentified");
    EXPECT_NE(results[1]["message"].get<std::string>().find("broken.jpg"), std::string::npos);
}

TEST(AnalyseCli, TextOutputAndSuccessStatus) {
    const test_support::TempDir dir("velmora-cli-");
    test_support::write_image(dir / "a.jpg", test_support::pattern_image(300, 400),
                              test_support::Format::jpeg);
    const CliRun run = cli("analyse " + quoted(dir / "a.jpg"));
    EXPECT_EQ(run.status, 0);
    // A failed search prints the whole output, as the position alone would not show what differed.
    EXPECT_NE(run.out.find("  width          300\n"), std::string::npos) << run.out;
    // For an upright picture the height is the long side: 300 x 400 gives 360 x 480.
    EXPECT_NE(run.out.find("  thumbnail      360 x 480, "), std::string::npos) << run.out;
}

TEST(AnalyseCli, RefusesWhatIsNotARegularFileAtOnce) {
    const test_support::TempDir dir("velmora-cli-");
    const std::filesystem::path fifo = dir / "pipe.jpg", device = dir / "device.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The link has an image's extension and leads to a device, so the refusal must come from what
    // the path resolves to, not from its name.
    std::filesystem::create_symlink("/dev/zero", device);
    // Reading either would block or never end: the run would not return.
    const CliRun run = cli("analyse " + quoted(fifo) + " " + quoted(device) + " --json");
    EXPECT_EQ(run.status, 1);
    const auto results = nlohmann::json::parse(run.out);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["message"], "not a regular file (a named pipe): " + quoted(fifo));
    EXPECT_EQ(results[1]["message"], "not a regular file (a character device): " + quoted(device));
}
