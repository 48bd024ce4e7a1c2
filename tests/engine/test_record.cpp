// process_image: the whole record of one file, its failures, and equal
// results when many files are analysed at once.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <new>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "analysis/decode.h"
#include "analysis/errors.h"
#include "analysis/fingerprint.h"
#include "analysis/foreground.h"
#include "analysis/memory_budget.h"
#include "analysis/metrics.h"
#include "analysis/record.h"
#include "analysis/resample.h"
#include "analysis/review.h"
#include "image_fixtures.h"

using namespace velmora;
using analysis::Image;
using analysis::ImageRecord;
using test_support::Format;

namespace {

namespace fs = std::filesystem;

// A tuple of references, so comparing two of them compares the values without copying thumbnails.
// The records must outlive it. A field that is not listed here is not covered by the concurrency
// test.
auto fields(const ImageRecord& r) {
    return std::tie(r.path, r.name, r.ext, r.size_bytes, r.width, r.height, r.sha256, r.dhash, r.blur_score,
                    r.brightness, r.contrast, r.saturation, r.quality_score, r.category, r.review_status,
                    r.tags, r.star_rating, r._thumb, r.thumb_width, r.thumb_height);
}

// Data that vips cannot open gives 0 × 0, which fails the caller's comparison instead of crashing.
// The image is released before returning, so the size is read out first.
std::pair<int, int> jpeg_size(const std::vector<unsigned char>& jpeg) {
    VipsImage* image = vips_image_new_from_buffer(jpeg.data(), jpeg.size(), "", nullptr);
    if (!image) return {0, 0};
    const std::pair size{vips_image_get_width(image), vips_image_get_height(image)};
    g_object_unref(image);
    return size;
}

}  // namespace

TEST(Record, UprightPhoto) {
    const test_support::TempDir dir("velmora-record-");
    // Stored 600 × 400 with orientation 6: upright it is 400 × 600.
    const fs::path path = dir / "IMG_0001.JPG";
    test_support::write_image(path, test_support::pattern_image(600, 400), Format::jpeg, {.orientation = 6});
    const ImageRecord r = analysis::process_image(path);
    EXPECT_EQ(r.path, path.string());
    EXPECT_EQ(r.name, "IMG_0001.JPG");
    // The extension is lower-cased, while the name keeps its case.
    EXPECT_EQ(r.ext, ".jpg");
    EXPECT_EQ(r.size_bytes, static_cast<std::int64_t>(fs::file_size(path)));
    EXPECT_EQ(std::pair(r.width, r.height), std::pair(400, 600));
    EXPECT_EQ(r.sha256, analysis::sha256_file(path));
    // The long side is brought to 480: 600 × 0.8 = 480 and 400 × 0.8 = 320. The sides are those of
    // the upright picture.
    EXPECT_EQ(std::pair(r.thumb_width, r.thumb_height), std::pair(320, 480));
    EXPECT_EQ(jpeg_size(r._thumb), std::pair(320, 480));

    // The measurements and the hash are those of the upright decoded image.
    const Image upright = analysis::open_source_image(path);
    // The same steps are run by hand on the same file, which is why exact equality can be asked of
    // the floating-point figures.
    const analysis::ImageMetrics m = analysis::image_metrics(upright);
    EXPECT_EQ(std::tie(r.brightness, r.contrast, r.saturation, r.blur_score),
              std::tie(m.brightness, m.contrast, m.saturation, m.blur_score));
    // The score takes the upright size together with the measurements, so it is checked against
    // the same inputs.
    EXPECT_EQ(r.quality_score, analysis::quality_score(400, 600, m));
    EXPECT_EQ(r.dhash, analysis::dhash(analysis::crop_foreground(upright)));
    const analysis::Review review = analysis::base_review(r.name, m, r.quality_score);
    EXPECT_EQ(std::tie(r.review_status, r.tags, r.star_rating),
              std::tie(review.review_status, review.tags, review.star_rating));
    EXPECT_EQ(r.category, analysis::classify_name("IMG_0001.JPG", ".JPG"));
}

TEST(Record, WorkedFiguresThroughTheWholeChain) {
    const test_support::TempDir dir("velmora-record-");
    test_support::write_image(dir / "grey.png", test_support::solid_image(800, 600, {128, 128, 128}),
                              Format::png);
    const ImageRecord r = analysis::process_image(dir / "grey.png");
    // A flat picture has no contrast or saturation, but its blur score is not 0. The score below
    // builds on that figure.
    EXPECT_EQ(std::tie(r.brightness, r.contrast, r.saturation, r.blur_score),
              std::make_tuple(128.0, 0.0, 0.0, 147.64));
    // ln(148.64) × 18 + 0.48 × 3 = 91.47
    EXPECT_DOUBLE_EQ(r.quality_score, 91.47);
}

TEST(Record, SubjectOnAWideCanvas) {
    const test_support::TempDir dir("velmora-record-");
    // The hash describes the subject; size, score and thumbnail the canvas.
    Image canvas = test_support::solid_image(1600, 400, {255, 255, 255});
    const Image subject = test_support::pattern_image(200, 150);
    // Copies the subject row by row to the middle of the canvas: (1600 − 200) / 2 = 700 pixels
    // from the left, at three bytes a pixel, and (400 − 150) / 2 = 125 rows down.
    for (int y = 0; y < 150; ++y)
        std::copy_n(subject.row(y), subject.stride(), canvas.row(125 + y) + 700 * 3);
    test_support::write_image(dir / "canvas.png", canvas, Format::png);
    const ImageRecord r = analysis::process_image(dir / "canvas.png");
    EXPECT_EQ(std::pair(r.width, r.height), std::pair(1600, 400));
    // The whole canvas is scaled by 480 / 1600 = 0.3, so 400 rows become 120.
    EXPECT_EQ(std::pair(r.thumb_width, r.thumb_height), std::pair(480, 120));
    const Image sample = analysis::make_sample(canvas);
    EXPECT_EQ(r.dhash, analysis::dhash(analysis::crop_sample(sample)));
    // Guards the check above: if cropping changed nothing, the two hashes would agree and the test
    // would prove nothing.
    EXPECT_NE(r.dhash, analysis::dhash(sample));
}

TEST(Record, RawDevelopedByLibRaw) {
    const test_support::TempDir dir("velmora-record-");
    test_support::write_dng(dir / "DSC_0042.DNG", 64, 48, 20000, 30000, 25000);
    try {
        const ImageRecord r = analysis::process_image(dir / "DSC_0042.DNG");
        EXPECT_EQ(std::pair(r.width, r.height), std::pair(64, 48));
        EXPECT_EQ(r.ext, ".dng");
        EXPECT_EQ(r.category, analysis::classify_name("DSC_0042.DNG", ".DNG"));
        // A small picture is enlarged to the thumbnail size, here 7.5 times, unlike in the display
        // preview.
        EXPECT_EQ(std::pair(r.thumb_width, r.thumb_height), std::pair(480, 360));
    } catch (const analysis::UnidentifiedImageError& e) {
        // A build without LibRaw is recognised by the text of its error and skips the test. Other
        // decode errors are thrown on and fail it.
        if (std::string(e.what()).find("requires installing") == std::string::npos) throw;
        GTEST_SKIP() << "built without LibRaw";
    }
}

// The kind of exception matters: a file that cannot be read is an I/O error, while one that can be
// read but is no usable picture is unidentified.
TEST(Record, FailuresArePerFile) {
    const test_support::TempDir dir("velmora-record-");
    EXPECT_THROW(analysis::process_image(dir / "missing.jpg"), analysis::ImageIOError);
    test_support::write_bytes(dir / "empty.jpg", "");
    EXPECT_THROW(analysis::process_image(dir / "empty.jpg"), analysis::UnidentifiedImageError);
    // So elongated that the sample's short side would round to 0 pixels.
    test_support::write_image(dir / "line.png", test_support::solid_image(3000, 1, {9, 9, 9}), Format::png);
    EXPECT_THROW(analysis::process_image(dir / "line.png"), analysis::UnidentifiedImageError);
}

TEST(Record, ConcurrentCallsGiveTheSequentialRecords) {
    const test_support::TempDir dir("velmora-record-");
    std::vector<fs::path> paths;
    // Twelve pictures of different sizes, with a white block that moves along. Numbers 0, 3, 6 and
    // 9 are PNG and the others JPEG. Of the JPEGs, 1 and 5 are stored turned; 9 would be too, but
    // is a PNG.
    for (int i = 0; i < 12; ++i) {
        const fs::path path = dir / ("photo_" + std::to_string(i) + (i % 3 == 0 ? ".png" : ".jpg"));
        Image image = test_support::pattern_image(300 + 37 * i, 200 + 23 * (11 - i));
        test_support::fill_rect(image, 10 * i, 5 * i, 10 * i + 60, 5 * i + 40, {255, 255, 255});
        test_support::write_image(path, image, i % 3 == 0 ? Format::png : Format::jpeg,
                                  {.orientation = i % 3 != 0 && i % 4 == 1 ? 6 : 0});
        paths.push_back(path);
    }
    // Byte-identical copies differ only in their names.
    fs::copy_file(paths[0], dir / "copy.png");
    // Added last, so that its record is the last of the sequential ones, as the comparison at the
    // end expects.
    paths.push_back(dir / "copy.png");

    std::vector<ImageRecord> sequential;
    for (const auto& p : paths) sequential.push_back(analysis::process_image(p));
    std::vector<std::future<ImageRecord>> running;
    // Thirteen files twice over make 26 calls. The async policy gives each its own thread instead
    // of running it lazily inside get().
    for (int round = 0; round < 2; ++round)
        for (const auto& p : paths)
            running.push_back(std::async(std::launch::async, [p] { return analysis::process_image(p); }));
    for (std::size_t i = 0; i < running.size(); ++i) {
        const ImageRecord r = running[i].get();
        // Calls are collected in the order they were started, so the remainder finds the file:
        // call 13 is file 0 again. An exception in a call is thrown by get() and fails the test.
        EXPECT_TRUE(fields(r) == fields(sequential[i % paths.size()])) << r.name;
    }
    const ImageRecord& original = sequential[0];
    const ImageRecord& copy = sequential.back();
    EXPECT_EQ(std::tie(copy.sha256, copy.dhash, copy.size_bytes, copy.quality_score, copy._thumb),
              std::tie(original.sha256, original.dhash, original.size_bytes, original.quality_score,
                       original._thumb));
}

namespace {

// The failure text of analysing `path`, empty when it succeeds.
std::string failure_of(const fs::path& path) {
    // Just the two kinds of error that belong to a file are turned into text. Anything else passes
    // through and fails the calling test.
    try {
        analysis::process_image(path);
    } catch (const analysis::ImageIOError& e) {
        return e.what();
    } catch (const analysis::UnidentifiedImageError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(Record, AllocationFailureIsOneFilesFailure) {
    const test_support::TempDir dir("velmora-record-");
    // Progressive, so that its decode is admitted through the budget (a plain
    // JPEG streams in a few rows and needs no admission).
    test_support::write_image(dir / "photo.jpg", test_support::pattern_image(300, 200), Format::jpeg,
                              {.interlaced = true});
    analysis::MemoryBudget& budget = analysis::decode_budget();
    // The probe throws at the moment a decode is admitted, which imitates a failed allocation
    // without using up memory.
    budget.set_admission_probe([](std::size_t) { throw std::bad_alloc(); });
    const std::string text = failure_of(dir / "photo.jpg");
    // Removed before the file is tried again. The second attempt has to succeed, which shows that
    // the failure left nothing behind in the budget.
    budget.set_admission_probe(nullptr);
    EXPECT_NE(text.find("not enough memory"), std::string::npos) << text;
    EXPECT_EQ(failure_of(dir / "photo.jpg"), "");

    // A progressive JPEG claiming 13000 × 13000 pixels would need more than
    // the whole budget for its coefficients: refused before decoding.
    test_support::write_image(dir / "small.jpg", test_support::pattern_image(32, 32), Format::jpeg,
                              {.interlaced = true});
    std::string bytes = test_support::read_bytes(dir / "small.jpg");
    // FF C2 opens the frame header of a progressive JPEG. Two bytes of marker, two of length and
    // one of precision come before the height at offset 5 and the width at offset 7.
    const std::size_t sof = bytes.find("\xff\xc2");
    ASSERT_NE(sof, std::string::npos);
    for (int i : {5, 7}) {
        // Both sizes are stored with the high byte first: 13000 is 0x32C8, so 0x32 and then 0xC8.
        // The rest of the file still describes 32 × 32 pixels.
        bytes[sof + i] = static_cast<char>(13000 >> 8);
        bytes[sof + i + 1] = static_cast<char>(13000 & 0xff);
    }
    test_support::write_bytes(dir / "huge.jpg", bytes);
    EXPECT_NE(failure_of(dir / "huge.jpg").find("not enough memory to decode"), std::string::npos)
        << failure_of(dir / "huge.jpg");
}

TEST(Record, FailureTextsStayWithTheirFilesUnderEightWorkers) {
    const test_support::TempDir dir("velmora-record-");
    const Image pattern = test_support::pattern_image(400, 300);
    std::vector<fs::path> paths;
    // Five files per round, twenty in all: a good JPEG, a good PNG, one of each cut in half, and a
    // text file named .jpg. The text differs by number.
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        test_support::write_image(dir / ("good" + n + ".jpg"), pattern, Format::jpeg);
        test_support::write_image(dir / ("whole" + n + ".png"), pattern, Format::png);
        const std::string png = test_support::read_bytes(dir / ("whole" + n + ".png"));
        test_support::write_bytes(dir / ("cut" + n + ".png"), png.substr(0, png.size() / 2));
        const std::string jpeg = test_support::read_bytes(dir / ("good" + n + ".jpg"));
        test_support::write_bytes(dir / ("cut" + n + ".jpg"), jpeg.substr(0, jpeg.size() / 2));
        test_support::write_bytes(dir / ("text" + n + ".jpg"), "not a picture " + n);
        for (const char* name : {"good", "whole", "cut", "text"})
            paths.push_back(dir / (name + n + (std::string(name) == "whole" ? ".png" : ".jpg")));
        paths.push_back(dir / ("cut" + n + ".png"));
    }
    std::vector<std::string> alone;
    // The texts from one file at a time are the measure for the parallel runs.
    for (const auto& p : paths) alone.push_back(failure_of(p));

    // Eight workers start together on the whole list, several times over.
    constexpr int WORKERS = 8, ROUNDS = 3;
    // Sized in full beforehand, 60 slots per worker. A worker writes to its own list only and none
    // of them grows, so no lock is needed.
    std::vector<std::vector<std::string>> seen(WORKERS, std::vector<std::string>(paths.size() * ROUNDS));
    std::latch start(WORKERS);
    std::vector<std::thread> workers;
    for (int w = 0; w < WORKERS; ++w) {
        workers.emplace_back([&, w] {
            start.arrive_and_wait();
            for (std::size_t i = 0; i < seen[w].size(); ++i) {
                // Workers start three files apart, so different kinds of file are under way at
                // once: worker 1 begins at file 3, worker 7 at 21 % 20 = 1. The same formula finds
                // the file again when the results are compared.
                const std::size_t file = (i + w * 3) % paths.size();
                seen[w][i] = failure_of(paths[file]);
            }
        });
    }
    // The lists are read only after all workers have ended.
    for (auto& worker : workers) worker.join();
    for (int w = 0; w < WORKERS; ++w)
        for (std::size_t i = 0; i < seen[w].size(); ++i) {
            const std::size_t file = (i + w * 3) % paths.size();
            EXPECT_EQ(seen[w][i], alone[file]) << paths[file].filename();
        }
    // Each failure names its own file or no file at all, and says why.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (alone[i].empty()) continue;
        for (const auto& other : paths) {
            if (other == paths[i]) continue;
            // The closing quote is part of the search, so that a match means the whole path as the
            // messages quote it.
            EXPECT_EQ(alone[i].find(other.string() + "'"), std::string::npos) << alone[i];
        }
        // This bare text would mean that the library's own reason had been lost.
        EXPECT_NE(alone[i], "image library failure");
    }
}

namespace {

// Bytes this process has read so far, by any means but a mapping.
std::int64_t bytes_read() {
    // The rchar figure counts what read calls returned, including data served from the page cache,
    // so a cached file is counted too. Without this file or that key the result is -1.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

// A 4 GB file holding `head` and then nothing: a hole that costs no disk.
fs::path sparse_file(const fs::path& path, const std::string& head) {
    test_support::write_bytes(path, head);
    // The wide type is needed because 4 << 30 does not fit in an int. The added part reads as
    // zeros.
    fs::resize_file(path, std::uintmax_t{4} << 30);
    return path;
}

constexpr std::int64_t MIB = 1 << 20;

}  // namespace

TEST(Record, ContentOfNoImageKindIsRefusedBeforeTheFileIsRead) {
    const test_support::TempDir dir("velmora-record-");
    // With -1 from both readings the difference would be 0 and the limits below would hold without
    // measuring anything.
    ASSERT_GE(bytes_read(), 0) << "no read count for this process";
    // Hashing either would read 4 GB before the decoder refused it.
    const fs::path zeros = sparse_file(dir / "x.jpg", "");
    // The extension promises a RAW file, but the content starts with plain text, so the name alone
    // must not lead to a full read.
    const fs::path raw = sparse_file(dir / "x.nef", "not a RAW file");
    for (const fs::path& path : {zeros, raw}) {
        const std::int64_t before = bytes_read();
        EXPECT_THROW(analysis::process_image(path), analysis::UnidentifiedImageError) << path.filename();
        // One MiB leaves room for looking at the start of the file and for reading the counter
        // itself, yet is far below 4 GB.
        EXPECT_LT(bytes_read() - before, MIB) << path.filename();
    }
    EXPECT_EQ(failure_of(zeros), "cannot identify image file '" + zeros.string() + "'");
}

TEST(Record, AStopEndsTheAnalysisWhileTheFileIsRead) {
    const test_support::TempDir dir("velmora-record-");
    ASSERT_GE(bytes_read(), 0) << "no read count for this process";
    // Starts as a JPEG does, so only reading it all would tell.
    const fs::path huge = sparse_file(dir / "huge.jpg", "\xff\xd8\xff\xe0");
    // Set before the call, so the analysis has to notice it early in the read; no second thread or
    // timing is involved.
    const std::atomic<bool> stop{true};
    const std::int64_t before = bytes_read();
    // A stop has its own exception type, so a cancelled file is not taken for a damaged one. The
    // read count then shows that the call did not finish the file first.
    EXPECT_THROW(analysis::process_image(huge, &stop), analysis::AnalysisStopped);
    EXPECT_LT(bytes_read() - before, MIB);
}
