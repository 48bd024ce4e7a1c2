// Decoding (orientation, conversion to RGB, failure kinds, RAW fallback),
// the fingerprint and the thumbnail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "analysis/decode.h"
#include "analysis/errors.h"
#include "analysis/fingerprint.h"
#include "analysis/thumbnail.h"
#include "image_fixtures.h"

using namespace velmora;
using analysis::Image;
using test_support::Format;
using test_support::Rgb;

namespace {

namespace fs = std::filesystem;

constexpr Rgb RED{220, 20, 20}, GREEN{20, 220, 20}, BLUE{20, 20, 220}, WHITE{250, 250, 250};

// Colour near the centre of one quadrant (0 TL, 1 TR, 2 BL, 3 BR).
Rgb quadrant(const Image& image, int q) {
    const int x = (q % 2 == 0 ? 1 : 3) * image.width / 4, y = (q < 2 ? 1 : 3) * image.height / 4;
    const std::uint8_t* p = image.row(y) + x * 3;
    return {p[0], p[1], p[2]};
}

bool near(Rgb a, Rgb b) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > 12) return false;
    return true;
}

std::string failure_text(const fs::path& path) {
    try {
        analysis::open_source_image(path);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// A JPEG (baseline or progressive) whose frame header claims a size that its
// data never had.
std::string claim_size(std::string bytes, int width, int height) {
    std::size_t sof = bytes.find("\xff\xc0");
    if (sof == std::string::npos) sof = bytes.find("\xff\xc2");
    bytes[sof + 5] = static_cast<char>(height >> 8);
    bytes[sof + 6] = static_cast<char>(height & 0xff);
    bytes[sof + 7] = static_cast<char>(width >> 8);
    bytes[sof + 8] = static_cast<char>(width & 0xff);
    return bytes;
}

}  // namespace

TEST(Decode, ExifOrientationTurnsTheImageUpright) {
    const test_support::TempDir dir("velmora-decode-");
    // Stored 64 × 48 with red, green, blue and white quadrants (TL, TR, BL, BR).
    Image stored = test_support::solid_image(64, 48, RED);
    test_support::fill_rect(stored, 32, 0, 64, 24, GREEN);
    test_support::fill_rect(stored, 0, 24, 32, 48, BLUE);
    test_support::fill_rect(stored, 32, 24, 64, 48, WHITE);
    struct Case {
        int orientation;
        bool swapped;
        Rgb tl, tr, bl, br;
    };
    const Case cases[] = {
        {1, false, RED, GREEN, BLUE, WHITE}, {2, false, GREEN, RED, WHITE, BLUE},
        {3, false, WHITE, BLUE, GREEN, RED}, {4, false, BLUE, WHITE, RED, GREEN},
        {5, true, RED, BLUE, GREEN, WHITE},  {6, true, BLUE, RED, WHITE, GREEN},
        {7, true, WHITE, GREEN, BLUE, RED},  {8, true, GREEN, WHITE, RED, BLUE},
    };
    for (const auto& c : cases) {
        const fs::path path = dir / ("o" + std::to_string(c.orientation) + ".jpg");
        test_support::write_image(path, stored, Format::jpeg, {.orientation = c.orientation});
        const Image image = analysis::open_source_image(path);
        EXPECT_EQ(image.channels, 3);
        EXPECT_EQ(image.width, c.swapped ? 48 : 64) << c.orientation;
        EXPECT_EQ(image.height, c.swapped ? 64 : 48) << c.orientation;
        const Rgb expected[] = {c.tl, c.tr, c.bl, c.br};
        for (int q = 0; q < 4; ++q)
            EXPECT_TRUE(near(quadrant(image, q), expected[q])) << c.orientation << " q" << q;
    }
}

TEST(Decode, ConversionToRgb) {
    const test_support::TempDir dir("velmora-decode-");
    // Transparent pixels keep the colour they store: no blending onto white.
    test_support::write_image(dir / "clear.png", test_support::solid_image(8, 6, {200, 30, 40}, 0),
                              Format::png);
    EXPECT_EQ(analysis::open_source_image(dir / "clear.png").data,
              test_support::solid_image(8, 6, {200, 30, 40}).data);

    // Content decides the format, not the name.
    const Image pattern = test_support::pattern_image(20, 10);
    test_support::write_image(dir / "really_png.jpg", pattern, Format::png);
    EXPECT_EQ(analysis::open_source_image(dir / "really_png.jpg").data, pattern.data);

    // Grey becomes three equal channels; 16-bit samples are scaled, not clipped.
    Image grey(4, 4, 1);
    grey.data.assign(16, 77);
    test_support::write_image(dir / "grey.png", grey, Format::png);
    EXPECT_EQ(analysis::open_source_image(dir / "grey.png").data,
              test_support::solid_image(4, 4, {77, 77, 77}).data);
    test_support::write_image(dir / "deep.png", test_support::solid_image(4, 4, {10, 128, 250}), Format::png,
                              {.sixteen_bit = true});
    EXPECT_EQ(analysis::open_source_image(dir / "deep.png").data,
              test_support::solid_image(4, 4, {10, 128, 250}).data);
    test_support::write_image(dir / "deep_grey.tif", grey, Format::tiff, {.sixteen_bit = true});
    EXPECT_EQ(analysis::open_source_image(dir / "deep_grey.tif").data,
              test_support::solid_image(4, 4, {77, 77, 77}).data);
}

TEST(Decode, FailureKinds) {
    const test_support::TempDir dir("velmora-decode-");
    test_support::write_bytes(dir / "empty.jpg", "");
    EXPECT_THROW(analysis::open_source_image(dir / "empty.jpg"), analysis::UnidentifiedImageError);
    test_support::write_bytes(dir / "notes.png", "just some text, not a picture\n");
    EXPECT_THROW(analysis::open_source_image(dir / "notes.png"), analysis::UnidentifiedImageError);
    EXPECT_THROW(analysis::open_source_image(dir / "missing.jpg"), analysis::ImageIOError);

    // A JPEG cut short is damaged data: an I/O failure, and LibRaw is not tried.
    test_support::write_image(dir / "whole.jpg", test_support::pattern_image(300, 200), Format::jpeg);
    const std::string bytes = test_support::read_bytes(dir / "whole.jpg");
    test_support::write_bytes(dir / "cut.jpg", bytes.substr(0, bytes.size() / 2));
    EXPECT_THROW(analysis::open_source_image(dir / "cut.jpg"), analysis::ImageIOError);
    EXPECT_EQ(failure_text(dir / "cut.jpg").find("LibRaw"), std::string::npos)
        << failure_text(dir / "cut.jpg");
}

TEST(Decode, RawExtensionsFallBackToLibRaw) {
    const test_support::TempDir dir("velmora-decode-");
    // Content that the general decoder cannot read reaches LibRaw only under a
    // RAW extension, compared lower-cased.
    test_support::write_bytes(dir / "garbage.NEF", std::string(4096, 'x'));
    test_support::write_bytes(dir / "garbage.jpg", std::string(4096, 'x'));
    EXPECT_THROW(analysis::open_source_image(dir / "garbage.NEF"), analysis::UnidentifiedImageError);
    EXPECT_NE(failure_text(dir / "garbage.NEF").find("LibRaw"), std::string::npos);
    EXPECT_EQ(failure_text(dir / "garbage.jpg").find("LibRaw"), std::string::npos);

    // A real (tiny) sensor mosaic, red above green above blue: libvips would
    // hand back the grey mosaic itself; LibRaw develops it into colour.
    test_support::write_dng(dir / "mosaic.dng", 64, 48, 30000, 10000, 5000);
    const std::string text = failure_text(dir / "mosaic.dng");
    if (text.find("requires installing") != std::string::npos) GTEST_SKIP() << "built without LibRaw";
    ASSERT_EQ(text, "");
    const Image developed = analysis::open_source_image(dir / "mosaic.dng");
    EXPECT_EQ(developed.width, 64);
    EXPECT_EQ(developed.height, 48);
    const Rgb centre = quadrant(developed, 0);
    EXPECT_GT(centre[0], centre[2] + 40);
    EXPECT_TRUE(near(centre, quadrant(developed, 3)));
}

TEST(Decode, ACameraStyleRawIsDevelopedWholeNotReadFromItsPreview) {
    const test_support::TempDir dir("velmora-decode-");
    // As cameras write a DNG: a small 8-bit preview first, the sensor data in
    // a sub-IFD. The general decoder reads the preview; it is not the photo.
    test_support::write_dng(dir / "camera.dng", 320, 240, 30000, 10000, 5000, 64);
    if (failure_text(dir / "camera.dng").find("requires installing") != std::string::npos)
        GTEST_SKIP() << "built without LibRaw";
    const Image developed = analysis::open_source_image(dir / "camera.dng");
    EXPECT_EQ(developed.width, 320);
    EXPECT_EQ(developed.height, 240);
    const Rgb centre = quadrant(developed, 0);
    EXPECT_GT(centre[0], centre[2] + 40) << "developed from the red-heavy mosaic, not the grey preview";
}

namespace {

std::uint32_t little_endian(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void put_little_endian(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Where the value of `tag` is stored in the little-endian TIFF IFD at `ifd`
// (the value itself when it fits in the entry).
std::size_t tiff_value_at(const std::string& tiff, std::size_t ifd, std::uint16_t tag) {
    const std::uint32_t count = little_endian(tiff, ifd, 2);
    for (std::size_t entry = ifd + 2; entry < ifd + 2 + 12 * count; entry += 12)
        if (little_endian(tiff, entry, 2) == tag) return entry + 8;
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

}  // namespace

TEST(Decode, ARawFileWhoseSensorDataLibRawRejectsFailsInsteadOfBeingReadFromItsPreview) {
    const test_support::TempDir dir("velmora-decode-");
    // A camera-style DNG: a 256 px preview first, which the general decoder
    // reads well, the sensor data in a sub-IFD, spoilt in each case.
    test_support::write_dng(dir / "camera.dng", 320, 240, 30000, 10000, 5000, 256);
    if (failure_text(dir / "camera.dng").find("requires installing") != std::string::npos)
        GTEST_SKIP() << "built without LibRaw";
    const std::string camera = test_support::read_bytes(dir / "camera.dng");
    const std::size_t first = little_endian(camera, 4, 4);
    const std::size_t sub_ifd_link = tiff_value_at(camera, first, 330);
    const std::size_t sensor = little_endian(camera, sub_ifd_link, 4);
    const struct {
        const char* name;
        std::function<void(std::string&)> spoil;
    } cases[] = {
        {"huge.dng",
         [&](std::string& b) {
             put_little_endian(b, tiff_value_at(b, sensor, 256), 100000, 4);
             put_little_endian(b, tiff_value_at(b, sensor, 257), 100000, 4);
         }},
        {"32_bits.dng", [&](std::string& b) { put_little_endian(b, tiff_value_at(b, sensor, 258), 32, 2); }},
        {"no_samples.dng",
         [&](std::string& b) { put_little_endian(b, tiff_value_at(b, sensor, 277), 0, 2); }},
        {"65535_entries.dng", [&](std::string& b) { put_little_endian(b, sensor, 0xffff, 2); }},
        {"sub_ifd_is_first.dng", [&](std::string& b) { put_little_endian(b, sub_ifd_link, first, 4); }},
    };
    for (const auto& c : cases) {
        std::string bytes = camera;
        c.spoil(bytes);
        test_support::write_bytes(dir / c.name, bytes);
        const std::string text = failure_text(dir / c.name);
        EXPECT_TRUE(
            text.starts_with("cannot develop the RAW file '" + (dir / c.name).string() + "': LibRaw: "))
            << c.name << ": " << text;
        EXPECT_THROW(analysis::SourceImage(dir / c.name, 512), analysis::UnidentifiedImageError) << c.name;
    }
}

TEST(Decode, ARawFileIsDevelopedAtHalfSizeWhenThatIsStillEnough) {
    const test_support::TempDir dir("velmora-decode-");
    test_support::write_dng(dir / "camera.dng", 1200, 800, 30000, 10000, 5000, 64);
    if (failure_text(dir / "camera.dng").find("requires installing") != std::string::npos)
        GTEST_SKIP() << "built without LibRaw";
    struct Case {
        int needed_side;
        int rows_width;
    };
    // Half of 1200 covers a 512 sample; it does not cover 700.
    for (const Case c : {Case{512, 600}, Case{700, 1200}, Case{0, 1200}}) {
        analysis::SourceImage source(dir / "camera.dng", c.needed_side);
        EXPECT_EQ(source.width(), c.rows_width) << c.needed_side;
        EXPECT_EQ(std::pair(source.photo_width(), source.photo_height()), std::pair(1200, 800))
            << c.needed_side;
    }
}

TEST(Decode, DecompressionBombIsRefusedFromTheHeader) {
    const test_support::TempDir dir("velmora-decode-");
    // A small JPEG whose frame header claims 20000 × 10000 pixels.
    test_support::write_image(dir / "small.jpg", test_support::pattern_image(16, 16), Format::jpeg);
    test_support::write_bytes(dir / "bomb.jpg",
                              claim_size(test_support::read_bytes(dir / "small.jpg"), 20000, 10000));
    EXPECT_THROW(analysis::open_source_image(dir / "bomb.jpg"), analysis::UnidentifiedImageError);
    EXPECT_NE(failure_text(dir / "bomb.jpg").find("decompression bomb"), std::string::npos);
}

TEST(Decode, Fingerprint) {
    const test_support::TempDir dir("velmora-decode-");
    test_support::write_bytes(dir / "empty", "");
    EXPECT_EQ(analysis::sha256_file(dir / "empty"),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Larger than one 1 MiB block and not a multiple of it.
    test_support::write_bytes(dir / "big", std::string(3 * 1048576 + 5, 'a'));
    EXPECT_EQ(analysis::sha256_file(dir / "big"),
              "aff2c7498aae939dfb2fb1dc6c0c83fa3708b069428e51338801af7f5dc2bf0f");
    EXPECT_THROW(analysis::sha256_file(dir / "missing"), analysis::ImageIOError);
    EXPECT_THROW(analysis::sha256_file(dir.path()), analysis::ImageIOError);
}

TEST(Decode, ThumbnailIsAJpegFittedTo480) {
    const test_support::TempDir dir("velmora-decode-");
    for (auto [w, h, tw, th] :
         {std::tuple{4000, 3000, 480, 360}, {300, 400, 360, 480}, {100, 100, 480, 480}}) {
        const auto jpeg = analysis::make_thumbnail_bytes(test_support::pattern_image(w, h));
        ASSERT_GT(jpeg.size(), 2u);
        EXPECT_EQ(jpeg[0], 0xff);
        EXPECT_EQ(jpeg[1], 0xd8);
        VipsImage* decoded = vips_image_new_from_buffer(jpeg.data(), jpeg.size(), "", nullptr);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(vips_image_get_width(decoded), tw);
        EXPECT_EQ(vips_image_get_height(decoded), th);
        EXPECT_EQ(vips_image_get_bands(decoded), 3);
        g_object_unref(decoded);
    }
}

namespace {

// `bytes` with `patch` written over them from the middle of the JPEG scan on.
std::string patch_scan(std::string bytes, const std::string& patch) {
    const std::size_t scan = bytes.find("\xff\xda");
    std::copy(patch.begin(), patch.end(), bytes.begin() + (scan + bytes.size()) / 2);
    return bytes;
}

std::string zero_second_half(std::string bytes) {
    std::fill(bytes.begin() + bytes.size() / 2, bytes.end(), '\0');
    return bytes;
}

}  // namespace

TEST(Decode, DamagedDataIsAnIoFailureAndCleanFilesAreUnaffected) {
    const test_support::TempDir dir("velmora-decode-");
    const Image pattern = test_support::pattern_image(240, 160);
    const struct {
        const char* name;
        Format format;
        std::string (*spoil)(std::string);
    } cases[] = {
        {"zeroed.jpg", Format::jpeg, zero_second_half},
        {"zeroed.webp", Format::webp, zero_second_half},
        {"zeroed.heic", Format::heif, zero_second_half},
        {"zeroed.png", Format::png, zero_second_half},
        // Stray bytes and a marker in the entropy-coded data.
        {"entropy.jpg", Format::jpeg,
         [](std::string b) { return patch_scan(b, "\x5a\xa5\x13\xc8\xff\x7e\x91\x3c\x66\xe1\x02\x99"); }},
        {"end_marker.jpg", Format::jpeg, [](std::string b) { return patch_scan(b, "\xff\xd9"); }},
    };
    for (const auto& c : cases) {
        const fs::path clean = dir / (std::string("clean_") + c.name);
        test_support::write_image(clean, pattern, c.format);
        EXPECT_NO_THROW(analysis::open_source_image(clean)) << c.name;
        test_support::write_bytes(dir / c.name, c.spoil(test_support::read_bytes(clean)));
        EXPECT_THROW(analysis::open_source_image(dir / c.name), analysis::ImageIOError) << c.name;
        EXPECT_TRUE(failure_text(dir / c.name).starts_with("damaged image data: "))
            << failure_text(dir / c.name);
    }

    // 2 KB of data under a header that claims 13000 × 13000 pixels.
    test_support::write_image(dir / "small.jpg", test_support::pattern_image(32, 32), Format::jpeg);
    test_support::write_bytes(dir / "lying.jpg",
                              claim_size(test_support::read_bytes(dir / "small.jpg"), 13000, 13000));
    ASSERT_LT(fs::file_size(dir / "lying.jpg"), 4096u);
    EXPECT_THROW(analysis::open_source_image(dir / "lying.jpg"), analysis::ImageIOError);
    EXPECT_TRUE(failure_text(dir / "lying.jpg").starts_with("damaged image data: "))
        << failure_text(dir / "lying.jpg");
}

TEST(Decode, OnlyTheSupportedFormatsAreDecodedByContent) {
    const test_support::TempDir dir("velmora-decode-");
    // Each of these would be rendered by a loader outside the supported set.
    const std::pair<const char*, const char*> documents[] = {
        {"document.jpg",
         "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count "
         "1>>endobj\n"
         "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 64 48]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n"},
        {"drawing.jpg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"48\">"
         "<rect width=\"64\" height=\"48\" fill=\"red\"/></svg>\n"},
        {"printout.jpg",
         "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 64 48\nnewpath 0 0 moveto 64 0 lineto 64 48 lineto closepath "
         "fill\n"
         "showpage\n"},
    };
    for (const auto& [name, content] : documents) {
        test_support::write_bytes(dir / name, content);
        EXPECT_THROW(analysis::open_source_image(dir / name), analysis::UnidentifiedImageError) << name;
    }
    // BMP data still decodes, whatever the name.
    const Image pattern = test_support::pattern_image(21, 10);
    test_support::write_bmp(dir / "bitmap.png", pattern);
    EXPECT_EQ(analysis::open_source_image(dir / "bitmap.png").data, pattern.data);
}

namespace {

// Saves `image` with a libvips saver and settings the fixtures do not offer.
template <typename Save>
void save_with_vips(const Image& image, Save save) {
    VipsImage* in = vips_image_new_from_memory(image.data.data(), image.data.size(), image.width,
                                               image.height, image.channels, VIPS_FORMAT_UCHAR);
    ASSERT_NE(in, nullptr);
    const int failed = save(in);
    g_object_unref(in);
    ASSERT_EQ(failed, 0) << vips_error_buffer();
}

// The text of the refusal of `path` from its first bytes, empty when taken.
std::string refusal(const fs::path& path) {
    try {
        analysis::require_image_content(path);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(Decode, ContentIsKnownFromItsFirstBytes) {
    using namespace std::string_literals;
    const test_support::TempDir dir("velmora-decode-");
    // Whatever the decoders take passes, under any name.
    const Image pattern = test_support::pattern_image(40, 30);
    const std::pair<const char*, Format> written[] = {{"a.jpg", Format::jpeg},  {"a.png", Format::png},
                                                      {"a.tif", Format::tiff},  {"a.webp", Format::webp},
                                                      {"a.heic", Format::heif}, {"png.jpg", Format::png}};
    for (const auto& [name, format] : written) test_support::write_image(dir / name, pattern, format);
    test_support::write_bmp(dir / "a.bmp", pattern);
    test_support::write_dng(dir / "a.dng", 64, 48, 30000, 10000, 5000);
    save_with_vips(pattern, [&](VipsImage* in) {
        return vips_tiffsave(in, (dir / "big.tif").c_str(), "bigtiff", TRUE, nullptr);
    });
    for (const char* name :
         {"a.jpg", "a.png", "a.tif", "a.webp", "a.heic", "png.jpg", "a.bmp", "a.dng", "big.tif"})
        EXPECT_EQ(refusal(dir / name), "") << name;

    // Anything else is refused as the decoder would refuse it.
    const std::pair<const char*, std::string> refused[] = {
        {"empty.jpg", ""},
        {"notes.png", "just some text, not a picture\n"},
        {"zeros.jpg", std::string(4096, '\0')},
        {"sound.webp", "RIFF\x24\0\0\0WAVEfmt "s},
        {"document.tif", "%PDF-1.4\n"},
    };
    for (const auto& [name, bytes] : refused) {
        test_support::write_bytes(dir / name, bytes);
        EXPECT_THROW(analysis::require_image_content(dir / name), analysis::UnidentifiedImageError) << name;
        EXPECT_EQ(refusal(dir / name), "cannot identify image file '" + (dir / name).string() + "'");
    }
    // Under a RAW extension LibRaw has the last word, as after the general
    // decoder; without LibRaw the file is refused with the RAW-support text.
    test_support::write_bytes(dir / "garbage.NEF", std::string(4096, 'x'));
    EXPECT_THROW(analysis::require_image_content(dir / "garbage.NEF"), analysis::UnidentifiedImageError);
    EXPECT_NE(refusal(dir / "garbage.NEF").find("LibRaw"), std::string::npos) << refusal(dir / "garbage.NEF");
    EXPECT_THROW(analysis::require_image_content(dir / "missing.jpg"), analysis::ImageIOError);
}

namespace {

void write_all(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) return;  // the reader has gone
        done += static_cast<std::size_t>(wrote);
    }
}

}  // namespace

TEST(Decode, AStopEndsTheFingerprintBetweenBlocks) {
    const test_support::TempDir dir("velmora-decode-");
    test_support::write_bytes(dir / "big", std::string(3 * 1048576, 'a'));
    const std::atomic<bool> raised{true};
    EXPECT_THROW(analysis::sha256_file(dir / "big", &raised), analysis::AnalysisStopped);

    // Raised while the file is read: a pipe is fed one block, then the flag
    // goes up, then a second block and the end. Whichever block the hash is
    // at when the flag rises, it must see it before it reaches the end.
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // A hash that stops early closes the pipe: the write fails instead of
        // the process getting SIGPIPE.
        sigset_t broken_pipe;
        sigemptyset(&broken_pipe);
        sigaddset(&broken_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &broken_pipe, nullptr);
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
        const std::string block(1048576, 'b');
        write_all(fd, block);
        stop = true;
        write_all(fd, block);
        ::close(fd);
    });
    EXPECT_THROW(analysis::sha256_file(pipe, &stop), analysis::AnalysisStopped);
    writer.join();
}

namespace {

void write_webp(const fs::path& path, const Image& image, bool lossless, int effort = 4, int quality = 75) {
    save_with_vips(image, [&](VipsImage* in) {
        return vips_webpsave(in, path.c_str(), "lossless", lossless, "effort", effort, "Q", quality, nullptr);
    });
}

// Detail in the top tenth, one flat colour below: the coded data of the flat
// part is long runs of zero bytes, and is valid.
Image detail_over_flat(int width, int height, Rgb flat = {90, 90, 90}) {
    Image image = test_support::solid_image(width, height, flat);
    const Image detail = test_support::pattern_image(width, height / 10);
    std::copy(detail.data.begin(), detail.data.end(), image.data.begin());
    return image;
}

std::uint32_t little_endian_at(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Where the payload of the file's VP8 or VP8L chunk starts, and its size.
std::pair<std::size_t, std::size_t> coded_chunk(const std::string& webp) {
    for (std::size_t at = 12; at + 8 <= webp.size();) {
        const std::size_t size = little_endian_at(webp, at + 4);
        if (webp.compare(at, 3, "VP8") == 0 && (webp[at + 3] == ' ' || webp[at + 3] == 'L'))
            return {at + 8, size};
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << "no VP8 or VP8L chunk";
    return {0, 0};
}

// The last `percent` % of the coded data overwritten with zeros.
template <int percent>
std::string zero_coded_tail(std::string webp) {
    const auto [start, size] = coded_chunk(webp);
    const std::size_t zeroed = size * percent / 100;
    std::fill_n(webp.begin() + start + size - zeroed, zeroed, '\0');
    return webp;
}

// A stretch lost in the middle, longer than any flat picture of this size
// would give.
std::string zero_64k_in_coded_middle(std::string webp) {
    const auto [start, size] = coded_chunk(webp);
    std::fill_n(webp.begin() + start + size / 2 - 32768, 65536, '\0');
    return webp;
}

std::string cut_in_half(std::string webp) { return webp.substr(0, webp.size() / 2); }

// The coded chunk claims more bytes than the file (and its header) hold.
std::string oversized_chunk(std::string webp) {
    const std::size_t at = coded_chunk(webp).first - 4;
    const std::uint32_t claimed = little_endian_at(webp, at) + 1000;
    for (int i = 0; i < 4; ++i) webp[at + i] = static_cast<char>(claimed >> (8 * i));
    return webp;
}

}  // namespace

TEST(Decode, DamagedWebpIsCaughtAndGoodWebpIsNot) {
    const test_support::TempDir dir("velmora-decode-");
    const Image pattern = test_support::pattern_image(240, 160);
    const Image translucent = test_support::pattern_image(240, 160, 4);
    const struct {
        const char* name;
        std::function<void(const fs::path&)> write;
    } good[] = {
        {"lossy.webp", [&](const fs::path& p) { write_webp(p, pattern, false); }},
        {"lossy_alpha.webp", [&](const fs::path& p) { write_webp(p, translucent, false); }},
        {"lossless.webp", [&](const fs::path& p) { write_webp(p, pattern, true); }},
        {"lossless_alpha.webp", [&](const fs::path& p) { write_webp(p, translucent, true); }},
        {"tiny.webp", [&](const fs::path& p) { write_webp(p, test_support::pattern_image(16, 16), false); }},
        {"tiny_lossless.webp",
         [&](const fs::path& p) { write_webp(p, test_support::pattern_image(16, 16), true); }},
        {"large.webp",
         [&](const fs::path& p) { write_webp(p, test_support::pattern_image(1600, 1200), false); }},
        // Flat picture is coded as long runs of zero bytes: a plain frame ends
        // in hundreds of them, the fastest lossless coding holds thousands.
        {"plain.webp",
         [&](const fs::path& p) {
             write_webp(p, test_support::solid_image(2000, 1500, {128, 128, 128}), false);
         }},
        {"flat_below.webp",
         [&](const fs::path& p) { write_webp(p, detail_over_flat(2000, 1500), false, 4, 20); }},
        {"flat_below_lossless.webp",
         [&](const fs::path& p) { write_webp(p, detail_over_flat(1000, 700), true, 0); }},
        // A black lower part: coded data that ends in thousands of zero bytes,
        // every one of which the picture needs.
        {"black_below_lossless.webp",
         [&](const fs::path& p) {
             write_webp(p, detail_over_flat(1000, 700, {0, 0, 0}), true, 0);
         }},
        {"black_lossless.webp",
         [&](const fs::path& p) {
             write_webp(p, test_support::solid_image(2000, 1500, {0, 0, 0}), true);
         }},
    };
    for (const auto& g : good) {
        g.write(dir / g.name);
        EXPECT_EQ(failure_text(dir / g.name), "") << g.name;
    }

    const struct {
        const char* name;
        const char* from;
        std::string (*spoil)(std::string);
    } damaged[] = {
        {"zeroed.webp", "lossy.webp", zero_coded_tail<50>},
        {"zeroed_alpha.webp", "lossy_alpha.webp", zero_coded_tail<50>},
        {"zeroed_lossless.webp", "lossless.webp", zero_coded_tail<50>},
        // Far shorter zeroed stretches than a flat picture of that size could
        // be coded as; the picture is complete before the data is.
        {"tenth_zeroed_lossless.webp", "lossless.webp", zero_coded_tail<10>},
        {"hundredth_zeroed_lossless.webp", "lossless.webp", zero_coded_tail<1>},
        {"hundredth_zeroed.webp", "lossy.webp", zero_coded_tail<1>},
        {"zeroed_large.webp", "large.webp", zero_coded_tail<50>},
        {"hole.webp", "large.webp", zero_64k_in_coded_middle},
        {"cut.webp", "lossy.webp", cut_in_half},
        {"oversized.webp", "lossless.webp", oversized_chunk},
    };
    for (const auto& d : damaged) {
        test_support::write_bytes(dir / d.name, d.spoil(test_support::read_bytes(dir / d.from)));
        EXPECT_THROW(analysis::open_source_image(dir / d.name), analysis::ImageIOError) << d.name;
        EXPECT_TRUE(failure_text(dir / d.name).starts_with("damaged image data: "))
            << d.name << ": " << failure_text(dir / d.name);
    }
}

namespace {

void write_deflate_tiff(const fs::path& path, const Image& image, bool tiled = false) {
    save_with_vips(image, [&](VipsImage* in) {
        return vips_tiffsave(in, path.c_str(), "compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE,
                             "predictor", VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL, "tile", tiled, nullptr);
    });
}

// `length` bytes overwritten with zeros, `at` (a share of the image data) of
// the way into the compressed image data of a TIFF file that libvips wrote:
// its strips follow the 8-byte header, its directory comes after them.
template <int at_percent, std::size_t length>
std::string zero_tiff_data(std::string tiff) {
    const std::size_t directory = little_endian_at(tiff, 4);
    EXPECT_GT(directory, tiff.size() / 2) << "the directory follows the image data";
    const std::size_t start = 8 + (directory - 8) * at_percent / 100;
    std::fill_n(tiff.begin() + start, std::min(length, directory - start), '\0');
    return tiff;
}

}  // namespace

TEST(Decode, DamagedDeflateTiffIsCaughtAndGoodDeflateTiffIsNot) {
    const test_support::TempDir dir("velmora-decode-");
    const Image pattern = test_support::pattern_image(240, 160);
    write_deflate_tiff(dir / "strips.tif", pattern);
    write_deflate_tiff(dir / "tiles.tif", test_support::pattern_image(600, 400), true);
    write_deflate_tiff(dir / "black_below.tif", detail_over_flat(1000, 700, {0, 0, 0}));
    for (const char* good : {"strips.tif", "tiles.tif", "black_below.tif"})
        EXPECT_EQ(failure_text(dir / good), "") << good;

    const struct {
        const char* name;
        const char* from;
        std::string (*spoil)(std::string);
    } damaged[] = {
        // libtiff inflates a strip only until it has the strip's pixels.
        {"tail_zeroed.tif", "strips.tif", zero_tiff_data<90, SIZE_MAX>},
        {"tiles_tail_zeroed.tif", "tiles.tif", zero_tiff_data<99, SIZE_MAX>},
        {"few_zeroed.tif", "strips.tif", zero_tiff_data<99, 16>},
    };
    for (const auto& d : damaged) {
        test_support::write_bytes(dir / d.name, d.spoil(test_support::read_bytes(dir / d.from)));
        EXPECT_TRUE(failure_text(dir / d.name).starts_with("damaged image data: "))
            << d.name << ": " << failure_text(dir / d.name);
    }
}
