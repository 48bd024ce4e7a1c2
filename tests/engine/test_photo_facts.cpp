// The facts read from a photo's own metadata: capture time (with its
// fraction and offset, or the file's time), camera, lens and exposure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/photo_facts.h"
#include "checkout.h"
#include "cli_run.h"
#include "image_fixtures.h"
#include "temp_data_dir.h"

using namespace velmora;

namespace {

namespace fs = std::filesystem;

// A small JPEG carrying the given EXIF fields (key → value as text).
void write_photo(const fs::path& path, const std::map<std::string, std::string>& fields) {
    test_support::write_image(path, test_support::pattern_image(32, 24), test_support::Format::jpeg);
    if (!fields.empty()) test_support::write_exif(path, fields);
}

TEST(PhotoFacts, AreReadFromTheExifFields) {
    const test_support::TempDir dir("velmora-facts-");
    write_photo(dir / "full.jpg", {{"Exif.Photo.DateTimeOriginal", "2026:06:12 14:03:21"},
                                   {"Exif.Photo.SubSecTimeOriginal", "40"},
                                   {"Exif.Photo.OffsetTimeOriginal", "+08:00"},
                                   {"Exif.Image.Make", "Canon "},
                                   {"Exif.Image.Model", "EOS R5"},
                                   {"Exif.Photo.BodySerialNumber", " 032021001234 "},
                                   {"Exif.Photo.LensModel", "RF85mm F1.2 L USM"},
                                   {"Exif.Photo.ExposureTime", "1/500"},
                                   {"Exif.Photo.FNumber", "28/10"},
                                   {"Exif.Photo.ISOSpeedRatings", "400"},
                                   {"Exif.Photo.FocalLength", "85/1"}});
    const PhotoFacts facts = analysis::read_photo_facts(dir / "full.jpg");
    EXPECT_EQ(facts.captured_at, "2026-06-12T14:03:21.40+08:00");
    EXPECT_EQ(facts.captured_at_source, "exif");
    EXPECT_EQ(facts.make, "Canon");
    EXPECT_EQ(facts.model, "EOS R5");
    EXPECT_EQ(facts.serial, "032021001234");
    EXPECT_EQ(facts.lens, "RF85mm F1.2 L USM");
    EXPECT_EQ(facts.exposure_time, "1/500");
    EXPECT_EQ(facts.f_number, 2.8);
    EXPECT_EQ(facts.iso, 400);
    EXPECT_EQ(facts.focal_length_mm, 85.0);
    // Without the standard field the maker's own names the body.
    write_photo(dir / "maker.jpg", {{"Exif.Image.Make", "Canon"}, {"Exif.Canon.SerialNumber", "1234567"}});
    EXPECT_EQ(analysis::read_photo_facts(dir / "maker.jpg").serial, "1234567");

    struct Case {
        const char* exposure;
        const char* shown;
    };
    for (const Case c : {Case{"1/3", "1/3"}, Case{"10/4000", "1/400"}, Case{"8/10", "0.8"}, Case{"2/1", "2"},
                         Case{"30/1", "30"}}) {
        write_photo(dir / "exposure.jpg", {{"Exif.Photo.ExposureTime", c.exposure}});
        EXPECT_EQ(analysis::read_photo_facts(dir / "exposure.jpg").exposure_time, c.shown) << c.exposure;
    }
}

TEST(PhotoFacts, WithoutACaptureTimeTheFilesTimeStandsInMarkedAsSuch) {
    const test_support::TempDir dir("velmora-facts-");
    write_photo(dir / "bare.jpg", {});
    write_photo(dir / "zeros.jpg", {{"Exif.Photo.DateTimeOriginal", "0000:00:00 00:00:00"}});
    test_support::write_bytes(dir / "broken.jpg", "not a photo at all");
    for (const char* name : {"bare.jpg", "zeros.jpg", "broken.jpg"}) {
        const fs::path path = dir / name;
        // 2026-03-01 10:20:30 local time.
        std::tm local{};
        local.tm_year = 126, local.tm_mon = 2, local.tm_mday = 1, local.tm_hour = 10, local.tm_min = 20,
        local.tm_sec = 30, local.tm_isdst = -1;
        const timespec when[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), when, 0), 0);
        const PhotoFacts facts = analysis::read_photo_facts(path);
        EXPECT_EQ(facts.captured_at, "2026-03-01T10:20:30") << name;
        EXPECT_EQ(facts.captured_at_source, "file") << name;
        EXPECT_EQ(facts.make, "") << name;
        EXPECT_FALSE(facts.iso) << name;
    }
}

// Values a damaged or crafted file may carry are left out, never shown as
// something they are not (an unsigned 0xFFFFFFFF read as -1, a day that
// does not exist, a fraction of sixty thousand digits).
TEST(PhotoFacts, ImpossibleValuesAreLeftOut) {
    const test_support::TempDir dir("velmora-facts-");
    write_photo(dir / "odd.jpg", {{"Exif.Photo.ExposureTime", "1/4294967295"},
                                  {"Exif.Photo.FocalLength", "1/4294967295"},
                                  {"Exif.Photo.FNumber", "28/4294967295"}});
    {
        const auto image = Exiv2::ImageFactory::open((dir / "odd.jpg").string());
        image->readMetadata();
        Exiv2::ULongValue iso;
        iso.read("4294967295");
        image->exifData().add(Exiv2::ExifKey("Exif.Photo.ISOSpeedRatings"), &iso);
        image->writeMetadata();
    }
    const PhotoFacts odd = analysis::read_photo_facts(dir / "odd.jpg");
    EXPECT_EQ(odd.exposure_time, "");
    EXPECT_FALSE(odd.focal_length_mm);
    EXPECT_FALSE(odd.f_number);
    EXPECT_FALSE(odd.iso);

    struct Case {
        const char* taken;
        std::string fraction;
        const char* read;  // "" where the file's own time stands in
    };
    for (const Case& c : {Case{"2026:02:30 10:00:00", "", ""}, Case{"2026:04:31 10:00:00", "", ""},
                          Case{"2026:02:28 23:59:60", "", ""}, Case{"2026:13:01 10:00:00", "", ""},
                          Case{"2024:02:29 10:00:00", "", "2024-02-29T10:00:00"},
                          Case{"2026:06:12 14:03:21", "123456789", "2026-06-12T14:03:21.123456789"},
                          Case{"2026:06:12 14:03:21", std::string(60000, '7'), "2026-06-12T14:03:21"}}) {
        std::map<std::string, std::string> fields{{"Exif.Photo.DateTimeOriginal", c.taken}};
        if (!c.fraction.empty()) fields["Exif.Photo.SubSecTimeOriginal"] = c.fraction;
        write_photo(dir / "time.jpg", fields);
        const PhotoFacts facts = analysis::read_photo_facts(dir / "time.jpg");
        if (*c.read) {
            EXPECT_EQ(facts.captured_at, c.read) << c.taken;
            EXPECT_EQ(facts.captured_at_source, "exif") << c.taken;
        } else {
            EXPECT_EQ(facts.captured_at_source, "file") << c.taken;
        }
    }
}

// A damaged EXIF block gives no facts and no unattributed lines on stderr
// (the metadata library's own "Error: ..." messages name no file).
TEST(PhotoFacts, DamagedExifSaysNothingOfItsOwn) {
    const test_support::TempDir dir("velmora-facts-");
    write_photo(dir / "plain.jpg", {});
    const std::string jpeg = test_support::read_bytes(dir / "plain.jpg");
    // A TIFF header whose two entries point far outside the block.
    const std::string tiff(
        "II*\0\x08\0\0\0\x02\0"
        "\x69\x87\x04\0\x01\0\0\0\x00\xff\xff\xff"
        "\x0f\x01\x02\0\x64\0\0\0\xf0\xff\xff\x7f"
        "\0\0\0\0",
        34);
    const std::string app1 = std::string("Exif\0\0", 6) + tiff;
    const std::size_t length = app1.size() + 2;
    const std::string segment =
        std::string("\xff\xe1") + static_cast<char>(length >> 8) + static_cast<char>(length & 0xff) + app1;
    test_support::write_bytes(dir / "damaged.jpg", jpeg.substr(0, 2) + segment + jpeg.substr(2));

    testing::internal::CaptureStderr();
    const PhotoFacts facts = analysis::read_photo_facts(dir / "damaged.jpg");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(facts.make, "");
    EXPECT_EQ(facts.captured_at_source, "file");
}

// Content in boxes whose first box claims far more than the file holds, in
// the 32-bit and the 64-bit form: read as no facts at once, where the
// metadata library would walk the claimed gigabytes step by step.
TEST(PhotoFacts, ABoxClaimingMoreThanTheFileIsReadAsNoFacts) {
    const std::string brand("ftypheic\0\0\0\0heicmif1", 20);
    const std::string claims[] = {
        std::string("\xff\xff\xff\xf0", 4) + brand,
        std::string("\0\0\0\x01", 4) + brand.substr(0, 4) + std::string("\0\0\0\x01\0\0\0\0", 8) +
            brand.substr(4),
    };
    std::vector<std::string> contents(std::begin(claims), std::end(claims));
    // What the fuzz target found: a box claiming 14 MB in an 84-byte file.
    contents.push_back(
        test_support::read_bytes(test_support::source_dir() / "fuzz/corpus/photo_facts/ftyp-box-size.heic"));
    for (const std::string& content : contents) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
        const PhotoFacts facts = analysis::read_metadata_facts({bytes, content.size()});
        EXPECT_EQ(facts.make, "");
        EXPECT_EQ(facts.captured_at, "");
    }
}

TEST(PhotoFacts, AreKeptWithTheCatalogueAndTheCacheAndListedAsJson) {
    test_support::reset_catalogue();
    const test_support::TempDir dir("velmora-facts-scan-");
    write_photo(dir / "shot.jpg", {{"Exif.Photo.DateTimeOriginal", "2026:06:12 14:03:21"},
                                   {"Exif.Photo.SubSecTimeOriginal", "5"},
                                   {"Exif.Image.Model", "X100"},
                                   {"Exif.Photo.BodySerialNumber", "51A0042"},
                                   {"Exif.Photo.FNumber", "2/1"},
                                   {"Exif.Photo.ISOSpeedRatings", "1600"}});
    // The second scan answers from the analysis cache.
    for (int scan = 0; scan < 2; ++scan) {
        ASSERT_EQ(test_support::cli("scan " + dir.path().string()).status, 0);
        const auto rows = nlohmann::json::parse(test_support::cli("list --json").out);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["exif"], nlohmann::json::parse(R"({"captured_at": "2026-06-12T14:03:21.5",
            "captured_at_source": "exif", "make": null, "model": "X100", "serial": "51A0042", "lens": null,
            "exposure_time": null,
            "f_number": 2.0, "iso": 1600, "focal_length_mm": null})"))
            << "scan " << scan;
    }
}

}  // namespace
